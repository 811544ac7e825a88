/*
 * Wraps Win32 windows in objects that hold their properties first and create the window when
 * Handle() is first called. Each object's address is kept in its window's user data, and
 * FromHandle leads from a window back to its control. Windows of our own classes get their
 * messages through WindowProc and the virtual WndProc. The system's buttons, lists and labels
 * notify their parent window instead, and DispatchChildMessage hands the notice to the child
 * object's virtual method. Setters store the value and pass it on only if the window exists, while
 * methods that ask the window itself, such as Count or Checked, create it. A size change runs from
 * WM_SIZE through RealignChildren to the children's SetBounds.
 */
#include "gui/Controls.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "gui/Application.h"
#include "gui/WindowDC.h"

namespace {

// Read on each WM_SETCURSOR in TControl::WndProc; null leaves the choice to the window under the
// mouse.
HCURSOR TheScreenCursor = nullptr;

// The first control gets 1001 and the numbers are not reused. Notifications find their control by
// window handle, so the id serves only to keep a child's WM_COMMAND apart from the dialog keys.
int NextControlId() {
  constexpr int LastReservedId = 1000;  // clear of IDOK and IDCANCEL, which the dialog keys send
  static int id = LastReservedId;
  return ++id;
}


}  // namespace

TControl::TControl(TComponent* owner) : TComponent(owner), FControlId(NextControlId()) {}

// Leaves the parent's list first, then cuts the children loose, so that a child that outlives this
// object neither calls back into it nor destroys a window that went with ours.
TControl::~TControl() {
  SetParent(nullptr);
  for (TControl* child : FChildren) {
    child->FParent = nullptr;
    child->ForgetWindows();  // destroyed with ours below
  }
  // Destroying the window sends it more messages. With the user data cleared they go to the
  // default procedure and not to an object whose derived part is already gone.
  if (FHandle.Valid()) SetWindowLongPtrW(FHandle.Get(), GWLP_USERDATA, 0);
  FHandle.Reset();
}

void TControl::ForgetWindows() {
  // No message may reach an object through a window that is about to go, and no one may
  // destroy the window a second time.
  if (FHandle.Valid()) SetWindowLongPtrW(FHandle.Release(), GWLP_USERDATA, 0);
  // The system destroys the whole tree of windows below the one that goes, so grandchildren must
  // let go of theirs too.
  for (TControl* child : FChildren) child->ForgetWindows();
}

// A window whose user data was never set gives null, which callers take as "not ours".
TControl* TControl::FromHandle(HWND wnd) {
  return wnd ? reinterpret_cast<TControl*>(GetWindowLongPtrW(wnd, GWLP_USERDATA)) : nullptr;
}

// Without a parent the preset WS_CHILD is replaced, which makes a top-level window. With a parent
// the preset style stays, and derived classes add their bits to it.
void TControl::CreateParams(TCreateParams& params) {
  if (!FParent) params.Style = WS_CLIPCHILDREN;
}

// Asking the parent for its handle first creates missing windows from the top of the tree down. If
// creation fails the result is null and the next call tries again.
HWND TControl::Handle() {
  if (FHandle.Valid()) return FHandle.Get();
  HWND parentWnd = FParent ? FParent->Handle() : nullptr;
  TCreateParams params;
  CreateParams(params);
  DWORD style = params.Style;
  if (parentWnd) style |= WS_CHILD;
  if (FVisible && (parentWnd || ShownOnCreationWithoutParent())) style |= WS_VISIBLE;
  if (!FEnabled) style |= WS_DISABLED;
  // For a child window this argument is its id; for a top-level window it would be a menu handle,
  // so it must be null there.
  HMENU menu = parentWnd ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(FControlId)) : nullptr;
  HWND wnd = CreateWindowExW(params.ExStyle, params.ClassName.c_str(), FCaption.c_str(), style, FLeft, FTop, FWidth,
                             WindowHeight(), parentWnd, menu, GetModuleHandleW(nullptr), this);
  if (!wnd) return nullptr;
  // A window of our own class already stored its handle during WM_NCCREATE, inside
  // CreateWindowExW. Only the system's classes, which do not run WindowProc, still need it here.
  if (!FHandle.Valid()) FHandle.Reset(wnd);
  SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The font goes in before CreateWnd, because labels and list boxes measure text there.
  if (FFont) SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
  CreateWnd();
  return wnd;
}

