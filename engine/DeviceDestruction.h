// Device destruction: a drive or a disk (\\.\X:, \\.\PhysicalDriveN) is overwritten whole, with
// every pass of the method, where it is; it has no name to delete, so nothing is renamed or removed.
#pragma once

#include <string>

#include "engine/OperationContext.h"
#include "engine/ShredOutcome.h"

class TDeviceDestruction {
public:
  explicit TDeviceDestruction(const TOperationContext& context) : FContext(context) {}

  // Overwrites the device (only the settings' segment of it where quickShred asks so): srSuccess
  // when every pass went through, srUserCancel after the user's cancel, else srError with the reason.
  // A name that names no device is refused, and nothing is written.
  TShredOutcome Run(const std::wstring& itemname, bool quickShred, bool silent) const;

private:
  const TOperationContext& FContext;
};
