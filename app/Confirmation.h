// The question asked before a run destroys the listed items.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The question, with the method as the window's list names it and its passes: "Permanently destroy N
// items with Gutmann (35 pass), in 35 passes? They cannot be recovered."
std::wstring ConfirmationQuestion(size_t count, const std::wstring& method, int32_t passes);
// The first few items, one a line, and how many more there are.
std::wstring ConfirmationItems(const std::vector<std::wstring>& items);

// Asks in a task dialog (the standard message box where there is none) with the buttons "Shred" and
// "Cancel", Cancel being the default; true when the user chose Shred.
bool ConfirmShredding(HWND owner, const std::vector<std::wstring>& items, const std::wstring& method, int32_t passes);

// The title of the question's window.
inline constexpr wchar_t ConfirmationTitle[] = L"Brisan";
