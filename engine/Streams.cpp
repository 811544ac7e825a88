/*
 * Lists the named data streams of an item by querying the file system through an open handle, asks
 * a volume whether it supports such streams, and checks the form of a stream's name. The three
 * functions share no state and need no order of calls. In a listing, nullopt means the streams
 * could not be read, while an empty vector means there are none.
 */
#include "engine/Streams.h"

#include <windows.h>
#include <winternl.h>

#include "base/Handles.h"
#include "base/VelGeneral.h"
#include "engine/Removal.h"
#include "util/ItemPath.h"

namespace ShredderSupport {

namespace {

// One entry of the file system's stream information.
struct TStreamEntry {
  ULONG NextEntryOffset;
  ULONG StreamNameLength;
  LARGE_INTEGER StreamSize;
  LARGE_INTEGER StreamAllocationSize;
  // The first character of a name that runs on past the struct, without a terminating null.
  WCHAR StreamName[1];
};

constexpr wchar_t DataType[] = L":$DATA";
// The largest listing asked for: far more streams than any file has.
constexpr ULONG LargestListing = 1 << 20;

}  // namespace

std::optional<std::vector<std::wstring>> SystemNamedStreams(const std::wstring& path) {
  // Backup semantics let a folder be opened; the reparse flag makes a link answer for itself, not
  // its target.
  const TFileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, ShareEverything, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return std::nullopt;
  // Tries 4096, 16384, 65536, 262144 and 1048576 bytes, then gives up with nullopt.
  for (ULONG size = 4096; size <= LargestListing; size *= 4) {
    std::vector<ULONGLONG> buffer(size / sizeof(ULONGLONG));  // aligned for the entries
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtQueryInformationFile(file.Get(), &io, buffer.data(), size, FileStreamInformation);
    // Both codes are negative as NTSTATUS, so they must be tested before the general failure check
    // below.
    if (status == static_cast<NTSTATUS>(0x80000005L) /* buffer overflow */ ||
        status == static_cast<NTSTATUS>(0xC0000023L) /* buffer too small */)
      continue;
    if (status < 0) return std::nullopt;
    std::vector<std::wstring> names;
    const auto* bytes = reinterpret_cast<const char*>(buffer.data());
    for (size_t at = 0; io.Information != 0 && at < io.Information;) {
      const auto* entry = reinterpret_cast<const TStreamEntry*>(bytes + at);
      // The length is in bytes. Cutting 6 characters turns ":abc:$DATA" into ":abc".
      std::wstring name(entry->StreamName, entry->StreamNameLength / sizeof(wchar_t));
      // ":name:$DATA"; the main stream is "::$DATA", other types are no data.
      if (name.ends_with(DataType) && name != L"::$DATA") names.push_back(name.substr(0, name.size() - 6));
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
    return names;
  }
  return std::nullopt;
}

bool DriveHasNamedStreams(const std::wstring& path) {
  const size_t root = ItemRootLength(path);
  if (root == 0) return false;
  // GetVolumeInformationW needs the root's trailing backslash.
  const std::wstring rootFolder = path.substr(0, root) + L"\\";
  DWORD flags = 0;
  return GetVolumeInformationW(rootFolder.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
         (flags & FILE_NAMED_STREAMS);
}

bool IsStreamName(const std::wstring& name) {
  return name.size() > 1 && name[0] == L':' && VelIsHoldableName(std::wstring_view(name).substr(1));
}

}  // namespace ShredderSupport
