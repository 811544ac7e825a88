// The shredding engine: overwrites files, folders, devices, free space, file slack and
// registry keys, and deletes what it overwrote.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "base/Component.h"
#include "base/Handles.h"
#include "base/Progress.h"
#include "engine/EngineSupport.h"
#include "engine/FileIo.h"
#include "engine/NameSweep.h"
#include "engine/Removal.h"
#include "engine/ShredOutcome.h"
#include "engine/ShredSettings.h"
#include "util/ItemPath.h"

// Named values for the flags of DestroyFileOrDir, DestroyDevice and OverwriteItem, so that a call with a
// fixed value says what it asks for.
constexpr bool ShredWholeItem = false;        // quickShred: every byte of the item, not only the segment
constexpr bool DeleteAfterOverwrite = false;  // overwriteOnly: the deletion step follows the overwrite
constexpr bool KeepAfterOverwrite = true;     // overwriteOnly: the item stays where it is, overwritten
constexpr bool ShowNothing = true;            // silent: no progress of its own is shown

// Memory in whole pages from the system, which start at a multiple of every sector size: a block of
// pass data is written from it without the system's cache, which asks for buffers aligned that way.
template <class T>
struct TPageAllocator {
  using value_type = T;
  TPageAllocator() = default;
  template <class U>
  TPageAllocator(const TPageAllocator<U>&) {}
  T* allocate(size_t count) {
    void* memory = VirtualAlloc(nullptr, count * sizeof(T), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!memory) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, size_t) { VirtualFree(memory, 0, MEM_RELEASE); }
  template <class U>
  bool operator==(const TPageAllocator<U>&) const { return true; }
};

using TShredBlock = std::vector<uint8_t, TPageAllocator<uint8_t>>;
using TShredFreeSpaceBlock = std::vector<uint8_t>;

struct TShredFreeSpaceBlockObj {
  TShredFreeSpaceBlock BLANK_FREESPACE_BLOCK;
};

class TShredder;
class TOperationContext;

// Host-supplied pass data: fills outputBlock for passNumber; bytesRequired is the block's
// highest index (its length less one). Clearing generatedOK fails the pass.
using TGenerateOverwriteDataEvent = std::function<void(TShredder* Sender, int32_t passNumber, uint32_t bytesRequired,
                                                       bool& generatedOK, TShredBlock& outputBlock)>;
using TNotifyStartingFileOverwritePass =
    std::function<void(TShredder* Sender, const std::wstring& itemName, int32_t passNumber, int32_t totalPasses)>;
using TCheckForUserCancel = std::function<void(TShredder* Sender, bool& userCancelled)>;
// Told when the values of a registry key have been overwritten and flushed, before its subkeys are
// handled and before it is deleted; key is the full name with its root prefix.
using TNotifyRegKeyOverwritten = std::function<void(TShredder* Sender, const std::wstring& key)>;

// Passes per method; a negative entry means "IntPasses". Read from the methods' table (ShredMethods.h).
extern const std::array<int32_t, ShredMethodCount> ShredMethodPasses;
// Passes of a run with these settings: the method's own count, or IntPasses.
int32_t PassCountOf(const TShredSettings& settings);

// Title of a method, from the string table.
std::wstring ShredMethodTitle(TShredMethod method);

// The three bytes that Gutmann passes 5 to 31 lay across the block.
struct TGutmannPattern {
  uint8_t bytes[3];
};
TGutmannPattern GutmannPattern(int32_t passNumber);

// The 18-character stamp of the third RCMP pass: "1.40" (with the given decimal separator)
// followed by the date and time as yyyymmddhhnnss.
std::wstring RcmpStamp(int year, int month, int day, int hour, int minute, int second, wchar_t decimalSeparator);

// True when the name contains "\\.\" anywhere (a device such as \\.\E:).
bool IsDevice(const std::wstring& name);
// True when the name is exactly a device that can be overwritten whole: \\.\X: or \\.\PhysicalDriveN
// (what a person may name; the engine itself takes any name with "\\.\").
bool IsDeviceName(const std::wstring& name);
// The fifth character of a device name (its drive letter); the character 0 for any other name.
wchar_t GetDeviceDriveLetter(const std::wstring& name);
// Bytes per cluster of the drive of a path that begins with a letter, ":" and "\" or "/" (or with
// \\?\ and those); 1 for any other path and where the system cannot tell.
uint32_t GetClusterSize(const std::wstring& path);

