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
#include "engine/FreedNames.h"
#include "engine/OperationContext.h"
#include "engine/Removal.h"
#include "engine/Shredder.h"
#include "engine/SweepFiles.h"
#include "util/ItemPath.h"

using namespace ShredderSupport;

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID context, PIO_STATUS_BLOCK io,
                                               PVOID buffer, ULONG length, FILE_INFORMATION_CLASS kind, BOOLEAN single,
                                               PUNICODE_STRING mask, BOOLEAN restart);

namespace {

// An index block of 4 KiB holds this many entries of the longest name.
constexpr int64_t EntriesPerIndexBlock = 7;
// The room for entries in an index block, and the bytes of an entry besides its name's characters.
constexpr size_t IndexBlockBytes = 4096 - 24;
constexpr size_t IndexEntryBytes = 82;
// A sweep file's entry in the folder's index takes the room of this many entries of common names (of
// up to about 60 characters).
constexpr int64_t NamesPerEntry = 4;
// Files in each folder that the sweep makes to hold the files beyond the folder's own.
constexpr int64_t FilesPerHolder = 128;
// The length of their names: they only take records, so no longer than makes a drawn name rarely exist.
constexpr size_t HeldNameLength = 24;
// Made files between two chances for the host to catch up.
constexpr size_t FilesPerPump = 256;

// The folder that holds the path (both with their trailing backslash); empty for a root.
std::wstring ParentOf(const std::wstring& folder) {
  const size_t root = ItemRootLength(folder);
  if (folder.size() <= root + 1) return {};
  const size_t delimiter = folder.find_last_of(L'\\', folder.size() - 2);
  return delimiter == std::wstring::npos || delimiter < root ? std::wstring() : folder.substr(0, delimiter + 1);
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

}  // namespace

int64_t NameSweepFileCount(int64_t names) { return std::max(names, EntriesPerIndexBlock); }

int64_t NameSweepFilesInFolder(int64_t names) { return std::max(names / NamesPerEntry, EntriesPerIndexBlock); }

std::wstring TNameSweep::SweepKey(const std::wstring& folder) {
  std::wstring key = ItemLongForm(folder);
  if (key.back() != L'\\') key += L'\\';
  return key;
}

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
  // One file first, made and closed again: a folder that takes new files but refuses their removal
  // (append-only) would keep every file of the sweep. Where that one stays, the folder is not swept,
  // and the next sweep of the folder removes it when it can.
  const size_t longest = LongNameLength(folder);
  if (SweepFileStays(folder + NameSweepFileName({}, longest))) {
    warnings.push_back(VelFillPlaceholders(
        VelTranslateText(L"the names in %1 were not swept: the folder keeps the files made in it (an empty file of "
                         L"the name sweep stays there)"),
        {ItemDisplayForm(folder)}));
    return false;
  }
  const TFolderFormat format = FolderFormatOf(folder);
  const bool slots = format != TFolderFormat::Index;
  const std::vector<std::wstring> leads =
      driveFull && slots ? std::vector<std::wstring>() : SweepLeads(folder, destroyed, driveFull);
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
  const bool filled = !driveFull || FillFreedNames(context, folder, format, leads.size(), files, error);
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
