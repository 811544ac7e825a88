// Returns, one per call, the full paths of the entries of a start directory that match a mask, and
// optionally those of every directory below it (in the order of a pre-order directory walk).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Component.h"
#include "util/VelDirIterator_U.h"

// How a walk goes, for setting it up in one step; each field is the setting of the same name below.
struct TVelFileWalk {
  bool RecurseSubDirs = false;
  bool IncludeDirNames = false;
  bool IncludeHiddenDirs = false;
  bool OmitStartDirPrefix = false;
};

class TVelFileIterator : public TComponent {
public:
  explicit TVelFileIterator(TComponent* owner = nullptr);
  // A walk of the directory with these settings, ready for Next.
  TVelFileIterator(const std::wstring& directory, const TVelFileWalk& walk, TComponent* owner = nullptr);

  const std::wstring& Directory() const { return FRootDirectory; }
  void SetDirectory(const std::wstring& value);  // starts a new walk
  const std::wstring& FileMask() const { return FFileMask; }
  // A value with a path (C:\data\*.txt) also sets Directory to that path (C:\data\). Starts a new walk.
  void SetFileMask(const std::wstring& value);
  // Sorts each directory's names, case-insensitively in the user's locale; equal names keep their
  // listing order. Setting it sorts the names already read.
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  bool RecurseSubDirs() const { return FRecurseSubDirs; }
  void SetRecurseSubDirs(bool value) { FRecurseSubDirs = value; }
  // Paths relative to the start directory; an entry that would come out empty is returned as "ZZZZ".
  bool OmitStartDirPrefix() const { return FOmitStartDirPrefix; }
  void SetOmitStartDirPrefix(bool value) { FOmitStartDirPrefix = value; }
  // Also return subdirectory entries (links among them) among the files; applies from the next read
  // of a directory.
  bool IncludeDirNames() const { return FIncludeDirNames; }
  void SetIncludeDirNames(bool value) { FIncludeDirNames = value; }
  // A recursive walk also enters subdirectories marked hidden or system. Off, the walk returns nothing
  // from inside them (their own names still come with IncludeDirNames). Links are never entered.
  bool IncludeHiddenDirs() const { return FIncludeHiddenDirs; }
  void SetIncludeHiddenDirs(bool value);

  // Restarts the walk at the start directory and reads its entries.
  void Reset();
  // The next path, or empty when the walk is over. Each directory's entries are read when the walk
  // reaches it, so removing the returned entries does not disturb the walk.
  std::wstring Next();
  // The number of paths of a whole walk; leaves the iterator at the start.
  int32_t Count();
  // The entries that the walk found so far but did not return (nor enter), because Windows cannot hold
  // their names: files, and folders where they would have been returned or entered. A new walk starts
  // with none.
  std::vector<TVelRefusedEntry> Refused() const;

private:
  void ReadDir(const std::wstring& directory);
  void SortListing();

  std::wstring currDir;
  std::vector<std::wstring> currDirsFiles;
  std::vector<TVelRefusedEntry> FRefused;  // found in the listings of files (the directory walk has its own)
  int32_t currFileIdx = 0;
  TVelDirIterator dirIterator;
  std::wstring FRootDirectory = L".";
  std::wstring FFileMask = L"*.*";
  bool FSorted = false;
  bool FRecurseSubDirs = false;
  bool FOmitStartDirPrefix = false;
  bool FIncludeDirNames = false;
  bool FIncludeHiddenDirs = false;
};
