#include "gui/Forms.h"

#include <commctrl.h>

#include <algorithm>
#include <map>

namespace {
wchar_t UpperChar(wchar_t c) {
  // One character is converted in place of the pointer's low word.
  return static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
}

// The letter after the "&" of a caption, in upper case; 0 when it has none.
wchar_t MnemonicOf(const std::wstring& caption) {
  const size_t amp = caption.find(L'&');
  return amp != std::wstring::npos && amp + 1 < caption.size() ? UpperChar(caption[amp + 1]) : 0;
}

BOOL CALLBACK CollectEnabledWindow(HWND wnd, LPARAM param) {
  if (IsWindowVisible(wnd) && IsWindowEnabled(wnd)) reinterpret_cast<std::vector<HWND>*>(param)->push_back(wnd);
  return TRUE;
}
}  // namespace

TForm::TForm(TComponent* owner) : TControl(owner) {}

TForm::~TForm() {
  if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

void TForm::CreateParams(TCreateParams& params) {
  params.ClassName = RegisterOwnClass(L"BrisanForm", CS_DBLCLKS, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  params.Style = WS_CLIPCHILDREN | WS_CAPTION;
  params.ExStyle = WS_EX_CONTROLPARENT;
  switch (FBorderStyle) {
    case bsSingle:
      params.Style |= WS_OVERLAPPED | WS_MINIMIZEBOX;
      break;
    case bsSizeable:
      params.Style |= WS_OVERLAPPED | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
      break;
    case bsToolWindow:
      params.Style |= WS_POPUP;
      params.ExStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  if (FSystemMenu) params.Style |= WS_SYSMENU;
}

void TForm::BuildLayout(const TFormLayout& layout) {
  FBorderStyle = layout.BorderStyle;
  FSystemMenu = layout.SystemMenu;
  SetVisible(false);
  SetCaption(layout.Caption);
  FFont.Reset(CreateFontW(layout.FontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          L"MS Sans Serif"));
  const HFONT font = static_cast<HFONT>(FFont.Get());
  SetFont(font);
  Handle();
  SetClientSize(layout.ClientWidth, layout.ClientHeight);

  for (const TLayoutItem& item : layout.Items) {
    TControl* control = item.Create(this);
    control->SetName(item.Name);
    TControl* parent = item.Parent && *item.Parent ? Find<TControl>(item.Parent) : this;
    control->SetParent(parent ? parent : this);
    control->SetBounds(item.Left, item.Top, item.Width, item.Height);
    control->SetCaption(item.Caption ? item.Caption : L"");
    control->SetTabOrder(item.TabOrder);
    control->SetFont(font);
    if (item.Flags & lfHidden) control->SetVisible(false);
    if (item.Flags & lfAlignTop) control->SetAlign(alTop);
    if (item.Flags & lfAlignClient) control->SetAlign(alClient);
    if (item.Flags & lfAnchorLeftRightBottom) control->SetAnchors(akLeft | akRight | akBottom);
    if (item.Flags & lfAnchorRightBottom) control->SetAnchors(akRight | akBottom);
    if (item.Flags & lfAnchorLeftBottom) control->SetAnchors(akLeft | akBottom);
    if (item.Flags & lfAnchorAll) control->SetAnchors(akLeft | akTop | akRight | akBottom);
    if (auto* list = dynamic_cast<TListBox*>(control)) list->SetMultiSelect(item.Flags & lfMultiSelect);
    if (auto* label = dynamic_cast<TLabel*>(control)) label->SetAutoSize(!(item.Flags & lfNoAutoSize));
    if (auto* button = dynamic_cast<TButton*>(control)) {
      if (item.Flags & lfDefault) {
        button->SetDefault(true);
        FDefaultButton = button;
      }
      if (item.Flags & lfCancel) FCancelButton = button;
      if (item.Flags & lfModalOk) button->SetModalResult(mrOk);
    }
    control->Handle();
    if (control->Align() != alNone) control->SetAlign(control->Align());
  }
  OrderTabStops();
  CentreOnScreen();
}

void TForm::OrderTabStops() {
  // The dialog keys walk the windows in z-order, so the z-order of each parent's children
  // follows their tab order.
  std::map<TControl*, std::vector<TControl*>> byParent;
  for (TComponent* component : Components())
    if (auto* control = dynamic_cast<TControl*>(component); control && control->TabOrder() >= 0)
      byParent[control->Parent()].push_back(control);
  for (auto& [parent, controls] : byParent) {
    std::stable_sort(controls.begin(), controls.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    HWND after = HWND_TOP;
    for (TControl* control : controls) {
      SetWindowPos(control->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      after = control->Handle();
    }
  }
}

void TForm::SetClientSize(int width, int height) {
  // The frame is measured on the window itself. A window still too small for its frame (a new popup
  // window has no minimum size) gives a wrong measure, so measure once more at the new size.
  constexpr int Measures = 2;
  for (int pass = 0; pass < Measures; ++pass) {
    RECT window{}, client{};
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    if (client.right == width && client.bottom == height) return;
    SetBounds(Left(), Top(), width + (window.right - window.left) - client.right,
              height + (window.bottom - window.top) - client.bottom);
  }
}

void TForm::CentreOnScreen() {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  SetBounds((screenWidth - Width()) / 2, (screenHeight - Height()) / 2, Width(), Height());
}

void TForm::DoCreate() {
  if (FOnCreate) FOnCreate();
}

void TForm::DoShow() {
  if (FOnShow) FOnShow();
}

void TForm::ShowForm() {
  DoShow();
  SetVisible(true);
  ShowWindow(Handle(), SW_SHOW);
  UpdateWindow(Handle());
}

int TForm::ShowModal() {
  // Every other window of the thread waits while this one is up.
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), &CollectEnabledWindow, reinterpret_cast<LPARAM>(&disabled));
  std::erase(disabled, Handle());
  for (HWND wnd : disabled) EnableWindow(wnd, FALSE);

  FModalResult = mrNone;
  FInModal = true;
  ShowForm();
  SetActiveWindow(Handle());
  if (FDefaultButton) SetFocus(FDefaultButton->Handle());
  while (FModalResult == mrNone) {
    if (!Application().HandleMessage(TApplication::WaitForMessage)) {
      FModalResult = mrCancel;
      PostQuitMessage(0);  // the outer loop ends too
    }
  }
  FInModal = false;
  for (HWND wnd : disabled) EnableWindow(wnd, TRUE);
  SetVisible(false);
  return FModalResult;
}

void TForm::Close() { SendMessageW(Handle(), WM_CLOSE, 0, 0); }

void TForm::SetOwnerWindow(HWND owner) {
  // For a top-level window this slot is its owner, not a parent.
  SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
}

void TForm::RestrictDialogKeys(TButton* allowed) {
  FDialogKeysRestricted = true;
  FDialogKeysAllowed = allowed;
}

bool TForm::FilterDialogKey(const MSG& msg) {
  if (!FDialogKeysRestricted) return false;
  switch (msg.message) {
    case WM_SYSCHAR: {
      if (msg.wParam == L' ') return false;  // Alt+Space: the system menu
      // Alt and a letter: only the allowed button's mnemonic acts, and nothing else hears the others.
      if (FDialogKeysAllowed && FDialogKeysAllowed->Visible() &&
          MnemonicOf(FDialogKeysAllowed->Caption()) == UpperChar(static_cast<wchar_t>(msg.wParam)))
        FDialogKeysAllowed->Click();
      return true;
    }
    case WM_KEYDOWN:
      if (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE) return false;
      [[fallthrough]];
    case WM_CHAR: {
      // Straight to the focused control: the dialog keys would press a button (Enter), or take a plain
      // letter as a mnemonic where the focused control wants no characters.
      MSG copy = msg;
      TranslateMessage(&copy);
      DispatchMessageW(&copy);
      return true;
    }
    default:
      return false;
  }
}

bool TForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_CLOSE: {
      bool canClose = true;
      if (FOnCloseQuery) FOnCloseQuery(canClose);
      if (canClose) {
        if (FInModal) FModalResult = mrCancel;
        else SetVisible(false);
        if (Application().MainForm() == this) Application().Terminate();
      }
      result = 0;
      return true;
    }
    case WM_COMMAND:
      // Enter and Esc, as the dialog keys report them.
      if (lParam == 0 && LOWORD(wParam) == IDOK && HIWORD(wParam) == 0) {
        if (FDefaultButton) FDefaultButton->Click();
        return true;
      }
      if (lParam == 0 && LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == 0) {
        if (FCancelButton) FCancelButton->Click();
        return true;
      }
      return TControl::WndProc(msg, wParam, lParam, result);
    default:
      return TControl::WndProc(msg, wParam, lParam, result);
  }
}
