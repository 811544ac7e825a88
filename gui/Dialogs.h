// The standard message dialog: a text with the icon of its kind and a row of buttons.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : uint8_t {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose,
};

// A set of buttons: bit n stands for the button of value n.
using TMsgDlgButtons = uint16_t;

constexpr TMsgDlgButtons MsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
  TMsgDlgButtons set = 0;
  for (TMsgDlgBtn button : buttons) set = static_cast<TMsgDlgButtons>(set | (1u << button));
  return set;
}

constexpr bool MsgDlgHas(TMsgDlgButtons set, TMsgDlgBtn button) { return (set >> button) & 1u; }

// Shows the text, centred on the screen and modal to the active window of the thread, with the icon
// and caption of its kind ("Warning", "Error", "Information", "Confirm"; the application's title for
// the custom kind) and one button per member of the set, in the order of TMsgDlgBtn. Returns the
// modal result of the pressed button. Enter presses OK, else Yes, else the first button; Esc and the
// close box give the result of Cancel, else No, else OK, else mrCancel. No help file is attached, so
// the Help button closes nothing.
int MessageDlg(const std::wstring& text, TMsgDlgType kind, TMsgDlgButtons buttons);
