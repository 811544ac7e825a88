// Pieces of the free-space overwrite that hosts and tests reach directly, and the two places where
// it meets the drive (its root folder and its free space), which tests may point elsewhere.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

// The folder followed by "\~STUtmp." and n: the name of the n-th filler file.
std::wstring GetFreeSpaceFileName(const std::wstring& folder, int32_t n);

// True for the name of a temporary folder of a free-space run: "~STUfree", a number of 0 to 9999
// without leading zeros, ".tmp".
bool IsFreeSpaceFolderName(const std::wstring& name);

// Size of the filler files of a run: with the smart size a tenth of the free space, at least 5 MiB
// and at most maxFileSize; otherwise maxFileSize.
int64_t FreeSpaceFillerSize(int64_t freeSpace, bool smartFileSize, int32_t maxFileSize);

struct TFreeSpaceSeams {
  // Root folder, with its trailing backslash, of the drive of an upper-case letter ("X:\").
  std::function<std::wstring(wchar_t driveLetter)> DriveRoot;
  // Bytes free to the current user below the root; -1 when they cannot be read.
  std::function<int64_t(const std::wstring& root)> FreeSpace;
  // Bytes that the file system keeps from every program below the root.
  std::function<int64_t(const std::wstring& root)> HeldInReserve;
  // The writes that make the fillers (WriteFile's arguments but the last).
  std::function<BOOL(HANDLE file, const void* data, DWORD count, DWORD* written)> Write;
  // Makes one entry of the tree that takes the file system's free records (a folder, or a small
  // file); false when the drive refuses it.
  std::function<bool(const std::wstring& name, bool folder)> MakeRecord;
};
// Empty members mean the real thing.
void SetFreeSpaceSeams(TFreeSpaceSeams seams);