class TShredder : public TComponent {
public:
  explicit TShredder(TComponent* owner = nullptr);

  // One operation of the shredder, however many files it reaches: while the outermost scope lives,
  // each drive is asked for its cluster size only once. A drive can be formatted anew between two
  // operations, so nothing is kept beyond it. Every public operation opens one; a host opens one
  // around the calls that treat one item of its own (its slack, then its destruction).
  class TOperationScope {
  public:
    explicit TOperationScope(TShredder& shredder);
    ~TOperationScope();
    TOperationScope(const TOperationScope&) = delete;
    TOperationScope& operator=(const TOperationScope&) = delete;
    // The end of the operation with its result, which the outcome keeps when this is the outermost
    // scope (a public operation that another one called is a step of that one).
    TShredResult Ends(TShredResult result);
    // The same for an operation that tells only whether it succeeded.
    bool Ends(bool succeeded);

  private:
    TShredder& FShredder;
    bool FOutermost;
  };

  // --- Settings -----------------------------------------------------------------------------
  bool FileDirUseInt() const { return FSettings.FileDirUseInt; }
  void SetFileDirUseInt(bool value) { FSettings.FileDirUseInt = value; }
  bool FreeUseInt() const { return FSettings.FreeUseInt; }
  void SetFreeUseInt(bool value) { FSettings.FreeUseInt = value; }
  const std::wstring& ExtFileExe() const { return FSettings.ExtFileExe; }
  void SetExtFileExe(const std::wstring& value) { FSettings.ExtFileExe = value; }
  const std::wstring& ExtDirExe() const { return FSettings.ExtDirExe; }
  void SetExtDirExe(const std::wstring& value) { FSettings.ExtDirExe = value; }
  const std::wstring& ExtFreeSpaceExe() const { return FSettings.ExtFreeSpaceExe; }
  void SetExtFreeSpaceExe(const std::wstring& value) { FSettings.ExtFreeSpaceExe = value; }
  bool ExtShredFilesThenDir() const { return FSettings.ExtShredFilesThenDir; }
  void SetExtShredFilesThenDir(bool value) { FSettings.ExtShredFilesThenDir = value; }
  int64_t IntSegmentOffset() const { return FSettings.IntSegmentOffset; }
  void SetIntSegmentOffset(int64_t value) { FSettings.IntSegmentOffset = value; }
  int64_t IntSegmentLength() const { return FSettings.IntSegmentLength; }
  void SetIntSegmentLength(int64_t value) { FSettings.IntSegmentLength = value; }
  TShredMethod IntMethod() const { return FSettings.IntMethod; }
  void SetIntMethod(TShredMethod value) { FSettings.IntMethod = value; }
  int32_t IntPasses() const { return FSettings.IntPasses; }
  void SetIntPasses(int32_t value) { FSettings.IntPasses = value; }
  const TGenerateOverwriteDataEvent& OnOverwriteDataReq() const { return FOnOverwriteDataReq; }
  void SetOnOverwriteDataReq(TGenerateOverwriteDataEvent value) { FOnOverwriteDataReq = std::move(value); }
  const TNotifyStartingFileOverwritePass& OnStartingFileOverwritePass() const { return FOnStartingFileOverwritePass; }
  void SetOnStartingFileOverwritePass(TNotifyStartingFileOverwritePass value) {
    FOnStartingFileOverwritePass = std::move(value);
  }
  const TCheckForUserCancel& OnCheckForUserCancel() const { return FOnCheckForUserCancel; }
  void SetOnCheckForUserCancel(TCheckForUserCancel value) { FOnCheckForUserCancel = std::move(value); }
  const TNotifyRegKeyOverwritten& OnRegKeyOverwritten() const { return FOnRegKeyOverwritten; }
  void SetOnRegKeyOverwritten(TNotifyRegKeyOverwritten value) { FOnRegKeyOverwritten = std::move(value); }
  int32_t IntFreeSpcFileSize() const { return FSettings.IntFreeSpcFileSize; }
  void SetIntFreeSpcFileSize(int32_t value) { FSettings.IntFreeSpcFileSize = value; }
  bool IntFreeSpcSmartFileSize() const { return FSettings.IntFreeSpcSmartFileSize; }
  void SetIntFreeSpcSmartFileSize(bool value) { FSettings.IntFreeSpcSmartFileSize = value; }
  int32_t IntFreeSpcFileCreationBlkSize() const { return FSettings.IntFreeSpcFileCreationBlkSize; }
  void SetIntFreeSpcFileCreationBlkSize(int32_t value) { FSettings.IntFreeSpcFileCreationBlkSize = value; }
  int32_t IntFileBufferSize() const { return FSettings.IntFileBufferSize; }
  void SetIntFileBufferSize(int32_t value) { FSettings.IntFileBufferSize = value; }
  // How the progress of an operation that is not silent is shown, and how the host catches up during
  // long steps: nothing is shown until the host sets a display (the engine sees no windows; the window
  // program sets the progress windows, brisan-cli the console's line or, with --progress, the windows).
  const TProgressDisplay& Display() const { return FDisplay; }
  void SetDisplay(TProgressDisplay value) { FDisplay = std::move(value); }
  // Whether a file that has other names (hard links) is shredded all the same, which leaves those
  // names empty. Off: such a file is refused, untouched.
  bool ShredHardLinks() const { return FSettings.ShredHardLinks; }
  void SetShredHardLinks(bool value) { FSettings.ShredHardLinks = value; }
  // Whether the region of each item overwrite (file, free-space filler, device) is read back after the
  // last pass and compared with what that pass wrote. A difference, or a read that fails, fails the
  // item, which is then kept.
  bool Verify() const { return FSettings.Verify; }
  void SetVerify(bool value) { FSettings.Verify = value; }
  // The system calls through which every operation reaches files, devices and drives (FileIo.h); the
  // system's own unless a test set others.
  const TFileIo& FileIo() const { return FFileIo; }
  void SetFileIo(TFileIo value) { FFileIo = std::move(value); }

