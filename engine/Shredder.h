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
  // The name under which the item of the most recent DeleteFileOrDir is still there (it may have been
  // renamed before the step failed); empty when it is gone or the step did not run.
  const std::wstring& LeftAs() const { return FOutcome.LeftAs; }

  // Whether the folders in which the deletion step renamed items are noted for SweepNames. On by default.
  bool NameSweep() const { return FNameSweep.On(); }
  void SetNameSweep(bool value) { FNameSweep.SetOn(value); }
  // What SweepNames did (ShredOutcome.h).
  using TNameSweepResult = ::TNameSweepResult;

  // Result of the most recent item overwrite; 0 before the first.
  TShredResult LastIntShredResult() const { return FLastIntShredResult; }

  // Why the most recent DestroyFileOrDir, DestroyDir, OverwriteItem, DeleteFileOrDir or
  // OverwriteFileSlack did not succeed, in words for the user, naming the file or folder at fault
  // (which may lie deep inside the folder that was given); "User cancelled" after a cancel. Each of
  // them clears it when it starts, so after a success it is empty, except that an overwrite that
  // succeeded may leave the reason why the deletion step that followed it failed.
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
  // The open item and the region that each pass writes (Overwrite.cpp).
  struct TOverwriteTarget;
  // The passes of one item overwrite; false when they failed. Throws the user's cancel.
  bool OverwriteContents(const std::wstring& itemname, TOverwriteTarget& target, IShredProgress* ownDlg,
                         IShredProgress* progressDlg);
  // Opens the item for the passes (forDeletion: with the right to delete it too, where the system gives
  // it): refuses a disguised link and a file with other names (unless asked), reads the size, rounds it
  // up to whole clusters and sets the region; false when it failed. A link is left unopened. Where the
  // region and the blocks are whole sectors, the handle bypasses the system's cache.
  bool OpenForOverwrite(const std::wstring& itemname, bool quickShred, bool forDeletion, TOverwriteTarget& target);
  // Writes one pass over the region block by block and flushes it; false when it failed. beforeBlock
  // is called with the bytes written so far before every block (it may throw the user's cancel).
  bool OverwritePass(const std::wstring& itemname, TOverwriteTarget& target, int32_t pass, TShredBlock& block,
                     const std::function<void(int64_t done)>& beforeBlock);
  // Writes data at the offset through FileIo's Write; where the system refuses to write the item without
  // its cache, opens the same file again with it and writes through that. 0, or the system's error.
  unsigned long WriteAt(const std::wstring& itemname, TOverwriteTarget& target, int64_t offset,
                        const uint8_t* data, uint32_t count, uint32_t& written);
  // After the last pass (Verify.cpp): reads the region back and compares it with the block that the
  // pass wrote over and over; false (with the offset of the first differing byte, or the read's error,
  // in the reason) when they differ. Throws the user's cancel.
  bool VerifyLastPass(const std::wstring& itemname, const TReadBackFile& file, int64_t offset, int64_t length,
                      const TShredBlock& block, IShredProgress* ownDlg, IShredProgress* progressDlg);
  // Takes over what an operation of a class of its own (slack, device, free space) did: its reason,
  // warnings and reserve; its result.
  TShredResult TakeOutcome(const TShredOutcome& done);
  // Runs a step of an operation: srSuccess or srError as it says (it notes its own failures), srUserCancel
  // for the user's cancel, srError with the failure text ("%1" the path) and the exception's message
  // for any other exception, foreign ones included.
  TShredResult Guarded(const std::function<bool()>& step, const std::wstring& failureText, const std::wstring& path);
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
  // Destroys every file of the folder's tree; a failure ends the walk and is the result, except that
  // links that cannot be told from what they lead to, and entries whose names Windows cannot hold (with
  // a warning each), are left alone and the walk goes on. What keeps folders is noted in `keeping` (the
  // link, or the folder of the entry), with the first one's reason.
  TShredResult DestroyFilesOfTree(const std::wstring& folder, bool silent, std::vector<std::wstring>& keeping,
                                  std::wstring& keptReason);
  // Overwrites each named stream of the file or folder in full with every pass, as an item that stays
  // (the file's deletion takes them with it); the first result that is not a success ends it. Streams
  // that cannot be listed are not looked for (the run warns of them); a stream's name that is none,
  // or a link, fails the item.
  TShredResult OverwriteStreams(const std::wstring& itemname, bool silent);
  // DestroyFileOrDir once the item is checked and its attributes are out of the way.
  TShredResult DestroyClearedItem(const std::wstring& itemname, bool isFile, bool quickShred, bool silent,
                                  bool overwriteOnly);
  // Starts an external shredding program for one item; srError when it could not be started.
  TShredResult HandToProgram(const std::wstring& commandTemplate, const std::wstring& argument);
  // Moves an item from one whole path to another, without replacing anything; false when refused.
  using TMoveItem = std::function<bool(const std::wstring& from, const std::wstring& to)>;
  // Renames the item to a random name of its length, then through a long name to a free one-letter
  // name, so that no directory entry keeps its old name; the name it ends under (failed renames leave it).
  // The name noted for the sweep is the last name of longForm where one is given (the item's long
  // form, where name is a short one).
  std::wstring WipeName(const std::wstring& name, const std::wstring& longForm, const TMoveItem& move);
  // The deletion step for a file that is still open from its overwrite, with the right to delete it:
  // renamed, emptied, stamped and deleted through that handle, so that no other file can take its name
  // between the steps.
  TShredResult DeleteOverwrittenFile(const std::wstring& name, const std::wstring& longForm, TFileHandle file);
  // DeleteFolderWithEntries for a folder that the deletion step renamed from its name: a folder that
  // stays gets its name back.
  TShredResult DeleteFolderKeepingItsName(const std::wstring& folder, const std::wstring& name);
  // Deletes each entry of the folder through the deletion step, then the folder itself.
  TShredResult DeleteFolderWithEntries(const std::wstring& folder);
  // Cuts the file to no length, stamps it with the earliest DOS date and deletes it.
  TShredResult EmptyStampAndDelete(const std::wstring& file);
  // The result of a removal of the path: when the system refused it, the failure (the text with the
  // system's reason) and the item left under that name; else StillThere.
  TShredResult RemovalResult(bool accepted, const std::wstring& failureText, const std::wstring& path,
                             bool ownName = false);
  // The result of the guarded removal of the path (the text, "%1" the path, says what failed where the
  // system refused): when it was removed, StillThere; else the failure, with the item left under that name.
  TShredResult RemovalResultOf(const ShredderSupport::TRemoval& removal, const std::wstring& failureText,
                               const std::wstring& path);
  // srSuccess when the path names nothing after a deletion that the system accepted; else the
  // failure, with the item left under that name. A name that the deletion step gave (ownName) is
  // looked for as it is written, in no other case.
  TShredResult StillThere(const std::wstring& path, bool ownName = false);
  // Wine's own form of the folder's host path, in which a name is looked up as it is written (see
  // Delete.cpp); empty elsewhere.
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
