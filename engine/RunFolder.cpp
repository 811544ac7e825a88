#include "engine/RunFolder.h"

#include <algorithm>
#include <cwchar>

#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "engine/Removal.h"
#include "util/ItemPath.h"
#include "util/Random.h"

namespace ShredderSupport {

namespace {

const wchar_t FolderSuffix[] = L".tmp";
const wchar_t LockName[] = L"~STUlock";
// How often a new folder number is drawn when the folder already exists (another run's).
constexpr int FolderAttempts = 100;

constexpr TRemovalRules RunEntry{.ClearReadOnly = true, .EmptyFirst = true};

// True when another run holds the folder's lock. Asked without deleting anything, and of the entry
// itself: a crashed run's folder may hold anybody's link of the lock's name.
bool HeldByLiveRun(const std::wstring& folder) {
  const TFileHandle lock(CreateFileW((folder + L"\\" + LockName).c_str(), GENERIC_READ, ShareEverything, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return !lock && GetLastError() == ERROR_SHARING_VIOLATION;
}

// The entries of the root that have the name of a run's folder of the kind.
std::vector<std::wstring> RunNamesIn(const std::wstring& root, const TRunFolderKind& kind) {
  std::vector<std::wstring> names;
  VelForEachFound(root + kind.Prefix + L"*" + FolderSuffix, [&](const WIN32_FIND_DATAW& found) {
    if (IsRunFolderName(found.cFileName, kind)) names.push_back(root + found.cFileName);
  });
  return names;
}

}  // namespace

bool IsRunFolderName(const std::wstring& name, const TRunFolderKind& kind) {
  const size_t prefix = wcslen(kind.Prefix);
  const size_t suffix = wcslen(FolderSuffix);
  if (name.size() <= prefix + suffix || !name.starts_with(kind.Prefix) || !name.ends_with(FolderSuffix)) return false;
  const std::wstring number = name.substr(prefix, name.size() - prefix - suffix);
  return number.size() <= 4 && (number == L"0" || number[0] != L'0') &&
         std::all_of(number.begin(), number.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

std::wstring CreateRunFolder(const std::wstring& root, const TRunFolderKind& kind) {
  for (int attempt = 0; attempt < FolderAttempts; ++attempt) {
    const std::wstring folder = root + kind.Prefix + std::to_wstring(Random::Next(10000)) + FolderSuffix;
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
      if (WriteOwnerMark(folder)) return folder;
      const DWORD error = GetLastError();
      RemoveRunTree(folder);
      SetLastError(error);
      return {};
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return {};
}

TFileHandle TakeRunLock(const std::wstring& folder) {
  return TFileHandle(CreateFileW((folder + L"\\" + LockName).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

bool LiveRunFolderIn(const std::wstring& root, const TRunFolderKind& kind) {
  for (const std::wstring& folder : RunNamesIn(root, kind))
    if (HasOwnerMark(folder) && HeldByLiveRun(folder)) return true;
  return false;
}

std::vector<WIN32_FIND_DATAW> EntriesOf(const std::wstring& folder) {
  std::vector<WIN32_FIND_DATAW> entries;
  VelForEachFound(folder + L"\\*", [&](const WIN32_FIND_DATAW& found) { entries.push_back(found); });
  return entries;
}

bool RemovedRunEntry(const std::wstring& entry) {
  return RemovedForGood(entry, RunEntry);
}

namespace {

// Removes every entry of a run's folder but the one to keep, each through the guarded removal, and
// what plain folders among them hold. False when something stays.
bool RemoveEntriesOf(const std::wstring& folder, const std::wstring& keep) {
  bool removed = true;
  for (const WIN32_FIND_DATAW& found : EntriesOf(folder)) {
    const std::wstring entry = folder + L"\\" + found.cFileName;
    if (entry == keep) continue;
    const bool walk = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsPlainFolder(entry);
    removed = (walk ? RemoveRunTree(entry) : RemovedRunEntry(entry)) && removed;
  }
  return removed;
}

}  // namespace

bool RemoveRunTree(const std::wstring& folder) {
  const bool removed = RemoveEntriesOf(folder, {});
  return RemovedRunEntry(folder) && removed;
}

bool RemoveRunFolder(const std::wstring& folder) {
  const TRemoval mark = RemoveEntry(folder + L"\\" + OwnerMarkName, RunEntry);
  const TRemoval removal = mark.Outcome == TRemovalOutcome::Removed ? RemoveEntry(folder, RunEntry) : mark;
  SetLastError(removal.Error);
  return removal.Outcome == TRemovalOutcome::Removed;
}

// Everything in a leftover folder was made by the run (fillers, renamed or not, the record tree, a
// journal) and holds no data of anybody's: it goes through the guarded removal, the mark last.
std::vector<std::wstring> RemoveLeftoverRunFolders(const std::wstring& root, const TRunFolderKind& kind,
                                                   const std::function<bool(const std::wstring&)>& finish) {
  std::vector<std::wstring> leftAlone;
  for (const std::wstring& folder : RunNamesIn(root, kind)) {
    if (!HasOwnerMark(folder)) {
      leftAlone.push_back(VelFillPlaceholders(VelTranslateText(kind.UnmarkedText), {ItemDisplayForm(folder)}));
      continue;
    }
    if (HeldByLiveRun(folder) || !finish(folder)) continue;
    const std::wstring mark = folder + L"\\" + OwnerMarkName;
    const bool removed = RemoveEntriesOf(folder, mark);
    // The mark goes only with the rest: a folder that keeps something keeps its proof too.
    if (removed && RemovedRunEntry(mark)) RemovedRunEntry(folder);
  }
  return leftAlone;
}

}  // namespace ShredderSupport
