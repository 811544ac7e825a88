// Pieces of the free-space overwrite that hosts and tests reach directly. What it asks of the drive
// goes through the shredder's TFileIo (FileIo.h).
#pragma once

#include <cstdint>
#include <string>

// The folder followed by "\~STUtmp." and n: the name of the n-th filler file.
std::wstring GetFreeSpaceFileName(const std::wstring& folder, int32_t n);

// True for the name of a temporary folder of a free-space run: "~STUfree", a number of 0 to 9999
// without leading zeros, ".tmp".
bool IsFreeSpaceFolderName(const std::wstring& name);

// Size of the filler files of a run: with the smart size a tenth of the free space, at least 5 MiB
// and at most maxFileSize; otherwise maxFileSize.
int64_t FreeSpaceFillerSize(int64_t freeSpace, bool smartFileSize, int32_t maxFileSize);
