// The "Send To" entry in Explorer: a shortcut to the program in the user's Send To folder. Explorer
// then starts the program with the chosen items on its command line.
#pragma once

#include <string>
#include <vector>

// The user's Send To folder; empty where the profile has none (it is never created).
std::wstring SendToFolder();
// The shortcut's place in a Send To folder.
std::wstring SendToShortcut(const std::wstring& folder);
bool SendToInstalled(const std::wstring& folder);

// Create or remove the shortcut in the folder; each says in a sentence what it did or why it could
// not. Nothing is created when the folder is missing.
struct TSendToResult {
  bool Done;
  std::wstring Text;
};
TSendToResult InstallSendTo(const std::wstring& folder, const std::wstring& program);
TSendToResult RemoveSendTo(const std::wstring& folder);

// What the switch /SENDTO or /NOSENDTO among the arguments asks for (None when neither is given), and
// doing it in the user's Send To folder with a shortcut to the given program.
enum class TSendToSwitch { None, Install, Remove };
TSendToSwitch SendToSwitchOf(const std::vector<std::wstring>& arguments);
TSendToResult ApplySendToSwitch(TSendToSwitch which, const std::wstring& program);
// The About box's line about the entry.
std::wstring SendToStatusText();