HCURSOR ScreenCursor() { return TheScreenCursor; }

void SetScreenCursor(HCURSOR cursor) {
  TheScreenCursor = cursor;
  // Null only clears the variable: the window's own cursor comes back with the next WM_SETCURSOR,
  // usually when the mouse moves.
  if (cursor) SetCursor(cursor);
}

// Registers a window class once per name. A later call with the same name changes nothing, so the
// style and background of the first call hold.
const wchar_t* TControl::RegisterOwnClass(const wchar_t* name, UINT classStyle, HBRUSH background) {
  WNDCLASSEXW wc{};
  if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &wc)) return name;
  wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = classStyle;
  wc.lpfnWndProc = &TControl::WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  RegisterClassExW(&wc);
  return name;
}

// CreateWindowExW passes the control as its last argument, and WM_NCCREATE ties it to the window,
// so messages sent during creation, such as the first WM_SIZE, already reach WndProc. Messages
// that come before that, or after the user data is cleared, get the default handling.
LRESULT CALLBACK TControl::WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* control = static_cast<TControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    if (control && !control->FHandle.Valid()) control->FHandle.Reset(wnd);
  }
  if (TControl* control = FromHandle(wnd)) {
    try {
      LRESULT result = 0;
      if (control->WndProc(msg, wParam, lParam, result)) return result;
    } catch (...) {
      // Nothing may leave a window procedure: the user sees the message and the program goes on.
      Application().HandleException();
      return 0;
    }
  }
  return DefWindowProcW(wnd, msg, wParam, lParam);
}

// The child's window is found in a different place for each message: wParam for the context menu,
// lParam for a command, the item structure for drawing. Windows without a control are ignored.
void TControl::DispatchChildMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CONTEXTMENU) {
    // The signed macros matter: a screen left of the main one has negative coordinates, and the
    // keyboard sends (-1, -1), which LOWORD would turn into 65535.
    if (TControl* child = FromHandle(reinterpret_cast<HWND>(wParam)))
      child->ContextMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
  } else if (msg == WM_COMMAND) {
    if (TControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) child->CommandNotify(HIWORD(wParam));
  } else if (msg == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (TControl* child = FromHandle(item->hwndItem)) child->DrawItem(*item);
  }
}

// False means that WindowProc goes on to the default procedure; true means that result is the
// answer. An override should pass what it does not handle to this method, or its children lose
// their notifications.
bool TControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND:
      // No window handle means that the command came from a menu or a key, not from a child
      // control.
      if (lParam == 0) return false;
      DispatchChildMessage(msg, wParam, lParam);
      return true;
    case WM_DRAWITEM:
      DispatchChildMessage(msg, wParam, lParam);
      result = TRUE;
      return true;
    case WM_VKEYTOITEM: {
      // -2: the key was taken care of; -1: the list box does what it does with it.
      TControl* child = FromHandle(reinterpret_cast<HWND>(lParam));
      result = child && child->KeyToItem(LOWORD(wParam)) ? -2 : -1;
      return true;
    }
    case WM_CONTEXTMENU:
      // Asked for over this control itself: the default procedure sends the message on to the
      // parent window, which then finds this control in wParam and calls its ContextMenu.
      if (reinterpret_cast<HWND>(wParam) == FHandle.Get()) return false;
      DispatchChildMessage(msg, wParam, lParam);
      return true;
    // Read-only edit boxes ask with WM_CTLCOLORSTATIC too, so a TMemo gets the button-face colour
    // here without FColorBtnFace. The system owns the returned brush, and it must not be deleted.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      const HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      return true;
    }
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT: {
      TControl* child = FromHandle(reinterpret_cast<HWND>(lParam));
      if (!child || !child->FColorBtnFace) return false;
      const HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      return true;
    }
    case WM_SETCURSOR:
      // A child's default handling asks its parent first, so this covers the system's controls too.
      if (!TheScreenCursor || LOWORD(lParam) != HTCLIENT) return false;
      SetCursor(TheScreenCursor);
      result = TRUE;
      return true;
    // The first WM_SIZE finds -1 as the old width and passes the new size as the old one, so
    // aligned children are placed but anchored ones stay where they were designed. Later, growing
    // from 400 to 500 passes 400 and gives a difference of 100.
    case WM_SIZE: {
      const int oldWidth = FClientWidth, oldHeight = FClientHeight;
      FClientWidth = LOWORD(lParam);
      FClientHeight = HIWORD(lParam);
      if (oldWidth >= 0) RealignChildren(oldWidth, oldHeight);
      else RealignChildren(FClientWidth, FClientHeight);
      return false;
    }
    default:
      return false;
  }
}

