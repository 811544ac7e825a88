// The name sweep. Renaming an item before it is deleted does not take its name off the disk: NTFS keeps
// copies of index entries in the unused end of the folder's index blocks, and the file's own record,
// once freed, still holds its names. New files take the freed records (the lowest free ones first) and
// their entries take the index's unused room, so empty files of long meaningless names, made and
// deleted in the folder, leave only their own names behind.
#include "engine/NameSweep.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/Handles.h"
#include "engine/EngineSupport.h"
#include "engine/Shredder.h"
#include "ui/Veli18n.h"
#include "util/ItemPath.h"
#include "util/Random.h"
#include "util/VelGeneral.h"

using namespace ShredderSupport;

const wchar_t NameSweepPrefix[] = L"~STUsweep";

namespace {

constexpr uint32_t RandomLetters = 26;
const size_t PrefixLength = wcslen(NameSweepPrefix);
// The part after the last full stop, as in the deletion step's long name.
constexpr size_t ExtensionLength = 3;
const size_t ShortestName = PrefixLength + 1 + 1 + ExtensionLength;
// An index block of 4 KiB holds this many entries of the longest name.
constexpr int64_t EntriesPerIndexBlock = 7;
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
// Made files between two chances for the host to catch up.
constexpr size_t FilesPerPump = 256;

bool IsCapital(wchar_t c) { return c >= L'A' && c <= L'Z'; }

void AppendCapitals(std::wstring& name, size_t count) {
  for (size_t i = 0; i < count; ++i) name += static_cast<wchar_t>(L'A' + Random::Next(RandomLetters));
}

// The folder that holds the path (both with their trailing backslash); empty for a root.
std::wstring ParentOf(const std::wstring& folder) {
  const size_t root = ItemRootLength(folder);
  if (folder.size() <= root + 1) return {};
  const size_t delimiter = folder.find_last_of(L'\\', folder.size() - 2);
  return delimiter == std::wstring::npos || delimiter < root ? std::wstring() : folder.substr(0, delimiter + 1);
}

// Deletes the sweep files in the folder, and the sweep's folders that hold more of them, those of a
// sweep that crashed included; how many stay.
int RemoveSweepFiles(const std::wstring& folder) {
  int stayed = 0;
  VelForEachFound(folder + NameSweepPrefix + L"*", [&](const WIN32_FIND_DATAW& found) {
    // Only empty files and holding folders of the sweep's shapes: anything else is somebody's.
    const std::wstring path = folder + found.cFileName;
    const DWORD attributes = found.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!IsNameSweepFolderName(found.cFileName)) return;
      stayed += RemoveSweepFiles(path + L'\\');
      // A holding folder with anything else in it is somebody's, too.
      if (!RemoveDirectoryW(path.c_str()) && GetLastError() != ERROR_DIR_NOT_EMPTY) ++stayed;
    } else if (found.nFileSizeLow == 0 && found.nFileSizeHigh == 0 && IsNameSweepFileName(found.cFileName)) {
      if (!DeleteFileW(path.c_str())) ++stayed;
    }
  });
  return stayed;
}

// The form under which a folder is noted: long, with its trailing backslash.
std::wstring SweepKey(const std::wstring& folder) {
  std::wstring key = ItemLongForm(folder);
  if (key.back() != L'\\') key += L'\\';
  return key;
}

}  // namespace

std::wstring NameSweepFileName(size_t length) {
  length = std::max(length, ShortestName);
  std::wstring name = NameSweepPrefix;
  AppendCapitals(name, length - PrefixLength - 1 - ExtensionLength);
  name += L'.';
  AppendCapitals(name, ExtensionLength);
  return name;
}

