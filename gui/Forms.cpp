#include "gui/Forms.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <map>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

// What the layout tables were drawn for: 96 dpi and MS Sans Serif 8 pt, whose horizontal dialog base
// unit is 6 pixels and whose lines are 13 pixels high.
constexpr int DesignDpi = 96;
constexpr int DesignBaseUnitX = 6;
constexpr int DesignLineHeight = 13;

int ScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : DesignDpi;
}

// The system's dialog font at the given dots per inch (the system gives it at the screen's).
TGdiObject DialogFont(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  LOGFONTW font = metrics.lfMessageFont;
  font.lfHeight = MulDiv(font.lfHeight, dpi, ScreenDpi());
  return TGdiObject(CreateFontIndirectW(&font));
}

// The font's horizontal dialog base unit (its average letter width, rounded as the system rounds it)
// and its line height.
SIZE FontUnits(HFONT font) {
  const HDC screen = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(screen, font);
  static const wchar_t Letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE letters{};
  GetTextExtentPoint32W(screen, Letters, 52, &letters);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return SIZE{(letters.cx / 26 + 1) / 2, metrics.tmHeight};
}

// The width a button or check box needs for its caption drawn whole in its font; 0 for other controls.
int CaptionRoom(TControl& control, double scaleX) {
  const bool isButton = dynamic_cast<TButton*>(&control) != nullptr;
  const bool isCheckBox = dynamic_cast<TCheckBox*>(&control) != nullptr;
  if (!isButton && !isCheckBox) return 0;
  std::wstring text = control.Caption();
  std::erase(text, L'&');
  if (text.empty()) return 0;
  const HDC dc = GetDC(control.Handle());
  const HGDIOBJ old = SelectObject(dc, control.Font());
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control.Handle(), dc);
  // A button's frame takes 2 pixels each side; a check box's box stands left of its text with a gap.
  const int frame = static_cast<int>(std::lround((isButton ? 4 : 4 + 13) * scaleX));
  return size.cx + frame;
}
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
  FDpi = ScreenDpi();
  FFont = DialogFont(FDpi);
  const HFONT font = static_cast<HFONT>(FFont.Get());
  const SIZE units = FontUnits(font);
  // Never below the screen's scale: a small dialog font does not shrink the window below its size.
  const double dpiScale = static_cast<double>(FDpi) / DesignDpi;
  FScaleX = std::max(dpiScale, static_cast<double>(units.cx) / DesignBaseUnitX);
  FScaleY = std::max(dpiScale, static_cast<double>(units.cy) / DesignLineHeight);
  SetFont(font);
  Handle();
  FLayoutWidth = layout.ClientWidth;
  FLayoutHeight = layout.ClientHeight;
  SetClientSize(ScaledX(layout.ClientWidth), ScaledY(layout.ClientHeight));

  for (const TLayoutItem& item : layout.Items) {
    TControl* control = item.Create(this);
    control->SetName(item.Name);
    TControl* parent = item.Parent && *item.Parent ? Find<TControl>(item.Parent) : this;
    control->SetParent(parent ? parent : this);
    control->SetBounds(ScaledX(item.Left), ScaledY(item.Top), ScaledX(item.Width), ScaledY(item.Height));
    control->SetCaption(item.Caption ? item.Caption : L"");
    control->SetTabOrder(item.TabOrder);
    control->SetFont(font);
    if (item.Flags & lfHidden) control->SetVisible(false);
    if (item.Flags & lfAlignTop) control->SetAlign(alTop);
    if (item.Flags & lfAlignClient) control->SetAlign(alClient);
    if (item.Flags & lfAnchorLeftRightBottom) control->SetAnchors(akLeft | akRight | akBottom);
    if (item.Flags & lfAnchorRightBottom) control->SetAnchors(akRight | akBottom);
    if (item.Flags & lfAnchorLeftBottom) control->SetAnchors(akLeft | akBottom);
    if (item.Flags & lfAnchorRightTop) control->SetAnchors(akRight | akTop);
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
    // Whatever the font, a caption is never cut: its control grows to the right where it must.
    if (const int room = CaptionRoom(*control, FScaleX); room > control->Width()) control->SetWidth(room);
    if (control->Align() != alNone) control->SetAlign(control->Align());
  }
  // The system keeps a window within the screen: one already smaller than its layout has its anchored
  // controls follow the size it has.
  RealignChildren(ScaledX(layout.ClientWidth), ScaledY(layout.ClientHeight));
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

