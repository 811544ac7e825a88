// The "Send To" entry in Explorer: a shortcut to the program in the user's Send To folder. Explorer
// then starts the program with the chosen items on its command line.
#pragma once

#include <string>

#include "app/ShellEntries.h"

// The user's Send To folder; empty where the profile has none (it is never created).
std::wstring SendToFolder();
// The shortcut's place in a Send To folder.
std::wstring SendToShortcut(const std::wstring& folder);
bool SendToInstalled(const std::wstring& folder);

// Create or remove the shortcut in the folder. Nothing is created when the folder is missing.
TShellEntryResult InstallSendTo(const std::wstring& folder, const std::wstring& program);
TShellEntryResult RemoveSendTo(const std::wstring& folder);
// The About box's line about the entry.
std::wstring SendToStatusText();
