// The name sweep. Renaming an item before it is deleted does not take its name off the disk: NTFS keeps
// copies of index entries in the unused end of the folder's index blocks, and the file's own record,
// once freed, still holds its names. New files take the freed records (the lowest free ones first) and
// their entries take the unused room of the index block into which their names sort, so empty files
// of long meaningless names, made beside each name that was destroyed and deleted again, leave only
// their own names behind.
#include "engine/NameSweep.h"

#include <windows.h>

#include <winternl.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "base/Handles.h"
#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "engine/EngineSupport.h"
#include "engine/OperationContext.h"
#include "engine/Removal.h"
#include "engine/Shredder.h"
#include "util/ItemPath.h"

using namespace ShredderSupport;

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID context, PIO_STATUS_BLOCK io,
                                               PVOID buffer, ULONG length, FILE_INFORMATION_CLASS kind, BOOLEAN single,
                                               PUNICODE_STRING mask, BOOLEAN restart);

const wchar_t NameSweepPrefix[] = L"~STUsweep";

namespace {

const size_t PrefixLength = wcslen(NameSweepPrefix);
// The part after the last full stop, as in the deletion step's long name.
constexpr size_t ExtensionLength = 3;
const size_t ShortestName = PrefixLength + 1 + 1 + ExtensionLength;
// The shortest name of all, with no capital before the full stop: the size of the smallest gap that
// a sweep file can fill in a FAT folder (one long-name slot and the short name's).
const size_t ShortestBareName = PrefixLength + 1 + ExtensionLength;
// An index block of 4 KiB holds this many entries of the longest name.
constexpr int64_t EntriesPerIndexBlock = 7;
// The room for entries in an index block, and the bytes of an entry besides its name's characters.
constexpr size_t IndexBlockBytes = 4096 - 24;
constexpr size_t IndexEntryBytes = 82;
// A sweep file's entry in the folder's index takes the room of this many entries of common names (of
// up to about 60 characters).
constexpr int64_t NamesPerEntry = 4;
// A drawn name that exists already is drawn again this often before the folder counts as full.
constexpr int NameAttempts = 5;
// A holding folder's name: the prefix, this mark, and capitals.
constexpr wchar_t FolderMark = L'-';
constexpr size_t FolderNameCapitals = 8;
// Files in each folder that the sweep makes to hold the files beyond the folder's own.
constexpr int64_t FilesPerHolder = 128;
// The length of their names: they only take records, so no longer than makes a drawn name rarely exist.
constexpr size_t HeldNameLength = 24;
// A sweep file of a single FAT directory slot has a short name of its own: this lead, capitals, "."
// and three capitals.
constexpr wchar_t SlotNameLead[] = L"~STU";
constexpr size_t SlotNameCapitals = 4;
// Such files made on a FAT drive for each destroyed name, for the slots that the sized ones leave.
constexpr size_t SlotFilesPerName = 2;
// Made files between two chances for the host to catch up.
constexpr size_t FilesPerPump = 256;

bool IsCapital(wchar_t c) { return c >= L'A' && c <= L'Z'; }

void AppendCapitals(std::wstring& name, size_t count) {
  for (size_t i = 0; i < count; ++i) name += RandomCapital();
}

// The folder that holds the path (both with their trailing backslash); empty for a root.
std::wstring ParentOf(const std::wstring& folder) {
  const size_t root = ItemRootLength(folder);
  if (folder.size() <= root + 1) return {};
  const size_t delimiter = folder.find_last_of(L'\\', folder.size() - 2);
  return delimiter == std::wstring::npos || delimiter < root ? std::wstring() : folder.substr(0, delimiter + 1);
}

// A sweep file is an empty plain file of one name: anything else of its name is somebody's.
constexpr TRemovalRules SweepFile{.EmptyFileOnly = true};

// What a removal of sweep files found: how many of its own stayed, and the entries of its names that
// are not its own and were left alone.
struct TSweepRemoval {
  int Stayed = 0;
  std::vector<std::wstring> NotOwn;
};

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

// The names in the folder, without asking the system for anything else of each entry (which Wine
// would look up entry by entry).
std::vector<std::wstring> EntryNamesOf(const std::wstring& folder) {
  std::vector<std::wstring> names;
  const TFileHandle listing(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!listing) return names;
  std::vector<ULONG> buffer(16384);  // ULONG for the entries' alignment
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK io = {};
    if (NtQueryDirectoryFile(listing.Get(), nullptr, nullptr, nullptr, &io, buffer.data(),
                             static_cast<ULONG>(buffer.size() * sizeof(ULONG)), FileNamesInformation, FALSE, nullptr,
                             restart) < 0)
      return names;
    for (const auto* entry = reinterpret_cast<const FILE_NAMES_INFORMATION*>(buffer.data());;
         entry = reinterpret_cast<const FILE_NAMES_INFORMATION*>(reinterpret_cast<const char*>(entry) + entry->NextEntryOffset)) {
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      // A name that Windows cannot hold would lead a sweep file's name out of the folder.
      if (VelIsHoldableName(name)) names.push_back(std::move(name));
      if (entry->NextEntryOffset == 0) break;
    }
  }
}

