#include "base/VelGeneral.h"

#include <algorithm>


namespace {

// The Win32 calls stop at the first NUL, so a path with one inside would name a different, shorter path.
bool HasEmbeddedNul(const std::wstring& s) { return s.find(L'\0') != std::wstring::npos; }

void UpperDriveLetter(std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') path[0] = VelAsciiUpper(path[0]);
}

// \\server\share with nothing after it.
bool IsShareRoot(const std::wstring& path) {
  return path.starts_with(L"\\\\") && VelCountChar(L'\\', path) == 3;
}

// The error code of a step that has just failed. Some systems fail a step without setting one (Wine's
// DosDateTimeToFileTime on an invalid date); 0 would read as success, so that becomes "invalid parameter".
DWORD ErrorOfFailedStep() {
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? error : ERROR_INVALID_PARAMETER;
}

}  // namespace

wchar_t VelAsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

std::wstring VelAsciiUpper(std::wstring text) {
  for (wchar_t& c : text) c = VelAsciiUpper(c);
  return text;
}

bool VelIsHoldableName(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return std::none_of(name.begin(), name.end(),
                      [](wchar_t c) { return c < 32 || std::wstring_view(L"\\/:<>\"|?*").find(c) != std::wstring_view::npos; });
}

bool VelFileExists(const std::wstring& path) {
  if (HasEmbeddedNul(path)) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) return false;
  // Any other failure (a sharing violation, for one) may still be a file that a search can see.
  WIN32_FIND_DATAW data;
  const TFindHandle search(FindFirstFileW(path.c_str(), &data));
  return search.Valid() && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool VelDirExists(const std::wstring& path) {
  if (HasEmbeddedNul(path)) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// What a search of the path finds of its last element; false when it finds nothing.
bool FindElement(const std::wstring& path, WIN32_FIND_DATAW& data) {
  if (HasEmbeddedNul(path)) return false;
  const TFindHandle search(FindFirstFileW(path.c_str(), &data));
  return search.Valid();
}

bool IsShortNameCharacter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'-' ||
         c == L'~';
}

}  // namespace

std::wstring VelLongElementName(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  if (!FindElement(path, data)) return {};
  return data.cFileName[0] ? data.cFileName : data.cAlternateFileName;
}

std::wstring VelShortElementName(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  if (!FindElement(path, data)) return {};
  return data.cAlternateFileName[0] ? data.cAlternateFileName : data.cFileName;
}

bool VelIsShortName(const std::wstring& name) {
  const size_t dot = name.find(L'.');
  const size_t base = std::min(dot, name.size());
  if (base == 0 || base > 8) return false;
  if (dot != std::wstring::npos && (dot + 1 == name.size() || name.size() - dot - 1 > 3)) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (i != dot && !IsShortNameCharacter(name[i])) return false;
  return true;
}

std::wstring VelToShortPath(const std::wstring& path) {
  if (!VelFileExists(path) && !VelDirExists(path)) return {};
  std::wstring shortPath(MAX_PATH, L'\0');
  DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
  // When the short form does not fit, the answer is the room it needs, terminator included.
  while (length > shortPath.size()) {
    shortPath.resize(length);
    length = GetShortPathNameW(path.c_str(), shortPath.data(), length);
  }
  shortPath.resize(length);
  UpperDriveLetter(shortPath);
  return shortPath;
}

std::wstring VelToLongPath(const std::wstring& path) {
  // A share root has no element of its own to look up (and some systems give no short form of it).
  if (IsShareRoot(path) && VelDirExists(path)) return path;
  std::wstring head = VelToShortPath(path);
  if (!VelFileExists(head) && !VelDirExists(head)) return {};
  // Each element is looked up on the prefix of the short form that ends with it, last element first.
  std::wstring result;
  for (size_t slash = head.rfind(L'\\'); slash != std::wstring::npos;) {
    result = L"\\" + VelLongElementName(head) + result;
    head.resize(slash);
    slash = head.rfind(L'\\');
    if (IsShareRoot(head)) break;  // \\server\share stays as it is
  }
  UpperDriveLetter(head);
  return head + result;
}

int32_t VelCountChar(wchar_t c, const std::wstring& s) { return static_cast<int32_t>(std::count(s.begin(), s.end(), c)); }

