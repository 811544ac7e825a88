// Free-space overwrite: the drive is filled with temporary files, each overwritten with the
// method's passes, and all of them are removed again, so that what deleted files left in the free
// space is gone.
#include "engine/FreeSpace.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Handles.h"
#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "engine/DeletionStep.h"
#include "engine/EngineSupport.h"
#include "engine/ItemDestruction.h"
#include "engine/ItemOverwrite.h"
#include "engine/OperationContext.h"
#include "engine/Removal.h"
#include "engine/RunFolder.h"
#include "engine/Shredder.h"
#include "engine/SlackOverwrite.h"
#include "engine/SlackJournal.h"
#include "util/ItemPath.h"
#include "util/Random.h"

using namespace ShredderSupport;

namespace {

const TRunFolderKind FreeSpaceFolders{L"~STUfree",
                                      L"%1 has the name of a free-space run's folder but not its owner mark; it was left alone"};
// The smallest piece that a filler is still written in once the drive refuses larger ones: a sector.
constexpr int64_t SmallestPiece = 512;
// What the filler that runs into the refusal may write beyond twice the reported free space.
constexpr int64_t RefusalMargin = 64 * 1048576;
constexpr int64_t SmallestSmartFileSize = 5242880;
// The record tree: a folder inside the run's folder, each of its folders holding this many files and
// this many folders (few enough that a folder's index stays inside its own record), and at most this
// many entries in all.
constexpr int RecordFanOut = 2;
constexpr uint64_t MostRecords = uint64_t{1} << 20;
// How many records are made between two looks at the user's cancel.
constexpr uint64_t RecordsPerCancelCheck = 256;

// The path of folder k of the record tree below top: folder 0 is top, folder k holds the folders
// 2k+1 and 2k+2 (as "d0" and "d1").
std::wstring RecordFolder(const std::wstring& top, uint64_t k) {
  std::wstring tail;
  for (; k > 0; k = (k - 1) / RecordFanOut) tail = L"\\d" + std::to_wstring((k - 1) % RecordFanOut) + tail;
  return top + tail;
}

// Cuts a filler back to the given length.
bool CutToWholeClusters(const std::wstring& name, int64_t length) {
  const TFileHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER end{};
  end.QuadPart = length;
  return file && SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get());
}

}  // namespace

std::wstring GetFreeSpaceFileName(const std::wstring& folder, int32_t n) {
  return folder + L"\\" + FillerNameLead + std::to_wstring(n);
}

bool IsFreeSpaceFolderName(const std::wstring& name) { return IsRunFolderName(name, FreeSpaceFolders); }

int64_t FreeSpaceFillerSize(int64_t freeSpace, bool smartFileSize, int32_t maxFileSize) {
  if (!smartFileSize) return maxFileSize;
  return std::min<int64_t>(maxFileSize, std::max(freeSpace / 10, SmallestSmartFileSize));
}

TShredOutcome TFreeSpaceWipe::CreateFiller(const std::wstring& fileName, const TShredFreeSpaceBlockObj& blankBlockObj,
                                           int64_t size, IShredProgress* progressDlg) {
  TShredOutcome done;
  const TShredFreeSpaceBlock& blank = blankBlockObj.BLANK_FREESPACE_BLOCK;
  // With no bytes to write, a filler would claim nothing however often it were written.
  if (blank.empty() && size > 0) {
    done.NoteFailure(L"No blank block to create %1 with", fileName);
    return done;
  }
  // Made new: a file of that name is not the run's (another name of somebody's file would be emptied).
  const TFileHandle file(CreateFileW(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!file) {
    done.NoteFailure(L"Cannot create %1", fileName, GetLastError());
    return done;
  }
  int64_t blockSize =
      std::min<int64_t>(FContext.Settings().IntFreeSpcFileCreationBlkSize, static_cast<int64_t>(blank.size()));
  int64_t written = 0;
  // A write that the drive refuses does not end the file: smaller and smaller pieces go on, down to a
  // sector, so that the file takes the last room there is. It ends when even a sector is refused.
  while (written < size && blockSize > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min(size - written, blockSize));
    DWORD count = 0;
    if (!FContext.FileIo().WriteFiller(file.Get(), blank.data(), chunk, &count)) count = 0;
    written += count;
    if (count < chunk) blockSize = blockSize > SmallestPiece ? std::max<int64_t>(blockSize / 2, SmallestPiece) : 0;
    FContext.Pump();
    // A cancel ends the file, so the flag is always clear when it is handed over.
    bool userCancelled = false;
    FContext.CheckForUserCancel(nullptr, progressDlg, userCancelled);
  }
  done.Result = srSuccess;
  return done;
}