  // What the current operation has done so far, or what the most recent one did: every public
  // operation fills it, from the start of the outermost one. FailureReason, LeftAs and LeftAlone read it.
  const TShredOutcome& Outcome() const { return FOutcome; }
  // What the item overwrites of every finished operation did, added up over the shredder's life.
  int64_t OtherNamesEmptied() const { return FTotals.OtherNamesEmptied; }
  int64_t BytesOverwritten() const { return FTotals.BytesWritten; }
  int64_t OverwritesVerified() const { return FTotals.Verified; }
  int64_t OverwritesVerifiedFromCache() const { return FTotals.VerifiedFromCache; }
  int64_t OverwritesUnverified() const { return FTotals.Unverified; }
  // Why a file was left alone, as the engine says it: it opens as another file (a link or a look-alike
  // name), or it has other names (hard links) that shredding would leave empty.
  static std::wstring DisguisedLinkReason(const std::wstring& path);
  static std::wstring HardLinksReason(const std::wstring& path, int64_t otherNames);
  // Bytes of free space that the file system held back from the most recent OverwriteDriveFreeSpace
  // (and from every other program), which therefore could not be overwritten; 0 after a failure.
  int64_t FreeSpaceReserve() const { return FOutcome.Reserve; }
  // What a person is told of such a reserve: "N MiB held in reserve by the file system could not be
  // overwritten".
  static std::wstring FreeSpaceReserveText(int64_t bytes);
  // What the most recent operation found with the name of a run's leftovers but could not prove a
  // run's, and so left alone, and the files a crashed slack run changed that it could not put back: one
  // text for each, naming it. Only OverwriteDriveFreeSpace and the slack operations (where they open a
  // journal) look for them; after any other operation it is empty.
  const std::vector<std::wstring>& LeftAlone() const { return FOutcome.Warnings; }
  // The name under which the item of the most recent DestroyFileOrDir, DestroyDir, OverwriteItem or
  // DeleteFileOrDir is still there (the deletion step may have renamed it before it failed); empty when
  // it is gone or was not reached. Outcome().Place says which it is.
  const std::wstring& LeftAs() const { return FOutcome.LeftAs; }

  // Whether the folders in which the deletion step renamed items are noted for SweepNames. On by default.
  bool NameSweep() const { return FNameSweep.On(); }
  void SetNameSweep(bool value) { FNameSweep.SetOn(value); }
  // What SweepNames did (ShredOutcome.h).
  using TNameSweepResult = ::TNameSweepResult;

  // Result of the most recent item overwrite (with the deletion step that followed it), as the outcome
  // of its operation said it; 0 before the first.
  TShredResult LastIntShredResult() const { return FLastIntShredResult; }

