// Top-level windows built from declarative layout tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "gui/Application.h"
#include "gui/Controls.h"
#include "gui/Layout.h"

enum TBorderStyle : uint8_t { bsSingle, bsSizeable, bsToolWindow };

// Flags of a layout entry.
enum TLayoutFlag : unsigned {
  lfHidden = 1u << 0,
  lfMultiSelect = 1u << 1,
  lfAlignTop = 1u << 2,
  lfAlignClient = 1u << 3,
  lfDefault = 1u << 4,   // pressed by Enter
  lfCancel = 1u << 5,    // pressed by Esc
  lfNoAutoSize = 1u << 6,
  // Which edges of its parent a control keeps its distance to when the parent is resized (without one
  // of these: left and top).
  lfAnchorLeftRightBottom = 1u << 7,  // widens with the parent and moves down with its bottom
  lfAnchorRightBottom = 1u << 8,      // moves with the parent's bottom right corner
  lfAnchorAll = 1u << 9,              // grows with the parent in both directions
  lfModalOk = 1u << 10,      // the button ends a modal showing with mrOk
  lfAnchorLeftBottom = 1u << 11,  // moves down with the parent's bottom
  lfAnchorRightTop = 1u << 12,    // moves across with the parent's right edge
};

// One control of a window: its class, name, parent (empty: the form), position and size in
// pixels at 96 dpi, caption, tab order (-1: not a tab stop) and flags.
struct TLayoutItem {
  TControl* (*Create)(TComponent* owner);
  const wchar_t* Name;
  const wchar_t* Parent;
  int Left, Top, Width, Height;
  const wchar_t* Caption;
  int TabOrder;
  unsigned Flags;
};

template <typename T>
TControl* MakeControl(TComponent* owner) {
  return new T(owner);
}

// A window's layout, in pixels at 96 dpi for MS Sans Serif 8 pt. The form shows it in the system's
// dialog font (which the system links to fonts for the scripts that it lacks), scaled by the screen's
// dots per inch and by how much larger that font is than the one the layout was drawn for.
struct TFormLayout {
  const wchar_t* Caption;
  int ClientWidth, ClientHeight;
  TBorderStyle BorderStyle;
  bool SystemMenu;   // false: no system menu and no close box
  std::initializer_list<TLayoutItem> Items;
};

// The edges of its parent that an entry's flags keep a control at (akLeft, akTop, akRight, akBottom).
unsigned AnchorsOf(unsigned flags);
// Whether the form places an entry by its plan: one of the form's own controls (no parent), not aligned.
bool PlannedItem(const TLayoutItem& item);
// The plan of a layout's planned entries, in their order, shown at a scale; captionWidths[i] is the
// width that the i-th planned entry's caption needs (0: none).
TLayoutPlan PlanLayout(const TFormLayout& layout, double scaleX, double scaleY, const std::vector<int>& captionWidths);

// The work area of the monitor that holds a window (the nearest one).
RECT WorkAreaOf(HWND wnd);
// While set, every window takes this as its monitor's work area (a screen of another size, as a test
// shows one); nullopt: each monitor's own again.
void OverrideWorkArea(std::optional<RECT> area);
// Puts a top-level window centred on another one (its owner), inside the work area of the owner's
// monitor, its title bar in view.
void CentreWindowOn(HWND wnd, HWND owner);

class TForm : public TControl {
public:
  explicit TForm(TComponent* owner = nullptr);
  ~TForm() override;

  // Builds the window and its controls from the layout and centres it in the work area of its monitor.
  // The layout is kept for as long as the form lives (the tables are static).
  void BuildLayout(const TFormLayout& layout);
  template <typename T>
  T* Find(const std::wstring& name) const {
    return dynamic_cast<T*>(FindComponent(name));
  }

