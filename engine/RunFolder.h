// The folder that a run which works on a whole drive keeps in the drive's root while it goes: a
// free-space run's fillers, a slack run's journal. It carries an owner mark, so that a later run
// removes only what it can prove a run made, and a lock that the run holds open for its whole length,
// so that another run can tell a live run's folder from one that a crash left.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Handles.h"

namespace ShredderSupport {

// What a run's folder is called: the prefix, a number of 0 to 9999 without leading zeros, ".tmp".
struct TRunFolderKind {
  const wchar_t* Prefix;
  // The warning for an entry of such a name that carries no valid owner mark; %1 is the entry.
  const wchar_t* UnmarkedText;
};

// The names that runs give what they make in their folders (besides the owner mark).
inline constexpr wchar_t RunLockName[] = L"~STUlock";
inline constexpr wchar_t SlackJournalName[] = L"~STUjournal";
inline constexpr wchar_t RecordTreeName[] = L"~STUrec";  // a folder of folders dN and files fN
inline constexpr wchar_t FillerNameLead[] = L"~STUtmp.";  // followed by the filler's number

// Whether an entry of a run's folder has a shape that a run gives what it makes there: the owner mark,
// the lock, the journal, the record tree (a folder), a filler, or a name that the deletion step gives
// a filler on its way out (random capitals with the filler's full stop kept, the long name of a's, a
// one-letter name). Inside the record tree (inRecords) only its folders dN and files fN are. Anything
// else was put there by somebody else.
bool IsRunEntryShape(const WIN32_FIND_DATAW& found, bool inRecords);

// True for the name of a folder of that kind.
bool IsRunFolderName(const std::wstring& name, const TRunFolderKind& kind);

// A new folder of that kind in the root, with its owner mark; empty when none can be made (the
// system's error is then the last one). A folder that exists already belongs to another run and is
// left to it.
std::wstring CreateRunFolder(const std::wstring& root, const TRunFolderKind& kind);

// Takes the folder's lock: a file that the run holds open without sharing. It goes with its handle,
// also when the process dies.
TFileHandle TakeRunLock(const std::wstring& folder);

// Whether a folder of that kind in the root (one with an owner mark: a link or somebody's folder of
// that name is no run) is held by a live run.
bool LiveRunFolderIn(const std::wstring& root, const TRunFolderKind& kind);

// The entries of a folder, listed before any of them is removed: a search that runs while its folder
// changes may skip entries on some file systems.
// Entries whose names Windows cannot hold are not among them; each is named in a warning added to
// `refused` where given.
std::vector<WIN32_FIND_DATAW> EntriesOf(const std::wstring& folder, std::vector<std::wstring>* refused = nullptr);

// Removes an entry that a run made through the guarded removal; a read-only attribute does not keep
// it, other names (hard links, which somebody may have made to their own file) do.
bool RemovedRunEntry(const std::wstring& entry);

// Removes a folder that a run made and everything below it, each entry through the guarded removal.
// Only entries of a run's shapes go (inRecords: the folder is the record tree or one of its folders);
// any other entry, and one whose name Windows cannot hold, stays with its folder, named in a warning
// added to `warnings` where given. False when something stays.
bool RemoveRunTree(const std::wstring& folder, bool inRecords = false, std::vector<std::wstring>* warnings = nullptr);

// Removes the mark of a run's folder, then the folder, empty by then; false (with the system's error
// the last one) when either stays.
bool RemoveRunFolder(const std::wstring& folder);

// Removes the folders of that kind that runs ended by a crash left in the root. Only a folder with a
// valid owner mark is a run's; anything else of the name stays, and is named in the warnings that are
// returned. The mark proves who made the folder, not what is in it: an entry of no run's shape stays,
// with the folder and its mark, and is named in a warning too. A folder that a live run holds is left to it. Before a folder's entries go, finish is
// called with it: false keeps the folder whole, for a later run to finish.
std::vector<std::wstring> RemoveLeftoverRunFolders(const std::wstring& root, const TRunFolderKind& kind,
                                                   const std::function<bool(const std::wstring&)>& finish);

}  // namespace ShredderSupport