// What the sweep files made beside the destroyed names begin with, one for each place of the folder's
// index where such a name lay or where a copy of it may lie: after the name of the entry before it,
// and after each of the entries about one index block before that (a block that fills up moves its
// upper half into a new block and keeps a copy of it). Only the folder's own entries are led by; "!"
// sorts before them. With everyPlace (the destroyed names are not known), after every entry of the folder.
std::vector<std::wstring> SweepLeads(const std::wstring& folder, const std::vector<std::wstring>& destroyed, bool everyPlace) {
  if (destroyed.empty() && !everyPlace) return {};
  std::vector<std::wstring> entries = EntryNamesOf(folder);
  std::erase_if(entries, [](const std::wstring& name) {
    return name == L"." || name == L".." || IsNameSweepFileName(name) || IsNameSweepFolderName(name);
  });
  size_t characters = 0;
  for (const std::wstring& name : entries) characters += name.size();
  // The order of the index: the names' capitals, character by character.
  const auto capitals = [](std::wstring name) {
    CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    return name;
  };
  std::vector<std::pair<std::wstring, const std::wstring*>> order;  // capitals, entry
  order.reserve(entries.size());
  for (const std::wstring& entry : entries) order.emplace_back(capitals(entry), &entry);
  std::sort(order.begin(), order.end());
  const size_t entryBytes = IndexEntryBytes + 2 * (entries.empty() ? 0 : characters / entries.size());
  const size_t reach = IndexBlockBytes / entryBytes;
  std::set<size_t> places;  // after order[place - 1]; 0 before the first
  if (everyPlace)
    for (size_t place = 0; place <= order.size(); ++place) places.insert(place);
  for (const std::wstring& name : destroyed) {
    const auto after = std::lower_bound(order.begin(), order.end(), capitals(name),
                                        [](const auto& entry, const std::wstring& key) { return entry.first < key; });
    const size_t at = static_cast<size_t>(after - order.begin());
    for (size_t place = at > reach ? at - reach : 0; place <= at; ++place) places.insert(place);
  }
  std::vector<std::wstring> leads;
  for (const size_t place : places) leads.push_back(place == 0 ? L"!" : *order[place - 1].second);
  return leads;
}

