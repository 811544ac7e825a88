#include "support/AlignmentSupport.h"

#include <windows.h>

namespace testing_support {

namespace {

bool Aligned(int64_t offset, uint32_t count, const void* buffer) {
  return offset % StrictSector == 0 && count % StrictSector == 0 &&
         reinterpret_cast<uintptr_t>(buffer) % StrictSector == 0;
}

OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

TBlockIo StrictBlockIo(std::shared_ptr<TBlockIoCounts> counts, bool refuseUnbuffered) {
  if (!counts) counts = std::make_shared<TBlockIoCounts>();
  TBlockIo io;
  io.Write = [counts, refuseUnbuffered](void* file, bool unbuffered, int64_t offset, const uint8_t* data,
                                        uint32_t count, uint32_t& written) -> unsigned long {
    written = 0;
    (unbuffered ? counts->UnbufferedWrites : counts->BufferedWrites)++;
    if (unbuffered && (refuseUnbuffered || !Aligned(offset, count, data))) {
      ++counts->Refused;
      return ERROR_INVALID_PARAMETER;
    }
    OVERLAPPED at = At(offset);
    DWORD done = 0;
    const bool ok = WriteFile(file, data, count, &done, &at);
    written = done;
    return ok ? ERROR_SUCCESS : GetLastError();
  };
  io.Read = [counts](void* file, bool unbuffered, int64_t offset, uint8_t* data, uint32_t count,
                     uint32_t& read) -> unsigned long {
    read = 0;
    (unbuffered ? counts->UnbufferedReads : counts->BufferedReads)++;
    if (unbuffered && !Aligned(offset, count, data)) {
      ++counts->Refused;
      return ERROR_INVALID_PARAMETER;
    }
    OVERLAPPED at = At(offset);
    DWORD done = 0;
    const bool ok = ReadFile(file, data, count, &done, &at);
    read = done;
    return ok ? ERROR_SUCCESS : GetLastError();
  };
  return io;
}

}  // namespace testing_support
