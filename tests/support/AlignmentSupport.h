// Reads and writes of the item overwrite as Windows checks them on a handle that bypasses the cache:
// Wine neither bypasses the cache nor checks anything, so the tests run the engine through this seam.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/Shredder.h"

namespace testing_support {

// The sector size that the strict seam holds every unbuffered call to: 4096, as on drives with 4 KiB
// sectors, the largest that Windows knows.
constexpr uint32_t StrictSector = 4096;

// What went through a strict seam.
struct TBlockIoCounts {
  int64_t UnbufferedWrites = 0, UnbufferedReads = 0;  // calls on a handle that bypasses the cache
  int64_t BufferedWrites = 0, BufferedReads = 0;
  int64_t Refused = 0;  // calls failed for their alignment
};

// The system's own calls, except that a block write or read on an unbuffered handle whose offset, length or buffer
// address is not a multiple of StrictSector fails with ERROR_INVALID_PARAMETER and transfers nothing.
// refuseUnbuffered: every unbuffered write fails so, as on a system that takes none. Counts go to counts
// when given.
TFileIo StrictBlockIo(std::shared_ptr<TBlockIoCounts> counts = nullptr, bool refuseUnbuffered = false);

// A shredder whose overwrites go through the strict seam.
class StrictShredder : public TShredder {
public:
  StrictShredder() { SetFileIo(StrictBlockIo()); }
};

}  // namespace testing_support