bool IsNameSweepFileName(const std::wstring& name) {
  if (name.size() < ShortestName || !name.starts_with(NameSweepPrefix)) return false;
  const size_t dot = name.size() - 1 - ExtensionLength;
  for (size_t i = PrefixLength; i < name.size(); ++i)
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

void TShredder::NoteFolderToSweep(const std::wstring& folder, int64_t names) {
  if (!FNameSweep || folder.empty()) return;
  const auto [noted, added] = FFoldersToSweep.try_emplace(SweepKey(folder));
  if (added) noted->second.Identity = FileIdentityOf(noted->first);
  noted->second.InIndex += names;
  noted->second.Records += names;
}

void TShredder::SweepBeforeRemoval(const std::wstring& folder) {
  if (!FNameSweep) return;
  // The folder may have been noted under other forms of its name, and under the name it had before
  // the deletion step renamed it.
  const TFileIdentity identity = FileIdentityOf(folder);
  int64_t names = 0;
  for (auto& [key, noted] : FFoldersToSweep)
    if (noted.Identity.SameFile(identity)) names += std::exchange(noted.InIndex, 0);
  if (names == 0) return;
  const int64_t count = NameSweepFilesInFolder(names);
  std::wstring warning;
  if (SweepFolder(SweepKey(folder), count, count, warning))
    ++FSweptBeforeRemoval.Swept;
  else
    FSweptBeforeRemoval.Warnings.push_back(warning);
}

TShredder::TNameSweepResult TShredder::SweepNames() {
  // Each folder that is still there, with the names of its own and of the gone folders below it. One
  // folder may have been noted under its long and its short name: the file system's identity tells.
  struct TSweep {
    std::wstring Folder;
    TFileIdentity Identity;
    int64_t InIndex;
    int64_t Records;
  };
  std::vector<TSweep> sweeps;
  for (const auto& [noted, names] : std::exchange(FFoldersToSweep, {})) {
    std::wstring folder = noted;
    while (!folder.empty() && !VelDirExists(folder)) folder = ParentOf(folder);
    if (folder.empty()) continue;
    const TFileIdentity identity = FileIdentityOf(folder);
    const auto same = std::find_if(sweeps.begin(), sweeps.end(), [&](const TSweep& sweep) {
      return sweep.Folder == folder || sweep.Identity.SameFile(identity);
    });
    if (same != sweeps.end()) {
      same->InIndex += names.InIndex;
      same->Records += names.Records;
    } else {
      sweeps.push_back({folder, identity, names.InIndex, names.Records});
    }
  }

  TNameSweepResult result = std::exchange(FSweptBeforeRemoval, {});
  for (const TSweep& sweep : sweeps) {
    const int64_t count = NameSweepFileCount(sweep.Records);
    std::wstring warning;
    if (SweepFolder(sweep.Folder, count, std::min(count, NameSweepFilesInFolder(sweep.InIndex)), warning))
      ++result.Swept;
    else
      result.Warnings.push_back(warning);
    Pump();
  }
  return result;
}

bool TShredder::SweepFolder(const std::wstring& folder, int64_t count, int64_t inFolder, std::wstring& warning) {
  // Every file is deleted when its handle closes, also when the process dies in the middle.
  std::vector<TFileHandle> files;
  files.reserve(static_cast<size_t>(count));
  // The folders that hold the files beyond the folder's own; RemoveSweepFiles takes them away.
  int64_t holders = 0;
  std::wstring into = folder;
  size_t nameLength = LongNameLength(folder);
  DWORD error = ERROR_SUCCESS;
  for (int attempts = 0; static_cast<int64_t>(files.size()) < count;) {
    const int64_t beyond = static_cast<int64_t>(files.size()) - inFolder;
    if (beyond >= 0 && beyond / FilesPerHolder == holders) {
      const std::wstring holder = folder + NameSweepFolderName() + L'\\';
      if (!CreateDirectoryW(holder.c_str(), nullptr)) {
        error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS && ++attempts < NameAttempts) continue;
        break;
      }
      ++holders;
      into = holder;
      nameLength = HeldNameLength;
    }
    TFileHandle file(CreateFileW((into + NameSweepFileName(nameLength)).c_str(), DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file) {
      error = GetLastError();
      if (error == ERROR_FILE_EXISTS && ++attempts < NameAttempts) continue;
      break;
    }
    files.push_back(std::move(file));
    attempts = 0;
    if (files.size() % FilesPerPump == 0) Pump();
  }
  const size_t made = files.size();
  files.clear();

  const int stayed = RemoveSweepFiles(folder);
  const std::wstring shown = ItemDisplayForm(folder);
  if (static_cast<int64_t>(made) < count) {
    warning = VelFillPlaceholders(VelTranslateText(L"the names in %1 could not be swept (%2 of %3 files made)"),
                                  {shown, static_cast<int64_t>(made), count}) +
              L": " + SystemErrorText(error);
    return false;
  }
  if (stayed > 0) {
    warning = VelFillPlaceholders(VelTranslateText(L"%1 empty files of the name sweep stay in %2"), {static_cast<int64_t>(stayed), shown});
    return false;
  }
  return true;
}
