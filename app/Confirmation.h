// The question asked before a run destroys the listed items.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The question: "Permanently destroy N items? They cannot be recovered."
std::wstring ConfirmationQuestion(size_t count);
// The first few items, one a line, and how many more there are.
std::wstring ConfirmationItems(const std::vector<std::wstring>& items);

// Asks in a task dialog (the standard message box where there is none) with the buttons "Shred" and
// "Cancel", Cancel being the default; true when the user chose Shred.
bool ConfirmShredding(HWND owner, const std::vector<std::wstring>& items);

// The title of the question's window.
inline constexpr wchar_t ConfirmationTitle[] = L"Brisan";