// Whether the first sector of the folder's drive, read from the drive's device, is an exFAT boot
// sector. A system that does not know exFAT (Wine) calls such a drive NTFS; the device tells. False
// where the device cannot be read (reading a drive's device takes an administrator's rights).
bool BootSectorSaysExFat(const std::wstring& folder) {
  wchar_t root[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(folder.c_str(), root, MAX_PATH + 1)) return false;
  std::wstring letter = root;
  if (letter.starts_with(L"\\\\?\\")) letter.erase(0, 4);
  if (letter.size() < 2 || letter[1] != L':' || !iswalpha(letter[0])) return false;
  const std::wstring device = L"\\\\.\\" + letter.substr(0, 2);
  const TFileHandle drive(CreateFileW(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
  // A whole sector of the largest size, so that a drive that reads only whole sectors answers too.
  std::vector<char> sector(4096);
  DWORD read = 0;
  if (!drive || !ReadFile(drive.Get(), sector.data(), static_cast<DWORD>(sector.size()), &read, nullptr) || read < 11)
    return false;
  return std::string(sector.data() + 3, 8) == "EXFAT   ";
}

// How a folder's drive keeps its entries. On FAT and exFAT a freed name keeps its directory slots (on
// FAT the long name's pieces and the short name less its first letter, on exFAT the name's entries)
// until a new name is put there, in no order, and a new name goes into the first run of free slots
// long enough for it: longer names pass the gaps that short names left. FAT's smallest name takes one
// slot; exFAT's takes three (a file, a stream and a name entry), one more for each 15 characters.
enum class TFolderFormat : uint8_t { Index, Fat, ExFat };

TFolderFormat FolderFormatOf(const std::wstring& folder) {
  const TFileHandle handle(CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  wchar_t system[MAX_PATH + 1] = {};
  if (!handle || !GetVolumeInformationByHandleW(handle.Get(), nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1))
    return TFolderFormat::Index;
  if (_wcsicmp(system, L"exFAT") == 0) return TFolderFormat::ExFat;
  if (_wcsnicmp(system, L"FAT", 3) == 0) return TFolderFormat::Fat;
  return _wcsicmp(system, L"NTFS") == 0 && BootSectorSaysExFat(folder) ? TFolderFormat::ExFat : TFolderFormat::Index;
}

// The name of a sweep file of a single FAT directory slot.
std::wstring SlotFileName() {
  std::wstring name = SlotNameLead;
  AppendCapitals(name, SlotNameCapitals);
  name += L'.';
  AppendCapitals(name, ExtensionLength);
  return name;
}

bool IsSlotFileName(const std::wstring& name) {
  const size_t lead = wcslen(SlotNameLead), dot = lead + SlotNameCapitals;
  if (name.size() != dot + 1 + ExtensionLength || !name.starts_with(SlotNameLead)) return false;
  for (size_t i = lead; i < name.size(); ++i)
    if (i == dot ? name[i] != L'.' : !IsCapital(name[i])) return false;
  return true;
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

// The lengths of the files that fill a folder's freed slots on a full drive, round by round (0: a file
// of a single FAT slot). A new name goes into the first run of free slots that is long enough for it,
// so one round of single slots fills every freed slot of a FAT folder. Elsewhere (exFAT) a name takes
// a file entry, a stream entry and one entry for each 15 characters: names of 1, 2 and 3 such entries
// (of 12, 30 and 45 characters), the longest first, fill the runs that one length alone would leave a
// piece of at their end.
std::vector<std::vector<size_t>> FreedSlotRounds(TFolderFormat format) {
  if (format == TFolderFormat::Fat) return {{0}};
  return {{0}, {30, 0}, {45, 30, 0}};
}

// What bounds the files of each length that a folder of a full drive is given: the folder itself. A
// FAT folder holds at most 65,536 directory slots (an exFAT folder is held to as many); elsewhere a folder gets at most two for each of
// its entries and 16 more (an entry's freed neighbours in the index, and the room of a block that
// holds few). A full drive refuses the next file well before either.
constexpr int64_t MostFatSlots = 65536;
constexpr int64_t FreedFilesPerEntry = 2;
constexpr int64_t FreedFilesAtLeast = 16;

// Makes sweep files of each length in turn in the folder, each until the folder refuses one for want
// of room or `most` are made, and keeps them open in `files`. False with the error when the folder
// refused one for another reason.
bool FillFreedSlots(const std::wstring& folder, const std::vector<size_t>& lengths, int64_t most,
                    std::vector<TFileHandle>& files, DWORD& error) {
  for (const size_t length : lengths) {
    for (int64_t made = 0, attempts = 0; made < most;) {
      TFileHandle file = MakeSweepFile(folder + (length == 0 ? SlotFileName() : NameSweepFileName({}, length)), error);
      if (!file) {
        if (error == ERROR_FILE_EXISTS && ++attempts < NameAttempts) continue;
        if (RefusedForRoom(error)) break;
        return false;
      }
      files.push_back(std::move(file));
      ++made;
      attempts = 0;
    }
  }
  return true;
}

// The folders of the drive below its root (with their trailing backslashes), the root first, that a
// sweep of freed names goes through: hidden and system folders too, never a link or what it leads to,
// nor `skip` (a run's own folder) and the sweep's holding folders. Those that cannot be opened to be
// listed go to `unreached`.
std::vector<std::wstring> FoldersOfDrive(const std::wstring& root, const std::wstring& skip,
                                         std::vector<std::wstring>& unreached) {
  std::vector<std::wstring> folders, pending{root};
  while (!pending.empty()) {
    const std::wstring folder = std::move(pending.back());
    pending.pop_back();
    const TFileHandle listing(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!listing) {
      unreached.push_back(folder);
      continue;
    }
    folders.push_back(folder);
    const size_t below = pending.size();
    VelForEachFound(folder + L"*", [&](const WIN32_FIND_DATAW& found) {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsNameSweepFolderName(found.cFileName)) return;
      const std::wstring path = folder + found.cFileName;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || LinkKindOf(path) != TLinkKind::None ||
          SameName(path + L'\\', skip))
        return;
      pending.push_back(path + L'\\');
    });
    std::reverse(pending.begin() + static_cast<ptrdiff_t>(below), pending.end());  // in the listing's order
  }
  return folders;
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

// The form under which a folder is noted: long, with its trailing backslash.
std::wstring SweepKey(const std::wstring& folder) {
  std::wstring key = ItemLongForm(folder);
  if (key.back() != L'\\') key += L'\\';
  return key;
}

}  // namespace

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

int64_t NameSweepFileCount(int64_t names) { return std::max(names, EntriesPerIndexBlock); }

int64_t NameSweepFilesInFolder(int64_t names) { return std::max(names / NamesPerEntry, EntriesPerIndexBlock); }

TNameSweep::TFolderToSweep& TNameSweep::Noted(const std::wstring& folder) {
  const auto [noted, added] = FFolders.try_emplace(SweepKey(folder));
  if (added) noted->second.Identity = FileIdentityOf(noted->first);
  return noted->second;
}

void TNameSweep::NoteFolder(const std::wstring& folder, int64_t names) {
  if (!FOn || folder.empty()) return;
  TFolderToSweep& noted = Noted(folder);
  noted.InIndex += names;
  noted.Records += names;
}

void TNameSweep::NoteName(const std::wstring& folder, const std::wstring& name) {
  if (!FOn || folder.empty()) return;
  TFolderToSweep& noted = Noted(folder);
  ++noted.InIndex;
  ++noted.Records;
  noted.Destroyed.push_back(name);
}

void TNameSweep::SweepBeforeRemoval(const TOperationContext& context, const std::wstring& folder) {
  if (!FOn) return;
  // The folder may have been noted under other forms of its name, and under the name it had before
  // the deletion step renamed it.
  const TFileIdentity identity = FileIdentityOf(folder);
  int64_t names = 0;
  std::vector<std::wstring> destroyed;
  for (auto& [key, noted] : FFolders) {
    if (!noted.Identity.SameFile(identity)) continue;
    names += std::exchange(noted.InIndex, 0);
    for (std::wstring& name : std::exchange(noted.Destroyed, {})) destroyed.push_back(std::move(name));
  }
  if (names == 0) return;
  const int64_t count = NameSweepFilesInFolder(names);
  if (SweepFolder(context, SweepKey(folder), count, count, destroyed, FSweptBeforeRemoval.Warnings))
    ++FSweptBeforeRemoval.Swept;
}

TNameSweepResult TNameSweep::Sweep(const TOperationContext& context) {
  // Each folder that is still there, with the names of its own and of the gone folders below it. One
  // folder may have been noted under its long and its short name: the file system's identity tells.
  // Destroyed names count only in the folder whose index held them.
  struct TSweep {
    std::wstring Folder;
    TFileIdentity Identity;
    int64_t InIndex = 0;
    int64_t Records = 0;
    std::vector<std::wstring> Destroyed;
  };
  std::vector<TSweep> sweeps;
  for (auto& [noted, names] : std::exchange(FFolders, {})) {
    std::wstring folder = noted;
    while (!folder.empty() && !VelDirExists(folder)) folder = ParentOf(folder);
    if (folder.empty()) continue;
    const TFileIdentity identity = folder == noted ? names.Identity : FileIdentityOf(folder);
    auto same = std::find_if(sweeps.begin(), sweeps.end(), [&](const TSweep& sweep) {
      return sweep.Folder == folder || sweep.Identity.SameFile(identity);
    });
    if (same == sweeps.end()) {
      same = sweeps.emplace(sweeps.end());
      same->Folder = folder;
      same->Identity = identity;
    }
    same->InIndex += names.InIndex;
    same->Records += names.Records;
    if (folder == noted)
      for (std::wstring& name : names.Destroyed) same->Destroyed.push_back(std::move(name));
  }

  TNameSweepResult result = std::exchange(FSweptBeforeRemoval, {});
  for (const TSweep& sweep : sweeps) {
    const int64_t count = NameSweepFileCount(sweep.Records);
    if (SweepFolder(context, sweep.Folder, count, std::min(count, NameSweepFilesInFolder(sweep.InIndex)), sweep.Destroyed,
                    result.Warnings))
      ++result.Swept;
    context.Pump();
  }
  return result;
}

bool TNameSweep::SweepFolder(const TOperationContext& context, const std::wstring& folder, int64_t count,
                             int64_t inFolder, const std::vector<std::wstring>& destroyed,
                             std::vector<std::wstring>& warnings, bool driveFull) {
  // First the files beside the destroyed names, then as many more of the folder's own as the room of
  // the names asks for (they sort after its entries), then those that only take freed records.
  // On a FAT drive, last of the folder's own, those sized to the destroyed names. On a full drive,
  // where the names are not known, a file after every entry of the index (FAT and exFAT keep no order), then
  // the rounds that fill the freed slots.
  const TFolderFormat format = FolderFormatOf(folder);
  const bool slots = format != TFolderFormat::Index;
  const std::vector<std::wstring> leads =
      driveFull && slots ? std::vector<std::wstring>() : SweepLeads(folder, destroyed, driveFull);
  const size_t longest = LongNameLength(folder);
  const std::vector<size_t> fitted = slots && !driveFull ? FittedLengths(destroyed, longest) : std::vector<size_t>();
  inFolder = std::max(inFolder, static_cast<int64_t>(leads.size())) + static_cast<int64_t>(fitted.size());
  const size_t fittedFrom = static_cast<size_t>(inFolder) - fitted.size();
  count = std::max(count, inFolder);
  // Every file is deleted when its handle closes, also when the process dies in the middle.
  std::vector<TFileHandle> files;
  files.reserve(static_cast<size_t>(count));
  // The folders that hold the files beyond the folder's own; RemoveSweepFiles takes them away.
  int64_t holders = 0;
  std::wstring into = folder;
  DWORD error = ERROR_SUCCESS;
  for (int attempts = 0; static_cast<int64_t>(files.size()) < count;) {
    const size_t made = files.size();
    const int64_t beyond = static_cast<int64_t>(made) - inFolder;
    if (beyond >= 0 && beyond / FilesPerHolder == holders) {
      const std::wstring holder = folder + NameSweepFolderName() + L'\\';
      if (!CreateDirectoryW(holder.c_str(), nullptr)) {
        error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS && ++attempts < NameAttempts) continue;
        break;
      }
      // Marked before anything goes in, so that a sweep that crashes leaves nothing it cannot prove its own.
      if (!WriteOwnerMark(holder.substr(0, holder.size() - 1))) {
        error = GetLastError();
        break;
      }
      ++holders;
      into = holder;
    }
    const std::wstring name = beyond >= 0          ? NameSweepFileName({}, HeldNameLength)
                              : made < leads.size()  ? LedSweepFileName(leads[made], longest)
                              : made >= fittedFrom   ? (fitted[made - fittedFrom] == 0 ? SlotFileName()
                                                                                           : NameSweepFileName({}, fitted[made - fittedFrom]))
                                                     : NameSweepFileName({}, longest);
    TFileHandle file = MakeSweepFile(into + name, error);
    if (!file) {
      if (error == ERROR_FILE_EXISTS && ++attempts < NameAttempts) continue;
      break;
    }
    files.push_back(std::move(file));
    attempts = 0;
    if (files.size() % FilesPerPump == 0) context.Pump();
  }
  const size_t made = files.size();
  // On a full drive a folder that has no room left for one more is done.
  const bool refusedForRoom = driveFull && RefusedForRoom(error);
  bool filled = true;
  if (driveFull) {
    const int64_t most = slots ? MostFatSlots : FreedFilesPerEntry * static_cast<int64_t>(leads.size()) + FreedFilesAtLeast;
    for (const std::vector<size_t>& round : FreedSlotRounds(format)) {
      filled = FillFreedSlots(folder, round, most, files, error);
      files.clear();
      if (!filled) break;
      context.Pump();
    }
  }
  files.clear();

  TSweepRemoval removal;
  RemoveSweepFiles(folder, removal);
  for (const std::wstring& path : removal.NotOwn)
    warnings.push_back(VelFillPlaceholders(
        VelTranslateText(L"%1 has a name of the name sweep's but is not one of its own; it was left alone"),
        {ItemDisplayForm(path)}));
  const std::wstring shown = ItemDisplayForm(folder);
  if ((static_cast<int64_t>(made) < count && !refusedForRoom) || !filled) {
    warnings.push_back(VelFillPlaceholders(VelTranslateText(L"the names in %1 could not be swept (%2 of %3 files made)"),
                                           {shown, static_cast<int64_t>(made), count}) +
                       L": " + SystemErrorText(error));
    return false;
  }
  if (removal.Stayed > 0) {
    warnings.push_back(VelFillPlaceholders(VelTranslateText(L"%1 empty files of the name sweep stay in %2"),
                                           {static_cast<int64_t>(removal.Stayed), shown}));
    return false;
  }
  return true;
}

void TNameSweep::SweepFreedNames(const TOperationContext& context, const std::wstring& root, const std::wstring& skip,
                                 IShredProgress* dialog, const std::wstring& title, bool& userCancelled) {
  if (!FOn) return;
  std::vector<std::wstring> unreached;
  const std::vector<std::wstring> folders = FoldersOfDrive(SweepKey(root), SweepKey(skip), unreached);
  const int64_t total = static_cast<int64_t>(folders.size());
  if (dialog) dialog->SetProgressBounds(0, total);
  for (int64_t k = 0; k < total; ++k) {
    if (dialog) {
      dialog->SetProgressTitle(title + L" - " +
                               VelFillPlaceholders(VelTranslateText(L"names: folder %1 of %2"), {k + 1, total}));
      dialog->SetProgressPosition(k);
    }
    if (SweepFolder(context, folders[static_cast<size_t>(k)], 0, 0, {}, FSweptBeforeRemoval.Warnings, true))
      ++FSweptBeforeRemoval.Swept;
    context.Pump();
    // A cancel stops the run once the folder that it came in is done (every file of the sweep went
    // with it), also after the last folder: nothing after this part asks again before the run ends.
    context.CheckForUserCancel(nullptr, dialog, userCancelled);
  }
  if (dialog) dialog->SetProgressPosition(total);
  for (std::wstring& folder : unreached) FSweptBeforeRemoval.Unreached.push_back(ItemDisplayForm(folder));
}

void TShredder::NoteFolderToSweep(const std::wstring& folder, int64_t names) { FNameSweep.NoteFolder(folder, names); }

void TShredder::NoteNameToSweep(const std::wstring& folder, const std::wstring& name) { FNameSweep.NoteName(folder, name); }

void TShredder::SweepBeforeRemoval(const std::wstring& folder) {
  FNameSweep.SweepBeforeRemoval(TOperationContext(*this), folder);
}

TShredder::TNameSweepResult TShredder::SweepNames() {
  TOperationScope operation(*this);
  FOutcome.Sweep = FNameSweep.Sweep(TOperationContext(*this));
  operation.Ends(srSuccess);
  return FOutcome.Sweep;
}
