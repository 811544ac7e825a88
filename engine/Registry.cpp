// Registry key destruction: every value of a key tree is overwritten and flushed before the tree is
// deleted, so the old data does not linger in the hive file.
#include "engine/Registry.h"

#include <iterator>

#include "engine/Shredder.h"
#include "base/Exception.h"

// ---- The registry access object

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
  FLastError = RegOpenKeyExW(FRootKey, path.c_str(), 0, FAccess, &key);
  if (FLastError != ERROR_SUCCESS) return false;
  FCurrentKey.Reset(key);
  return true;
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

bool TRegistry::DeleteKey(const std::wstring& path) {
  FLastError = RegDeleteTreeW(FRootKey, path.c_str());
  return FLastError == ERROR_SUCCESS;
}

// ---- Destruction of a key tree

namespace {

struct TRootPrefix {
  const wchar_t* Prefix;
  HKEY Root;
};

// Tested in this order, case-sensitively, at the very start of the key.
const TRootPrefix RootPrefixes[] = {
    {L"HKCR\\", HKEY_CLASSES_ROOT}, {L"HKCU\\", HKEY_CURRENT_USER}, {L"HKLM\\", HKEY_LOCAL_MACHINE},
    {L"HKU \\", HKEY_USERS},        {L"HKU\\", HKEY_USERS},         {L"HKCC\\", HKEY_CURRENT_CONFIG},
    {L"HKDD\\", HKEY_DYN_DATA},
};

const TRootPrefix* FindRootPrefix(const std::wstring& key) {
  for (const TRootPrefix& entry : RootPrefixes)
    if (key.starts_with(entry.Prefix)) return &entry;
  return nullptr;
}

// A text as long as the stored size in bytes less one: about twice the old text, since the size
// counts two bytes per character and the terminator. A size of 0 has no such text; it gets an
// empty one.
std::wstring BlanksFor(DWORD storedSize) { return std::wstring(storedSize == 0 ? 0 : storedSize - 1, L' '); }

void OverwriteValue(TRegistry& registry, const std::wstring& name) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (!registry.GetDataInfo(name, type, size)) return;
  switch (type) {
    case REG_SZ: registry.WriteString(name, BlanksFor(size)); break;
    case REG_EXPAND_SZ: registry.WriteExpandString(name, BlanksFor(size)); break;
    case REG_DWORD: registry.WriteInteger(name, 0); break;
    case REG_BINARY: registry.WriteBinaryData(name, std::vector<uint8_t>(size, 0xFF)); break;
    // Multi-strings, 64-bit numbers and the rest keep their data until the key is deleted.
    default: break;
  }
}

// The first thing that kept a key tree from being destroyed in full.
struct TRegKeyFailure {
  const wchar_t* Text = nullptr;  // with %1 for the key
  std::wstring Key;
  LONG Error = ERROR_SUCCESS;
};

void DestroyKeyTree(TShredder& shredder, const TRootPrefix& prefix, const std::wstring& path,
                    TRegKeyFailure& failure) {
  TRegistry registry(KEY_ALL_ACCESS);
  registry.SetRootKey(prefix.Root);
  registry.SetLazyWrite(false);
  const std::wstring fullName = prefix.Prefix + path;
  if (registry.OpenKey(path)) {
    const std::vector<std::wstring> subKeys = registry.GetKeyNames();
    for (const std::wstring& name : registry.GetValueNames()) OverwriteValue(registry, name);
    // Closing flushes, so the new data is on its way to the disk before anything is deleted.
    registry.CloseKey();
    if (shredder.OnRegKeyOverwritten()) shredder.OnRegKeyOverwritten()(&shredder, fullName);
    for (const std::wstring& name : subKeys) DestroyKeyTree(shredder, prefix, path + L"\\" + name, failure);
  } else if (!failure.Text) {
    failure = {L"Cannot open the registry key %1", fullName, registry.LastError()};
  }
  // Also when the key could not be opened: whatever the system lets go, goes.
  if (!registry.DeleteKey(path) && !failure.Text)
    failure = {L"Cannot delete the registry key %1", fullName, registry.LastError()};
}

}  // namespace

void TShredder::DestroyRegKey(const std::wstring& key) {
  TOperationScope operation(*this);
  FOutcome.Reason.clear();
  const TRootPrefix* prefix = FindRootPrefix(key);
  // Without a root the key would land below HKEY_CURRENT_USER by default: refuse it.
  if (!prefix) {
    NoteFailure(L"%1 does not begin with one of HKCR\\, HKCU\\, HKLM\\, HKU\\, HKCC\\ or HKDD\\; it was left alone",
                key);
    return;
  }
  std::wstring path = key.substr(wcslen(prefix->Prefix));
  // Subkeys are named as path + "\" + name, which a trailing backslash would double.
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  // An empty path names the root itself, and deleting it would wipe the whole root.
  if (path.empty()) {
    NoteFailure(L"%1 names a whole root, which is never destroyed", key);
    return;
  }
  TRegKeyFailure failure;
  DestroyKeyTree(*this, *prefix, path, failure);
  if (failure.Text) NoteFailure(failure.Text, failure.Key, static_cast<unsigned long>(failure.Error));
  operation.Ends(!failure.Text);
}