// Lays out from the stored bounds, not from the windows, so a child keeps its place when the area
// shrinks to nothing and grows back: a width of 380 goes to -20 for a loss of 400 and returns to
// 380.
void TControl::RealignChildren(int oldWidth, int oldHeight) {
  if (!FHandle.Valid()) return;
  RECT rest = AlignRect();
  // Taken before the top strips eat into rest, because anchors follow the whole client area.
  const int dw = (rest.right - rest.left) - oldWidth;
  const int dh = (rest.bottom - rest.top) - oldHeight;
  // Top strips are stacked in the order in which the children were added; hidden ones take no
  // room.
  for (TControl* child : FChildren) {
    if (child->FAlign == alTop && child->FVisible) {
      child->SetBounds(rest.left, rest.top, rest.right - rest.left, child->FHeight);
      rest.top += child->FHeight;
    }
  }
  // A second pass, so that the order of the children does not matter here: in an area of 400 by
  // 300 with a strip 30 high, the alClient child gets 400 by 270 at top 30.
  for (TControl* child : FChildren) {
    if (child->FAlign == alClient && child->FVisible) {
      child->SetBounds(rest.left, rest.top, rest.right - rest.left, rest.bottom - rest.top);
    } else if (child->FAlign == alNone && (dw != 0 || dh != 0)) {
      int left = child->FLeft, top = child->FTop, width = child->FWidth, height = child->FHeight;
      // Anchored to both sides a child stretches; to the right alone it moves. With dw = 100, a
      // child at left 10 and width 80 becomes 180 wide in the first case and goes to left 110 in
      // the second. The vertical pair works alike.
      if (child->FAnchors & akRight) {
        if (child->FAnchors & akLeft) width += dw;
        else left += dw;
      }
      if (child->FAnchors & akBottom) {
        if (child->FAnchors & akTop) height += dh;
        else top += dh;
      }
      // Compared before SetBounds overwrites the stored size.
      const bool resized = width != child->FWidth || height != child->FHeight;
      child->SetBounds(left, top, width, height);
      // What a control shows may depend on its size (a label cut to its width): it is drawn anew whole.
      if (resized) InvalidateRect(child->Handle(), nullptr, TRUE);
    }
  }
}

RECT TControl::AlignRect() {
  RECT r{};
  if (FHandle.Valid()) GetClientRect(FHandle.Get(), &r);
  return r;
}

// Returning early for the same parent keeps a child from being listed twice. The new child goes to
// the end of the list, which sets its place among the top strips.
void TControl::SetParent(TControl* parent) {
  if (parent == FParent) return;
  if (FParent) std::erase(FParent->FChildren, this);
  FParent = parent;
  if (FParent) FParent->FChildren.push_back(this);
  // With a null parent the window stays where it is; only the link between the objects is cut.
  if (FHandle.Valid() && FParent) ::SetParent(FHandle.Get(), FParent->Handle());
}

