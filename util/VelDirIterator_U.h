// Walks a directory tree one directory per call, parents first (pre-order) or, with ReverseFormat,
// children first (post-order: the order in which a tree of emptied directories can be removed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Component.h"

// An entry that a walk found but left alone because Windows cannot hold its name (VelIsHoldableName):
// the folder it is in, and its name as it was listed. The two are never joined into a path.
struct TVelRefusedEntry {
  std::wstring Folder;
  std::wstring Name;
  bool operator==(const TVelRefusedEntry&) const = default;
};

// The subdirectories of one directory of the walk.
struct TVelDirIteratorLevel {
  std::vector<std::wstring> items;  // names (not paths), in listing order
  int32_t itemPos = -1;             // index of the current name; -1 before the first
  std::wstring parentDir;
};

class TVelDirIterator : public TComponent {
public:
  explicit TVelDirIterator(TComponent* owner = nullptr);

  const std::wstring& Directory() const { return FRootDirectory; }
  void SetDirectory(const std::wstring& value);  // starts a new walk
  const std::wstring& DirMask() const { return FDirMask; }
  void SetDirMask(const std::wstring& value);  // starts a new walk
  bool ReverseFormat() const { return FReverseFormat; }
  void SetReverseFormat(bool value) { FReverseFormat = value; }
  // Kept for callers that set it; the start directory is returned whatever its value.
  bool IncludeStartDir() const { return FIncludeStartDir; }
  void SetIncludeStartDir(bool value) { FIncludeStartDir = value; }
  // Also return and enter subdirectories marked hidden or system (those are left out by default).
  // Applies to the directories whose subdirectories are read from then on.
  bool IncludeHiddenDirs() const { return FIncludeHiddenDirs; }
  void SetIncludeHiddenDirs(bool value) { FIncludeHiddenDirs = value; }

  void Reset();
  // The next directory, or empty when the walk is over. The start directory comes first (pre-order) or
  // last (post-order), whatever its attributes and even when it does not exist. Junctions, directory
  // links and mount points below it are neither returned nor entered, so the walk never leaves the
  // tree; a start directory that is itself such a link is returned but not entered.
  std::wstring Next();
  // The subdirectories that the walk found so far but neither returned nor entered, because Windows
  // cannot hold their names; a new walk starts with none.
  const std::vector<TVelRefusedEntry>& Refused() const { return FRefused; }

private:
  void PushStartLevel(const std::wstring& startDir);
  void PushLevel(const std::wstring& directory);
  void PopLevel() { searchLevel.pop_back(); }
  void ClearLevels() { searchLevel.clear(); }

  std::vector<TVelDirIteratorLevel> searchLevel;  // the last is the top
  std::vector<TVelRefusedEntry> FRefused;
  std::wstring FRootDirectory;
  std::wstring FDirMask = L"*.*";
  bool FReverseFormat = false;
  bool FIncludeStartDir = false;
  bool FIncludeHiddenDirs = false;
};

// "directory\name", with one backslash between them whether or not the directory ends in one.
std::wstring VelJoinPath(const std::wstring& directory, const std::wstring& name);
// Drops one trailing backslash, except from a root such as C:\ and from paths of two characters (.\).
std::wstring VelStripTrailingBackslash(const std::wstring& path);
// True when the path exists and carries the reparse-point attribute (junction, link, mount point).
// A trailing backslash is ignored: with it, some systems answer for the link's target instead.
bool VelIsReparsePoint(const std::wstring& path);
