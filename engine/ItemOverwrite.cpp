// The item overwrite: every pass of the method over a file's contents (up to the end of its last
// cluster) or over a whole device, block by block, with a progress window and cancellation; then the
// read-back of the last pass and, for an item that goes, the deletion step.
#include "engine/ItemOverwrite.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "base/Exception.h"
#include "base/Handles.h"
#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "engine/DeletionStep.h"
#include "engine/EngineSupport.h"
#include "engine/Verify.h"
#include "util/ItemPath.h"

using namespace ShredderSupport;

// The open item and the bytes that each pass writes; no file for a link, which holds no data of its own.
// Deletable: the file was opened with the right to rename and delete it, so that the deletion step can
// go on through the same handle.
// Alignment: the cluster size where the handle bypasses the system's cache (a cluster is whole sectors),
// else 0.
struct TItemOverwrite::TOverwriteTarget {
  TFileHandle File;
  int64_t Offset = 0;
  int64_t Length = 0;  // negative when the region starts beyond the end
  bool Deletable = false;
  uint32_t Alignment = 0;
};

namespace {

// Attributes that the overwrite leaves as they are: clearing them would change nothing that matters.
constexpr DWORD PlainAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;

TFileHandle OpenWriteThrough(const std::wstring& itemname, DWORD extraAccess, bool unbuffered) {
  const DWORD flags = FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL | (unbuffered ? FILE_FLAG_NO_BUFFERING : 0);
  return TFileHandle(CreateFileW(itemname.c_str(), GENERIC_READ | GENERIC_WRITE | extraAccess, 0, nullptr,
                                 OPEN_EXISTING, flags, nullptr));
}

// Whether every write of the region can be whole units: its start, its length and each block.
bool WholeUnits(uint32_t unit, int64_t offset, int64_t length, int64_t blockSize) {
  return unit > 1 && offset % unit == 0 && length % unit == 0 && blockSize > 0 && blockSize % unit == 0;
}

// Whether the open file is the one that the identity was read from.
bool IsFileOf(HANDLE file, const BY_HANDLE_FILE_INFORMATION& identity) {
  BY_HANDLE_FILE_INFORMATION now{};
  return GetFileInformationByHandle(file, &now) && now.dwVolumeSerialNumber == identity.dwVolumeSerialNumber &&
         now.nFileIndexHigh == identity.nFileIndexHigh && now.nFileIndexLow == identity.nFileIndexLow;
}

}  // namespace

unsigned long TItemOverwrite::WriteAt(const std::wstring& itemname, TOverwriteTarget& target, int64_t offset,
                                 const uint8_t* data, uint32_t count, uint32_t& written) {
  const unsigned long error = FContext.FileIo().Write(target.File.Get(), target.Alignment != 0, offset, data, count, written);
  if (error != ERROR_INVALID_PARAMETER || target.Alignment == 0) return error;
  // Some drivers (network redirectors, some file systems) take no writes that bypass the cache. The file
  // is opened again with the cache (the handle shares nothing, so it goes first), and that must be the
  // same file: its name was free for a moment.
  BY_HANDLE_FILE_INFORMATION identity{};
  if (!GetFileInformationByHandle(target.File.Get(), &identity)) return error;
  target.File.Reset();
  TFileHandle cached = OpenWriteThrough(itemname, target.Deletable ? DELETE : 0, false);
  if (!cached) return GetLastError();
  if (!IsFileOf(cached.Get(), identity)) return ERROR_FILE_INVALID;
  target.File = std::move(cached);
  target.Alignment = 0;
  return FContext.FileIo().Write(target.File.Get(), false, offset, data, count, written);
}

