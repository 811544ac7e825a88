// Explorer's entries for Brisan that the window program adds and removes on request: the Send To
// shortcut and the "Shred with Brisan" entry of the context menu. A switch asks for one; the program
// then does it, says so in a message box (with /Q, only in its exit code) and opens no window.
#pragma once

#include <string>
#include <vector>

// What adding or removing an entry did, or why it could not, in a sentence.
struct TShellEntryResult {
  bool Done;
  std::wstring Text;
};

// /SENDTO, /NOSENDTO, /CONTEXTMENU and /NOCONTEXTMENU, in any case.
enum class TShellEntrySwitch { None, SendTo, NoSendTo, ContextMenu, NoContextMenu };
// The first such switch among the arguments.
TShellEntrySwitch ShellEntrySwitchOf(const std::vector<std::wstring>& arguments);
// Whether /Q, in any case, is among the arguments.
bool QuietSwitchIn(const std::vector<std::wstring>& arguments);
// Does what the switch asks for, for the given program.
TShellEntryResult ApplyShellEntrySwitch(TShellEntrySwitch which, const std::wstring& program);
// The About box's lines about the entries.
std::wstring ShellEntriesStatusText();