int TForm::ScaledX(int x) const { return static_cast<int>(std::lround(x * FScaleX)); }

int TForm::ScaledY(int y) const { return static_cast<int>(std::lround(y * FScaleY)); }

void TForm::ChangeDpi(int dpi, const RECT& suggested) {
  const double ratio = static_cast<double>(dpi) / FDpi;
  FDpi = dpi;
  FScaleX *= ratio;
  FScaleY *= ratio;
  // The bounds are taken before the window's new size moves the anchored controls.
  std::vector<std::pair<TControl*, RECT>> bounds;
  for (TComponent* component : Components())
    if (auto* control = dynamic_cast<TControl*>(component))
      bounds.push_back({control, RECT{control->Left(), control->Top(), control->Width(), control->Height()}});
  TGdiObject font = DialogFont(dpi);
  SetFont(static_cast<HFONT>(font.Get()));
  SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  const auto scaled = [ratio](LONG value) { return static_cast<int>(std::lround(value * ratio)); };
  for (auto& [control, r] : bounds) {
    control->SetFont(static_cast<HFONT>(font.Get()));
    control->SetBounds(scaled(r.left), scaled(r.top), scaled(r.right), scaled(r.bottom));
  }
  FFont = std::move(font);  // the old one goes once no window uses it
}

void TForm::CentreOnScreen() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const int left = work.left + (work.right - work.left - Width()) / 2;
  const int top = work.top + (work.bottom - work.top - Height()) / 2;
  FitIntoWorkArea(RECT{left, top, left + Width(), top + Height()}, work);
}

bool TForm::PlaceOnMonitor(const RECT& bounds) {
  const HMONITOR on = MonitorFromRect(&bounds, MONITOR_DEFAULTTONULL);
  if (!on) return false;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(on, &monitor);
  FitIntoWorkArea(bounds, monitor.rcWork);
  return true;
}

void TForm::FitIntoWorkArea(RECT bounds, const RECT& work) {
  int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  if (FBorderStyle == bsSizeable) {
    width = std::min<int>(width, work.right - work.left);
    height = std::min<int>(height, work.bottom - work.top);
  }
  // The left and top edges win where the window is larger than the work area: its title bar and
  // system menu stay reachable.
  const int left = std::max<int>(work.left, std::min<int>(bounds.left, work.right - width));
  const int top = std::max<int>(work.top, std::min<int>(bounds.top, work.bottom - height));
  SetBounds(left, top, width, height);
}

SIZE TForm::MinimumSize() {
  RECT window{}, client{};
  GetWindowRect(Handle(), &window);
  GetClientRect(Handle(), &client);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  const int frameWidth = (window.right - window.left) - client.right;
  const int frameHeight = (window.bottom - window.top) - client.bottom;
  return SIZE{std::min<int>(ScaledX(FLayoutWidth) + frameWidth, monitor.rcWork.right - monitor.rcWork.left),
              std::min<int>(ScaledY(FLayoutHeight) + frameHeight, monitor.rcWork.bottom - monitor.rcWork.top)};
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
  ShowWindow(Handle(), FShowMaximized ? SW_SHOWMAXIMIZED : SW_SHOW);
  FShowMaximized = false;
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
    case WM_GETMINMAXINFO: {
      // Not while the window is still made: its frame cannot be measured yet.
      if (FBorderStyle != bsSizeable || FLayoutWidth == 0) return TControl::WndProc(msg, wParam, lParam, result);
      const SIZE minimum = MinimumSize();
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
      result = 0;
      return true;
    }
    case WM_DPICHANGED:
      ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      result = 0;
      return true;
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
