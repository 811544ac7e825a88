// Explorer's "Shred with Brisan" entry for files and folders: a verb under the classes * and Directory
// whose command starts the program with /ADD and the item, so that the items go to one window. The
// installer puts it in the machine's classes; these put it in the user's own
// (HKEY_CURRENT_USER\Software\Classes), for the portable program.
#pragma once

#include <string>

#include "app/ShellEntries.h"

// The verb's name (its key under each class's "shell" key) is Brisan, as in the installer's package.
// The command that Explorer runs for the item ("%1") it was chosen for.
std::wstring ContextMenuCommand(const std::wstring& program);
// The verb's key under HKEY_CURRENT_USER, for files and for folders.
inline constexpr const wchar_t* ContextMenuKeys[] = {L"Software\\Classes\\*\\shell\\Brisan",
                                                     L"Software\\Classes\\Directory\\shell\\Brisan"};

// Whether the user's classes hold the verb for files and for folders.
bool ContextMenuInstalled();
TShellEntryResult InstallContextMenu(const std::wstring& program);
// Takes out only a verb whose command is Brisan's; a key of the same name that holds another command
// is somebody else's and stays.
TShellEntryResult RemoveContextMenu();
std::wstring ContextMenuStatusText();
