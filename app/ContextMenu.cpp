/*
 * Writes, recognises and deletes Explorer's verb in the current user's registry, working through
 * the two ContextMenuKeys in turn. Recognition rests on the command text alone: ContextMenuCommand
 * builds it around CommandTail, and IsBrisansCommand looks for the same tail before the verb is
 * counted as installed or deleted. Both keys must pass for the entry to count as installed, and
 * work stops at the first key that fails, leaving what was done to an earlier one.
 */
#include "app/ContextMenu.h"

#include <windows.h>

#include "base/Handles.h"

namespace {

// What Explorer shows, and the tail by which a command is known as Brisan's.
constexpr wchar_t EntryCaption[] = L"Shred with Brisan";
// The leading quote closes the one that ContextMenuCommand opens: C:\B\brisan.exe becomes
// "C:\B\brisan.exe" /ADD "%1". Entries written with a different tail would no longer be
// recognised.
constexpr wchar_t CommandTail[] = L"\" /ADD \"%1\"";

bool SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
  // The size counts bytes and includes the terminating null, so a text of 3 characters is stored
  // as 8 bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

TRegKey CreateKey(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return TRegKey();
  return TRegKey(key);
}

bool WriteVerb(const std::wstring& path, const std::wstring& program) {
  const TRegKey verb = CreateKey(path);
  const TRegKey command = CreateKey(path + L"\\command");
  // A null name sets a key's default value, where Explorer reads the caption and the command.
  return verb && command && SetText(verb.Get(), nullptr, EntryCaption) &&
         SetText(verb.Get(), L"Icon", program + L",0") && SetText(command.Get(), nullptr, ContextMenuCommand(program));
}

// The verb's command; empty when there is none.
std::wstring CommandOf(const std::wstring& path) {
  std::wstring text(32768, L'\0');
  DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, (path + L"\\command").c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text.data(),
                   &bytes) != ERROR_SUCCESS)
    return L"";
  // The byte count returned includes the terminating null, which has to go or the comparison of
  // the tail would fail.
  text.resize(bytes / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

// The program's path is not compared, so an entry for a copy in another folder counts too. The
// length test comes first because it keeps the subtraction from wrapping below zero.
bool IsBrisansCommand(const std::wstring& command) {
  const std::wstring tail = CommandTail;
  return command.size() > tail.size() && command.front() == L'"' &&
         command.compare(command.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::wstring ContextMenuCommand(const std::wstring& program) { return L"\"" + program + CommandTail; }

bool ContextMenuInstalled() {
  for (const wchar_t* key : ContextMenuKeys)
    if (!IsBrisansCommand(CommandOf(key))) return false;
  return true;
}

TShellEntryResult InstallContextMenu(const std::wstring& program) {
  for (const wchar_t* key : ContextMenuKeys)
    if (!WriteVerb(key, program))
      return {false, std::wstring(L"The Explorer entry \"Shred with Brisan\" could not be written to HKEY_CURRENT_USER\\") +
                         key + L"."};
  return {true, L"Explorer now offers \"Shred with Brisan\" for files and folders."};
}

TShellEntryResult RemoveContextMenu() {
  bool found = false;
  for (const wchar_t* key : ContextMenuKeys) {
    const std::wstring command = CommandOf(key);
    // A key without a readable command is passed over, so removing an absent entry still succeeds.
    if (command.empty()) continue;
    if (!IsBrisansCommand(command))
      return {false, std::wstring(L"HKEY_CURRENT_USER\\") + key + L" runs " + command +
                         L", not Brisan: it was left alone."};
    if (RegDeleteTreeW(HKEY_CURRENT_USER, key) != ERROR_SUCCESS)
      return {false, std::wstring(L"The Explorer entry HKEY_CURRENT_USER\\") + key + L" could not be removed."};
    found = true;
  }
  return {true, found ? L"Explorer no longer offers \"Shred with Brisan\"."
                      : L"Explorer did not offer \"Shred with Brisan\" for you."};
}

std::wstring ContextMenuStatusText() {
  return ContextMenuInstalled()
             ? L"Explorer offers \"Shred with Brisan\" for you (brisan /NOCONTEXTMENU removes it)."
             : L"Explorer does not offer \"Shred with Brisan\" for you (brisan /CONTEXTMENU adds it).";
}
