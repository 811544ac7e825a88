#include "gui/Forms.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "gui/WindowDC.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

// What the layout tables were drawn for: 96 dpi and MS Sans Serif 8 pt, whose horizontal dialog base
// unit is 6 pixels and whose lines are 13 pixels high.
constexpr int DesignDpi = 96;
constexpr int DesignBaseUnitX = 6;
constexpr int DesignLineHeight = 13;
// The distances that the arrangement keeps at 96 dpi: between two controls side by side and between the
// lines of a row that flowed, and the least size of a control that grows with the window.
constexpr int DesignGap = 8;
constexpr int DesignLineGap = 8;
constexpr int DesignMinWidth = 120;
constexpr int DesignMinHeight = 60;

std::optional<RECT> TheWorkArea;

int ScreenDpi() {
  const int dpi = GetDeviceCaps(TWindowDC(nullptr, nullptr).Get(), LOGPIXELSY);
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
  const TWindowDC screen(nullptr, font);
  const int letters = screen.TextWidth(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen.Get(), &metrics);
  return SIZE{(letters / 26 + 1) / 2, metrics.tmHeight};
}

// The width a button or check box needs for its caption drawn whole in its font; 0 for other controls.
int CaptionRoom(TControl& control, double scaleX) {
  const bool isButton = dynamic_cast<TButton*>(&control) != nullptr;
  const bool isCheckBox = dynamic_cast<TCheckBox*>(&control) != nullptr;
  if (!isButton && !isCheckBox) return 0;
  std::wstring text = control.Caption();
  std::erase(text, L'&');
  if (text.empty()) return 0;
  // A button's frame takes 2 pixels each side; a check box's box stands left of its text with a gap.
  const int frame = static_cast<int>(std::lround((isButton ? 4 : 4 + 13) * scaleX));
  return TWindowDC(control.Handle(), control.Font()).TextWidth(text) + frame;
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
int Scaled(int length, double scale) { return static_cast<int>(std::lround(length * scale)); }

}  // namespace

unsigned AnchorsOf(unsigned flags) {
  if (flags & lfAnchorAll) return akLeft | akTop | akRight | akBottom;
  if (flags & lfAnchorLeftRightBottom) return akLeft | akRight | akBottom;
  if (flags & lfAnchorRightBottom) return akRight | akBottom;
  if (flags & lfAnchorLeftBottom) return akLeft | akBottom;
  if (flags & lfAnchorRightTop) return akRight | akTop;
  return akLeft | akTop;
}

bool PlannedItem(const TLayoutItem& item) {
  return !(item.Parent && *item.Parent) && !(item.Flags & (lfAlignTop | lfAlignClient));
}

TLayoutPlan PlanLayout(const TFormLayout& layout, double scaleX, double scaleY, const std::vector<int>& captionWidths) {
  std::vector<TLayoutControl> controls;
  for (const TLayoutItem& item : layout.Items) {
    if (!PlannedItem(item)) continue;
    const int left = Scaled(item.Left, scaleX), top = Scaled(item.Top, scaleY);
    const size_t index = controls.size();
    controls.push_back(TLayoutControl{
        RECT{left, top, left + Scaled(item.Width, scaleX), top + Scaled(item.Height, scaleY)}, AnchorsOf(item.Flags),
        index < captionWidths.size() ? captionWidths[index] : 0});
  }
  const TLayoutSpacing spacing{Scaled(DesignGap, scaleX), Scaled(DesignLineGap, scaleY), Scaled(DesignMinWidth, scaleX),
                               Scaled(DesignMinHeight, scaleY)};
  return TLayoutPlan(SIZE{Scaled(layout.ClientWidth, scaleX), Scaled(layout.ClientHeight, scaleY)}, std::move(controls),
                     spacing);
}

RECT WorkAreaOf(HWND wnd) {
  if (TheWorkArea) return *TheWorkArea;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), &monitor);
  return monitor.rcWork;
}

void OverrideWorkArea(std::optional<RECT> area) { TheWorkArea = area; }

void CentreWindowOn(HWND wnd, HWND owner) {
  RECT window{}, on{};
  GetWindowRect(wnd, &window);
  GetWindowRect(owner, &on);
  const RECT work = WorkAreaOf(owner);
  const int width = window.right - window.left, height = window.bottom - window.top;
  const int left = std::max<int>(work.left, std::min<int>((on.left + on.right - width) / 2, work.right - width));
  const int top = std::max<int>(work.top, std::min<int>((on.top + on.bottom - height) / 2, work.bottom - height));
  SetWindowPos(wnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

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
  SetClientSize(ScaledX(layout.ClientWidth), ScaledY(layout.ClientHeight));

  FLayout = &layout;
  FPlanned.clear();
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
    // The form places its own controls by its plan; a panel moves its by their anchors.
    control->SetAnchors(PlannedItem(item) ? akLeft | akTop : AnchorsOf(item.Flags));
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
    if (control->Align() != alNone) {
      control->SetAlign(control->Align());
    } else if (PlannedItem(item)) {
      FPlanned.push_back(control);
    } else if (const int room = CaptionRoom(*control, FScaleX); room > control->Width()) {
      // Whatever the font, a caption is never cut: its control grows to the right where it must.
      control->SetWidth(room);
    }
  }
  RebuildPlan();
  SetClientSize(FPlan.Natural().cx, FPlan.Natural().cy);
  // The system keeps a window within the screen: one already smaller than its layout has its controls
  // follow the size it has.
  RealignChildren(FPlan.Natural().cx, FPlan.Natural().cy);
  ArrangeControls();
  OrderTabStops();
  CentreOnScreen();
}

