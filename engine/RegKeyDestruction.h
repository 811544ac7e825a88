// Registry key destruction: every value of a key tree is overwritten and flushed before the tree is
// deleted, so the old data does not linger in the hive file. It reads no setting of the shredder,
// shows nothing and cannot be cancelled; it tells the host of each key it overwrote.
#pragma once

#include <string>

#include "engine/OperationContext.h"
#include "engine/ShredOutcome.h"

class TRegKeyDestruction {
public:
  explicit TRegKeyDestruction(const TOperationContext& context) : FContext(context) {}

  // Overwrites every value of the key tree, then deletes it: srSuccess when that succeeded, else
  // srError with the reason. A key without a root prefix, or a whole root, is left alone with a
  // reason. Keys, values and links are counted in Registry. Throws Exception when a value cannot be
  // overwritten; Done then holds what was done before.
  TShredOutcome Run(const std::wstring& key);
  const TShredOutcome& Done() const { return FOutcome; }

private:
  const TOperationContext& FContext;
  TShredOutcome FOutcome;
};