std::wstring VelDriveRoot(wchar_t driveLetter) { return {VelAsciiUpper(driveLetter), L':', L'\\'}; }

std::wstring VelDriveDevicePath(wchar_t driveLetter) { return std::wstring(L"\\\\.\\") + VelAsciiUpper(driveLetter) + L":"; }

bool VelPartitionInfoOfDevice(const std::wstring& devicePath, PARTITION_INFORMATION& info) {
  static_assert(sizeof(PARTITION_INFORMATION) == 32);
  if (HasEmbeddedNul(devicePath)) return false;
  const TFileHandle device(CreateFileW(devicePath.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_RANDOM_ACCESS, nullptr));
  if (!device.Valid()) return false;
  // Read into a record of our own, so that a failing request cannot leave the caller's half written.
  PARTITION_INFORMATION answer{};
  DWORD returned = 0;
  if (!DeviceIoControl(device.Get(), IOCTL_DISK_GET_PARTITION_INFO, nullptr, 0, &answer, sizeof answer, &returned,
                       nullptr))
    return false;
  info = answer;
  return true;
}

bool VelPartitionInfoOfDrive(wchar_t driveLetter, PARTITION_INFORMATION& info) {
  return VelPartitionInfoOfDevice(VelDriveDevicePath(driveLetter), info);
}

DWORD VelSetFileTimesFromDos(HANDLE file, uint32_t dosDateTime) {
  FILETIME local, utc;
  SetLastError(ERROR_SUCCESS);
  if (!DosDateTimeToFileTime(HIWORD(dosDateTime), LOWORD(dosDateTime), &local)) return ErrorOfFailedStep();
  SetLastError(ERROR_SUCCESS);
  if (!LocalFileTimeToFileTime(&local, &utc)) return ErrorOfFailedStep();
  SetLastError(ERROR_SUCCESS);
  if (!SetFileTime(file, &utc, &utc, &utc)) return ErrorOfFailedStep();
  return ERROR_SUCCESS;
}

uint8_t VelClassifyWindowsVersion(DWORD platformId, DWORD majorVersion, DWORD minorVersion, BYTE productType,
                                  int systemMetric98) {
  constexpr BYTE workstation = VER_NT_WORKSTATION;
  if (platformId != VER_PLATFORM_WIN32_NT) return minorVersion == 0 ? 0 : minorVersion == 10 ? 1 : 2;
  if (majorVersion < 5) return 3;
  if (majorVersion == 5) {
    if (minorVersion == 1) return 5;
    // Server 2003 or its R2 release: no caller tells them apart; system metric 98 answering 1 means 2003.
    if (minorVersion == 2) return systemMetric98 == 1 ? 6 : 7;
    return 4;
  }
  if (majorVersion == 6) {
    if (minorVersion == 0) return productType == workstation ? 8 : 9;
    if (minorVersion == 1) return productType == workstation ? 11 : 10;
    return 8;  // 6.2 and 6.3, also what later systems report to a program that does not declare them
  }
  return 11;
}

uint8_t VelWindowsVersionCode() {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
  return VelClassifyWindowsVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, info.wProductType,
                                   GetSystemMetrics(98));
}

bool VelOsIsVista() { return VelWindowsVersionCode() == 8; }

std::wstring VelFillPlaceholders(const std::wstring& text, const std::vector<TVelPlaceholderValue>& values) {
  std::wstring current = text;
  for (size_t number = values.size(); number >= 1; --number) {
    const std::wstring placeholder = L"%" + std::to_wstring(number);
    const TVelPlaceholderValue& value = values[number - 1];
    const std::wstring valueText = std::holds_alternative<std::wstring>(value)
                                       ? std::get<std::wstring>(value)
                                       : std::to_wstring(std::get<int64_t>(value));
    // One pass from left to right over the current text: what is inserted is not searched again.
    std::wstring filled;
    size_t from = 0;
    for (size_t at; (at = current.find(placeholder, from)) != std::wstring::npos; from = at + placeholder.size())
      filled.append(current, from, at - from).append(valueText);
    filled.append(current, from);
    current = std::move(filled);
  }
  return current;
}

