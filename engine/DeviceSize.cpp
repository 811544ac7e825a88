#include "engine/DeviceSize.h"

#include <winioctl.h>

#include <utility>

#include "base/VelGeneral.h"

namespace {

TDeviceSizeSeams Seams;

}  // namespace

bool DevicePartitionLength(wchar_t driveLetter, int64_t& length) {
  if (Seams.PartitionLength) return Seams.PartitionLength(driveLetter, length);
  PARTITION_INFORMATION partition{};
  if (!VelPartitionInfoOfDrive(driveLetter, partition)) return false;
  length = partition.PartitionLength.QuadPart;
  return true;
}

bool DeviceLength(HANDLE device, int64_t& length) {
  if (Seams.Length) return Seams.Length(device, length);
  GET_LENGTH_INFORMATION answer{};
  DWORD returned = 0;
  if (!DeviceIoControl(device, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &answer, sizeof answer, &returned, nullptr))
    return false;
  length = answer.Length.QuadPart;
  return true;
}

void SetDeviceSizeSeams(TDeviceSizeSeams seams) { Seams = std::move(seams); }
