/*
 * Builds a modal message box at run time from a template without controls and returns the code of
 * the button that ended it. MessageDlg keeps the dialog's state on its own stack and passes its
 * address through the dialog manager to DialogProc, which stores it in the window and has
 * BuildDialog create, measure and place the controls. BuildDialog also writes back the results for
 * Enter and Esc, which DialogProc reads when a command arrives. The button tables are indexed by
 * enum value, so their order must follow the enums in the header.
 */
#include "gui/Dialogs.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "gui/Forms.h"
#include "gui/WindowDC.h"
#include "base/Handles.h"

namespace {

struct TButtonKind {
  const wchar_t* Caption;
  int Result;  // mrNone: the button does not close the dialog
};

// Indexed by TMsgDlgBtn.
const TButtonKind ButtonKinds[] = {
    {L"&Yes", mrYes},       {L"&No", mrNo},       {L"OK", mrOk},          {L"Cancel", mrCancel},
    {L"&Abort", mrAbort},   {L"&Retry", mrRetry}, {L"&Ignore", mrIgnore}, {L"&All", mrAll},
    {L"N&o to All", mrNoToAll}, {L"Yes to &All", mrYesToAll}, {L"&Help", mrNone}, {L"&Close", mrClose},
};

// Indexed by TMsgDlgType; the custom kind has neither.
const wchar_t* const KindCaptions[] = {L"Warning", L"Error", L"Information", L"Confirm", nullptr};
const LPCWSTR KindIcons[] = {IDI_WARNING, IDI_ERROR, IDI_INFORMATION, IDI_QUESTION, nullptr};

// Control identifiers of the buttons: clear of IDOK and IDCANCEL, which the dialog manager sends
// for Enter and Esc.
constexpr int FirstButtonId = 100;

// Pixel metrics of the layout (as in the system's own message box at 96 dpi).
constexpr int Margin = 12, IconSize = 32, ButtonWidth = 75, ButtonHeight = 25, ButtonGap = 6;
constexpr int ButtonRowSpace = 4;  // between the text (or the icon) and the buttons, beyond the margin

// Shared by MessageDlg and DialogProc for one dialog. It owns the font that the controls draw
// with, so it must outlive the window; MessageDlg ensures this because its modal call returns only
// after the dialog has ended.
struct TDialogState {
  std::wstring Text;
  TMsgDlgType Kind;
  TMsgDlgButtons Buttons;
  TGdiObject Font;
  int EnterResult = mrNone;
  int EscapeResult = mrCancel;
};

// Creates the child with no size or place; the caller sets both once the text has been measured.
HWND AddChild(HWND dialog, const wchar_t* className, const wchar_t* text, DWORD style, int id, HFONT font) {
  HWND wnd = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return wnd;
}

void BuildDialog(HWND dialog, TDialogState& state) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  state.Font.Reset(CreateFontIndirectW(&metrics.lfMessageFont));
  const HFONT font = static_cast<HFONT>(state.Font.Get());

  SetWindowTextW(dialog, KindCaptions[state.Kind] ? KindCaptions[state.Kind] : Application().Title().c_str());

