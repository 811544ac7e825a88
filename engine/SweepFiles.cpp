// The name sweep's own files: their names, their making, and their removal, which takes only what
// the sweep can prove its own.
#include "engine/SweepFiles.h"

#include <winternl.h>

#include <algorithm>

#include "base/VelGeneral.h"
#include "engine/EngineSupport.h"
#include "engine/NameSweep.h"
#include "engine/Removal.h"

using namespace ShredderSupport;

const wchar_t NameSweepPrefix[] = L"~STUsweep";

namespace {
const size_t PrefixLength = wcslen(NameSweepPrefix);
// The part after the last full stop, as in the deletion step's long name.
constexpr size_t ExtensionLength = 3;
const size_t ShortestName = PrefixLength + 1 + 1 + ExtensionLength;
// The shortest name of all, with no capital before the full stop: the size of the smallest gap that
// a sweep file can fill in a FAT folder (one long-name slot and the short name's).
const size_t ShortestBareName = PrefixLength + 1 + ExtensionLength;
// A holding folder's name: the prefix, this mark, and capitals.
constexpr wchar_t FolderMark = L'-';
constexpr size_t FolderNameCapitals = 8;
// A sweep file of a single FAT directory slot has a short name of its own: this lead, capitals, "."
// and three capitals.
constexpr wchar_t SlotNameLead[] = L"~STU";
constexpr size_t SlotNameCapitals = 4;
// Such files made on a FAT drive for each destroyed name, for the slots that the sized ones leave.
constexpr size_t SlotFilesPerName = 2;

bool IsCapital(wchar_t c) { return c >= L'A' && c <= L'Z'; }

void AppendCapitals(std::wstring& name, size_t count) {
  for (size_t i = 0; i < count; ++i) name += RandomCapital();
}

// A sweep file is an empty plain file of one name: anything else of its name is somebody's.
constexpr TRemovalRules SweepFile{.EmptyFileOnly = true};

// Removes a holding folder that held nothing but sweep files, now that they are gone: its mark, then
// the folder. One that holds anything else keeps it, and its mark with it.
void RemoveHolder(const std::wstring& holder, TSweepRemoval& removal) {
  int entries = 0;
  const auto count = [&](const WIN32_FIND_DATAW&) { ++entries; };
  VelForEachFound(holder + L"\\*", count, count);
  if (entries != 1) {
    removal.NotOwn.push_back(holder);
    return;
  }
  if (!RemovedForGood(holder + L"\\" + OwnerMarkName) || !RemovedForGood(holder)) ++removal.Stayed;
}

// Removes a holding folder whose making or removal a crash cut short: killed before its mark was
// written (or while it was, which leaves the mark's file empty), or after its mark went. Such a folder
// holds nothing, and no folder of the holders' shape with anything in it goes. True when it went.
bool RemoveUnmarkedEmptyHolder(const std::wstring& holder) {
  if (!IsPlainFolder(holder)) return false;
  std::vector<std::wstring> entries;
  const auto note = [&](const WIN32_FIND_DATAW& found) { entries.push_back(found.cFileName); };
  VelForEachFound(holder + L"\\*", note, note);  // a name that Windows cannot hold is something all the same
  const bool onlyMark = entries.size() == 1 && entries[0] == OwnerMarkName;
  if (!entries.empty() && !(onlyMark && RemovedForGood(holder + L"\\" + OwnerMarkName, SweepFile))) return false;
  return RemovedForGood(holder);
}

}  // namespace

// Deletes the sweep files in the folder, and the sweep's folders that hold more of them, those of a
// sweep that crashed included. Only what the sweep can prove its own goes: an empty plain file of one
// name and of the sweep's shape, and a folder of the holding folders' shape that carries its owner mark.
void RemoveSweepFiles(const std::wstring& folder, TSweepRemoval& removal) {
  VelForEachFound(folder + L"*" + SlotNameLead + L"*", [&](const WIN32_FIND_DATAW& found) {
    const std::wstring path = folder + found.cFileName;
    if (IsNameSweepFolderName(found.cFileName) && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      if (!HasOwnerMark(path)) {
        if (!RemoveUnmarkedEmptyHolder(path)) removal.NotOwn.push_back(path);
        return;
      }
      RemoveSweepFiles(path + L'\\', removal);
      RemoveHolder(path, removal);
    } else if (IsNameSweepFileName(found.cFileName)) {
      const TRemoval file = RemoveEntry(path, SweepFile);
      if (file.Outcome == TRemovalOutcome::Removed) {
        if (!EntryGone(path)) ++removal.Stayed;
      } else if (file.Outcome == TRemovalOutcome::Failed) {
        // One that went meanwhile (its handle closed) is gone all the same.
        if (file.Error != ERROR_FILE_NOT_FOUND) ++removal.Stayed;
      } else {
        removal.NotOwn.push_back(path);
      }
    }
  });
}
bool IsSlotFileName(const std::wstring& name) {
  const size_t lead = wcslen(SlotNameLead), dot = lead + SlotNameCapitals;
  if (name.size() != dot + 1 + ExtensionLength || !name.starts_with(SlotNameLead)) return false;
  for (size_t i = lead; i < name.size(); ++i)
    if (i == dot ? name[i] != L'.' : !IsCapital(name[i])) return false;
  return true;
}

