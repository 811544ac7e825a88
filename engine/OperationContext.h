// What an operation of the shredder works with: the settings as they stood when it started, the
// display, the pass data and cluster sizes of the shredder it runs for, and the one check of the
// user's cancel. An operation fills an outcome of its own and hands it back by value; the shredder
// takes it into its Outcome.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Progress.h"
#include "engine/ShredOutcome.h"
#include "engine/ShredSettings.h"
#include "engine/Shredder.h"

// The one check of the user's cancel that every operation makes between two of its steps: a shown
// progress (the operation's own, or the one it was handed) whose Cancel was pressed, else the host's
// OnCheckForUserCancel, which is handed userCancelled and may set it. Raises EUserCancel when either
// asks to stop.
void CheckForUserCancel(TShredder& shredder, IShredProgress* ownDlg, IShredProgress* progressDlg, bool& userCancelled);

class TOperationContext {
public:
  explicit TOperationContext(TShredder& shredder) : FShredder(shredder), FSettings(shredder.FSettings) {}

  const TShredSettings& Settings() const { return FSettings; }

  // Shows the operation's progress unless it is silent; null when nothing is shown.
  std::unique_ptr<IShredProgress> ShowProgress(bool silent, TProgressKind kind, const std::wstring& title,
                                               int64_t max) const {
    return FShredder.ShowProgress(silent, kind, title, max);
  }
  // Lets the host catch up.
  void Pump() const { FShredder.Pump(); }
  // The host's list of files that could not be treated, shown where a display shows lists.
  void ShowList(const std::wstring& text, const std::vector<std::wstring>& files) const {
    if (FShredder.FDisplay.ShowList) FShredder.FDisplay.ShowList(text, files);
  }
  void CheckForUserCancel(IShredProgress* ownDlg, IShredProgress* progressDlg, bool& userCancelled) const {
    ::CheckForUserCancel(FShredder, ownDlg, progressDlg, userCancelled);
  }

  // Passes of a run with the operation's settings, and the data of one (see
  // TShredder::GenerateOverwriteData).
  int32_t PassCount() const { return PassCountOf(FSettings); }
  bool GenerateOverwriteData(int32_t passNumber, TShredBlock& block, size_t bytesUsed) const {
    return FShredder.GenerateOverwriteData(passNumber, block, bytesUsed);
  }
  // The cluster size against which a file's slack is reckoned, asked once per drive within the
  // shredder's operation.
  uint32_t SlackClusterSizeOf(const std::wstring& path) const { return FShredder.SlackClusterSizeOf(path); }

  // The shredder's item overwrite (see TShredder::OverwriteItem) as a step of the operation: the
  // shredder's outcome as the step left it, with the step's result.
  TShredOutcome OverwriteItem(const std::wstring& itemname, bool quickShred, bool silent, bool overwriteOnly) const {
    const TShredResult result = FShredder.OverwriteItem(itemname, quickShred, silent, nullptr, overwriteOnly);
    TShredOutcome done = FShredder.FOutcome;
    done.Result = result;
    return done;
  }

  // Tells the host that the values of a registry key were overwritten and flushed.
  void RegKeyOverwritten(const std::wstring& key) const {
    if (FShredder.FOnRegKeyOverwritten) FShredder.FOnRegKeyOverwritten(&FShredder, key);
  }

  // The free-space run and the name sweep
  // The system calls through which the shredder reaches files and drives.
  const TFileIo& FileIo() const { return FShredder.FFileIo; }
  // The shredder's item overwrite of a free-space filler: whole, with no progress of its own but the
  // run's, and kept for the run to remove; the shredder's outcome as it left it, with the result.
  TShredOutcome OverwriteFiller(const std::wstring& filler, IShredProgress* progressDlg) const {
    return StepOutcome(FShredder.OverwriteItem(filler, ShredWholeItem, ShowNothing, progressDlg, KeepAfterOverwrite));
  }
  // The shredder's deletion step (see TShredder::DeleteFileOrDir) as a step of the operation, likewise.
  TShredOutcome DeleteItem(const std::wstring& name) const {
    return StepOutcome(FShredder.DeleteFileOrDir(name));
  }
  // The shredder's sweep of the deleted files' names on a full drive (see TNameSweep::SweepFreedNames).
  void SweepFreedNames(const std::wstring& root, const std::wstring& skip, IShredProgress* dialog,
                       const std::wstring& title, bool& userCancelled) const {
    FShredder.FNameSweep.SweepFreedNames(*this, root, skip, dialog, title, userCancelled);
  }
  // The shredder's outcome as a step of the operation left it, with the step's result.
  TShredOutcome StepOutcome(TShredResult result) const {
    TShredOutcome done = FShredder.FOutcome;
    done.Result = result;
    return done;
  }

private:
  TShredder& FShredder;
  const TShredSettings FSettings;
};
