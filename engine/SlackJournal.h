// The journal that makes a slack run safe from a crash. Each pass over a file's slack extends the
// file to the end of its last cluster, with its attributes set aside; a run killed there would leave
// the file longer than it was, ending in pass bytes, without its attributes and times. So before a
// file is changed, what it was is written to a journal in a run folder on the file's drive, and the
// entry is cleared once the file is as it was again. The next run on the drive puts back every file
// that a crashed run's journal names, and only then removes that journal.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "engine/EngineSupport.h"

namespace ShredderSupport {

// What a file was before its slack was overwritten.
struct TSlackEntry {
  std::wstring Path;
  TFileIdentity Identity;
  int64_t Length = 0;    // the file's length, which it is cut back to
  int64_t SlackEnd = 0;  // how far the passes may have extended it: the end of its last cluster
  FILE_BASIC_INFO Basic{};  // its times and attributes
  // A check of the file's last data (up to TailBytes before Length), which no pass changes. With the
  // length it tells the file as the run left it from one that somebody wrote since, which may have
  // the same index (a new file that took the old one's) and a length within the old cluster.
  uint64_t TailCheck = 0;
};
inline constexpr int64_t TailBytes = 4096;

// TailCheck of the open file of the given length; false when it cannot be read.
bool TailCheckOf(HANDLE file, int64_t length, uint64_t& check);

// What a file is now, read through an open handle: its path, identity, length and times and
// attributes, with SlackEnd the length rounded up to whole clusters of the given size. Known is
// false in Identity when it cannot be read.
TSlackEntry SlackEntryOf(HANDLE file, const std::wstring& path, uint32_t clusterSize);

// The journal of one run on one drive, in a run folder of its own in the drive's root, made when the
// first entry is written: a run that changes no file (a drive that cannot be written) makes none.
class TSlackJournal {
public:
  // The journal for the drive whose root (with its trailing backslash) is given.
  explicit TSlackJournal(const std::wstring& root) : FRoot(root) {}
  // Removes the journal and its folder.
  ~TSlackJournal();
  TSlackJournal(const TSlackJournal&) = delete;
  TSlackJournal& operator=(const TSlackJournal&) = delete;

  const std::wstring& Root() const { return FRoot; }
  // The run's folder, which a walk over the drive passes by; empty until it is made.
  const std::wstring& Folder() const { return FFolder; }
  // Writes the entry, on the disk before this returns true; it replaces the one before. False, with
  // the system's error the last one, when it cannot be written (Folder() is empty when the folder
  // could not be made).
  bool Record(const TSlackEntry& entry);
  // The file of the last entry is as it was: the entry goes.
  void Clear();

private:
  // Makes the folder, its lock and the journal's file; false when they cannot be made.
  bool Make();

  std::wstring FRoot;
  std::wstring FFolder;
  TFileHandle FLock;
  TFileHandle FFile;
};

// Puts back every file that the journal of a crashed slack run on the drive of the root names, as far
// as it is exactly as that run left it (the same file, of its length before the run or of the end of
// its last cluster, with the same last data), and removes those journals with their folders. A
// file changed since is left as it is, with a warning. Returns a warning for each folder of a slack run's
// name that it left alone, and for each file it could not put back (its journal then stays, for the
// next run to try again).
std::vector<std::wstring> FinishCrashedSlackRuns(const std::wstring& root);

}  // namespace ShredderSupport
