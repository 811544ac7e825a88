/*
 * Manages the shortcut that puts the program in Explorer's Send To menu. The shortcut file is the
 * only state: its presence means installed, whatever it points to. Callers get the folder from
 * SendToFolder and pass it on, and an empty folder is a valid argument that installing reports as
 * a failure and removing as nothing to do.
 */
#include "app/SendTo.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "base/ComPtr.h"

std::wstring SendToFolder() {
  PWSTR path = nullptr;
  std::wstring folder;
  // The flag returns the path without checking that the folder exists; the attributes below settle
  // that.
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_SendTo, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) folder = path;
  // The shell allocated the string, so it is freed on every path; null is allowed here.
  CoTaskMemFree(path);
  // The folder has to be there already: a shortcut in a folder made up here would be found by no one.
  const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) folder.clear();
  return folder;
}

std::wstring SendToShortcut(const std::wstring& folder) { return folder + L"\\Brisan.lnk"; }

bool SendToInstalled(const std::wstring& folder) {
  return !folder.empty() && GetFileAttributesW(SendToShortcut(folder).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TShellEntryResult InstallSendTo(const std::wstring& folder, const std::wstring& program) {
  if (folder.empty() || GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
    return {false, L"Your profile has no Send To folder: the Send To entry was not created."};
  TComPtr<IShellLinkW> link;
  TComPtr<IPersistFile> file;
  const std::wstring shortcut = SendToShortcut(folder);
  // Each step needs the one before it, and && stops at the first failure. COM must already be
  // initialised on this thread, or CoCreateInstance fails. Nothing reaches the disk until Save,
  // which replaces a shortcut of the same name.
  const bool saved =
      SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(link.Put()))) &&
      SUCCEEDED(link->SetPath(program.c_str())) && SUCCEEDED(link->SetDescription(L"Shred with Brisan")) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))) &&
      SUCCEEDED(file->Save(shortcut.c_str(), TRUE));
  if (!saved) return {false, L"The Send To entry could not be created in " + folder + L"."};
  return {true, L"Brisan is now in Explorer's Send To menu (" + shortcut + L")."};
}

TShellEntryResult RemoveSendTo(const std::wstring& folder) {
  // A missing shortcut is reported as success, so the removal can be repeated.
  if (!SendToInstalled(folder)) return {true, L"Brisan was not in Explorer's Send To menu."};
  const std::wstring shortcut = SendToShortcut(folder);
  if (!DeleteFileW(shortcut.c_str())) return {false, L"The Send To entry " + shortcut + L" could not be removed."};
  return {true, L"Brisan is no longer in Explorer's Send To menu."};
}

std::wstring SendToStatusText() {
  return SendToInstalled(SendToFolder()) ? L"Brisan is in Explorer's Send To menu (brisan /NOSENDTO removes it)."
                                         : L"Brisan is not in Explorer's Send To menu (brisan /SENDTO adds it).";
}
