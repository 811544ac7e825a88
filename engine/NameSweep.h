// The shapes of the name sweep's own files and how many of them sweep a folder. A sweep fills a folder
// with empty files of the longest name the deletion step uses and deletes them again, so that the
// folder's index and the file system's freed records take their meaningless names in place of the
// names of the items destroyed there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Progress.h"
#include "engine/EngineSupport.h"
#include "engine/ShredOutcome.h"

class TOperationContext;

// What every sweep file's name holds, after the lead that places it in the folder's index; no name of
// the deletion step holds it.
extern const wchar_t NameSweepPrefix[];

// A sweep file's name of the given length: the lead (the name of an entry of the folder, after which
// the file's entry sorts; cut where the length asks for it), the prefix, random capitals, "." and
// three random capitals (the shape of the deletion step's long name). Never shorter than the prefix
// with ".", three capitals, and with a lead, never without one capital before the full stop.
std::wstring NameSweepFileName(const std::wstring& lead, size_t length);

// True for a name that NameSweepFileName can give, or of the short shape of the files that take
// single directory slots on a FAT drive ("~STU", four capitals, ".", three capitals): a crash in the
// middle of a sweep leaves files of these names, which the next sweep of the folder removes.
bool IsNameSweepFileName(const std::wstring& name);

// The name of a folder that a sweep makes to hold files: the prefix, "-" and eight random capitals.
std::wstring NameSweepFolderName();
// True for a name that NameSweepFolderName can give.
bool IsNameSweepFolderName(const std::wstring& name);

// How many files sweep a folder in which the deletion step renamed `names` items (the folder's own
// and those of folders below it that are gone): one for each freed file record, and never fewer than
// fill one index block of the folder.
int64_t NameSweepFileCount(int64_t names);
// How many of them go into the folder itself, to take the room that the names took in its index. The
// others only take the freed records: they go into folders of their own that the sweep makes in the
// folder, 128 files each, so that the folder's index does not grow by a block for every few of them
// and no folder holds thousands of names at once.
int64_t NameSweepFilesInFolder(int64_t names);

// The noting and the sweeping of folders. The deletion step notes the folder of every item it
// renames (with the name), and a host the folders it wants swept; the notes are kept from one
// operation of the shredder to the next until Sweep, which sweeps every noted folder and forgets them.
// A folder that the deletion step empties is swept just before it goes (SweepBeforeRemoval). The
// shredder owns one; each call that makes files is handed the operation it works for.
class TNameSweep {
public:
  // Whether folders are noted at all; on by default. Off, nothing is noted and nothing swept.
  bool On() const { return FOn; }
  void SetOn(bool value) { FOn = value; }
  // Notes a folder with how many names of destroyed items it held.
  void NoteFolder(const std::wstring& folder, int64_t names);
  // Notes the name of an item of the folder that the deletion step renames.
  void NoteName(const std::wstring& folder, const std::wstring& name);
  // Sweeps the index of a folder that the deletion step emptied, just before it is removed: once the
  // folder is gone, its index blocks are free space that no sweep reaches. What it did goes to the
  // next Sweep.
  void SweepBeforeRemoval(const TOperationContext& context, const std::wstring& folder);
  // Sweeps every folder noted since the last sweep (see TShredder::SweepNames) and forgets them; with
  // what the sweeps before removal did since then.
  TNameSweepResult Sweep(const TOperationContext& context);
  // While a free-space run holds the drive full, sweeps the freed name slots of every folder of the
  // drive below root that it can open but skip (the run's folder), showing "names: folder K of N" after
  // the title; what it did, and the folders it could not open, go to the next Sweep. A cancel stops it
  // once the current folder is done.
  void SweepFreedNames(const TOperationContext& context, const std::wstring& root, const std::wstring& skip,
                       IShredProgress* dialog, const std::wstring& title, bool& userCancelled);

private:
  // What is noted for the sweep of one folder.
  struct TFolderToSweep {
    int64_t InIndex = 0;  // names that left the folder's index since it was last swept
    int64_t Records = 0;  // file records freed by the items of the folder and of the folders below it
    std::vector<std::wstring> Destroyed;  // the names that left the index since it was last swept
    ShredderSupport::TFileIdentity Identity;  // the folder's, when it was first noted
  };
  // The form under which a folder is noted: long, with its trailing backslash.
  static std::wstring SweepKey(const std::wstring& folder);
  // The noted entry of the folder, made when there is none.
  TFolderToSweep& Noted(const std::wstring& folder);
  // Sweeps one folder (with its trailing backslash) with `count` files, of which `inFolder` go into the
  // folder itself, some beside each of the destroyed names; false with the warning when it could not
  // be swept in full. Its warnings (also for entries of the sweep's names that it left alone) are added.
  // driveFull: the drive has no room left and the destroyed names are not known (the deleted files'
  // names of a free-space run): a file after every entry, then files until the folder refuses more.
  bool SweepFolder(const TOperationContext& context, const std::wstring& folder, int64_t count, int64_t inFolder,
                   const std::vector<std::wstring>& destroyed, std::vector<std::wstring>& warnings,
                   bool driveFull = false);

  bool FOn = true;
  std::map<std::wstring, TFolderToSweep> FFolders;  // by folder (\\?\ form, trailing backslash)
  TNameSweepResult FSweptBeforeRemoval;  // what the sweeps of destroyed folders did since the last Sweep
};