void TForm::RebuildPlan() {
  if (!FLayout) return;
  std::vector<int> captionWidths;
  for (TControl* control : FPlanned) captionWidths.push_back(CaptionRoom(*control, FScaleX));
  FPlan = PlanLayout(*FLayout, FScaleX, FScaleY, captionWidths);
}

void TForm::ArrangeControls() {
  if (FPlanned.empty()) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  const std::vector<RECT> rects = FPlan.Arrange(SIZE{client.right, client.bottom});
  for (size_t i = 0; i < FPlanned.size(); ++i) {
    TControl& control = *FPlanned[i];
    const RECT& r = rects[i];
    // A label that fits its width to its caption keeps that width.
    const auto* label = dynamic_cast<const TLabel*>(&control);
    const int width = label && label->AutoSize() ? control.Width() : r.right - r.left;
    if (control.Left() == r.left && control.Top() == r.top && control.Width() == width &&
        control.Height() == r.bottom - r.top)
      continue;
    const bool resized = control.Width() != width || control.Height() != r.bottom - r.top;
    control.SetBounds(r.left, r.top, width, r.bottom - r.top);
    // What a control shows may depend on its size (a label cut to its width): it is drawn anew whole.
    if (resized) InvalidateRect(control.Handle(), nullptr, TRUE);
  }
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

int TForm::ScaledX(int x) const { return Scaled(x, FScaleX); }

int TForm::ScaledY(int y) const { return Scaled(y, FScaleY); }

void TForm::ChangeDpi(int dpi, const RECT& suggested) {
  const double ratio = static_cast<double>(dpi) / FDpi;
  FDpi = dpi;
  FScaleX *= ratio;
  FScaleY *= ratio;
  // The bounds are taken before the window's new size moves the anchored controls.
  std::vector<std::pair<TControl*, RECT>> bounds;
  for (TComponent* component : Components())
    if (auto* control = dynamic_cast<TControl*>(component);
        control && std::find(FPlanned.begin(), FPlanned.end(), control) == FPlanned.end())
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
  for (TControl* control : FPlanned) control->SetFont(static_cast<HFONT>(font.Get()));
  FFont = std::move(font);  // the old one goes once no window uses it
  RebuildPlan();
  ArrangeControls();
}

void TForm::CentreOnScreen() {
  const RECT work = WorkAreaOf(Handle());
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
  FitIntoWorkArea(bounds, TheWorkArea ? *TheWorkArea : monitor.rcWork);
  return true;
}

void TForm::FitIntoWorkArea(RECT bounds, const RECT& work) {
  int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  if (FBorderStyle == bsSizeable) {
    const SIZE minimum = MinimumIn(work);
    width = std::max<int>(minimum.cx, std::min<int>(width, work.right - work.left));
    height = std::max<int>(minimum.cy, std::min<int>(height, work.bottom - work.top));
  }
  // The left and top edges win where the window is larger than the work area: its title bar and
  // system menu stay reachable.
  const int left = std::max<int>(work.left, std::min<int>(bounds.left, work.right - width));
  const int top = std::max<int>(work.top, std::min<int>(bounds.top, work.bottom - height));
  SetBounds(left, top, width, height);
}

SIZE TForm::MinimumSize() { return MinimumIn(WorkAreaOf(Handle())); }

SIZE TForm::MinimumIn(const RECT& work) {
  RECT window{}, client{};
  GetWindowRect(Handle(), &window);
  GetClientRect(Handle(), &client);
  const SIZE frame{(window.right - window.left) - client.right, (window.bottom - window.top) - client.bottom};
  const SIZE least =
      FPlan.Minimum(SIZE{(work.right - work.left) - frame.cx, (work.bottom - work.top) - frame.cy});
  return SIZE{least.cx + frame.cx, least.cy + frame.cy};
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
  if (const HWND owner = GetWindow(Handle(), GW_OWNER)) CentreWindowOn(Handle(), owner);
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
      if (FBorderStyle != bsSizeable || !FLayout) return TControl::WndProc(msg, wParam, lParam, result);
      const SIZE minimum = MinimumSize();
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
      result = 0;
      return true;
    }
    case WM_SIZE: {
      const bool handled = TControl::WndProc(msg, wParam, lParam, result);
      ArrangeControls();
      return handled;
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