  // Why the most recent DestroyFileOrDir, DestroyDir, OverwriteItem, DeleteFileOrDir or
  // OverwriteFileSlack did not succeed, in words for the user, naming the file or folder at fault
  // (which may lie deep inside the folder that was given); "User cancelled" after a cancel. Each of
  // them clears it when it starts, so after a success it is empty. An overwrite that went through but
  // whose deletion step left the item is no success: the reason says why the item stayed.
  const std::wstring& FailureReason() const { return FOutcome.Reason; }

  // Passes of a run with the current settings: the method's own count, or IntPasses.
  int32_t PassCount() const;

  // --- Pass data --------------------------------------------------------------------------
  // Fills the whole block with the data of the given 1-based pass; false fails the pass.
  bool GenerateOverwriteData(int32_t passNumber, TShredBlock& block);
  // The same for a pass that writes only the first bytesUsed bytes of the block (a small
  // file): those bytes get what a whole fill would give them, and the pseudorandom generator
  // ends where a whole fill would leave it; the rest of the block is left as it was. A host's
  // OnOverwriteDataReq still fills the whole block.
  bool GenerateOverwriteData(int32_t passNumber, TShredBlock& block, size_t bytesUsed);

  // --- Public operations ------------------------------------------------------------------
  // Each fills Outcome: it clears FailureReason when it starts and leaves there why it did not succeed,
  // and the outermost one keeps its result there (also that of one that returns a Boolean or nothing:
  // srError when it failed or threw). A TShredResult is srSuccess when everything was done, srError
  // when something failed, srUserCancel when the user's cancel (a progress's Cancel or
  // OnCheckForUserCancel) stopped it. A silent operation shows
  // nothing; otherwise the Display shows its progress. None of them throws unless it says so.

  // Overwrites a file (slack, then contents in every pass) and deletes it, or a folder tree, deepest
  // first. An item whose overwrite failed is kept where it is.
  TShredResult DestroyFileOrDir(const std::wstring& itemname, bool quickShred, bool silent, bool overwriteOnly);
  // The same for an item whose path forms were made already (a run makes them once per item).
  TShredResult DestroyFileOrDir(const TItemPath& item, bool quickShred, bool silent, bool overwriteOnly);
  // Overwrites a device whole (DeviceDestruction.h); true when that succeeded. LastIntShredResult
  // tells a cancel from a failure.
  bool DestroyDevice(const std::wstring& itemname, bool quickShred, bool silent);
  // srSuccess only when the drive was filled until it refused, every filler was overwritten and
  // everything the run made was removed again.
  TShredResult OverwriteDriveFreeSpace(wchar_t driveLetter, bool silent);
  // The slack of every file on the drive; those that could not be treated are listed afterwards
  // (not silent) and do not make the result a failure.
  TShredResult OverwriteAllFileSlacks(wchar_t driveLetter, bool silent);
  // True when the slack behind the file's end was overwritten; the file keeps its contents, length,
  // attributes and last-write time.
  bool OverwriteFileSlack(const std::wstring& filename);
  // Overwrites every value of the key tree, then deletes it; FailureReason is empty when that
  // succeeded. A key without a root prefix, or a whole root, is left alone with a reason. Throws
  // Exception when a value cannot be overwritten.
  void DestroyRegKey(const std::wstring& key);

  // Notes a folder for the next SweepNames, with how many names of destroyed items it held (nothing
  // while NameSweep is off). The deletion step notes the folder of every item it renames; a host notes
  // a drive's root after wiping its free space or slack.
  void NoteFolderToSweep(const std::wstring& folder, int64_t names);
  // Fills every folder noted since the last sweep with empty files of the deletion step's longest
  // name and deletes them again, so that neither the folder's index nor the file system's freed
  // records keep the names of the items destroyed there; then forgets the folders. A folder that is
  // gone (a destroyed folder) counts towards the nearest folder above it that is still there. Files
  // that a crashed sweep left are removed. Hosts call it after the last item of a run.
  TNameSweepResult SweepNames();

