// Read-back verification of an item overwrite: the region that the last pass wrote is read again
// through the handle that wrote it (past the system's cache where that handle bypasses it), and
// compared with what the pass wrote.
#include "engine/Verify.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "base/Exception.h"
#include "base/Handles.h"
#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "util/ItemPath.h"

namespace {

constexpr DWORD ReadChunk = 1 << 20;  // bytes asked for in one read

struct TVirtualFree {
  void operator()(uint8_t* memory) const { VirtualFree(memory, 0, MEM_RELEASE); }
};
// Memory for reads without buffering, which must start at a sector boundary: VirtualAlloc gives
// whole pages at the allocation granularity.
using TAlignedBuffer = std::unique_ptr<uint8_t, TVirtualFree>;

// Reads [offset, offset + length) into the buffer chunk by chunk, each read starting and ending at a
// multiple of unit (except where the file ends), and hands the part of each chunk that lies in the
// region to take.
DWORD ReadRegion(const TReadBackFile& file, int64_t offset, int64_t length, std::span<uint8_t> buffer, DWORD unit,
                 const TReadBackSink& take) {
  const int64_t end = offset + length;
  int64_t position = offset - offset % unit;
  while (position < end) {
    const int64_t wanted = (end - position + unit - 1) / unit * unit;
    const DWORD count = static_cast<DWORD>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), wanted));
    uint32_t got = 0;
    if (const DWORD error = file.Io.Read(file.Handle, file.Alignment != 0, position, buffer.data(), count, got)) return error;
    const int64_t from = std::max(position, offset);
    const int64_t to = std::min(position + got, end);
    // The region ends beyond the end of the file: what is not there was not written.
    if (to <= from || (got < count && to < end)) return ERROR_HANDLE_EOF;
    if (!take(buffer.data() + (from - position), static_cast<size_t>(to - from))) return ERROR_SUCCESS;
    position += got;
  }
  return ERROR_SUCCESS;
}

// Puts a file's position back where it was, whichever way the reading ends (a read at an offset moves it).
class TPositionKeeper {
public:
  explicit TPositionKeeper(HANDLE file) : FFile(file) { FKnown = SetFilePointerEx(file, {}, &FSaved, FILE_CURRENT); }
  ~TPositionKeeper() {
    if (FKnown) SetFilePointerEx(FFile, FSaved, nullptr, FILE_BEGIN);
  }
  TPositionKeeper(const TPositionKeeper&) = delete;
  TPositionKeeper& operator=(const TPositionKeeper&) = delete;

private:
  HANDLE FFile;
  LARGE_INTEGER FSaved{};
  bool FKnown = false;
};

}  // namespace

unsigned long ReadBackRegion(const TReadBackFile& file, int64_t offset, int64_t length, const TReadBackSink& take) {
  if (length <= 0) return ERROR_SUCCESS;
  // A handle that bypasses the cache reads whole sectors into memory aligned to them; a chunk is whole
  // units of it.
  const DWORD unit = file.Alignment != 0 ? file.Alignment : 1;
  const DWORD size = static_cast<DWORD>(std::min<int64_t>((ReadChunk + unit - 1) / unit * unit,
                                                          (length + unit - 1) / unit * unit + unit));
  const TAlignedBuffer buffer(static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)));
  if (!buffer) return ERROR_NOT_ENOUGH_MEMORY;
  const TPositionKeeper position(file.Handle);
  return ReadRegion(file, offset, length, {buffer.get(), size}, unit, take);
}

TShredOutcome TLastPassCheck::Run(const std::wstring& itemname, const TReadBackFile& file, int64_t offset,
                                  int64_t length, const TShredBlock& block, IShredProgress* ownDlg,
                                  IShredProgress* progressDlg) const {
  TShredOutcome outcome;
  // A host's data comes fresh for every block and is not kept, so there is nothing to compare with;
  // nor is there after no pass at all.
  if (!FContext.Settings().Verify || FContext.HostGivesData() || FContext.PassCount() <= 0 || block.empty()) {
    ++outcome.Counts.Unverified;
    outcome.Result = srSuccess;
    return outcome;
  }
  if (ownDlg) {
    ownDlg->SetProgressTitle(VelFillPlaceholders(VelTranslateText(L"Verifying %1"), {ItemShownForm(itemname)}));
    ownDlg->SetProgressBounds(0, length);  // reading back is measured on its own
    ownDlg->SetProgressPosition(0);
  }
  bool userCancelled = false;
  int64_t done = 0;  // bytes of the region compared
  int64_t firstDifference = -1;
  // Every write of a pass starts at the beginning of its block, which stays the same throughout the
  // pass: byte i of the region is byte i modulo the block's length of the block. So the block that is
  // still here is what the pass wrote, and nothing has to be drawn again (the random sequence that
  // names and later items see stays untouched, and the time stamp of an RCMP pass stays the one written).
  const auto compare = [&](const uint8_t* data, size_t count) {
    if (ownDlg) ownDlg->SetProgressPosition(done);
    FContext.Pump();
    FContext.CheckForUserCancel(ownDlg, progressDlg, userCancelled);
    for (size_t i = 0; i < count;) {
      const size_t at = static_cast<size_t>((done + static_cast<int64_t>(i)) % static_cast<int64_t>(block.size()));
      const size_t run = std::min(count - i, block.size() - at);
      if (std::memcmp(data + i, block.data() + at, run) != 0) {
        const uint8_t* differs = std::mismatch(data + i, data + i + run, block.data() + at).first;
        firstDifference = offset + done + (differs - data);
        return false;
      }
      i += run;
    }
    done += static_cast<int64_t>(count);
    return true;
  };
  DWORD error = ERROR_SUCCESS;
  try {
    error = FContext.FileIo().ReadBack(file, offset, length, compare);
  } catch (const EUserCancel& e) {
    outcome.Reason = e.Message();
    outcome.Result = srUserCancel;
    return outcome;
  }
  if (firstDifference >= 0) {
    outcome.NoteFailure(L"%1 does not read back as its last pass wrote it", itemname,
                VelFillPlaceholders(VelTranslateText(L"the first differing byte is at offset %1"), {firstDifference}));
    return outcome;
  }
  if (error != ERROR_SUCCESS || done < length) {
    outcome.NoteFailure(L"Cannot read %1 back to verify it", itemname, error != ERROR_SUCCESS ? error : ERROR_HANDLE_EOF);
    return outcome;
  }
  outcome.Result = srSuccess;
  ++outcome.Counts.Verified;
  if (file.Alignment == 0) ++outcome.Counts.VerifiedFromCache;
  return outcome;
}
