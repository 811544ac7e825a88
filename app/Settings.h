// What the window program keeps between its starts: one DWORD value a setting, under
// HKCU\Software\Brisan. A setting is its value's name, its default and its largest valid value.
#pragma once

#include <windows.h>

struct TSetting {
  const wchar_t* Name;
  DWORD Default;
  DWORD Max;  // valid values are 0 to Max
};

// The key under HKEY_CURRENT_USER.
inline constexpr wchar_t SettingsKey[] = L"Software\\Brisan";

// The kept value; the default when there is none, or when it is not a DWORD or out of range.
DWORD ReadSetting(const TSetting& setting);
// Keeps the value; false when the registry refused it. A value out of range is not written.
bool WriteSetting(const TSetting& setting, DWORD value);
