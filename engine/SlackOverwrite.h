// The file-slack overwrite: the bytes between the end of a file's data and the end of its last
// cluster still hold what the disk held before. They are overwritten through the file itself (each
// pass extends it to the cluster's end), and the file is cut back to its length, with its contents,
// attributes and times as they were. Before a file is changed, what it was goes to the run's journal
// (SlackJournal.h), so that a crash in between leaves nothing that the next run cannot put back.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Progress.h"
#include "engine/OperationContext.h"
#include "engine/ShredOutcome.h"
#include "engine/SlackJournal.h"

class TSlackOverwrite {
public:
  explicit TSlackOverwrite(const TOperationContext& context) : FContext(context) {}

  // The slack of one file (see TShredder::OverwriteFileSlack): srSuccess when it was overwritten, or
  // the file is a link, which has none of its own. The warnings are those of crashed runs on its drive.
  TShredOutcome OverwriteFile(const std::wstring& given);
  // The slack of every file of the folder's tree, through one journal; those that could not be
  // treated are the outcome's Failed. A cancel ends the walk with srUserCancel.
  TShredOutcome OverwriteTree(const std::wstring& dir, IShredProgress* progressDlg);
  // The slack of every file on the drive, with the progress shown and the failures listed unless silent.
  TShredOutcome OverwriteDrive(wchar_t driveLetter, bool silent);
  // The slack passes of one file whose attributes allow writing, against clusters of the given size;
  // false (with the reason in Done) when they failed.
  bool OverwriteSlackOf(const std::wstring& filename, uint32_t clusterSize);
  // What has been done so far.
  const TShredOutcome& Done() const { return FOutcome; }

private:
  // One file of the walk or on its own; false with the reason when it could not be treated.
  bool OverwriteFileOf(const std::wstring& given);
  // The slack of one file that is no link, with what it was written to the journal first and cleared
  // once it is as it was again.
  bool OverwriteJournaledSlackOf(const std::wstring& filename, DWORD attributes,
                                 ShredderSupport::TSlackJournal& journal);

  const TOperationContext& FContext;
  TShredOutcome FOutcome;
  // The journal of the walk that is going on (owned by the walk); null outside one.
  ShredderSupport::TSlackJournal* FJournal = nullptr;
};

// The number of files in the folder's tree.
int32_t CountFilesInTree(const std::wstring& dir);
