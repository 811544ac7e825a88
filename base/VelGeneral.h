// General helpers: path conversions, drive and partition queries, DOS time stamps, the Windows version
// and the numbered placeholders of messages. None of them throws or keeps state; each reports failure
// in its result.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Handles.h"

// Whether a name read from a listing is one that Windows can hold as one element of a path: not empty,
// not "." or "..", and without "\\", "/", ":" or another character that Windows refuses in a name
// (< > " | ? * and the control characters). Other systems can hold such names (a Linux file system
// under Wine lists "..\\x" as it is); joined to its folder, such a name would lead somewhere else.
bool VelIsHoldableName(std::wstring_view name);

// Calls onEntry with the find data of every entry that a search of the pattern finds, in the order the
// system returns them; "." and ".." are left out, and an entry whose name Windows cannot hold
// (VelIsHoldableName) goes to onRefused instead, never to onEntry. A search that fails finds nothing.
template <class OnEntry, class OnRefused>
void VelForEachFound(const std::wstring& pattern, OnEntry&& onEntry, OnRefused&& onRefused);
// The same, with such entries passed over.
template <class OnEntry>
void VelForEachFound(const std::wstring& pattern, OnEntry&& onEntry) {
  VelForEachFound(pattern, onEntry, [](const WIN32_FIND_DATAW&) {});
}

// ---- Text

// The letters a to z upper-cased, every other character as it is: the result must not depend on the
// user's locale.
wchar_t VelAsciiUpper(wchar_t c);
std::wstring VelAsciiUpper(std::wstring text);

// ---- Paths

// True when the path names an existing file, not a directory. A file that exists but cannot be asked
// for its attributes (locked, shared) still counts when a directory search finds it.
bool VelFileExists(const std::wstring& path);
// True when the path names an existing directory.
bool VelDirExists(const std::wstring& path);
// Long name of the path's last element, or empty when a search of the path finds nothing (which is the
// case for a drive root and for a path that ends in a backslash).
std::wstring VelLongElementName(const std::wstring& path);
// Short (8.3) name of the path's last element (its own name where it has no other), or empty when a
// search of the path finds nothing.
std::wstring VelShortElementName(const std::wstring& path);
// True when the name is a valid 8.3 name of plain characters (letters, digits, "_", "-" and "~"), which
// is its own short name: no search can give it another.
bool VelIsShortName(const std::wstring& name);
// Long form of an existing path, element by element; empty when the path does not exist.
std::wstring VelToLongPath(const std::wstring& path);
// Short (8.3) form of an existing path; empty when the path does not exist or has no short form.
std::wstring VelToShortPath(const std::wstring& path);
// Number of code units of s equal to c.
int32_t VelCountChar(wchar_t c, const std::wstring& s);

// ---- Drives

// "X:\" for the drive letter x (upper-cased).
std::wstring VelDriveRoot(wchar_t driveLetter);
// "\\.\X:" for the drive letter x.
std::wstring VelDriveDevicePath(wchar_t driveLetter);
// Fills info from IOCTL_DISK_GET_PARTITION_INFO; false (info untouched) when the device cannot be
// opened or does not answer.
bool VelPartitionInfoOfDevice(const std::wstring& devicePath, PARTITION_INFORMATION& info);
bool VelPartitionInfoOfDrive(wchar_t driveLetter, PARTITION_INFORMATION& info);

// ---- Time stamps

// Sets the creation, last-access and last-write times of the open file to the local DOS date-time
// (date word high, time word low). 0 on success, else the system's error code of the failing step.
DWORD VelSetFileTimesFromDos(HANDLE file, uint32_t dosDateTime);

// ---- Windows version

// Codes 0..11, indices of VelWindowsVersionNames.
inline constexpr const wchar_t* VelWindowsVersionNames[] = {
    L"Windows 95",          L"Windows 98",   L"Windows Me",          L"Windows NT",
    L"Windows 2000",        L"Windows XP",   L"Windows Server 2003", L"Windows Server 2003 R2",
    L"Windows Vista",       L"Windows Server 2008", L"Windows Server 2008 R2", L"Windows 7"};

// The classification behind VelWindowsVersionCode, from the values the system reports: platform id,
// major and minor version, product type (1 = workstation) and the answer of GetSystemMetrics(98).
uint8_t VelClassifyWindowsVersion(DWORD platformId, DWORD majorVersion, DWORD minorVersion, BYTE productType,
                                  int systemMetric98);
// The code of the running system.
uint8_t VelWindowsVersionCode();
// True exactly when the code is 8: on Vista and on every system that reports 6.2 or 6.3.
bool VelOsIsVista();

// ---- Messages

// A value for a numbered placeholder: a text, or an integer written in decimal.
using TVelPlaceholderValue = std::variant<std::wstring, int64_t>;

// Replaces %n by the n-th value (counting from 1), from the highest number down, so that %1 never eats
// the start of %10. Inserted text is searched by the lower numbers that follow; placeholders above the
// number of values stay.
std::wstring VelFillPlaceholders(const std::wstring& text, const std::vector<TVelPlaceholderValue>& values);

// ---- Implementation of the template above

template <class OnEntry, class OnRefused>
void VelForEachFound(const std::wstring& pattern, OnEntry&& onEntry, OnRefused&& onRefused) {
  if (pattern.find(L'\0') != std::wstring::npos) return;  // would search a shorter pattern
  WIN32_FIND_DATAW data;
  const TFindHandle search(FindFirstFileW(pattern.c_str(), &data));
  if (!search.Valid()) return;
  do {
    const wchar_t* name = data.cFileName;
    const bool dots = name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
    const WIN32_FIND_DATAW& found = data;
    if (dots) continue;
    if (VelIsHoldableName(name)) onEntry(found);
    else onRefused(found);
  } while (FindNextFileW(search.Get(), &data));
}
