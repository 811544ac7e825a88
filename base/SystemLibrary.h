// Loading of Windows' own DLLs from the system folder only, so that a DLL of the same name planted
// beside the program or in the current folder is never run.
#pragma once

#include <windows.h>

#include <string>

// Owns one loaded module and frees it when it goes. Empty (null) when the load failed.
class TSystemLibrary {
public:
  TSystemLibrary() = default;
  explicit TSystemLibrary(HMODULE module) noexcept : FModule(module) {}
  ~TSystemLibrary();
  TSystemLibrary(TSystemLibrary&& other) noexcept;
  TSystemLibrary& operator=(TSystemLibrary&& other) noexcept;
  TSystemLibrary(const TSystemLibrary&) = delete;
  TSystemLibrary& operator=(const TSystemLibrary&) = delete;

  HMODULE Handle() const noexcept { return FModule; }
  bool Loaded() const noexcept { return FModule != nullptr; }
  // Address of an exported function, or null (also when nothing is loaded).
  FARPROC Proc(const char* name) const noexcept;

private:
  void Free() noexcept;

  HMODULE FModule = nullptr;
};

// Loads the named DLL (a bare file name such as L"winhttp.dll") from the system folder. Where the
// system does not know LOAD_LIBRARY_SEARCH_SYSTEM32 (before the KB2533623 update) the DLL is loaded
// by its full path in the system folder instead. Empty when the DLL is not there.
TSystemLibrary LoadSystemLibrary(const std::wstring& name);

// Makes the system folder the only place from which the process loads DLLs by name, where the system
// offers SetDefaultDllDirectories. The programs call it first thing at start-up. True when applied.
bool RestrictDllSearchToSystemFolder();
