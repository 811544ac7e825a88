#include "util/VelDirIterator_U.h"

#include "base/VelGeneral.h"

std::wstring VelJoinPath(const std::wstring& directory, const std::wstring& name) {
  if (!directory.empty() && directory.back() == L'\\') return directory + name;
  return directory + L"\\" + name;
}

std::wstring VelStripTrailingBackslash(const std::wstring& path) {
  const size_t n = path.size();
  if (n > 2 && path[n - 1] == L'\\' && path[n - 2] != L':') return path.substr(0, n - 1);
  return path;
}

bool VelIsReparsePoint(const std::wstring& path) {
  const std::wstring bare = VelStripTrailingBackslash(path);
  // A drive root is the drive itself, never a link to somewhere else (Wine reports the roots of
  // drives that are mount points on the host as links).
  if ((bare.size() == 2 || bare.size() == 3) && bare[1] == L':' && (bare.size() == 2 || bare[2] == L'\\')) return false;
  if (bare.find(L'\0') != std::wstring::npos) return false;
  const DWORD attributes = GetFileAttributesW(bare.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

TVelDirIterator::TVelDirIterator(TComponent* owner) : TComponent(owner) {}

void TVelDirIterator::SetDirectory(const std::wstring& value) {
  FRootDirectory = value;
  Reset();
}

void TVelDirIterator::SetDirMask(const std::wstring& value) {
  FDirMask = value;
  Reset();
}

void TVelDirIterator::Reset() {
  ClearLevels();
  FRefused.clear();
  PushStartLevel(FRootDirectory);
}

void TVelDirIterator::PushStartLevel(const std::wstring& startDir) {
  if (startDir.empty()) return;
  // One empty name: joined to the parent it gives the start directory itself.
  TVelDirIteratorLevel level;
  level.items.emplace_back();
  level.parentDir = VelStripTrailingBackslash(startDir);
  searchLevel.push_back(std::move(level));
}

void TVelDirIterator::PushLevel(const std::wstring& directory) {
  TVelDirIteratorLevel level;
  level.parentDir = directory;
  // A junction or directory link leads out of the tree (or round in a circle), so the walk never enters
  // one. Below the start the search tells which entries are links; the start directory, the only one
  // pushed while the start level is alone, has to be asked.
  const bool startIsLink = searchLevel.size() == 1 && VelIsReparsePoint(directory);
  if (!startIsLink) {
    const DWORD skipped =
        FILE_ATTRIBUTE_REPARSE_POINT | (FIncludeHiddenDirs ? 0 : FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    VelForEachFound(
        VelJoinPath(directory, FDirMask),
        [&](const WIN32_FIND_DATAW& entry) {
          if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.dwFileAttributes & skipped))
            level.items.emplace_back(entry.cFileName);
        },
        [&](const WIN32_FIND_DATAW& entry) {
          if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) FRefused.push_back({directory, entry.cFileName});
        });
  }
  searchLevel.push_back(std::move(level));
}

std::wstring TVelDirIterator::Next() {
  if (searchLevel.empty()) return {};
  TVelDirIteratorLevel& top = searchLevel.back();
  ++top.itemPos;
  const bool levelDone = top.itemPos >= static_cast<int32_t>(top.items.size());
  if (!FReverseFormat) {
    if (levelDone) {
      PopLevel();
      return Next();
    }
    const std::wstring path = VelJoinPath(top.parentDir, top.items[top.itemPos]);
    PushLevel(path);
    return VelStripTrailingBackslash(path);
  }
  if (levelDone) {
    PopLevel();
    if (searchLevel.empty()) return {};
    // The directory whose subdirectories have just been finished.
    const TVelDirIteratorLevel& parent = searchLevel.back();
    return VelStripTrailingBackslash(VelJoinPath(parent.parentDir, parent.items[parent.itemPos]));
  }
  PushLevel(VelJoinPath(top.parentDir, top.items[top.itemPos]));
  return VelStripTrailingBackslash(Next());
}
