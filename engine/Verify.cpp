// Read-back verification of an item overwrite: the region that the last pass wrote is read again,
// past the system's cache where it allows that, and compared with what the pass wrote.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "base/Handles.h"
#include "engine/Shredder.h"
#include "ui/Veli18n.h"
#include "util/ItemPath.h"
#include "util/VelGeneral.h"

namespace {

constexpr DWORD ReadChunk = 1 << 20;       // bytes asked for in one read
constexpr DWORD UnknownSectorSize = 4096;  // a multiple of every common sector size

struct TVirtualFree {
  void operator()(uint8_t* memory) const { VirtualFree(memory, 0, MEM_RELEASE); }
};
// Memory for reads without buffering, which must start at a sector boundary: VirtualAlloc gives
// whole pages at the allocation granularity.
using TAlignedBuffer = std::unique_ptr<uint8_t, TVirtualFree>;

// The sector size under an open file or device: reads without buffering start and end at its
// multiples. A device says it; for a file, a multiple of every common size serves.
DWORD SectorSizeOf(HANDLE file) {
  DISK_GEOMETRY geometry{};
  DWORD returned = 0;
  if (DeviceIoControl(file, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof geometry, &returned,
                      nullptr) &&
      geometry.BytesPerSector != 0)
    return geometry.BytesPerSector;
  return UnknownSectorSize;
}

// Reads [offset, offset + length) into the buffer chunk by chunk, each read starting and ending at a
// multiple of unit (except where the file ends), and hands the part of each chunk that lies in the
// region to take. anyRead tells whether a read succeeded.
DWORD ReadRegion(HANDLE file, int64_t offset, int64_t length, std::span<uint8_t> buffer, DWORD unit,
                 const TReadBackSink& take, bool& anyRead) {
  const int64_t end = offset + length;
  int64_t position = offset - offset % unit;
  while (position < end) {
    const int64_t wanted = (end - position + unit - 1) / unit * unit;
    const DWORD count = static_cast<DWORD>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), wanted));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), count, &got, &at)) return GetLastError();
    anyRead = true;
    const int64_t from = std::max(position, offset);
    const int64_t to = std::min(position + got, end);
    // The region ends beyond the end of the file: what is not there was not written.
    if (to <= from || (got < count && to < end)) return ERROR_HANDLE_EOF;
    if (!take(buffer.data() + (from - position), static_cast<size_t>(to - from))) return ERROR_SUCCESS;
    position += got;
  }
  return ERROR_SUCCESS;
}

// Puts a file's position back where it was, whichever way the reading ends.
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

// Errors with which a system refuses reads without buffering as such (an alignment it wants and did
// not say), rather than failing to read the disk.
bool RefusesUnbufferedReads(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

}  // namespace

unsigned long ReadBackRegion(void* file, int64_t offset, int64_t length, const TReadBackSink& take) {
  if (length <= 0) return ERROR_SUCCESS;
  // A second handle without buffering reads what the drive holds, not what the cache kept of the
  // writes. The system opens it only where the first handle's sharing allows; else the first serves.
  const TFileHandle uncached(ReOpenFile(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        FILE_FLAG_NO_BUFFERING));
  if (uncached) {
    const DWORD sector = SectorSizeOf(uncached.Get());
    const DWORD size = (ReadChunk + sector - 1) / sector * sector;
    const TAlignedBuffer buffer(
        static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)));
    bool anyRead = false;
    const DWORD error =
        buffer ? ReadRegion(uncached.Get(), offset, length, {buffer.get(), size}, sector, take, anyRead)
               : ERROR_NOT_ENOUGH_MEMORY;
    if (anyRead || !RefusesUnbufferedReads(error)) return error;
  }
  const TPositionKeeper position(file);
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(ReadChunk, length)));
  bool anyRead = false;
  return ReadRegion(file, offset, length, buffer, 1, take, anyRead);
}

bool TShredder::VerifyLastPass(const std::wstring& itemname, void* file, int64_t offset, int64_t length,
                               const TShredBlock& block, IShredProgress* ownDlg, IShredProgress* progressDlg) {
  // A host's data comes fresh for every block and is not kept, so there is nothing to compare with;
  // nor is there after no pass at all.
  if (!FVerify || FOnOverwriteDataReq || PassCount() <= 0 || block.empty()) {
    ++FOverwritesUnverified;
    return true;
  }
  if (ownDlg) {
    ownDlg->SetProgressTitle(VelFillPlaceholders(VelTranslateText(L"Verifying %1"), {ItemDisplayForm(itemname)}));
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
    Pump();
    CheckForUserCancel(ownDlg, progressDlg, userCancelled);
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
  const DWORD error =
      FReadBack ? FReadBack(file, offset, length, compare) : ReadBackRegion(file, offset, length, compare);
  if (firstDifference >= 0) {
    NoteFailure(L"%1 does not read back as its last pass wrote it", itemname,
                VelFillPlaceholders(VelTranslateText(L"the first differing byte is at offset %1"), {firstDifference}));
    return false;
  }
  if (error != ERROR_SUCCESS || done < length) {
    NoteFailure(L"Cannot read %1 back to verify it", itemname, error != ERROR_SUCCESS ? error : ERROR_HANDLE_EOF);
    return false;
  }
  ++FOverwritesVerified;
  return true;
}