// Without a window the numbers are just kept, and Handle() uses them at creation. The window gets
// WindowHeight(), so a combo box 21 high has a window of 221.
void TControl::SetBounds(int left, int top, int width, int height) {
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (FHandle.Valid())
    SetWindowPos(FHandle.Get(), nullptr, left, top, width, WindowHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Creates the window if need be. The client area starts at 0, so its right edge is its width.
int TControl::ClientWidth() {
  RECT r{};
  GetClientRect(Handle(), &r);
  return r.right;
}

int TControl::ClientHeight() {
  RECT r{};
  GetClientRect(Handle(), &r);
  return r.bottom;
}

void TControl::SetCaption(const std::wstring& caption) {
  FCaption = caption;
  if (FHandle.Valid()) SetWindowTextW(FHandle.Get(), FCaption.c_str());
  // Called last, since a label measures the stored caption.
  CaptionChanged();
}

// Climbs from parent to parent until an override takes the result; at a top control without one it
// is dropped.
void TControl::ModalResultChosen(int result) {
  if (FParent) FParent->ModalResultChosen(result);
}

void TControl::SetVisible(bool visible) {
  FVisible = visible;
  if (FHandle.Valid()) ShowWindow(FHandle.Get(), visible ? SW_SHOWNA : SW_HIDE);
  // An aligned control frees or takes room, so its siblings move. Passing the present size as the
  // old one gives a difference of 0, which leaves anchored children alone.
  if (FParent && FAlign != alNone) FParent->RealignChildren(FParent->FClientWidth, FParent->FClientHeight);
}

void TControl::SetEnabled(bool enabled) {
  FEnabled = enabled;
  if (FHandle.Valid()) EnableWindow(FHandle.Get(), enabled);
}

void TControl::SetAlign(TAlign align) {
  FAlign = align;
  if (FParent) FParent->RealignChildren(FParent->FClientWidth, FParent->FClientHeight);
}

HFONT TControl::Font() const { return FFont; }

// Only the handle is stored and the font is not deleted here, so it must stay valid for as long as
// the control uses it.
void TControl::SetFont(HFONT font) {
  FFont = font;
  if (FHandle.Valid()) SendMessageW(FHandle.Get(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void TControl::Repaint() {
  if (FHandle.Valid())
    RedrawWindow(FHandle.Get(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TControl::Update() {
  if (FHandle.Valid()) RedrawWindow(FHandle.Get(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// ---------------------------------------------------------------------------------------------

void TButton::CreateParams(TCreateParams& params) {
  params.ClassName = WC_BUTTONW;
  params.Style |= WS_TABSTOP | (FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

void TButton::SetDefault(bool value) {
  FDefault = value;
  if (FHandle.Valid()) SendMessageW(FHandle.Get(), BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::CommandNotify(WORD code) {
  if (code == BN_CLICKED) Click();
}

// The modal result is passed up first and the handler runs after it, so the handler runs even when
// the button ends a dialog.
void TButton::Click() {
  if (!Enabled()) return;
  if (FModalResult != mrNone) ModalResultChosen(FModalResult);
  if (FOnClick) FOnClick();
}

void TCheckBox::CreateParams(TCreateParams& params) {
  params.ClassName = WC_BUTTONW;
  params.Style |= WS_TABSTOP | BS_AUTOCHECKBOX;
}

// An automatic check box has already changed its mark when this notice comes, so the handler reads
// the new state with Checked(). SetChecked sends no such notice and does not call the handler.
void TCheckBox::CommandNotify(WORD code) {
  if (code == BN_CLICKED && FOnClick) FOnClick();
}

bool TCheckBox::Checked() { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool value) {
  SendMessageW(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---------------------------------------------------------------------------------------------

void TLabel::CreateParams(TCreateParams& params) {
  params.ClassName = WC_STATICW;
  // Owner drawing makes the system send WM_DRAWITEM to the parent, which brings it back to
  // DrawItem.
  params.Style |= SS_OWNERDRAW;
}

// A caption set before the window existed could not be measured, so the width is fitted now.
void TLabel::CreateWnd() { AdjustSize(); }

void TLabel::SetAutoSize(bool value) {
  FAutoSize = value;
  AdjustSize();
}

std::wstring TLabel::GetLabelText() { return FCaption; }

int TLabel::TextWidth(const std::wstring& text) {
  if (text.empty()) return 0;
  return TWindowDC(Handle(), Font()).TextWidth(text);
}

// Does nothing without a window. The label is redrawn even when its width stays the same, as the
// text may still differ.
void TLabel::AdjustSize() {
  if (FAutoSize && FHandle.Valid()) SetWidth(TextWidth(FCaption));
  if (FHandle.Valid()) InvalidateRect(FHandle.Get(), nullptr, TRUE);
}

void TLabel::DrawItem(const DRAWITEMSTRUCT& item) {
  // Wipes the old text first, because the new one is drawn with a transparent background.
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
  const HGDIOBJ oldFont = Font() ? SelectObject(item.hDC, Font()) : nullptr;
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor(Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  RECT r = item.rcItem;
  const std::wstring text = GetLabelText();
  // DT_NOPREFIX shows an ampersand as it is, where it would otherwise underline the next letter.
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  // The device context is only lent for this call and must go back with its own font.
  if (oldFont) SelectObject(item.hDC, oldFont);
}

// ---------------------------------------------------------------------------------------------

void TPanel::CreateParams(TCreateParams& params) {
  // The redraw styles repaint the whole panel on a size change, as the bevels follow its edges and
  // the caption its middle. The system takes a colour number plus one as a background brush.
  params.ClassName =
      RegisterOwnClass(L"BrisanPanel", CS_HREDRAW | CS_VREDRAW, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  params.Style |= WS_CLIPCHILDREN;
  // Lets the Tab key reach the controls inside the panel.
  params.ExStyle |= WS_EX_CONTROLPARENT;
}

void TPanel::SetBevelInner(TBevel value) {
  FBevelInner = value;
  if (FHandle.Valid()) InvalidateRect(FHandle.Get(), nullptr, TRUE);
}

void TPanel::SetBevelOuter(TBevel value) {
  FBevelOuter = value;
  if (FHandle.Valid()) InvalidateRect(FHandle.Get(), nullptr, TRUE);
}

bool TPanel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg != WM_PAINT) return TControl::WndProc(msg, wParam, lParam, result);
  PAINTSTRUCT ps;
  // BeginPaint also marks the area as painted; without it WM_PAINT would come again and again.
  const HDC dc = BeginPaint(FHandle.Get(), &ps);
  RECT r;
  GetClientRect(FHandle.Get(), &r);
  // BF_ADJUST shrinks r by the edge just drawn, so the inner bevel lies inside the outer one and
  // the caption is centred in what is left.
  if (FBevelOuter != bvNone) DrawEdge(dc, &r, FBevelOuter == bvRaised ? BDR_RAISEDOUTER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (FBevelInner != bvNone) DrawEdge(dc, &r, FBevelInner == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENINNER, BF_RECT | BF_ADJUST);
  if (!FCaption.empty()) {
    const HGDIOBJ oldFont = Font() ? SelectObject(dc, Font()) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, FCaption.c_str(), static_cast<int>(FCaption.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (oldFont) SelectObject(dc, oldFont);
  }
  EndPaint(FHandle.Get(), &ps);
  result = 0;
  return true;
}

// ---------------------------------------------------------------------------------------------

void TListBox::CreateParams(TCreateParams& params) {
  params.ClassName = WC_LISTBOXW;
  // LBS_WANTKEYBOARDINPUT makes the list ask its parent about keys, which ends in KeyToItem.
  // FMultiSelect is read only here for the style, so it must be set before the window exists.
  // LBS_NOINTEGRALHEIGHT keeps the list at the exact height the layout gave it.
  params.Style |= WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT |
                  (FMultiSelect ? LBS_EXTENDEDSEL : 0);
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListBox::CreateWnd() { SendMessageW(FHandle.Get(), LB_SETITEMHEIGHT, 0, ShownItemHeight()); }

void TListBox::SetItemHeight(int height) {
  FItemHeight = height;
  if (FHandle.Valid()) SendMessageW(FHandle.Get(), LB_SETITEMHEIGHT, 0, ShownItemHeight());
}

int TListBox::ShownItemHeight() {
  // A line of the font never overlaps the next, whatever the height asked for.
  TWindowDC dc(FHandle.Get(), Font());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc.Get(), &metrics);
  // With 13 asked for and a font 16 high, the lines are 16 high.
  return std::max(FItemHeight, static_cast<int>(metrics.tmHeight));
}

int TListBox::Count() { return static_cast<int>(SendMessageW(Handle(), LB_GETCOUNT, 0, 0)); }

// The buffer has room for the closing null, which resize then cuts off: "abc" needs 4 characters
// and ends with 3. An index out of range gives an empty string.
std::wstring TListBox::Item(int index) {
  const LRESULT length = SendMessageW(Handle(), LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT copied = SendMessageW(Handle(), LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
  return text;
}

// A list box cannot change an item's text in place, so the item is removed and put back, and its
// selection, lost on the way, is set again.
void TListBox::SetItem(int index, const std::wstring& text) {
  const bool selected = Selected(index);
  SendMessageW(Handle(), LB_DELETESTRING, index, 0);
  SendMessageW(Handle(), LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str()));
  if (selected) SetSelected(index, true);
}

void TListBox::Add(const std::wstring& text) {
  SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  WidenFor({text});
}

void TListBox::WidenFor(const std::vector<std::wstring>& texts) {
  // A line wider than the list can be scrolled to; the scroll bar shows only where one is. A list
  // without the bar cannot scroll sideways.
  if (!(GetWindowLongW(Handle(), GWL_STYLE) & WS_HSCROLL)) return;
  TWindowDC dc(FHandle.Get(), Font());
  constexpr int Margin = 4;  // the list draws its text a little way in from its edge
  // The width only grows: from 120, a text of 130 pixels gives 134, while a shorter one sends
  // nothing. Delete leaves it alone, and Clear sets it back to 0.
  int widest = FWidestLine;
  for (const std::wstring& text : texts) widest = std::max(widest, dc.TextWidth(text) + Margin);
  if (widest > FWidestLine) {
    FWidestLine = widest;
    SendMessageW(FHandle.Get(), LB_SETHORIZONTALEXTENT, FWidestLine, 0);
  }
}

void TListBox::Delete(int index) { SendMessageW(Handle(), LB_DELETESTRING, index, 0); }

void TListBox::Clear() {
  SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
  FWidestLine = 0;
  SendMessageW(FHandle.Get(), LB_SETHORIZONTALEXTENT, 0, 0);
}

std::vector<std::wstring> TListBox::Items() {
  std::vector<std::wstring> items;
  const int count = Count();
  for (int i = 0; i < count; ++i) items.push_back(Item(i));
  return items;
}

// An index out of range gives -1, which must not count as selected.
bool TListBox::Selected(int index) { return SendMessageW(Handle(), LB_GETSEL, index, 0) > 0; }

// The two messages take their arguments differently: flag and then index for a multiple selection,
// index alone for a single one. There, -1 clears the selection whatever index was given.
void TListBox::SetSelected(int index, bool selected) {
  if (FMultiSelect) SendMessageW(Handle(), LB_SETSEL, selected, index);
  else SendMessageW(Handle(), LB_SETCURSEL, selected ? index : -1, 0);
}

void TListBox::DeleteSelected() {
  // One repaint for the whole removal, however many items go.
  SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
  // Runs from the end, since a removal moves the later items down: going forward with items 1 and
  // 2 selected, removing 1 would put the other in its place and skip it.
  for (int i = Count() - 1; i >= 0; --i)
    if (Selected(i)) Delete(i);
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  // Turning redrawing on again does not paint what changed in the meantime.
  InvalidateRect(Handle(), nullptr, TRUE);
}

int TListBox::SelectedCount() {
  if (FMultiSelect) return std::max(0, static_cast<int>(SendMessageW(Handle(), LB_GETSELCOUNT, 0, 0)));
  return SendMessageW(Handle(), LB_GETCURSEL, 0, 0) == LB_ERR ? 0 : 1;
}

void TListBox::SelectAll() {
  // An index of -1 stands for the whole list.
  if (FMultiSelect) SendMessageW(Handle(), LB_SETSEL, TRUE, -1);
}

void TListBox::AddMany(const std::vector<std::wstring>& texts) {
  SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
  for (const std::wstring& text : texts) SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // Measures the texts together, so the scroll width is set at most once.
  WidenFor(texts);
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(Handle(), nullptr, TRUE);
}

// ---------------------------------------------------------------------------------------------

void TComboBox::CreateParams(TCreateParams& params) {
  params.ClassName = WC_COMBOBOXW;
  params.Style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
}

void TComboBox::Add(const std::wstring& text) {
  SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int TComboBox::Count() { return static_cast<int>(SendMessageW(Handle(), CB_GETCOUNT, 0, 0)); }

std::wstring TComboBox::Item(int index) {
  const LRESULT length = SendMessageW(Handle(), CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT copied = SendMessageW(Handle(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == CB_ERR ? 0 : static_cast<size_t>(copied));
  return text;
}

// The system sends this notice for the user's choice only; SetItemIndex does not call the handler.
void TComboBox::CommandNotify(WORD code) {
  if (code == CBN_SELCHANGE && FOnChange) FOnChange();
}

// Gives -1 while nothing is chosen.
int TComboBox::ItemIndex() { return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }

void TComboBox::SetItemIndex(int index) { SendMessageW(Handle(), CB_SETCURSEL, index, 0); }

// ---------------------------------------------------------------------------------------------

void TProgressBar::CreateParams(TCreateParams& params) { params.ClassName = PROGRESS_CLASSW; }

void TProgressBar::CreateWnd() {
  constexpr int DefaultMax = 100;  // a percentage until the owner sets its own range
  SendMessageW(FHandle.Get(), PBM_SETRANGE32, 0, DefaultMax);
}

// TRUE asks for the lower limit, FALSE for the upper one.
int TProgressBar::Min() { return static_cast<int>(SendMessageW(Handle(), PBM_GETRANGE, TRUE, 0)); }

int TProgressBar::Max() { return static_cast<int>(SendMessageW(Handle(), PBM_GETRANGE, FALSE, 0)); }

int TProgressBar::Position() { return static_cast<int>(SendMessageW(Handle(), PBM_GETPOS, 0, 0)); }

// The message sets both limits at once, so the other one is read back and sent along.
void TProgressBar::SetMin(int value) { SendMessageW(Handle(), PBM_SETRANGE32, value, Max()); }

void TProgressBar::SetMax(int value) { SendMessageW(Handle(), PBM_SETRANGE32, Min(), value); }

void TProgressBar::SetPosition(int value) { SendMessageW(Handle(), PBM_SETPOS, value, 0); }

// ---------------------------------------------------------------------------------------------

void TMemo::CreateParams(TCreateParams& params) {
  params.ClassName = WC_EDITW;
  // Without ES_AUTOHSCROLL and a horizontal scroll bar, a multi-line edit box wraps its text.
  params.Style |= WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
  params.ExStyle |= WS_EX_CLIENTEDGE;
}
