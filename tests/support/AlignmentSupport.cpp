#include "support/AlignmentSupport.h"

#include <windows.h>

namespace testing_support {

namespace {

bool Aligned(int64_t offset, uint32_t count, const void* buffer) {
  return offset % StrictSector == 0 && count % StrictSector == 0 &&
         reinterpret_cast<uintptr_t>(buffer) % StrictSector == 0;
}

// Counts the call, and whether the strict seam refuses it.
bool Refused(TBlockIoCounts& counts, bool unbuffered, bool write, bool refuseUnbuffered, int64_t offset,
             uint32_t count, const void* buffer) {
  int64_t& calls = write ? (unbuffered ? counts.UnbufferedWrites : counts.BufferedWrites)
                         : (unbuffered ? counts.UnbufferedReads : counts.BufferedReads);
  ++calls;
  // A buffered call passes whatever its alignment. An unbuffered one at offset 8192 with count 512
  // is refused, since 512 % 4096 is not 0.
  const bool refused = unbuffered && (refuseUnbuffered || !Aligned(offset, count, buffer));
  counts.Refused += refused;
  return refused;
}

}  // namespace

TFileIo StrictBlockIo(std::shared_ptr<TBlockIoCounts> counts, bool refuseUnbuffered) {
  if (!counts) counts = std::make_shared<TBlockIoCounts>();
  TFileIo io;
  io.Write = [counts, refuseUnbuffered](void* file, bool unbuffered, int64_t offset, const uint8_t* data,
                                        uint32_t count, uint32_t& written) -> unsigned long {
    written = 0;
    if (Refused(*counts, unbuffered, true, refuseUnbuffered, offset, count, data)) return ERROR_INVALID_PARAMETER;
    return SystemBlockWrite(file, unbuffered, offset, data, count, written);
  };
  io.Read = [counts](void* file, bool unbuffered, int64_t offset, uint8_t* data, uint32_t count,
                     uint32_t& read) -> unsigned long {
    read = 0;
    if (Refused(*counts, unbuffered, false, false, offset, count, data)) return ERROR_INVALID_PARAMETER;
    return SystemBlockRead(file, unbuffered, offset, data, count, read);
  };
  return io;
}

}  // namespace testing_support
