// Device destruction: the item overwrite of a device, which stays where it is.
#include "engine/DeviceDestruction.h"

#include "engine/ItemOverwrite.h"
#include "engine/Shredder.h"

TShredOutcome TDeviceDestruction::Run(const std::wstring& itemname, bool quickShred, bool silent) const {
  if (!IsDevice(itemname)) {
    TShredOutcome refused;
    refused.NoteFailure(L"%1 is not a device name", itemname);
    refused.LastOverwrite = srError;  // what the device's overwrite would have told
    return refused;
  }
  // A device is overwritten where it is: there is no name to delete.
  return TItemOverwrite(FContext).Run(TItemPath::Of(itemname), itemname, quickShred, silent, nullptr, KeepAfterOverwrite);
}
