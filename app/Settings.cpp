#include "app/Settings.h"

#include "base/Handles.h"

DWORD ReadSetting(const TSetting& setting) {
  DWORD value = 0, type = 0, size = sizeof(value);
  // A value of another type or size, written by hand or by another version, counts as none.
  const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, SettingsKey, setting.Name, RRF_RT_ANY, &type, &value, &size);
  if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value) || value > setting.Max)
    return setting.Default;
  return value;
}

bool WriteSetting(const TSetting& setting, DWORD value) {
  if (value > setting.Max) return false;
  HKEY raw = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const TRegKey key(raw);
  return RegSetValueExW(key.Get(), setting.Name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
         ERROR_SUCCESS;
}
