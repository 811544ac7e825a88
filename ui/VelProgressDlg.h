// The progress window of long operations: a bar, an optional status line, an estimate of the time
// remaining and a Cancel button. Every position update paints it and dispatches the waiting
// messages, so that the single GUI thread stays responsive and a click on Cancel is delivered; the
// caller reads Cancel right after each update.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/Progress.h"
#include "gui/Controls.h"
#include "ui/VelComCtrls.h"
#include "ui/VelForms.h"
#include "ui/VelStdCtrls.h"

// A date-time: days since 30 December 1899, the fraction being the time of day.
using TVelClock = std::function<double()>;
// The local date and time to the millisecond.
double VelNow();

// The text of the estimate: the time per done step (elapsed days over done) times the remaining steps,
// as "%1 days, %2 hours", "%1 hours, %2 minutes", "%1 minutes, %2 seconds" or "%1 seconds" (the
// largest unit that is not zero first). "<unknown>" when nothing is done yet, and also when the
// estimate is negative (a clock set back) or reaches 65,536 days, so that it never fails.
std::wstring VelTimeRemainingText(double elapsedDays, int64_t done, int64_t remaining);

// Where the item's path starts in an operation's title ("Shredding (... pass 1/3) C:\..."): at its first
// drive ("X:\") or share ("\\"); npos when it names none.
size_t VelTitlePathStart(const std::wstring& title);

// An operation's title ("Shredding (Zeros pass 1/3) C:\Users\me\report.docx") as a window's caption:
// the file's name first, then its folder in brackets, then what is done to it ("report.docx
// (C:\Users\me) - Shredding (Zeros pass 1/3)"). Where that is wider than the room, as the width
// function measures texts, the folder loses characters of its middle (VelFitPath), so that the name
// and the operation stay whole; where even its root does not fit, it is left out ("report.docx -
// Shredding (Zeros pass 1/3)"), and the system cuts the end of what is still too wide. A title that
// names no path is returned as it is.
std::wstring VelProgressCaption(const std::wstring& title, int room,
                                const std::function<int(const std::wstring&)>& width);

class TVelProgressDialog : public TVelForm, public IShredProgress {
public:
  explicit TVelProgressDialog(TComponent* owner = nullptr);

  TPanel* pnlStatusText;
  TVelTruncatingLabel* lblStatus;
  TPanel* pnlProgressBar;
  TPanel* pnlProgressBarPlaceholder;
  TProgressBar* pgbOverall;
  TVelProgressBarIndeterminate* pgbIndeterminate;
  TLabel* lblEstTimeRemainText;
  TLabel* lblEstTimeRemaining;
  TButton* pbCancel;

  // Set when the user clicked Cancel; only the creation resets it.
  bool Cancel = false;

  std::wstring Title() const { return Caption(); }
  void SetTitle(const std::wstring& value) { SetCaption(value); }
  // The whole text, whatever the label shows of it.
  std::wstring StatusText() const { return lblStatus->Caption(); }
  void SetStatusText(const std::wstring& value) { lblStatus->SetCaption(value); }
  // Shows or hides the status line, growing or shrinking the dialog by its height.
  bool ShowStatusText() const { return fShowStatusText; }
  void SetShowStatusText(bool value);
  bool ShowTimeRemaining() const { return fShowTimeRemaining; }
  void SetShowTimeRemaining(bool value);

  // The 32-bit range and position live in the bar itself.
  void SetMin(int32_t value) { pgbOverall->SetMin(value); }
  void SetMax(int32_t value) { pgbOverall->SetMax(value); }
  // The position update: clamps the value to the bar, refreshes the estimate when it is shown,
  // paints what changed at once and dispatches every waiting message.
  void SetPosition(int32_t value);
  void SetInversePosition(int32_t value);
  void IncPosition();

  // A 64-bit range shown as a percentage on a bar of 0 to 100. Until the maximum is set (not 0 and
  // not equal to the minimum) the bar keeps its position and no update runs.
  int64_t i64Min() const { return i64MinValue; }
  void Seti64Min(int64_t value);
  int64_t i64Max() const { return i64MaxValue; }
  void Seti64Max(int64_t value);
  int64_t i64Position() const { return i64PositionValue; }
  void Seti64Position(int64_t value);
  void Seti64InversePosition(int64_t value);
  void i64IncPosition();

  // Whether a click on Cancel also says "Operation cancelled by user" in a message box.
  void SetConfirmCancel(bool value) { fConfirmCancel = value; }
  // Whether a click on Cancel also ends a modal showing with mrCancel.
  bool CancelSetsModalResult() const { return fCancelSetsModalResult; }
  void SetCancelSetsModalResult(bool value) { fCancelSetsModalResult = value; }

  // The marquee bar in place of the normal one.
  bool Indeterminate() const { return pgbIndeterminate->Visible(); }
  void SetIndeterminate(bool value);
  bool IndeterminateRunning() const { return pgbIndeterminate->Marquee(); }
  void SetIndeterminateRunning(bool value) { pgbIndeterminate->SetMarquee(value); }
  int32_t IndeterminateUpdate() const { return pgbIndeterminate->MarqueeUpdate(); }
  void SetIndeterminateUpdate(int32_t value) { pgbIndeterminate->SetMarqueeUpdate(value); }

  // What the engine tells and asks the window.
  // The title with its path in its long form (the engine may name a file by its short one), as
  // VelProgressCaption puts it for the window's caption.
  void SetProgressTitle(const std::wstring& title) override;
  // A new range: the estimate measures the time from here on.
  void SetProgressBounds(int64_t min, int64_t max) override;
  void SetProgressPosition(int64_t position) override { Seti64Position(position); }
  bool CancelAsked() const override { return Cancel; }

  // Where the showing and the estimate read the time: VelNow unless a test sets another clock.
  void SetClock(TVelClock clock) { FClock = std::move(clock); }

  void FormCreate();
  void FormShow();
  void pbCancelClick();

private:
  void Rescale();
  void UpdateEstimate();

  bool fShowStatusText = false;
  bool fConfirmCancel = false;
  int64_t i64MinValue = 0;
  int64_t i64MaxValue = 0;
  int64_t i64PositionValue = 0;
  bool fShowTimeRemaining = false;
  double fStartTime = 0;
  bool fCancelSetsModalResult = false;
  TVelClock FClock = VelNow;
};