  void SetClientSize(int width, int height);
  // Centres the window in the work area of the monitor it is on (the nearest one), within it whole:
  // a sizeable window larger than the work area takes the work area's size (never less than its
  // minimum), another one keeps its size; one larger than the work area stands at its top left corner.
  void CentreOnScreen();
  // Puts the window at the given bounds where they fall on a monitor, moved (and for a sizeable window
  // shrunk) into that monitor's work area; false, leaving it where it is, where they fall on none.
  bool PlaceOnMonitor(const RECT& bounds);
  // The smallest size a sizeable window can be given: its layout whole at the present dots per inch,
  // or its monitor's work area where that is smaller, but never less than the controls need with the
  // list at its least and the rows flowed into lines (the window may then reach past the work area).
  SIZE MinimumSize();
  // Where the form's controls stand at each client size (those of the layout table that are neither
  // aligned nor on a panel), and which they are, in the same order.
  const TLayoutPlan& Plan() const { return FPlan; }
  const std::vector<TControl*>& PlannedControls() const { return FPlanned; }
  // The window opens maximised when it is next shown.
  void SetShowMaximized(bool value) { FShowMaximized = value; }

  // How much larger than drawn the layout is shown, across and down (1 at 96 dpi with a dialog font of
  // the layout's own size).
  double ScaleX() const { return FScaleX; }
  double ScaleY() const { return FScaleY; }
  // A length of the layout tables as shown.
  int ScaledX(int x) const;
  int ScaledY(int y) const;

  void ShowForm();  // shows the window without making it modal
  // Shows the window modally, centred on the window that owns it where it has one.
  int ShowModal();
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int value) { FModalResult = value; }
  // Closes the window: ends a modal showing, or hides it; closing the main form ends the program.
  void Close();
  // Makes another top-level window the owner of this one: it stays above its owner, and the owner is
  // active again when it goes.
  void SetOwnerWindow(HWND owner);

  // While a long piece of work runs, the form's dialog keys (mnemonics, Enter, Esc) act on nothing but
  // the given button (null: on nothing); every other key still reaches the focused control.
  void RestrictDialogKeys(TButton* allowed);
  void ReleaseDialogKeys() { FDialogKeysRestricted = false; }
  // Called by the message loop before the dialog keys are looked at: true when the message was taken
  // care of here.
  bool FilterDialogKey(const MSG& msg);

  TButton* DefaultButton() const { return FDefaultButton; }
  TButton* CancelButton() const { return FCancelButton; }

  void SetOnCreate(TNotifyEvent handler) { FOnCreate = std::move(handler); }
  void SetOnShow(TNotifyEvent handler) { FOnShow = std::move(handler); }
  // Asked before the window closes; setting the flag false keeps it open.
  void SetOnCloseQuery(std::function<void(bool& canClose)> handler) { FOnCloseQuery = std::move(handler); }

  // The creation step, run once the most derived constructor is done: raises OnCreate.
  virtual void DoCreate();

protected:
  void CreateParams(TCreateParams& params) override;
  bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  bool ShownOnCreationWithoutParent() const override { return false; }
  void ModalResultChosen(int result) override { SetModalResult(result); }
  virtual void DoShow();

private:
  void OrderTabStops();

  // Shows the form's controls at new dots per inch (the window moved to another screen).
  void ChangeDpi(int dpi, const RECT& suggested);

  // Puts the window inside the work area: moved in, and for a sizeable window shrunk to fit.
  void FitIntoWorkArea(RECT bounds, const RECT& workArea);
  // The smallest size in a work area (MinimumSize).
  SIZE MinimumIn(const RECT& workArea);
  // Measures the captions at the present font and lays the planned controls out anew.
  void RebuildPlan();
  // Puts the planned controls where the plan has them at the present client size.
  void ArrangeControls();

  TBorderStyle FBorderStyle = bsSingle;
  const TFormLayout* FLayout = nullptr;
  std::vector<TControl*> FPlanned;  // the planned entries' controls, in the layout's order
  TLayoutPlan FPlan;
  bool FShowMaximized = false;
  bool FSystemMenu = true;
  TGdiObject FFont;
  int FDpi = 96;
  double FScaleX = 1, FScaleY = 1;
  int FModalResult = mrNone;
  bool FInModal = false;
  TButton* FDefaultButton = nullptr;
  TButton* FCancelButton = nullptr;
  bool FDialogKeysRestricted = false;
  TButton* FDialogKeysAllowed = nullptr;
  TNotifyEvent FOnCreate;
  TNotifyEvent FOnShow;
  std::function<void(bool&)> FOnCloseQuery;
};
