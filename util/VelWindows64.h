// The Kernel32 functions by which a 32-bit program asks about and switches the file-system redirection
// of 64-bit Windows. They are resolved once at start-up (each may be missing on older systems) and
// released at shutdown. Nothing switches the redirection off, so the program always sees the folders
// that a program of its width is meant to see. The 64-bit build is never under WOW64: there
// IsWow64Process answers FALSE and the redirection switches have nothing to switch.
#pragma once

#include <windows.h>

using TIsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
using TWow64EnableWow64FsRedirection = BOOLEAN(WINAPI*)(BOOLEAN);
using TWow64RevertWow64FsRedirection = BOOL(WINAPI*)(PVOID);
using TWow64DisableWow64FsRedirection = BOOL(WINAPI*)(PVOID*);

struct TVelWow64Functions {
  TIsWow64Process IsWow64Process = nullptr;
  TWow64EnableWow64FsRedirection Wow64EnableWow64FsRedirection = nullptr;
  TWow64RevertWow64FsRedirection Wow64RevertWow64FsRedirection = nullptr;
  TWow64DisableWow64FsRedirection Wow64DisableWow64FsRedirection = nullptr;
};

// The addresses found at start-up; all null when Kernel32 could not be loaded, and after shutdown.
const TVelWow64Functions& VelWow64Functions();
