// The size of a device for the item overwrite. The partition record answers only for partitions of
// MBR disks; a GPT partition has none, and its size comes from the length of the volume instead.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

// The partition length of the drive (IOCTL_DISK_GET_PARTITION_INFO, asked on a handle of its own,
// so before the item is opened without sharing); false when there is no partition record.
bool DevicePartitionLength(wchar_t driveLetter, int64_t& length);
// The length of an open device (IOCTL_DISK_GET_LENGTH_INFO); false when it does not answer.
bool DeviceLength(HANDLE device, int64_t& length);

// Where the two answers come from; tests set them, since no device answers either request under
// every system the tests run on. Empty members mean the real requests.
struct TDeviceSizeSeams {
  std::function<bool(wchar_t driveLetter, int64_t& length)> PartitionLength;
  std::function<bool(HANDLE device, int64_t& length)> Length;
};
void SetDeviceSizeSeams(TDeviceSizeSeams seams);