bool TItemOverwrite::OpenForOverwrite(const std::wstring& itemname, bool quickShred, bool forDeletion,
                                 TOverwriteTarget& target) {
  const bool device = IsDevice(itemname);
  const DWORD attributes = device ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(itemname.c_str());
  const bool known = attributes != INVALID_FILE_ATTRIBUTES;
  // Attributes are changed only once the item is known to be no link, as the change would reach what
  // the link leads to; nor is a reparse point opened before it is known. Anything else is told by the
  // handle of the overwrite itself, before a byte is written.
  const bool clearAttributes = known && (attributes & ~PlainAttributes) != 0;
  const bool checkFirst = clearAttributes || (known && (attributes & FILE_ATTRIBUTE_REPARSE_POINT));
  if (checkFirst) {
    switch (LinkKindOf(itemname)) {
      case TLinkKind::Link: return true;  // its target is not the item
      case TLinkKind::Disguised:
        FOutcome.NoteFailure(DisguisedLinkText, itemname);
        return false;
      case TLinkKind::None: break;
    }
  }
  // A file that is destroyed has its slack overwritten with its contents, also where the drive cannot
  // say how far its last cluster reaches.
  const uint32_t clusterSize = forDeletion && !device ? FContext.SlackClusterSizeOf(itemname) : FContext.ClusterSizeOf(itemname);

  if (clearAttributes) SetFileAttributesW(itemname.c_str(), FILE_ATTRIBUTE_NORMAL);  // a failure shows in the open
  int64_t size = 0;
  bool sizeKnown = false;
  // Asked before the open below, which holds the device without sharing.
  if (device) sizeKnown = FContext.FileIo().PartitionLength(GetDeviceDriveLetter(itemname), size);
  // The region starts at a cluster and is whole clusters, except for a segment that the settings put
  // elsewhere: where each block is whole clusters too, the file is written (and read back) past the
  // system's cache, which makes the read-back tell what the drive holds. A device keeps the cache.
  const uint32_t alignment = device ? 0 : FContext.ClusterSizeOf(itemname);
  const bool unbuffered = WholeUnits(alignment, quickShred ? FContext.Settings().IntSegmentOffset : 0,
                                     quickShred ? FContext.Settings().IntSegmentLength : 0, FContext.Settings().IntFileBufferSize);
  // The right to delete is asked for where the deletion step follows; where the system withholds it,
  // the file is still overwritten, and deleted by its name afterwards.
  TFileHandle file = OpenWriteThrough(itemname, forDeletion ? DELETE : 0, unbuffered);
  target.Deletable = forDeletion && file;
  if (!file && forDeletion && GetLastError() == ERROR_ACCESS_DENIED) file = OpenWriteThrough(itemname, 0, unbuffered);
  if (!file) {
    FOutcome.NoteFailure(L"Cannot open %1 for overwriting", itemname, GetLastError());
    return false;
  }
  if (!device && !checkFirst && OpensUnderAnotherName(file.Get(), itemname, &FContext.FolderPaths())) {
    FOutcome.NoteFailure(DisguisedLinkText, itemname);
    return false;
  }
  if (!device) {
    LARGE_INTEGER fileSize{};
    sizeKnown = GetFileSizeEx(file.Get(), &fileSize);
    size = fileSize.QuadPart;
  } else if (!sizeKnown) {
    // A GPT partition has no partition record; its volume still knows its length.
    sizeKnown = FContext.FileIo().DeviceLength(file.Get(), size);
  }
  // Without a size nothing can be overwritten, and saying so is the truth about the item.
  if (!sizeKnown) {
    FOutcome.NoteFailure(L"Cannot read the size of %1", itemname, GetLastError());
    return false;
  }
  // A device whose blocks cannot be reached is not overwritten by writing none of them.
  if (device && size <= 0) {
    FOutcome.NoteFailure(L"%1 has no blocks that could be overwritten", itemname);
    return false;
  }
  if (!device) {
    // Other names of the file would be left empty, and they are data that nobody named.
    DWORD names = 0;
    if (NameCountOf(file.Get(), names) && names > 1) {
      const int64_t others = names - 1;
      if (!FContext.Settings().ShredHardLinks) {
        FOutcome.Reason = TShredder::HardLinksReason(itemname, others);
        return false;
      }
      FOutcome.Counts.OtherNamesEmptied += others;
    }
  }

  // Up to the end of the last cluster, so that the slack behind the data is overwritten too.
  const int64_t remainder = size % clusterSize;
  if (remainder != 0) size += clusterSize - remainder;
  target.Offset = 0;
  target.Length = size;
  if (quickShred) {
    target.Offset = FContext.Settings().IntSegmentOffset;
    target.Length = std::min(FContext.Settings().IntSegmentLength, size - FContext.Settings().IntSegmentOffset);
  }
  target.File = std::move(file);
  target.Alignment = unbuffered ? alignment : 0;
  return true;
}

