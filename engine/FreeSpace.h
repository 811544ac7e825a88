// The free-space overwrite: the drive is filled with temporary files, each overwritten with the
// method's passes, and all of them are removed again, so that what deleted files left in the free
// space is gone. What it asks of the drive goes through the shredder's TFileIo (FileIo.h); hosts and
// tests also reach the pieces below the class directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "base/Progress.h"
#include "engine/OperationContext.h"
#include "engine/ShredOutcome.h"
#include "engine/Shredder.h"

// The folder followed by "\~STUtmp." and n: the name of the n-th filler file.
std::wstring GetFreeSpaceFileName(const std::wstring& folder, int32_t n);

// True for the name of a temporary folder of a free-space run: "~STUfree", a number of 0 to 9999
// without leading zeros, ".tmp".
bool IsFreeSpaceFolderName(const std::wstring& name);

// Size of the filler files of a run: with the smart size a tenth of the free space, at least 5 MiB
// and at most maxFileSize; otherwise maxFileSize.
int64_t FreeSpaceFillerSize(int64_t freeSpace, bool smartFileSize, int32_t maxFileSize);

class TFreeSpaceWipe {
public:
  explicit TFreeSpaceWipe(const TOperationContext& context) : FContext(context) {}

  // The free space of the drive, by the engine itself (see TShredder::OverwriteDriveFreeSpace): srSuccess
  // only when the drive was filled until it refused, every filler was overwritten and everything the
  // run made was removed again. The reserve is the file system's, read after the first fill; 0 after
  // a failure. The warnings are those of crashed runs' leftovers on the drive.
  TShredOutcome Run(wchar_t driveLetter, bool silent);
  // One filler of the size, made new and written with the blank block (see
  // TShredder::CreateFreeSpaceFile). Throws the user's cancel.
  TShredOutcome CreateFiller(const std::wstring& fileName, const TShredFreeSpaceBlockObj& blankBlockObj, int64_t size,
                             IShredProgress* progressDlg);

private:
  // The start of the run: no other run on the drive, leftovers of crashed runs removed, the run's
  // folder made and its lock taken; false (with the reason noted) when it cannot start.
  bool Open();
  // The two rounds of fillers, the sweep of the deleted files' names and the record tree, with the
  // progress shown unless silent; false when a step failed. Throws the user's cancel.
  bool FillAndOverwrite(bool silent);
  // Removes everything the run made, its folder last; after a fill that went through (`filled`), the
  // rest of the owner mark's cluster is overwritten first. False (with the reason noted) when
  // something stays or that overwrite failed.
  bool Close(bool filled);
  // Fills the drive with fillers of the size (the last one until the drive refuses), each overwritten
  // with the method; false when a step failed. Throws the user's cancel.
  bool Fill(int64_t fillerSize);
  // On a full drive, makes a tree of small folders and files until the drive refuses one: each takes a
  // free record of the file system's own table (NTFS keeps small files inside their record, where no
  // filler reaches). Throws the user's cancel.
  void TakeFreeRecords();
  // Removes the run's fillers through the deletion step; false when one stays.
  bool RemoveFillers();
  void CheckForUserCancel() { FContext.CheckForUserCancel(nullptr, FDialog, FUserCancelled); }

  const TOperationContext& FContext;
  TShredOutcome FOutcome;
  wchar_t FLetter = 0;  // upper case
  std::wstring FRoot;
  std::wstring FFolder;
  TFileHandle FLock;  // held for the whole run: another run can tell that this one is alive
  IShredProgress* FDialog = nullptr;
  int64_t FFreeAtStart = 0;  // the progress counts what was filled of it
  TShredFreeSpaceBlockObj FBlankBlock;
  std::vector<std::wstring> FFillers;  // made and not yet removed
  int32_t FMade = 0;                   // fillers made so far, for their numbers
  bool FUserCancelled = false;         // handed to every OnCheckForUserCancel of the run
};
