// The system's own calls behind a TFileIo made anew.
#include "engine/FileIo.h"

#include <winioctl.h>

#include <algorithm>
#include <vector>

#include "base/Handles.h"
#include "base/VelGeneral.h"

namespace {

// The bytes of a file of the record tree: they take the rest of the record where they fit in it.
constexpr DWORD RecordFileBytes = 480;

// A synchronous transfer at the offset by ReadFile or WriteFile; 0 or the system's error.
template <class Transfer, class Data>
unsigned long TransferAt(Transfer transfer, HANDLE file, int64_t offset, Data data, uint32_t count, uint32_t& done) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD transferred = 0;
  const bool ok = transfer(file, data, count, &transferred, &at);
  done = transferred;
  return ok ? ERROR_SUCCESS : GetLastError();
}

bool PartitionLengthOf(wchar_t driveLetter, int64_t& length) {
  PARTITION_INFORMATION partition{};
  if (!VelPartitionInfoOfDrive(driveLetter, partition)) return false;
  length = partition.PartitionLength.QuadPart;
  return true;
}

bool LengthOfDevice(HANDLE device, int64_t& length) {
  GET_LENGTH_INFORMATION answer{};
  DWORD returned = 0;
  if (!DeviceIoControl(device, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &answer, sizeof answer, &returned, nullptr))
    return false;
  length = answer.Length.QuadPart;
  return true;
}

int64_t FreeBytes(const std::wstring& root) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(available.QuadPart);
}

// Bytes that the file system holds back from every program (ext4 keeps some for its own records):
// the total free bytes less those free to the caller.
int64_t ReservedBytes(const std::wstring& root) {
  ULARGE_INTEGER available, total, totalFree;
  if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, &totalFree)) return 0;
  return totalFree.QuadPart > available.QuadPart ? static_cast<int64_t>(totalFree.QuadPart - available.QuadPart) : 0;
}

BOOL WriteBlock(HANDLE file, const void* data, DWORD count, DWORD* written) {
  return WriteFile(file, data, count, written, nullptr);
}

bool MakeRecordEntry(const std::wstring& name, bool folder) {
  if (folder) return CreateDirectoryW(name.c_str(), nullptr);
  const TFileHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  // A file that would need a cluster for its bytes still took its record.
  static const char zeros[RecordFileBytes] = {};
  DWORD written = 0;
  WriteFile(file.Get(), zeros, RecordFileBytes, &written, nullptr);
  return true;
}

}  // namespace

TFileIo::TFileIo()
    : Write(SystemBlockWrite), Read(SystemBlockRead), ReadBack(ReadBackRegion),
      NamedStreams(ShredderSupport::SystemNamedStreams), Move(SystemMove), Remove(ShredderSupport::MarkForDeletion),
      PartitionLength(PartitionLengthOf), DeviceLength(LengthOfDevice), DriveRoot(VelDriveRoot), FreeSpace(FreeBytes),
      HeldInReserve(ReservedBytes), WriteFiller(WriteBlock), MakeRecord(MakeRecordEntry) {}

unsigned long SystemBlockWrite(void* file, bool, int64_t offset, const uint8_t* data, uint32_t count,
                               uint32_t& written) {
  return TransferAt(WriteFile, file, offset, data, count, written);
}

unsigned long SystemBlockRead(void* file, bool, int64_t offset, uint8_t* data, uint32_t count, uint32_t& read) {
  return TransferAt(ReadFile, file, offset, data, count, read);
}

bool SystemMove(HANDLE item, const std::wstring& from, const std::wstring& to) {
  if (!item) return MoveFileW(from.c_str(), to.c_str());
  const size_t nameBytes = to.size() * sizeof(wchar_t);
  // The record ends in the name; its own one-character array holds the terminator.
  std::vector<uint8_t> record(sizeof(FILE_RENAME_INFO) + nameBytes, 0);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(record.data());
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  std::copy(to.begin(), to.end(), rename->FileName);
  return SetFileInformationByHandle(item, FileRenameInfo, rename, static_cast<DWORD>(record.size()));
}
