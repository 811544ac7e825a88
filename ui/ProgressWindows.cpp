#include "ui/ProgressWindows.h"

#include <windows.h>

#include "gui/Forms.h"
#include "ui/FileList_U.h"
#include "ui/VelDialogs.h"
#include "ui/VelProgressDlg.h"

namespace {

// The mouse cursor of a starting application over every window of the program for as long as it
// lives, then the one before.
class TBusyCursor {
public:
  TBusyCursor() : FKeptScreenCursor(ScreenCursor()), FKeptCursor(GetCursor()) {
    SetScreenCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
  }
  ~TBusyCursor() {
    SetScreenCursor(FKeptScreenCursor);
    SetCursor(FKeptCursor);
  }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
  HCURSOR FKeptScreenCursor;
  HCURSOR FKeptCursor;
};

// The progress dialog of a free-space run, which also shows the busy cursor while it is up. The
// cursor goes back before the window goes.
class TFreeSpaceProgressDialog : public TVelProgressDialog {
private:
  TBusyCursor FBusyCursor;
};

}  // namespace

TProgressDisplay VelProgressWindows(HWND owner) {
  TProgressDisplay display;
  display.Show = [owner](TProgressKind kind, const std::wstring& title, int64_t max) -> std::unique_ptr<IShredProgress> {
    std::unique_ptr<TVelProgressDialog> dialog;
    if (kind == TProgressKind::FreeSpace) {
      dialog = std::make_unique<TFreeSpaceProgressDialog>();
    } else {
      dialog = std::make_unique<TVelProgressDialog>(nullptr);
    }
    dialog->SetShowTimeRemaining(true);
    if (!title.empty()) dialog->SetTitle(title);
    // Set before the window shows, so that it shows the operation's own range at once.
    if (max != 0) {
      dialog->Seti64Max(max);
      dialog->Seti64Min(0);
      dialog->Seti64Position(0);
    }
    if (owner) dialog->SetOwnerWindow(owner);
    dialog->ShowForm();
    // The window is active, and its Cancel has the keyboard: Alt+C, Enter and Esc reach it.
    SetFocus(dialog->pbCancel->Handle());
    return dialog;
  };
  display.Pump = [] { Application().ProcessMessages(); };
  display.ShowList = [owner](const std::wstring& text, const std::vector<std::wstring>& files) {
    TFileList_F report(nullptr);
    if (owner) report.SetOwnerWindow(owner);
    report.lbFiles->SetVisible(true);
    report.lblTitle->SetCaption(text);
    for (const std::wstring& name : files) report.lbFiles->Add(name);
    report.ShowModal();
  };
  display.ShowError = [](const std::wstring& text) { VelMessageBox(text, mtError, MsgDlgButtons({mbOK}), 0); };
  return display;
}
