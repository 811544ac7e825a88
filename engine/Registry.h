// The registry access object: one open key below a chosen root, with the reads and writes that the
// registry destruction needs. A write that the registry refuses raises Exception.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Handles.h"

class TRegistry {
public:
  // Keys are opened with the given access; the root starts as HKEY_CURRENT_USER.
  explicit TRegistry(REGSAM access = KEY_ALL_ACCESS);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return FRootKey; }
  void SetRootKey(HKEY value);
  // Off: closing a key flushes it to the disk first.
  bool LazyWrite() const { return FLazyWrite; }
  void SetLazyWrite(bool value) { FLazyWrite = value; }

  // On: a key that is a link (REG_LINK) is opened as the link itself, never as what it leads to.
  bool OpenLinks() const { return FOpenLinks; }
  void SetOpenLinks(bool value) { FOpenLinks = value; }

  // Opens an existing key below the root (never creates one); the key open before is closed.
  bool OpenKey(const std::wstring& path);
  // The open key's handle (null when none is open), for opening keys below it.
  HKEY CurrentKey() const { return FCurrentKey.Get(); }
  // Whether the open key is a link to another key.
  bool CurrentKeyIsLink() const;
  // Flushes the open key's values to the disk.
  void FlushKey();
  // Deletes the open key by its handle (a key that has no subkeys left; a link goes as a link, what
  // it leads to stays) and closes it; false when the registry refused.
  bool DeleteCurrentKey();
  // Closes the open key, flushing it first unless LazyWrite is on. Nothing open: nothing to do.
  void CloseKey();

  // Of the open key, in the registry's enumeration order; empty when no key is open.
  std::vector<std::wstring> GetKeyNames() const;
  std::vector<std::wstring> GetValueNames() const;
  // Type and stored size in bytes of a value of the open key; false when it cannot be read.
  bool GetDataInfo(const std::wstring& name, DWORD& type, DWORD& size) const;

  // Each raises Exception("Failed to set data for 'name'") when the registry refuses the write.
  void WriteString(const std::wstring& name, const std::wstring& value);
  void WriteExpandString(const std::wstring& name, const std::wstring& value);
  void WriteInteger(const std::wstring& name, int32_t value);
  void WriteBinaryData(const std::wstring& name, const std::vector<uint8_t>& data);
  // Any type, as the bytes are stored.
  void WriteValue(const std::wstring& name, DWORD type, const void* data, DWORD size);

  // Deletes a key below the root with everything below it, lowest keys first.
  bool DeleteKey(const std::wstring& path);

  // The system's answer to the last open, write or deletion.
  LONG LastError() const { return FLastError; }

private:
  REGSAM FAccess;
  HKEY FRootKey = HKEY_CURRENT_USER;
  bool FLazyWrite = true;
  bool FOpenLinks = false;
  TRegKey FCurrentKey;
  LONG FLastError = ERROR_SUCCESS;
};
