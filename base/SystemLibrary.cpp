#include "base/SystemLibrary.h"

#include <utility>

TSystemLibrary::~TSystemLibrary() { Free(); }

TSystemLibrary::TSystemLibrary(TSystemLibrary&& other) noexcept : FModule(std::exchange(other.FModule, nullptr)) {}

TSystemLibrary& TSystemLibrary::operator=(TSystemLibrary&& other) noexcept {
  if (this != &other) {
    Free();
    FModule = std::exchange(other.FModule, nullptr);
  }
  return *this;
}

FARPROC TSystemLibrary::Proc(const char* name) const noexcept {
  return FModule ? GetProcAddress(FModule, name) : nullptr;
}

void TSystemLibrary::Free() noexcept {
  if (FModule) FreeLibrary(std::exchange(FModule, nullptr));
}

namespace {

HMODULE LoadFromSystemFolderByPath(const std::wstring& name) {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  // The altered search path makes the DLL's own dependencies come from the system folder as well.
  return LoadLibraryExW((std::wstring(folder, length) + L"\\" + name).c_str(), nullptr,
                        LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

TSystemLibrary LoadSystemLibrary(const std::wstring& name) {
  // A name with a path would escape the system folder in the fallback below.
  if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos || name.find(L'\0') != std::wstring::npos)
    return TSystemLibrary();
  HMODULE module = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Systems without the flag refuse it as an invalid parameter.
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER) module = LoadFromSystemFolderByPath(name);
  return TSystemLibrary(module);
}

bool RestrictDllSearchToSystemFolder() {
  using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto setDirectories =
      kernel ? reinterpret_cast<TSetDefaultDllDirectories>(
                   reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
             : nullptr;
  return setDirectories && setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}
