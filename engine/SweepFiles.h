// The name sweep's own files: the names they take, their making, and their removal, which takes only
// what the sweep can prove its own (its files, and its holding folders with their owner marks).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Handles.h"

// A drawn name that exists already is drawn again this often before the folder counts as full.
constexpr int NameAttempts = 5;

// How a folder's drive keeps its entries. On FAT and exFAT a freed name keeps its directory slots (on
// FAT the long name's pieces and the short name less its first letter, on exFAT the name's entries)
// until a new name is put there, in no order, and a new name goes into the first run of free slots
// long enough for it: longer names pass the gaps that short names left. FAT's smallest name takes one
// slot; exFAT's takes three (a file, a stream and a name entry), one more for each 15 characters.
enum class TFolderFormat : uint8_t { Index, Fat, ExFat };


// What a removal of sweep files found: how many of its own stayed, and the entries of its names that
// are not its own and were left alone.
struct TSweepRemoval {
  int Stayed = 0;
  std::vector<std::wstring> NotOwn;
};

// Deletes the sweep files in the folder, and the sweep's folders that hold more of them, those of a
// sweep that crashed included. Only what the sweep can prove its own goes: an empty plain file of one
// name and of the sweep's shape, and a folder of the holding folders' shape that carries its owner mark.
void RemoveSweepFiles(const std::wstring& folder, TSweepRemoval& removal);

// A sweep file's name after the lead, of the length or shorter: a host that keeps names in UTF-8
// (Wine) takes no name of more bytes than the folder's longest name has characters, and a lead of
// letters outside ASCII takes more than one each.
std::wstring LedSweepFileName(const std::wstring& lead, size_t length);

// Makes an empty file that goes when its handle closes, also when the process dies. The name is
// looked up as it is written: asked for a name in any case, Wine reads the whole folder for each new
// name, which in a folder of thousands of entries costs more than the rest of the sweep.
TFileHandle MakeSweepFile(const std::wstring& path, DWORD& error);

// Makes a sweep file at the path and closes it again: true when it did not go with its handle (the
// folder takes new files but refuses to remove them). False also when it could not be made, which
// the sweep's own making then meets and tells.
bool SweepFileStays(const std::wstring& path);

// The name of a sweep file of a single FAT directory slot.
std::wstring SlotFileName();

// The lengths of the sweep files that take the slots of the destroyed names on a FAT drive: the
// names' own lengths (a name takes as many slots as any other of its length), longest first, so that
// each gap is filled by the longest name that fits it before shorter ones take its room. Then files
// of a single slot (length 0 here) for what is left of the gaps: a gap that ran into the freed slot
// of a one-letter name, say, keeps its last slot (the short name) after a name of its length.
std::vector<size_t> FittedLengths(const std::vector<std::wstring>& destroyed, size_t longest);

// Whether a file was refused for want of room: on a full drive, a folder that has no freed slot or
// index room left (it cannot grow).
bool RefusedForRoom(DWORD error);
