// The one way the engine removes a directory entry, whoever asked for it: a named item at the end of
// the deletion step, a free-space run's folders and fillers, a name sweep's files and holding folders.
// The entry is opened as itself, never as what a link leads to, checked through that handle and
// removed through it, so that no other file can take its place between the check and the removal.
// Beside it, the owner mark that a folder the engine makes on its own carries, so that a later run
// removes only folders that it can prove an earlier run made.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/Handles.h"

namespace ShredderSupport {

enum class TRemovalOutcome {
  Removed,     // gone; for a link its own name, never what it leads to
  Failed,      // the system refused (Error says why), or the entry was not there
  CannotTell,  // the entry opens as another file although the system does not show it as a link (Wine's
               // file links); every way of removing it might remove the other file, so it stays
  OtherNames,  // a file with other names (hard links), which are somebody's data; it stays
  NotOwned,    // not of the shape the rules ask for (a file that is not empty, a folder); it stays
};

struct TRemovalRules {
  bool OtherNames = false;     // remove a file with other names too: the user asked for it, on an item they named
  bool ClearReadOnly = false;  // clear a read-only attribute first (the entry is the engine's own)
  bool EmptyFileOnly = false;  // remove only an empty plain file (what the name sweep makes)
  // Cut a plain file of one name to no length before it goes (the entry is the engine's own, and holds
  // nothing): a full drive may refuse to take a name out of its folder until it has room again.
  bool EmptyFirst = false;
};

struct TRemoval {
  TRemovalOutcome Outcome = TRemovalOutcome::Failed;
  DWORD Error = ERROR_SUCCESS;  // the system's reason where it refused
  DWORD Names = 0;              // the names of a file (0 for a folder, a link and where it cannot be told)
  bool Link = false;            // the entry is a reparse point (its own name was removed, or is to be)
  bool Directory = false;
  int64_t Size = 0;
};

// Sharing that lets every other program go on with the entry: for opens that only look or remove.
inline constexpr DWORD ShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens the entry at the path itself (a link is opened as the link where the system can), with the
// right to delete it and to read and set its attributes, and whatever else is asked for.
TFileHandle OpenEntry(const std::wstring& path, DWORD access, DWORD share);

// What the open entry is and whether the rules let it be removed: Outcome is Removed when nothing
// stands in the way (nothing is removed yet).
TRemoval CheckEntry(HANDLE entry, const std::wstring& path, const TRemovalRules& rules);

// Marks the open entry for deletion (FileDispositionInfo): it goes when its last handle closes. False,
// with the system's error as the last error, when the system refused.
bool MarkForDeletion(HANDLE entry);
// How an open entry is marked for deletion: MarkForDeletion, or the deletion step's (TFileIo::Remove).
using TMarkForDeletion = std::function<bool(HANDLE entry)>;

// Removes the open entry that CheckEntry let through, marked by mark: the entry goes when its last
// handle closes. A folder must be empty by then.
TRemoval RemoveCheckedEntry(HANDLE entry, TRemoval checked, const TRemovalRules& rules,
                            const TMarkForDeletion& mark = MarkForDeletion);

// Opens, checks and removes the entry at the path; Removed once the system took the removal, which
// happens when the last handle closes: see EntryGone.
TRemoval RemoveEntry(const std::wstring& path, const TRemovalRules& rules = {},
                     const TMarkForDeletion& mark = MarkForDeletion);

// Whether nothing answers to the path any more. A removal that the system took happens only when the
// entry's last handle closes: while another program holds it, the name answers "access denied", and a
// file system may refuse it even then, without a word (a full NTFS drive under Wine).
bool EntryGone(const std::wstring& path);

// RemoveEntry, and whether the entry is gone for good.
bool RemovedForGood(const std::wstring& path, const TRemovalRules& rules = {});

// Whether the folder at the path is a folder of its own (no link, and known to the system under this
// very path).
bool IsPlainFolder(const std::wstring& path);

// The name of the file that holds a folder's owner mark.
extern const wchar_t OwnerMarkName[];

// Writes the owner mark into a folder that the engine has just made: a random run id and the folder's
// own file identity (volume serial number and file index). False when it cannot be written.
bool WriteOwnerMark(const std::wstring& folder);

// Whether the folder carries a valid owner mark: it is a plain folder, and its mark is a plain file of
// one name that names this very folder's identity.
bool HasOwnerMark(const std::wstring& folder);

}  // namespace ShredderSupport