  // --- Building blocks (public so that hosts and tests can reach them) -------------------
  // longForm: where itemname is a short form of the item, its long form, whose last name is the one
  // that the item's entry holds and that the name sweep takes.
  TShredResult OverwriteItem(const std::wstring& itemname, bool quickShred, bool silent,
                             IShredProgress* progressDlg, bool overwriteOnly, const std::wstring& longForm = {});
  TShredResult DeleteFileOrDir(const std::wstring& name, const std::wstring& longForm = {});
  std::wstring GenerateRandomName(const std::wstring& folder, const std::wstring& name);
  TShredResult DestroyDir(const std::wstring& folder, bool silent);
  TShredResult OverwriteDirFileSlacks(const std::wstring& dir, IShredProgress* progressDlg,
                                      std::vector<std::wstring>& failedList);
  int32_t CountFilesInDir(const std::wstring& dir);
  TShredResult CreateFreeSpaceFile(const std::wstring& fileName, TShredFreeSpaceBlockObj& blankBlockObj,
                                   int64_t size, IShredProgress* progressDlg);

private:
  friend class TOperationContext;
  // Takes over what an operation of a class of its own did (TShredOutcome::Take), and the result of its
  // last item overwrite; its result.
  TShredResult TakeOutcome(const TShredOutcome& done);
  // Runs an operation of a class of its own as a public operation: in an operation scope, with a
  // context of the shredder, its outcome taken over; its result.
  TShredResult RunOperation(const std::function<TShredOutcome(const TOperationContext&)>& operation);
  // Notes the name of an item of the folder that the deletion step renames (NameSweep.h).
  void NoteNameToSweep(const std::wstring& folder, const std::wstring& name);
  // Sweeps the index of a folder that the deletion step emptied, just before it is removed (NameSweep.h).
  void SweepBeforeRemoval(const std::wstring& folder);
  // Shows an operation's progress unless it is silent; null when nothing is shown.
  std::unique_ptr<IShredProgress> ShowProgress(bool silent, TProgressKind kind, const std::wstring& title = {},
                                               int64_t max = 0);
  // Lets the host catch up.
  void Pump();
  // GetClusterSize, asked once per drive within the current operation.
  uint32_t ClusterSizeOf(const std::wstring& path);
  // The cluster size against which a file's slack is reckoned: ClusterSizeOf, or 128 KiB where the drive
  // cannot say.
  uint32_t SlackClusterSizeOf(const std::wstring& path);
  // The short form of an existing path (the path itself where it has none, or where its short form
  // would lead to another item), with the short form of each folder asked once within the current
  // operation and none asked of a name that is its own.
  std::wstring ShortFormOf(const std::wstring& path);
  // Wine's own form of the folder's host path (WineHostFormOf), asked once per folder within the current
  // operation.
  std::wstring HostFormOfFolder(const std::wstring& folder);

  // Each filler writes the first `used` bytes of the block (used <= its length). The methods' table
  // holds them (ShredMethods.h).
  friend struct TShredFillers;
  void FillZeros(TShredBlock& block, size_t used);
  void FillOnes(TShredBlock& block, size_t used);
  void FillPseudorandom(TShredBlock& block, size_t used);
  void FillRCMP(TShredBlock& block, size_t used, int32_t passNumber);
  void FillDoD(TShredBlock& block, size_t used, int32_t passNumber);
  void FillGutmann(TShredBlock& block, size_t used, int32_t passNumber);

  TShredSettings FSettings;
  TGenerateOverwriteDataEvent FOnOverwriteDataReq;
  TNotifyStartingFileOverwritePass FOnStartingFileOverwritePass;
  TCheckForUserCancel FOnCheckForUserCancel;
  TNotifyRegKeyOverwritten FOnRegKeyOverwritten;
  TProgressDisplay FDisplay;
  TFileIo FFileIo;
  TShredBlock FSpareBlock;  // the pass data block, kept from one item to the next
  TShredResult FLastIntShredResult = static_cast<TShredResult>(0);
  TShredOutcome FOutcome;
  TOverwriteCounts FTotals;
  int FOperationDepth = 0;
  TNameSweep FNameSweep;  // its notes live from one operation to the next until SweepNames
  std::map<wchar_t, uint32_t> FClusterSizes;  // by drive letter, for the current operation only
  std::map<std::wstring, std::wstring> FShortFolders;  // short forms by folder, for the current operation only
  ShredderSupport::TFolderPaths FFolderPaths;  // full paths by folder, for the current operation only
  std::map<std::wstring, std::wstring> FHostForms;  // Wine's host forms by folder, for the current operation only
};