bool TItemOverwrite::OverwritePass(const std::wstring& itemname, TOverwriteTarget& target, int32_t pass,
                              TShredBlock& block, const std::function<void(int64_t done)>& beforeBlock) {
  const size_t blockSize = static_cast<size_t>(FContext.Settings().IntFileBufferSize);
  // The built-in methods fill only the part of the block that a pass writes (a small file needs
  // far less than a whole block); the random sequence stays as if the whole block had been drawn.
  const size_t bytesUsed = static_cast<size_t>(std::clamp<int64_t>(target.Length, 0, FContext.Settings().IntFileBufferSize));

  int64_t remaining = target.Length;
  block.resize(blockSize);
  if (!FContext.HostGivesData()) FContext.GenerateOverwriteData(pass, block, bytesUsed);  // the built-in methods never fail
  while (remaining > 0) {
    beforeBlock(target.Length - remaining);
    // A host's data comes fresh for every block.
    if (FContext.HostGivesData() && !FContext.GenerateOverwriteData(pass, block)) {
      FOutcome.NoteFailure(L"No pass data to overwrite %1 with", itemname);
      return false;
    }
    if (block.size() != blockSize) {  // a host that resized the block would have it written past its end
      FOutcome.NoteFailure(L"The data block for %1 changed its length", itemname);
      return false;
    }
    const uint32_t chunk = static_cast<uint32_t>(std::min<int64_t>(FContext.Settings().IntFileBufferSize, remaining));
    uint32_t written = 0;
    const int64_t at = target.Offset + target.Length - remaining;
    const unsigned long error = WriteAt(itemname, target, at, block.data(), chunk, written);
    if (error != ERROR_SUCCESS || written == 0) {
      FOutcome.NoteFailure(L"Cannot write to %1", itemname, error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT);
      return false;
    }
    remaining -= written;
    FOutcome.Counts.BytesWritten += written;
  }
  // Write-through is not honoured everywhere (Wine, some network and USB drivers): only a flush
  // makes sure that the pass has reached the disk before the next one starts.
  if (!FlushFileBuffers(target.File.Get())) {
    FOutcome.NoteFailure(L"Cannot flush %1 to the disk", itemname, GetLastError());
    return false;
  }
  return true;
}

