// What an operation of the shredder works with: the settings as they stood when it started, the
// display, the pass data and cluster sizes of the shredder it runs for, and the one check of the
// user's cancel. An operation fills an outcome of its own and hands it back by value; the shredder
// takes it into its Outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/Progress.h"
#include "engine/EngineSupport.h"
#include "engine/FileIo.h"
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

  // Tells the host that the values of a registry key were overwritten and flushed.
  void RegKeyOverwritten(const std::wstring& key) const {
    if (FShredder.FOnRegKeyOverwritten) FShredder.FOnRegKeyOverwritten(&FShredder, key);
  }

  // The item's overwrite and deletion
  // The system calls through which files and devices are reached.
  const TFileIo& FileIo() const { return FShredder.FFileIo; }
  // GetClusterSize, asked once per drive within the shredder's operation.
  uint32_t ClusterSizeOf(const std::wstring& path) const { return FShredder.ClusterSizeOf(path); }
  // The short form of an existing path (see TShredder::ShortFormOf).
  std::wstring ShortFormOf(const std::wstring& path) const { return FShredder.ShortFormOf(path); }
  // The full paths of folders, asked once each within the shredder's operation.
  ShredderSupport::TFolderPaths& FolderPaths() const { return FShredder.FFolderPaths; }
  // Wine's host form of a folder, asked once each within the shredder's operation (see DeletionStep.h).
  std::wstring HostFormOfFolder(const std::wstring& folder) const { return FShredder.HostFormOfFolder(folder); }
  // Whether the pass data comes from the host (OnOverwriteDataReq), fresh for every block and not kept.
  bool HostGivesData() const { return static_cast<bool>(FShredder.FOnOverwriteDataReq); }
  // The data of a pass over the whole block.
  bool GenerateOverwriteData(int32_t passNumber, TShredBlock& block) const {
    return FShredder.GenerateOverwriteData(passNumber, block);
  }
  // Tells the host that a pass of an item starts (OnStartingFileOverwritePass).
  void StartingPass(const std::wstring& itemName, int32_t passNumber, int32_t totalPasses) const {
    if (FShredder.FOnStartingFileOverwritePass)
      FShredder.FOnStartingFileOverwritePass(&FShredder, itemName, passNumber, totalPasses);
  }
  // The pass data block of the previous item, whose pages are already there (empty the first time, and
  // for an item inside another one's overwrite), and its return for the next item.
  TShredBlock TakeSpareBlock() const { return std::exchange(FShredder.FSpareBlock, {}); }
  void KeepSpareBlock(TShredBlock block) const { FShredder.FSpareBlock = std::move(block); }
  // The name sweep's notes of the deletion step: the name of an item of the folder that it renames, and
  // the sweep of a folder that it emptied, just before the folder is removed.
  void NoteNameToSweep(const std::wstring& folder, const std::wstring& name) const {
    FShredder.NoteNameToSweep(folder, name);
  }
  void SweepBeforeRemoval(const std::wstring& folder) const { FShredder.SweepBeforeRemoval(folder); }
  // The free-space run and the name sweep
  // The shredder's sweep of the deleted files' names on a full drive (see TNameSweep::SweepFreedNames).
  void SweepFreedNames(const std::wstring& root, const std::wstring& skip, IShredProgress* dialog,
                       const std::wstring& title, bool& userCancelled) const {
    FShredder.FNameSweep.SweepFreedNames(*this, root, skip, dialog, title, userCancelled);
  }

private:
  TShredder& FShredder;
  const TShredSettings FSettings;
};
