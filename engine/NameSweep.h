// The shapes of the name sweep's own files and how many of them sweep a folder. A sweep fills a folder
// with empty files of the longest name the deletion step uses and deletes them again, so that the
// folder's index and the file system's freed records take their meaningless names in place of the
// names of the items destroyed there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What every sweep file's name holds, after the lead that places it in the folder's index; no name of
// the deletion step holds it.
extern const wchar_t NameSweepPrefix[];

// A sweep file's name of the given length: the lead (the name of an entry of the folder, after which
// the file's entry sorts; cut where the length asks for it), the prefix, random capitals, "." and
// three random capitals (the shape of the deletion step's long name). Never shorter than the prefix
// with ".", three capitals, and with a lead, never without one capital before the full stop.
std::wstring NameSweepFileName(const std::wstring& lead, size_t length);

// True for a name that NameSweepFileName can give, or of the short shape of the files that take
// single directory slots on a FAT drive ("~STU", four capitals, ".", three capitals): a crash in the
// middle of a sweep leaves files of these names, which the next sweep of the folder removes.
bool IsNameSweepFileName(const std::wstring& name);

// The name of a folder that a sweep makes to hold files: the prefix, "-" and eight random capitals.
std::wstring NameSweepFolderName();
// True for a name that NameSweepFolderName can give.
bool IsNameSweepFolderName(const std::wstring& name);

// How many files sweep a folder in which the deletion step renamed `names` items (the folder's own
// and those of folders below it that are gone): one for each freed file record, and never fewer than
// fill one index block of the folder.
int64_t NameSweepFileCount(int64_t names);
// How many of them go into the folder itself, to take the room that the names took in its index. The
// others only take the freed records: they go into folders of their own that the sweep makes in the
// folder, 128 files each, so that the folder's index does not grow by a block for every few of them
// and no folder holds thousands of names at once.
int64_t NameSweepFilesInFolder(int64_t names);
