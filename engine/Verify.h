// Read-back verification of an item overwrite: the region that the last pass wrote is read again
// through the handle that wrote it (past the system's cache where that handle bypasses it), and
// compared with what the pass wrote.
#pragma once

#include <cstdint>
#include <string>

#include "base/Progress.h"
#include "engine/FileIo.h"
#include "engine/OperationContext.h"
#include "engine/ShredOutcome.h"

class TLastPassCheck {
public:
  explicit TLastPassCheck(const TOperationContext& context) : FContext(context) {}

  // After the last pass: reads [offset, offset + length) of the file back and compares it with the
  // block that the pass wrote over and over. srSuccess when they are the same (counted as verified,
  // from the cache where the file goes through it) or when there is nothing to compare with (Verify
  // off, the host's data, no passes; counted as unverified); srError with the offset of the first
  // differing byte, or the read's error, in the reason; srUserCancel after the user's cancel.
  TShredOutcome Run(const std::wstring& itemname, const TReadBackFile& file, int64_t offset, int64_t length,
                    const TShredBlock& block, IShredProgress* ownDlg, IShredProgress* progressDlg) const;

private:
  const TOperationContext& FContext;
};
