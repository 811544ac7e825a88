// Registry key destruction: every value of a key tree is overwritten and flushed before the tree is
// deleted, so the old data does not linger in the hive file.
#include "engine/Registry.h"

#include <winternl.h>

#include <iterator>

#include "engine/Shredder.h"
#include "base/Exception.h"

// The registry's own deletion of an open key, which the Win32 calls offer only by name.
extern "C" NTSTATUS NTAPI NtDeleteKey(HANDLE key);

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

// Overwrites a value with data of its own type and length: texts with blanks, lists of texts with one
// text of blanks, binary data with 0xFF, numbers and every other type with zeros.
void OverwriteValue(TRegistry& registry, const std::wstring& name) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (!registry.GetDataInfo(name, type, size)) return;
  switch (type) {
    case REG_SZ: registry.WriteString(name, BlanksFor(size)); break;
    case REG_EXPAND_SZ: registry.WriteExpandString(name, BlanksFor(size)); break;
    case REG_MULTI_SZ: {
      // Blanks, then the text's terminator and the list's: the stored size, rounded down to characters.
      std::wstring list(size / sizeof(wchar_t), L' ');
      for (size_t i = list.size() >= 2 ? list.size() - 2 : 0; i < list.size(); ++i) list[i] = L'\0';
      registry.WriteValue(name, type, list.data(), static_cast<DWORD>(list.size() * sizeof(wchar_t)));
      break;
    }
    case REG_BINARY: registry.WriteBinaryData(name, std::vector<uint8_t>(size, 0xFF)); break;
    default: {
      const std::vector<uint8_t> zeros(size, 0);
      registry.WriteValue(name, type, zeros.data(), size);
      break;
    }
  }
}

// The first thing that kept a key tree from being destroyed in full.
struct TRegKeyFailure {
  const wchar_t* Text = nullptr;  // with %1 for the key
  std::wstring Key;
  LONG Error = ERROR_SUCCESS;
};

// Destroys the key of that name below the parent key (fullName is how a person names it). Every key is
// opened as itself: a link is removed as a link, and what it leads to is never reached. Keys go by
// their handles, deepest first.
void DestroyKeyTree(TShredder& shredder, HKEY parent, const std::wstring& name, const std::wstring& fullName,
                    TRegKeyFailure& failure, TRegistryCounts& counts) {
  TRegistry registry(KEY_ALL_ACCESS);
  registry.SetRootKey(parent);
  registry.SetLazyWrite(false);
  registry.SetOpenLinks(true);
  if (!registry.OpenKey(name)) {
    if (!failure.Text) failure = {L"Cannot open the registry key %1", fullName, registry.LastError()};
    return;
  }
  if (registry.CurrentKeyIsLink()) {
    if (registry.DeleteCurrentKey()) ++counts.Links;
    else if (!failure.Text) failure = {L"Cannot remove the registry link %1", fullName, registry.LastError()};
    return;
  }
  const std::vector<std::wstring> subKeys = registry.GetKeyNames();
  for (const std::wstring& value : registry.GetValueNames()) {
    OverwriteValue(registry, value);
    ++counts.Values;
  }
  // The new data is on its way to the disk before anything is deleted.
  registry.FlushKey();
  ++counts.Keys;
  if (shredder.OnRegKeyOverwritten()) shredder.OnRegKeyOverwritten()(&shredder, fullName);
  for (const std::wstring& sub : subKeys)
    DestroyKeyTree(shredder, registry.CurrentKey(), sub, fullName + L"\\" + sub, failure, counts);
  if (!registry.DeleteCurrentKey() && !failure.Text)
    failure = {L"Cannot delete the registry key %1", fullName, registry.LastError()};
}

}  // namespace

void TShredder::DestroyRegKey(const std::wstring& key) {
  TOperationScope operation(*this);
  FOutcome.Reason.clear();
  const TRootPrefix* prefix = FindRootPrefix(key);
  // Without a root the key would land below HKEY_CURRENT_USER by default: refuse it.
  if (!prefix) {
    FOutcome.NoteFailure(L"%1 does not begin with one of HKCR\\, HKCU\\, HKLM\\, HKU\\, HKCC\\ or HKDD\\; it was left alone",
                key);
    return;
  }
  std::wstring path = key.substr(wcslen(prefix->Prefix));
  // Subkeys are named as path + "\" + name, which a trailing backslash would double.
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  // An empty path names the root itself, and deleting it would wipe the whole root.
  if (path.empty()) {
    FOutcome.NoteFailure(L"%1 names a whole root, which is never destroyed", key);
    return;
  }
  TRegKeyFailure failure;
  DestroyKeyTree(*this, prefix->Root, path, prefix->Prefix + path, failure, FOutcome.Registry);
  if (failure.Text) FOutcome.NoteFailure(failure.Text, failure.Key, static_cast<unsigned long>(failure.Error));
  operation.Ends(!failure.Text);
}
