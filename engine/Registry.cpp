// The registry access object.
#include "engine/Registry.h"

#include <winternl.h>

#include <iterator>

#include "base/Exception.h"

// The registry's own deletion of an open key, which the Win32 calls offer only by name.
extern "C" NTSTATUS NTAPI NtDeleteKey(HANDLE key);

TRegistry::TRegistry(REGSAM access) : FAccess(access) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY value) {
  // A key open below the old root means nothing below the new one.
  CloseKey();
  FRootKey = value;
}

bool TRegistry::OpenKey(const std::wstring& path) {
  CloseKey();
  HKEY key = nullptr;
  FLastError = RegOpenKeyExW(FRootKey, path.c_str(), FOpenLinks ? REG_OPTION_OPEN_LINK : 0, FAccess, &key);
  if (FLastError != ERROR_SUCCESS) return false;
  FCurrentKey.Reset(key);
  return true;
}

bool TRegistry::CurrentKeyIsLink() const {
  // A link holds its target in a value of this name and type; another key may have the name, never the type.
  DWORD type = REG_NONE;
  return FCurrentKey && RegQueryValueExW(FCurrentKey.Get(), L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) ==
                            ERROR_SUCCESS &&
         type == REG_LINK;
}

void TRegistry::FlushKey() {
  if (FCurrentKey) RegFlushKey(FCurrentKey.Get());
}

bool TRegistry::DeleteCurrentKey() {
  if (!FCurrentKey) return false;
  // By the handle: a deletion by name would open the name again, and follow it where it is a link.
  const NTSTATUS status = NtDeleteKey(FCurrentKey.Get());
  FLastError = status >= 0 ? ERROR_SUCCESS : static_cast<LONG>(RtlNtStatusToDosError(status));
  FCurrentKey.Reset();
  return status >= 0;
}

void TRegistry::CloseKey() {
  if (!FCurrentKey) return;
  if (!FLazyWrite) RegFlushKey(FCurrentKey.Get());
  FCurrentKey.Reset();
}

std::vector<std::wstring> TRegistry::GetKeyNames() const {
  std::vector<std::wstring> names;
  if (!FCurrentKey) return names;
  wchar_t name[256];  // the longest key name the registry allows, and its terminator
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(std::size(name));
    if (RegEnumKeyExW(FCurrentKey.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.emplace_back(name, length);
  }
  return names;
}

std::vector<std::wstring> TRegistry::GetValueNames() const {
  std::vector<std::wstring> names;
  if (!FCurrentKey) return names;
  constexpr size_t LongestValueName = 16384;  // the longest value name the registry allows, and its terminator
  std::wstring name(LongestValueName, L'\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumValueW(FCurrentKey.Get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.emplace_back(name.data(), length);
  }
  return names;
}

bool TRegistry::GetDataInfo(const std::wstring& name, DWORD& type, DWORD& size) const {
  return FCurrentKey &&
         RegQueryValueExW(FCurrentKey.Get(), name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
}

void TRegistry::WriteValue(const std::wstring& name, DWORD type, const void* data, DWORD size) {
  FLastError = FCurrentKey ? RegSetValueExW(FCurrentKey.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size)
                           : ERROR_INVALID_HANDLE;
  if (FLastError != ERROR_SUCCESS) throw Exception(L"Failed to set data for '" + name + L"'");
}

void TRegistry::WriteString(const std::wstring& name, const std::wstring& value) {
  WriteValue(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void TRegistry::WriteExpandString(const std::wstring& name, const std::wstring& value) {
  WriteValue(name, REG_EXPAND_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void TRegistry::WriteInteger(const std::wstring& name, int32_t value) {
  WriteValue(name, REG_DWORD, &value, sizeof value);
}

void TRegistry::WriteBinaryData(const std::wstring& name, const std::vector<uint8_t>& data) {
  WriteValue(name, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
}