std::wstring TShredder::FreeSpaceReserveText(int64_t bytes) {
  // Tenths of a MiB, rounded up: a reserve is never shown as nothing.
  const int64_t tenths = (bytes * 10 + 1048575) / 1048576;
  const std::wstring amount = std::to_wstring(tenths / 10) + (tenths % 10 ? L"." + std::to_wstring(tenths % 10) : L"");
  return VelFillPlaceholders(VelTranslateText(L"%1 MiB held in reserve by the file system could not be overwritten"),
                             {amount});
}

bool TFreeSpaceWipe::Fill(int64_t fillerSize) {
  const TFileIo& io = FContext.FileIo();
  const uint32_t cluster = GetClusterSize(FRoot);
  int64_t freeSpace = io.FreeSpace(FRoot);
  for (;;) {
    // Fillers of the size while the drive reports more room than that; then one that goes on until
    // the drive refuses (a drive may take more or less than it reports). A drive that reports room
    // it does not take (quotas, compression) gets that last filler at once.
    const bool last = fillerSize <= 0 || freeSpace <= fillerSize;
    const int64_t size = last ? std::max<int64_t>(freeSpace, 0) * 2 + RefusalMargin : fillerSize;
    const std::wstring name = GetFreeSpaceFileName(FFolder, ++FMade);
    FFillers.push_back(name);
    const TShredOutcome created = CreateFiller(name, FBlankBlock, size, FDialog);
    if (created.Result == srError) {
      FOutcome.Reason = created.Reason;
      return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
      FOutcome.NoteFailure(L"Cannot read the size of %1", name, GetLastError());
      return false;
    }
    const int64_t made = (int64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    const bool refused = made < size;
    // The passes reach the end of the last cluster; a filler that took the last room ends on a whole
    // cluster, so that they need no room that is not there.
    if (refused && made % cluster != 0 && !CutToWholeClusters(name, made - made % cluster)) return false;
    CheckForUserCancel();
    // Whole, with no progress of its own but the run's, and kept for the run to remove.
    const TItemPath filler = TItemPath::Of(name);
    const TShredOutcome overwritten =
        TItemOverwrite(FContext).Run(filler, filler.Long, ShredWholeItem, ShowNothing, FDialog, KeepAfterOverwrite);
    FOutcome.Counts += overwritten.Counts;
    FOutcome.LastOverwrite = overwritten.LastOverwrite;
    if (overwritten.Result == srUserCancel) throw EUserCancel();
    if (overwritten.Result == srError) {
      FOutcome.Reason = overwritten.Reason;
      return false;
    }
    if (refused) {
      // The drive is full only when it has less than a cluster left. A file system with a largest
      // file size (FAT32: 4 GiB less a byte) refuses a file that reached it while there is room
      // left, which the next filler takes; a drive that reports room it takes nothing of was not
      // filled. Free space that cannot be read leaves the refusal as the word.
      const int64_t left = io.FreeSpace(FRoot);
      if (left < cluster) return true;
      if (made == 0) {
        FOutcome.NoteFailure(L"%1 refuses every write although it reports free space: its free space could not be filled",
                             FRoot);
        return false;
      }
      freeSpace = left;
      fillerSize = 0;
      continue;
    }
    if (last) {
      FOutcome.NoteFailure(L"%1 never refused a write: its free space could not be filled", FRoot);
      return false;
    }
    const int64_t before = freeSpace;
    freeSpace = io.FreeSpace(FRoot);
    if (FDialog) FDialog->SetProgressPosition(FFreeAtStart - freeSpace);
    FContext.Pump();
    CheckForUserCancel();
    if (freeSpace >= before) fillerSize = 0;
  }
}

void TFreeSpaceWipe::TakeFreeRecords() {
  const TFileIo& io = FContext.FileIo();
  const std::wstring top = FFolder + L"\\" + RecordTreeName;
  if (!io.MakeRecord(top, true)) return;
  uint64_t made = 1;
  // Breadth first, so that every folder up to the one being filled exists; the first refusal ends it.
  for (uint64_t k = 0; made < MostRecords; ++k) {
    const std::wstring folder = RecordFolder(top, k);
    for (const bool folders : {false, true}) {
      for (int i = 0; i < RecordFanOut; ++i, ++made) {
        if (!io.MakeRecord(folder + (folders ? L"\\d" : L"\\f") + std::to_wstring(i), folders)) return;
      }
    }
    if (k % RecordsPerCancelCheck == 0) {
      FContext.Pump();
      CheckForUserCancel();
    }
  }
}

bool TFreeSpaceWipe::RemoveFillers() {
  // Each filler goes through the deletion step inside the run's folder, so that a crash at any
  // point leaves the folder under its own name, where the next run finds it.
  bool removed = true;
  std::wstring firstReason;
  for (const std::wstring& filler : FFillers) {
    if (GetFileAttributesW(filler.c_str()) == INVALID_FILE_ATTRIBUTES) continue;  // never made
    const TShredOutcome deleted = TDeletionStep(FContext).Run(ItemLongForm(filler));
    if (deleted.Result != srSuccess) {
      if (removed) firstReason = deleted.Reason;
      removed = false;
    }
  }
  FFillers.clear();
  if (!removed) FOutcome.Reason = firstReason;
  return removed;
}

bool TFreeSpaceWipe::Open() {
  // Another run fills this drive: both would fail, and its folder is not a leftover.
  if (LiveRunFolderIn(FRoot, FreeSpaceFolders)) {
    FOutcome.Reason = VelFillPlaceholders(VelTranslateText(L"another free-space run is using drive %1:"),
                                          {std::wstring(1, FLetter)});
    return false;
  }
  // What crashed runs left on the drive goes first: a slack run's files are put back as they were,
  // and a leftover that would not go is no failure of this run.
  FOutcome.Warnings = FinishCrashedSlackRuns(FRoot);
  const std::vector<std::wstring> leftAlone =
      RemoveLeftoverRunFolders(FRoot, FreeSpaceFolders, [](const std::wstring&) { return true; });
  FOutcome.Warnings.insert(FOutcome.Warnings.end(), leftAlone.begin(), leftAlone.end());
  FFolder = CreateRunFolder(FRoot, FreeSpaceFolders);
  if (FFolder.empty()) {  // a drive that is missing or read-only
    FOutcome.NoteFailure(L"Cannot create a temporary folder in %1", FRoot, GetLastError());
    return false;
  }
  FLock = TakeRunLock(FFolder);
  if (!FLock) {
    FOutcome.NoteFailure(L"Cannot create a temporary folder in %1", FRoot, GetLastError());
    RemoveRunFolder(FFolder);
    return false;
  }
  return true;
}

bool TFreeSpaceWipe::FillAndOverwrite(bool silent) {
  const TShredSettings& settings = FContext.Settings();
  FBlankBlock.BLANK_FREESPACE_BLOCK.assign(std::max(settings.IntFreeSpcFileCreationBlkSize, 0), 0);
  const int64_t freeSpace = FContext.FileIo().FreeSpace(FRoot);
  FFreeAtStart = freeSpace;
  const std::wstring title =
      VelFillPlaceholders(VelTranslateText(L"Shredding free space on drive %1:"), {std::wstring(1, FLetter)});
  const std::unique_ptr<IShredProgress> dialog = FContext.ShowProgress(silent, TProgressKind::FreeSpace, title, freeSpace);
  FDialog = dialog.get();
  // Two rounds. While the first round's fillers grow, the file system keeps its records of them in
  // blocks of the free space, which it may write only to its journal before the fillers go; freed
  // again, those blocks take the second round's data. The second round is one filler that grows
  // until the drive refuses: a file that keeps growing is given the free blocks one after another,
  // small holes included, where new files of a size are given the large free extents first and
  // leave the small holes (where small deleted files lay) for last, which a file system that keeps
  // a reserve never hands out.
  if (!Fill(FreeSpaceFillerSize(freeSpace, settings.IntFreeSpcSmartFileSize, settings.IntFreeSpcFileSize))) return false;
  FOutcome.Reserve = FContext.FileIo().HeldInReserve(FRoot);
  if (!RemoveFillers() || !Fill(0)) return false;
  // The deleted files' names, while the drive is full: no folder can grow, so the sweep's files take
  // only the freed slots and index room; before the record tree, which leaves no record for a file.
  FContext.SweepFreedNames(FRoot, FFolder, FDialog, title, FUserCancelled);
  TakeFreeRecords();
  return true;
}

bool TFreeSpaceWipe::Close(bool filled) {
  // Fillers first, then the record tree; the lock goes before the folder, empty by then, goes last.
  const std::wstring records = FFolder + L"\\" + RecordTreeName;
  const bool removed =
      RemoveFillers() && (GetFileAttributesW(records.c_str()) == INVALID_FILE_ATTRIBUTES || RemoveRunTree(records, true));
  // The owner mark was given a cluster of the free space and fills only its start; no filler reached
  // the rest, which still holds what was deleted there. Written last, while the lock is held (the mark
  // cannot be read meanwhile, and a run that started then would take the folder for somebody's), and
  // only after a fill that went through: a run that failed has overwritten nothing it could vouch for.
  const std::wstring mark = FFolder + L"\\" + OwnerMarkName;
  const bool markCleared = !removed || !filled ||
                           FOutcome.Guarded(
                               [&] {
                                 TSlackOverwrite slack(FContext);
                                 if (slack.OverwriteSlackOf(mark, FContext.SlackClusterSizeOf(mark))) return srSuccess;
                                 FOutcome.Reason = slack.Done().Reason;
                                 return srError;
                               },
                               L"Cannot overwrite the slack space of %1", mark) == srSuccess;
  FLock.Reset();
  if (!removed) return false;
  if (!RemoveRunFolder(FFolder)) {
    FOutcome.NoteFailure(L"Cannot remove the folder %1", FFolder, GetLastError());
    return false;
  }
  return markCleared;
}

TShredOutcome TFreeSpaceWipe::Run(wchar_t driveLetter, bool silent) {
  FLetter = VelAsciiUpper(driveLetter);
  FRoot = FContext.FileIo().DriveRoot(FLetter);
  if (!Open()) return FOutcome;
  const TShredResult filled = FOutcome.Guarded([&] { return FillAndOverwrite(silent) ? srSuccess : srError; },
                                               L"Cannot overwrite the free space of %1", FRoot);
  FDialog = nullptr;  // the progress went with the step
  // The fillers fill the drive: they go whatever happened (an exception of any kind included), and
  // where they cannot, the drive is left full, which is a failure whatever the run came to.
  const std::wstring runReason = FOutcome.Reason;
  const bool closed = Close(filled == srSuccess);
  // A run that failed and then could not clean up after itself names both, its own failure first.
  if (closed) FOutcome.Reason = runReason;
  else if (filled == srError && !runReason.empty()) FOutcome.Reason = runReason + L"; " + FOutcome.Reason;
  if (!closed || filled == srError) {
    FOutcome.Reserve = 0;
    FOutcome.Result = srError;
  } else {
    FOutcome.Result = filled;
  }
  return FOutcome;
}

TShredResult TShredder::CreateFreeSpaceFile(const std::wstring& fileName, TShredFreeSpaceBlockObj& blankBlockObj,
                                             int64_t size, IShredProgress* progressDlg) {
  TOperationScope operation(*this);
  const TOperationContext context(*this);
  return operation.Ends(TakeOutcome(TFreeSpaceWipe(context).CreateFiller(fileName, blankBlockObj, size, progressDlg)));
}

TShredResult TShredder::OverwriteDriveFreeSpace(wchar_t driveLetter, bool silent) {
  TOperationScope operation(*this);
  if (!FSettings.FreeUseInt) {
    // The letter goes to the program as it was given.
    if (::HandToProgram(FOutcome, FSettings.ExtFreeSpaceExe, std::wstring(1, driveLetter)) == srSuccess) return operation.Ends(srSuccess);
    if (FDisplay.ShowError) FDisplay.ShowError(VelTranslateText(L"Error running external (3rd party) free space shredder"));
    return operation.Ends(srError);
  }
  const TOperationContext context(*this);
  return operation.Ends(TakeOutcome(TFreeSpaceWipe(context).Run(driveLetter, silent)));
}
