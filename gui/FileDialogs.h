// The system's common item dialog for choosing what to open.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum class TPickKind { Files, Folder };

// Lets the user choose files (several at once) or a folder; returns their full paths, none when the
// user cancelled or the system has no such dialog.
std::vector<std::wstring> PickItems(HWND owner, TPickKind kind);

// Lets the user choose where to save a text file, offering the given name; empty when cancelled.
std::wstring PickSaveFile(HWND owner, const std::wstring& suggestedName);
