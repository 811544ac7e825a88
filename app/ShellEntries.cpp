/*
 * Turns command-line switches into work on Explorer's entries: ShellEntrySwitchOf picks one
 * switch, and ApplyShellEntrySwitch passes it to the Send To or context menu functions and returns
 * their result unchanged.
 */
#include "app/ShellEntries.h"

#include <algorithm>

#include "app/ContextMenu.h"
#include "app/SendTo.h"
#include "base/VelGeneral.h"

TShellEntrySwitch ShellEntrySwitchOf(const std::vector<std::wstring>& arguments) {
  struct TName {
    const wchar_t* Text;
    TShellEntrySwitch Switch;
  };
  // These names must stay in upper case, since arguments are converted to it before the
  // comparison.
  static const TName Names[] = {{L"/SENDTO", TShellEntrySwitch::SendTo},
                                {L"/NOSENDTO", TShellEntrySwitch::NoSendTo},
                                {L"/CONTEXTMENU", TShellEntrySwitch::ContextMenu},
                                {L"/NOCONTEXTMENU", TShellEntrySwitch::NoContextMenu}};
  // The order of the arguments decides, not that of the table: "/nosendto /SENDTO" gives NoSendTo,
  // and the second switch is ignored.
  for (const std::wstring& argument : arguments) {
    const std::wstring upper = VelAsciiUpper(argument);
    for (const TName& name : Names)
      if (upper == name.Text) return name.Switch;
  }
  return TShellEntrySwitch::None;
}

bool QuietSwitchIn(const std::vector<std::wstring>& arguments) {
  return std::any_of(arguments.begin(), arguments.end(),
                     [](const std::wstring& argument) { return VelAsciiUpper(argument) == L"/Q"; });
}

TShellEntryResult ApplyShellEntrySwitch(TShellEntrySwitch which, const std::wstring& program) {
  switch (which) {
    // The folder may be empty here; InstallSendTo turns that into a failure text.
    case TShellEntrySwitch::SendTo: return InstallSendTo(SendToFolder(), program);
    case TShellEntrySwitch::NoSendTo: return RemoveSendTo(SendToFolder());
    case TShellEntrySwitch::ContextMenu: return InstallContextMenu(program);
    case TShellEntrySwitch::NoContextMenu: return RemoveContextMenu();
    case TShellEntrySwitch::None: break;
  }
  return {false, L"No Explorer entry was asked for."};
}

std::wstring ShellEntriesStatusText() { return SendToStatusText() + L"\n\r" + ContextMenuStatusText(); }
