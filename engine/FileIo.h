// The system calls through which the engine reaches files, devices and drives, as one object: the
// writes and reads of an item overwrite, the read-back, the listing of named streams, the deletion
// step's renames and removals, the size of a device and what the free-space overwrite asks of a drive.
// A shredder goes through the one it is given (TShredder::SetFileIo); a test replaces it as a whole. A
// TFileIo made anew holds the system's own calls.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Removal.h"
#include "engine/Streams.h"

struct TReadBackFile;
// Hands bytes that were read back over in order, chunk by chunk; false stops the reading.
using TReadBackSink = std::function<bool(const uint8_t* data, size_t count)>;
// Reads length bytes of an open file or device back from offset and hands them to take; 0, or the
// system's error code of the read that failed. The handle stays open and keeps its file position.
using TReadBack =
    std::function<unsigned long(const TReadBackFile& file, int64_t offset, int64_t length, const TReadBackSink& take)>;

struct TFileIo {
  TFileIo();

  // Every write and read of an item overwrite, at an offset of the open file or device; 0, or the
  // system's error code. Unbuffered says that the handle bypasses the system's cache
  // (FILE_FLAG_NO_BUFFERING), where the system refuses (ERROR_INVALID_PARAMETER) an offset, a length
  // or a buffer address that is not a multiple of the sector size. The system's: SystemBlockWrite
  // and SystemBlockRead.
  std::function<unsigned long(void* file, bool unbuffered, int64_t offset, const uint8_t* data, uint32_t count,
                              uint32_t& written)>
      Write;
  std::function<unsigned long(void* file, bool unbuffered, int64_t offset, uint8_t* data, uint32_t count,
                              uint32_t& read)>
      Read;
  // How the region of an item overwrite is read back; the engine's own: ReadBackRegion.
  TReadBack ReadBack;
  // Where the names of a file's or folder's named streams come from; the system's:
  // ShredderSupport::SystemNamedStreams.
  ShredderSupport::TStreamLister NamedStreams;

  // Every rename of the deletion step: moves the item to the whole path to, never replacing an item of
  // that name, through its handle where it is open (item not null), else by its name from. True when
  // the system took it, else false with the system's error as the last error. The system's: SystemMove.
  std::function<bool(HANDLE item, const std::wstring& from, const std::wstring& to)> Move;
  // Every removal of the deletion step, of the item open as itself; the system's:
  // ShredderSupport::MarkForDeletion.
  ShredderSupport::TMarkForDeletion Remove;

  // The partition length of the drive (IOCTL_DISK_GET_PARTITION_INFO, asked on a handle of its own,
  // so before the item is opened without sharing); false when there is no partition record (a GPT
  // partition has none).
  std::function<bool(wchar_t driveLetter, int64_t& length)> PartitionLength;
  // The length of an open device (IOCTL_DISK_GET_LENGTH_INFO); false when it does not answer.
  std::function<bool(HANDLE device, int64_t& length)> DeviceLength;

  // Root folder, with its trailing backslash, of the drive of an upper-case letter ("X:\").
  std::function<std::wstring(wchar_t driveLetter)> DriveRoot;
  // Bytes free to the current user below the root; -1 when they cannot be read.
  std::function<int64_t(const std::wstring& root)> FreeSpace;
  // Bytes that the file system keeps from every program below the root.
  std::function<int64_t(const std::wstring& root)> HeldInReserve;
  // The writes that make the free-space fillers (WriteFile's arguments but the last).
  std::function<BOOL(HANDLE file, const void* data, DWORD count, DWORD* written)> WriteFiller;
  // Makes one entry of the tree that takes the file system's free records (a folder, or a small
  // file); false when the drive refuses it.
  std::function<bool(const std::wstring& name, bool folder)> MakeRecord;
};

// An open file or device to read back: its handle, the unit that every read's offset, length and buffer
// are multiples of (0 where the handle goes through the system's cache, and reads may start anywhere),
// and the calls that read it (its Read).
struct TReadBackFile {
  void* Handle = nullptr;
  uint32_t Alignment = 0;
  TFileIo Io;
};

// The system's own block write and read: a synchronous write or read at the offset.
unsigned long SystemBlockWrite(void* file, bool unbuffered, int64_t offset, const uint8_t* data, uint32_t count,
                               uint32_t& written);
unsigned long SystemBlockRead(void* file, bool unbuffered, int64_t offset, uint8_t* data, uint32_t count,
                              uint32_t& read);
// The system's own rename: SetFileInformationByHandle (FileRenameInfo) on an open item, else MoveFileW.
bool SystemMove(HANDLE item, const std::wstring& from, const std::wstring& to);
// The engine's own reader: reads through the handle that wrote the region, by the file's Io.Read.
// Where that handle bypasses the cache, so do the reads, which then tell what the drive holds.
unsigned long ReadBackRegion(const TReadBackFile& file, int64_t offset, int64_t length, const TReadBackSink& take);
