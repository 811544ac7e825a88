#include "util/VelFileIterator_U.h"

#include <algorithm>

#include "base/VelGeneral.h"

TVelFileIterator::TVelFileIterator(TComponent* owner) : TComponent(owner) {}

TVelFileIterator::TVelFileIterator(const std::wstring& directory, const TVelFileWalk& walk, TComponent* owner)
    : TComponent(owner) {
  SetRecurseSubDirs(walk.RecurseSubDirs);
  SetIncludeDirNames(walk.IncludeDirNames);
  SetIncludeHiddenDirs(walk.IncludeHiddenDirs);
  SetOmitStartDirPrefix(walk.OmitStartDirPrefix);
  SetDirectory(directory);  // reads the start directory with the settings above
}

void TVelFileIterator::SetDirectory(const std::wstring& value) {
  FRootDirectory = value;
  Reset();
}

void TVelFileIterator::SetFileMask(const std::wstring& value) {
  const size_t split = value.find_last_of(L"\\:");
  if (split != std::wstring::npos) SetDirectory(value.substr(0, split + 1));
  FFileMask = split == std::wstring::npos ? value : value.substr(split + 1);
  Reset();
}

void TVelFileIterator::SetSorted(bool value) {
  FSorted = value;
  if (FSorted) SortListing();
}

void TVelFileIterator::SetIncludeHiddenDirs(bool value) {
  FIncludeHiddenDirs = value;
  dirIterator.SetIncludeHiddenDirs(value);
}

void TVelFileIterator::SortListing() {
  std::stable_sort(currDirsFiles.begin(), currDirsFiles.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                          static_cast<int>(b.size())) == CSTR_LESS_THAN;
  });
}

void TVelFileIterator::ReadDir(const std::wstring& directory) {
  currDirsFiles.clear();
  if (!directory.empty()) {
    // A folder of a recursive walk is the directory walk's to refuse.
    const auto listed = [&](const WIN32_FIND_DATAW& entry) {
      return !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (FIncludeDirNames && !FRecurseSubDirs);
    };
    VelForEachFound(
        VelJoinPath(directory, FFileMask),
        [&](const WIN32_FIND_DATAW& entry) {
          if (FIncludeDirNames || !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            currDirsFiles.emplace_back(entry.cFileName);
        },
        [&](const WIN32_FIND_DATAW& entry) {
          if (listed(entry)) FRefused.push_back({directory, entry.cFileName});
        });
  }
  if (FSorted) SortListing();
  currFileIdx = 0;
  currDir = directory;
}

void TVelFileIterator::Reset() {
  FRefused.clear();
  dirIterator.SetDirectory(FRootDirectory);
  const std::wstring startDir = dirIterator.Next();
  // A start directory that is itself a junction or link is not looked into, as the directory walk
  // does not enter it: what lies behind it is outside the tree.
  ReadDir(VelIsReparsePoint(startDir) ? std::wstring() : startDir);
}

std::wstring TVelFileIterator::Next() {
  while (currFileIdx >= static_cast<int32_t>(currDirsFiles.size())) {
    if (!FRecurseSubDirs) return {};
    const std::wstring directory = dirIterator.Next();
    if (directory.empty()) return {};
    ReadDir(directory);
  }
  std::wstring path = VelJoinPath(currDir, currDirsFiles[currFileIdx++]);
  if (FOmitStartDirPrefix) {
    path.erase(0, std::min(path.size(), FRootDirectory.size()));
    if (path.starts_with(L'\\')) path.erase(0, 1);
    // The empty string means the end of the walk, so an entry may not come out as one.
    if (path.empty()) path = L"ZZZZ";
  }
  return path;
}

std::vector<TVelRefusedEntry> TVelFileIterator::Refused() const {
  std::vector<TVelRefusedEntry> refused = FRefused;
  if (FRecurseSubDirs) refused.insert(refused.end(), dirIterator.Refused().begin(), dirIterator.Refused().end());
  return refused;
}

int32_t TVelFileIterator::Count() {
  Reset();
  int32_t count = 0;
  while (!Next().empty()) ++count;
  Reset();
  return count;
}