// A sweep file's name after the lead, of the length or shorter: a host that keeps names in UTF-8
// (Wine) takes no name of more bytes than the folder's longest name has characters, and a lead of
// letters outside ASCII takes more than one each.
std::wstring LedSweepFileName(const std::wstring& lead, size_t length) {
  for (;; --length) {
    std::wstring name = NameSweepFileName(lead, length);
    if (length <= ShortestName ||
        static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0,
                                                nullptr, nullptr)) <= length)
      return name;
  }
}

// Makes an empty file that goes when its handle closes, also when the process dies. The name is
// looked up as it is written: asked for a name in any case, Wine reads the whole folder for each new
// name, which in a folder of thousands of entries costs more than the rest of the sweep.
TFileHandle MakeSweepFile(const std::wstring& path, DWORD& error) {
  std::wstring ntPath = L"\\??\\" + path.substr(4);  // from the \\?\ form
  UNICODE_STRING name;
  name.Length = name.MaximumLength = static_cast<USHORT>(ntPath.size() * sizeof(wchar_t));
  name.Buffer = ntPath.data();
  OBJECT_ATTRIBUTES attributes = {};
  attributes.Length = sizeof(attributes);
  attributes.ObjectName = &name;
  IO_STATUS_BLOCK io = {};
  HANDLE file = nullptr;
  const NTSTATUS status = NtCreateFile(&file, DELETE | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, 0,
                                       FILE_CREATE, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, nullptr, 0);
  if (status < 0) {
    error = RtlNtStatusToDosError(status);
    return TFileHandle();
  }
  return TFileHandle(file);
}

// The name of a sweep file of a single FAT directory slot.
std::wstring SlotFileName() {
  std::wstring name = SlotNameLead;
  AppendCapitals(name, SlotNameCapitals);
  name += L'.';
  AppendCapitals(name, ExtensionLength);
  return name;
}

// The lengths of the sweep files that take the slots of the destroyed names on a FAT drive: the
// names' own lengths (a name takes as many slots as any other of its length), longest first, so that
// each gap is filled by the longest name that fits it before shorter ones take its room. Then files
// of a single slot (length 0 here) for what is left of the gaps: a gap that ran into the freed slot
// of a one-letter name, say, keeps its last slot (the short name) after a name of its length.
std::vector<size_t> FittedLengths(const std::vector<std::wstring>& destroyed, size_t longest) {
  std::vector<size_t> lengths;
  lengths.reserve(destroyed.size() * (1 + SlotFilesPerName));
  for (const std::wstring& name : destroyed)
    lengths.push_back(std::clamp(name.size(), ShortestBareName, std::max(longest, ShortestBareName)));
  std::sort(lengths.rbegin(), lengths.rend());
  lengths.resize(destroyed.size() * (1 + SlotFilesPerName), 0);
  return lengths;
}

// Whether a file was refused for want of room: on a full drive, a folder that has no freed slot or
// index room left (it cannot grow).
bool RefusedForRoom(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

std::wstring NameSweepFileName(const std::wstring& lead, size_t length) {
  size_t room = std::min(lead.size(), length > ShortestName ? length - ShortestName : 0);
  if (room > 0 && room < lead.size() && IS_HIGH_SURROGATE(lead[room - 1])) --room;  // not half a character
  std::wstring name = lead.substr(0, room) + NameSweepPrefix;
  AppendCapitals(name, std::max(length, name.size() + 1 + ExtensionLength) - name.size() - 1 - ExtensionLength);
  name += L'.';
  AppendCapitals(name, ExtensionLength);
  return name;
}

bool IsNameSweepFileName(const std::wstring& name) {
  if (IsSlotFileName(name)) return true;
  const size_t prefix = name.rfind(NameSweepPrefix);
  if (prefix == std::wstring::npos || name.size() < prefix + ShortestBareName) return false;
  const size_t dot = name.size() - 1 - ExtensionLength;
  for (size_t i = prefix + PrefixLength; i < name.size(); ++i)
    if (i == dot ? name[i] != L'.' : !IsCapital(name[i])) return false;
  return true;
}

std::wstring NameSweepFolderName() {
  std::wstring name = NameSweepPrefix;
  name += FolderMark;
  AppendCapitals(name, FolderNameCapitals);
  return name;
}

bool IsNameSweepFolderName(const std::wstring& name) {
  const size_t mark = PrefixLength;
  return name.size() == mark + 1 + FolderNameCapitals && name.starts_with(NameSweepPrefix) && name[mark] == FolderMark &&
         std::all_of(name.begin() + static_cast<ptrdiff_t>(mark) + 1, name.end(), IsCapital);
}

bool SweepFileStays(const std::wstring& path) {
  DWORD error = ERROR_SUCCESS;
  if (const TFileHandle file = MakeSweepFile(path, error); !file) return false;
  return !EntryGone(path);
}
