// Registry key destruction, key by key, deepest first.
#include "engine/RegKeyDestruction.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "engine/Registry.h"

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
void DestroyKeyTree(const TOperationContext& context, HKEY parent, const std::wstring& name, const std::wstring& fullName,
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
  context.RegKeyOverwritten(fullName);
  for (const std::wstring& sub : subKeys)
    DestroyKeyTree(context, registry.CurrentKey(), sub, fullName + L"\\" + sub, failure, counts);
  if (!registry.DeleteCurrentKey() && !failure.Text)
    failure = {L"Cannot delete the registry key %1", fullName, registry.LastError()};
}

}  // namespace

TShredOutcome TRegKeyDestruction::Run(const std::wstring& key) {
  FOutcome = {};
  const TRootPrefix* prefix = FindRootPrefix(key);
  // Without a root the key would land below HKEY_CURRENT_USER by default: refuse it.
  if (!prefix) {
    FOutcome.NoteFailure(
        L"%1 does not begin with one of HKCR\\, HKCU\\, HKLM\\, HKU\\, HKCC\\ or HKDD\\; it was left alone", key);
    return FOutcome;
  }
  std::wstring path = key.substr(wcslen(prefix->Prefix));
  // Subkeys are named as path + "\" + name, which a trailing backslash would double.
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  // An empty path names the root itself, and deleting it would wipe the whole root.
  if (path.empty()) {
    FOutcome.NoteFailure(L"%1 names a whole root, which is never destroyed", key);
    return FOutcome;
  }
  TRegKeyFailure failure;
  DestroyKeyTree(FContext, prefix->Root, path, prefix->Prefix + path, failure, FOutcome.Registry);
  if (failure.Text) FOutcome.NoteFailure(failure.Text, failure.Key, static_cast<unsigned long>(failure.Error));
  else FOutcome.Result = srSuccess;
  return FOutcome;
}