TShredResult TItemOverwrite::OverwriteContents(const std::wstring& itemname, TOverwriteTarget& target,
                                               IShredProgress* ownDlg, IShredProgress* progressDlg) {
  if (!target.File) return srSuccess;  // a link holds no data of its own
  bool userCancelled = false;
  const int32_t passCount = FContext.PassCount();
  const int64_t regionLength = target.Length;
  // The bar and its estimate cover the whole item, every pass of it: one that started again with each
  // pass would promise the end of the item at the end of every pass.
  if (ownDlg) ownDlg->SetProgressBounds(0, regionLength * passCount);
  if (passCount > 0 && FContext.Settings().IntFileBufferSize <= 0) {  // no block could ever get a pass any further
    FOutcome.NoteFailure(L"No data block to overwrite %1 with", itemname);
    return srError;
  }
  // The block of the last item, whose pages are already there: a fresh one for each small file cost
  // more than the file's own write. A nested item (from a host's event) makes its own.
  TShredBlock block = FContext.TakeSpareBlock();
  // Asked of the system only where a window shows it. The host's event gets the name that the item is
  // handled under.
  const std::wstring shown = ownDlg ? ItemShownForm(itemname) : std::wstring();

  bool overwritten = true;
  for (int32_t pass = 1; overwritten && pass <= passCount; ++pass) {
    if (ownDlg) {
      const std::wstring name = FContext.HostGivesData() ? VelTranslateText(L"Custom") : ShredMethodTitle(FContext.Settings().IntMethod);
      ownDlg->SetProgressTitle(VelFillPlaceholders(VelTranslateText(L"Shredding (%1 pass %2/%3) %4"),
                                                   {name, int64_t{pass}, int64_t{passCount}, shown}));
      ownDlg->SetProgressPosition(regionLength * (pass - 1));
    }
    FContext.StartingPass(ItemDisplayForm(itemname), pass, passCount);
    FContext.Pump();
    FContext.CheckForUserCancel(ownDlg, progressDlg, userCancelled);

    const auto beforeBlock = [&](int64_t done) {
      if (ownDlg) ownDlg->SetProgressPosition(regionLength * (pass - 1) + done);
      FContext.Pump();
      FContext.CheckForUserCancel(ownDlg, progressDlg, userCancelled);
    };
    overwritten = OverwritePass(itemname, target, pass, block, beforeBlock);
  }
  TShredResult result = overwritten ? srSuccess : srError;
  if (overwritten)
    result = FOutcome.Take(TLastPassCheck(FContext).Run(itemname, {target.File.Get(), target.Alignment, FContext.FileIo()},
                                                        target.Offset, target.Length, block, ownDlg, progressDlg));
  FContext.KeepSpareBlock(std::move(block));
  return result;
}

TShredOutcome TItemOverwrite::Run(const TItemPath& item, const std::wstring& handledAs, bool quickShred, bool silent,
                                 IShredProgress* progressDlg, bool overwriteOnly) {
  FOutcome = {};
  const std::wstring& itemname = handledAs;
  // The file stays open from the first pass to its deletion.
  TOverwriteTarget target;
  const TShredResult overwritten = FOutcome.Guarded(
      [&] {
        const std::unique_ptr<IShredProgress> ownDlg = FContext.ShowProgress(silent, TProgressKind::Item, {}, 0);
        return OpenForOverwrite(itemname, quickShred, !overwriteOnly, target)
                   ? OverwriteContents(itemname, target, ownDlg.get(), progressDlg)
                   : srError;
      },
      L"Cannot overwrite %1", itemname);

  // An item whose overwrite failed or was cancelled keeps its name and place, so that it can be shredded
  // again: deleted, it would vanish from view while the disk still holds the data that no pass reached,
  // in blocks that the deletion would give free.
  FOverwritten = overwritten == srSuccess;
  TShredResult result = overwritten;
  if (!overwriteOnly && FOverwritten) {
    TDeletionStep deletion(FContext);
    // An item that the deletion step left is not shredded, however well it was overwritten: the result
    // and the reason are the step's.
    if (target.File && target.Deletable) {
      result = FOutcome.Take(deletion.RunOnOpenFile(itemname, item.Long, std::move(target.File)));
    } else {
      target.File.Reset();
      result = FOutcome.Take(deletion.Run(itemname, item.Long));
    }
  }
  // Named as a person knows the item: by its long form where it was handled under its short one.
  if (!FOverwritten || overwriteOnly || FOutcome.Place == TItemPlace::OwnName)
    FOutcome.Stays(item);
  else if (FOutcome.Place == TItemPlace::OtherName && handledAs != item.Long)
    FOutcome.LeftAs = ItemShownForm(FOutcome.LeftAs);
  FOutcome.Result = FOutcome.LastOverwrite = result;
  return FOutcome;
}
