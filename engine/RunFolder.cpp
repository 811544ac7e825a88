#include "engine/RunFolder.h"

#include <algorithm>
#include <cwchar>
#include <string_view>

#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "engine/EngineSupport.h"
#include "engine/Removal.h"
#include "util/ItemPath.h"
#include "util/Random.h"

namespace ShredderSupport {

namespace {

const wchar_t FolderSuffix[] = L".tmp";
// How often a new folder number is drawn when the folder already exists (another run's).
constexpr int FolderAttempts = 100;

constexpr TRemovalRules RunEntry{.ClearReadOnly = true, .EmptyFirst = true};

// True when another run holds the folder's lock. Asked without deleting anything, and of the entry
// itself: a crashed run's folder may hold anybody's link of the lock's name.
bool HeldByLiveRun(const std::wstring& folder) {
  const TFileHandle lock(CreateFileW((folder + L"\\" + RunLockName).c_str(), GENERIC_READ, ShareEverything, nullptr,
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
  return TFileHandle(CreateFileW((folder + L"\\" + RunLockName).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

bool LiveRunFolderIn(const std::wstring& root, const TRunFolderKind& kind) {
  for (const std::wstring& folder : RunNamesIn(root, kind))
    if (HasOwnerMark(folder) && HeldByLiveRun(folder)) return true;
  return false;
}

std::vector<WIN32_FIND_DATAW> EntriesOf(const std::wstring& folder, std::vector<std::wstring>* refused) {
  std::vector<WIN32_FIND_DATAW> entries;
  VelForEachFound(
      folder + L"\\*", [&](const WIN32_FIND_DATAW& found) { entries.push_back(found); },
      [&](const WIN32_FIND_DATAW& found) {
        if (refused) refused->push_back(UnholdableNameWarning(folder, found.cFileName));
      });
  return entries;
}

namespace {

bool AllOf(std::wstring_view text, bool (*is)(wchar_t)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is);
}
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsCapital(wchar_t c) { return c >= L'A' && c <= L'Z'; }
bool IsLetterA(wchar_t c) { return c == L'a'; }

}  // namespace

bool IsRunEntryShape(const WIN32_FIND_DATAW& found, bool inRecords) {
  const std::wstring_view name = found.cFileName;
  const bool folder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  if (inRecords) return name.size() > 1 && name[0] == (folder ? L'd' : L'f') && AllOf(name.substr(1), IsDigit);
  if (folder) return name == RecordTreeName;
  if (name == OwnerMarkName || name == RunLockName || name == SlackJournalName) return true;
  const size_t lead = wcslen(FillerNameLead);
  if (name.starts_with(FillerNameLead)) return AllOf(name.substr(lead), IsDigit);
  // A filler renamed by the deletion step: each character but the full stop a capital, the long
  // name (cut short in a deep folder), a one-letter name.
  const size_t dot = lead - 1;
  if (name.size() > lead && name[dot] == L'.' && AllOf(name.substr(0, dot), IsCapital) &&
      AllOf(name.substr(lead), IsCapital))
    return true;
  // The long name: 'a's with one full stop four from the end, or, cut short, with the stop inside
  // the last four characters or gone.
  if (name.size() > 4 && AllOf(name.substr(0, name.size() - 4), IsLetterA)) {
    const std::wstring_view tail = name.substr(name.size() - 4);
    if (AllOf(tail, IsLetterA) || tail == L".aaa" || tail == L"a.aa" || tail == L"aa.a") return true;
  }
  return name.size() == 1 && name[0] >= L'a' && name[0] <= L'z';
}

bool RemovedRunEntry(const std::wstring& entry) {
  return RemovedForGood(entry, RunEntry);
}

namespace {

constexpr wchar_t ForeignEntryText[] = L"%1 is in a run's folder but is of no shape that a run makes there; it "
                                       L"was left alone, and so was the folder";

// Removes every entry of a run's folder but the one to keep, each through the guarded removal, and
// what the record tree holds. Entries of other shapes, and names that Windows cannot hold, stay (each
// named in `warnings`). False when something stays.
bool RemoveEntriesOf(const std::wstring& folder, const std::wstring& keep, bool inRecords,
                     std::vector<std::wstring>& warnings) {
  const size_t warned = warnings.size();
  bool removed = true;
  for (const WIN32_FIND_DATAW& found : EntriesOf(folder, &warnings)) {
    const std::wstring entry = folder + L"\\" + found.cFileName;
    if (entry == keep) continue;
    if (!IsRunEntryShape(found, inRecords)) {
      warnings.push_back(VelFillPlaceholders(VelTranslateText(ForeignEntryText), {ItemDisplayForm(entry)}));
      removed = false;
      continue;
    }
    const bool walk = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsPlainFolder(entry);
    removed = (walk ? RemoveRunTree(entry, true, &warnings) : RemovedRunEntry(entry)) && removed;
  }
  return removed && warnings.size() == warned;
}

}  // namespace

bool RemoveRunTree(const std::wstring& folder, bool inRecords, std::vector<std::wstring>* warnings) {
  std::vector<std::wstring> ownWarnings;
  const bool removed = RemoveEntriesOf(folder, {}, inRecords, warnings ? *warnings : ownWarnings);
  // A folder that keeps something is not asked to go.
  return removed && RemovedRunEntry(folder);
}

bool RemoveRunFolder(const std::wstring& folder) {
  const TRemoval mark = RemoveEntry(folder + L"\\" + OwnerMarkName, RunEntry);
  const TRemoval removal = mark.Outcome == TRemovalOutcome::Removed ? RemoveEntry(folder, RunEntry) : mark;
  SetLastError(removal.Error);
  return removal.Outcome == TRemovalOutcome::Removed;
}

// What a run makes in its folder (fillers, renamed or not, the record tree, a journal) holds no data
// of anybody's: it goes through the guarded removal, the mark last. Anything else in the folder was
// put there since, by somebody else.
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
    const bool removed = RemoveEntriesOf(folder, mark, false, leftAlone);
    // The mark goes only with the rest: a folder that keeps something keeps its proof too.
    if (removed && RemovedRunEntry(mark)) RemovedRunEntry(folder);
  }
  return leftAlone;
}

}  // namespace ShredderSupport
