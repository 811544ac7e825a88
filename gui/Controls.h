// Windowed controls over the system's window classes, built from declarative layouts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Component.h"
#include "base/Handles.h"

class TForm;

using TNotifyEvent = std::function<void()>;

enum TAlign : uint8_t { alNone, alTop, alClient };

// The cursor that every window of the program shows over its client area in place of its own, for
// as long as a long piece of work runs; null: each window's own. Setting one shows it at once.
HCURSOR ScreenCursor();
void SetScreenCursor(HCURSOR cursor);

enum TAnchor : uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

// What a control's window is made of; a control class adds to it in CreateParams.
struct TCreateParams {
  std::wstring ClassName;
  DWORD Style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD ExStyle = 0;
};

// The numbers of the system's button identifiers where one exists (IDOK, IDCANCEL, IDABORT, ...).
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
  mrClose = 11,
};

class TControl : public TComponent {
public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // The control's window, created on first use (its parent's first).
  HWND Handle();
  bool HandleAllocated() const { return FHandle.Valid(); }

  TControl* Parent() const { return FParent; }
  void SetParent(TControl* parent);
  const std::vector<TControl*>& Children() const { return FChildren; }

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetBounds(int left, int top, int width, int height);
  void SetWidth(int width) { SetBounds(FLeft, FTop, width, FHeight); }
  void SetHeight(int height) { SetBounds(FLeft, FTop, FWidth, height); }
  int ClientWidth();
  int ClientHeight();

  std::wstring Caption() const { return FCaption; }
  void SetCaption(const std::wstring& caption);
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int order) { FTabOrder = order; }
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign align);
  unsigned Anchors() const { return FAnchors; }
  void SetAnchors(unsigned anchors) { FAnchors = anchors; }
  HFONT Font() const;
  void SetFont(HFONT font);

  // Draws the background in the button-face colour (list boxes and edit boxes).
  void SetColorBtnFace(bool value) { FColorBtnFace = value; }

  // Paints the window now instead of waiting for the message loop.
  void Repaint();
  // Paints now only what waits to be painted in the window and its children (what changed since the
  // last paint); much cheaper than Repaint where little changes.
  void Update();

  // The control that owns a window of ours, or null.
  static TControl* FromHandle(HWND wnd);

protected:
  virtual void CreateParams(TCreateParams& params);
  // Called once the window exists.
  virtual void CreateWnd() {}
  // Notifications that the parent receives for this control (WM_COMMAND codes).
  virtual void CommandNotify(WORD /*code*/) {}
  // WM_DRAWITEM forwarded from the parent for owner-drawn controls.
  virtual void DrawItem(const DRAWITEMSTRUCT& /*item*/) {}
  // A key pressed in a list box that asks its parent about keys; true when the key was taken care of.
  virtual bool KeyToItem(WORD /*key*/) { return false; }
  // The context menu asked for over the control: at a point of the screen, or (-1, -1) from the keyboard.
  virtual void ContextMenu(POINT /*at*/) {}
  // Messages of windows of our own classes (forms, panels); returns true when handled.
  virtual bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Lays the children out after a size change of this control (alignment and anchors).
  void RealignChildren(int oldWidth, int oldHeight);
  // Where the client area of this control starts inside its window (for aligned children).
  RECT AlignRect();

  // Height of the window itself (a drop-down list is taller than its closed field).
  virtual int WindowHeight() const { return FHeight; }
  // Whether the window of a control without a parent is shown as soon as it is created (a form waits
  // for ShowForm).
  virtual bool ShownOnCreationWithoutParent() const { return true; }
  // Called after the caption changed (a label fits its size to it).
  virtual void CaptionChanged() {}
  // A button chose a modal result: a form ends its modal showing with it; any other control passes it
  // to its parent.
  virtual void ModalResultChosen(int result);

  static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static const wchar_t* RegisterOwnClass(const wchar_t* name, UINT classStyle, HBRUSH background);

  TWindowHandle FHandle;
  std::wstring FCaption;

private:
  friend class TForm;
  void DispatchChildMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void ForgetWindows();

  TControl* FParent = nullptr;
  std::vector<TControl*> FChildren;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  int FTabOrder = -1;
  TAlign FAlign = alNone;
  unsigned FAnchors = akLeft | akTop;
  HFONT FFont = nullptr;
  int FControlId = 0;
  int FClientWidth = -1, FClientHeight = -1;  // as of the last WM_SIZE
  bool FColorBtnFace = false;
};