  int textLeft = Margin;
  if (const LPCWSTR iconName = KindIcons[state.Kind]) {
    HWND icon = AddChild(dialog, L"Static", nullptr, SS_ICON, -1, font);
    // Icons loaded with a null instance are shared system ones, so nothing here destroys them.
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, iconName)), 0);
    SetWindowPos(icon, nullptr, Margin, Margin, IconSize, IconSize, SWP_NOZORDER);
    textLeft += IconSize + Margin;
  }

  // The text wraps at half the screen's width and keeps its own line breaks.
  HWND label = AddChild(dialog, L"Static", state.Text.c_str(), SS_LEFT | SS_NOPREFIX, -1, font);
  // Only the right edge limits the measurement: DT_CALCRECT then sets the bottom to the wrapped
  // height and fits the right edge to the text, widening it for a word that is too long.
  RECT textRect{0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
  {
    const TWindowDC dc(label, font);
    DrawTextW(dc.Get(), state.Text.c_str(), static_cast<int>(state.Text.size()), &textRect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  }
  const int textHeight = textRect.bottom;
  // A short text stands level with the middle of the icon.
  const int textTop = KindIcons[state.Kind] ? Margin + std::max(0, (IconSize - textHeight) / 2) : Margin;
  SetWindowPos(label, nullptr, textLeft, textTop, textRect.right, textHeight, SWP_NOZORDER);

  std::vector<TMsgDlgBtn> present;
  // Walks the enum by value, which gives the buttons their order on screen.
  for (int b = mbYes; b <= mbClose; ++b)
    if (MsgDlgHas(state.Buttons, static_cast<TMsgDlgBtn>(b))) present.push_back(static_cast<TMsgDlgBtn>(b));
  // A gap stands between buttons but not after the last: three buttons take 3 * 81 - 6 = 237
  // pixels.
  const int rowWidth = present.empty() ? 0
                                       : static_cast<int>(present.size()) * (ButtonWidth + ButtonGap) - ButtonGap;
  const int clientWidth = std::max(textLeft + static_cast<int>(textRect.right), rowWidth) + Margin;
  // With an icon the body reaches at least 12 + 32 = 44, so for a short text the buttons start at
  // 44 + 12 + 4 = 60 and the client area is 60 + 25 + 12 = 97 high.
  const int bodyBottom = std::max(textTop + textHeight, KindIcons[state.Kind] ? Margin + IconSize : 0);
  const int buttonTop = bodyBottom + Margin + ButtonRowSpace;
  const int clientHeight = buttonTop + (present.empty() ? 0 : ButtonHeight + Margin);

  // For an empty set mbOK only fills the variable: no button is made and EnterResult stays mrNone.
  TMsgDlgBtn defaultButton = present.empty() ? mbOK : present.front();
  if (MsgDlgHas(state.Buttons, mbOK)) defaultButton = mbOK;
  else if (MsgDlgHas(state.Buttons, mbYes)) defaultButton = mbYes;
  // The first member found wins: with Yes and No, Esc gives mrNo while Yes is the default button.
  // With none of the three, the initial mrCancel remains.
  for (TMsgDlgBtn cancel : {mbCancel, mbNo, mbOK})
    if (MsgDlgHas(state.Buttons, cancel)) {
      state.EscapeResult = ButtonKinds[cancel].Result;
      break;
    }

  int left = (clientWidth - rowWidth) / 2;
  HWND focus = nullptr;
  for (TMsgDlgBtn b : present) {
    const bool isDefault = b == defaultButton;
    HWND button = AddChild(dialog, L"Button", ButtonKinds[b].Caption,
                           WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), FirstButtonId + b, font);
    // Putting each button at the bottom of the z-order makes Tab visit them from left to right.
    SetWindowPos(button, HWND_BOTTOM, left, buttonTop, ButtonWidth, ButtonHeight, 0);
    left += ButtonWidth + ButtonGap;
    if (isDefault) {
      focus = button;
      state.EnterResult = ButtonKinds[b].Result;
      // The dialog manager now reports Enter with this button's identifier where it would
      // otherwise send IDOK.
      SendMessageW(dialog, DM_SETDEFID, FirstButtonId + b, 0);
    }
  }
  if (focus) SetFocus(focus);

  // The layout gives a client size; the frame and caption are added here before the window is
  // centred.
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOZORDER);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, so messages that come earlier must not use
  // it.
  auto* state = reinterpret_cast<TDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      BuildDialog(dialog, *reinterpret_cast<TDialogState*>(lParam));
      return FALSE;  // the focus is set
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      int result = mrNone;
      if (id == IDOK) result = state->EnterResult;
      else if (id == IDCANCEL) result = state->EscapeResult;
      else if (id >= FirstButtonId && id <= FirstButtonId + mbClose) result = ButtonKinds[id - FirstButtonId].Result;
      // A result of mrNone keeps the dialog open, as for Help or for notifications from the static
      // controls, whose identifier is -1.
      if (result != mrNone) EndDialog(dialog, result);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int MessageDlg(const std::wstring& text, TMsgDlgType kind, TMsgDlgButtons buttons) {
  // An empty template: the controls are laid out in pixels once the font is known. Menu, class
  // and title follow the header as three empty words.
  struct alignas(DWORD) TTemplate {
    DLGTEMPLATE Header;
    WORD Menu, Class, Title;
  } dialogTemplate{};
  // WS_VISIBLE is not needed: a modal dialog is shown after WM_INITDIALOG, when the layout is
  // already complete.
  dialogTemplate.Header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

  TDialogState state{text, kind, buttons, {}, mrNone, mrCancel};
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialogTemplate.Header,
                                                 GetActiveWindow(), &DialogProc, reinterpret_cast<LPARAM>(&state));
  // The call gives 0 or -1 when the dialog could not be made, and the caller then sees mrCancel.
  return result > 0 ? static_cast<int>(result) : mrCancel;
}