class TButton : public TControl {
public:
  using TControl::TControl;
  void SetOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }
  // A click as if the user pressed the button.
  void Click();
  bool Default() const { return FDefault; }
  void SetDefault(bool value);
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int value) { FModalResult = value; }

protected:
  void CreateParams(TCreateParams& params) override;
  void CommandNotify(WORD code) override;

private:
  TNotifyEvent FOnClick;
  bool FDefault = false;
  int FModalResult = 0;
};

class TCheckBox : public TControl {
public:
  using TControl::TControl;
  bool Checked();
  void SetChecked(bool value);
  // The user changed the check.
  void SetOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }

protected:
  void CreateParams(TCreateParams& params) override;
  void CommandNotify(WORD code) override;

private:
  TNotifyEvent FOnClick;
};

// A text drawn by the program itself, so that derived labels can change what is drawn.
class TLabel : public TControl {
public:
  using TControl::TControl;
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);

  // The text that is drawn and measured.
  virtual std::wstring GetLabelText();
  // Width in pixels of a text drawn as one line with the label's font.
  int TextWidth(const std::wstring& text);

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DrawItem(const DRAWITEMSTRUCT& item) override;
  void CaptionChanged() override { AdjustSize(); }
  void AdjustSize();

private:
  bool FAutoSize = true;
};

enum TBevel : uint8_t { bvNone, bvLowered, bvRaised };

class TPanel : public TControl {
public:
  using TControl::TControl;
  TBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevel value);
  TBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevel value);

protected:
  void CreateParams(TCreateParams& params) override;
  bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  TBevel FBevelInner = bvNone;
  TBevel FBevelOuter = bvRaised;
};

class TListBox : public TControl {
public:
  using TControl::TControl;
  void SetMultiSelect(bool value) { FMultiSelect = value; }
  // A key pressed in the list (a virtual-key code); the handler says whether it took care of it.
  void SetOnKeyDown(std::function<bool(WORD key)> handler) { FOnKeyDown = std::move(handler); }
  void SetOnContextMenu(std::function<void(POINT at)> handler) { FOnContextMenu = std::move(handler); }
  void SetItemHeight(int height);
  int ItemHeight() const { return FItemHeight; }

  int Count();
  std::wstring Item(int index);
  void SetItem(int index, const std::wstring& text);
  void Add(const std::wstring& text);
  void Delete(int index);
  void Clear();
  std::vector<std::wstring> Items();
  bool Selected(int index);
  void SetSelected(int index, bool selected);
  int SelectedCount();
  // Removes every selected item; the others keep their order.
  void DeleteSelected();
  void SelectAll();
  // Adds many items with one repaint at the end.
  void AddMany(const std::vector<std::wstring>& texts);

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  bool KeyToItem(WORD key) override { return FOnKeyDown && FOnKeyDown(key); }
  // The item height asked for, or the font's line height where that is more.
  int ShownItemHeight();
  // Lets the list scroll sideways as far as the text needs.
  void WidenFor(const std::vector<std::wstring>& texts);
  void ContextMenu(POINT at) override {
    if (FOnContextMenu) FOnContextMenu(at);
  }

private:
  std::function<bool(WORD)> FOnKeyDown;
  std::function<void(POINT)> FOnContextMenu;
  bool FMultiSelect = false;
  int FItemHeight = 13;
  int FWidestLine = 0;  // pixels, of the widest line added since the list was last cleared
};

class TComboBox : public TControl {
public:
  using TControl::TControl;
  void Add(const std::wstring& text);
  int Count();
  std::wstring Item(int index);
  int ItemIndex();
  void SetItemIndex(int index);
  // The user chose another entry.
  void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }

protected:
  void CreateParams(TCreateParams& params) override;
  void CommandNotify(WORD code) override;
  // A drop-down list's window also holds its open list: this much room below the box.
  static constexpr int DropDownHeight = 200;
  int WindowHeight() const override { return Height() + DropDownHeight; }

private:
  TNotifyEvent FOnChange;
};

class TProgressBar : public TControl {
public:
  using TControl::TControl;
  int Min();
  int Max();
  int Position();
  void SetMin(int value);
  void SetMax(int value);
  void SetPosition(int value);

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
};

// A read-only multi-line text box that wraps each line to its width (no line needs a sideways scroll),
// with a scroll bar up and down.
class TMemo : public TControl {
public:
  using TControl::TControl;

protected:
  void CreateParams(TCreateParams& params) override;
};
