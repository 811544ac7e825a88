// The progress dialog, read back from its real windows: layout, range arithmetic, the estimate with
// a clock of the test's choosing, the status line, the marquee mode and Cancel.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include "ui/VelProgressDlg.h"

using namespace testing_support;

namespace {

// The dialog's clock counts in days, so one second is 1/86400.
constexpr double Second = 1.0 / 86400;

// Gives each test a new dialog that is not yet shown and whose clock is the member now, so that no
// estimate depends on how fast the test runs.
class ProgressDialog : public ::testing::Test {
protected:
  void SetUp() override {
    InitApplication();
    dialog = std::make_unique<TVelProgressDialog>();
    // The clock reads now at each call, so a test moves time simply by assigning to it.
    dialog->SetClock([this] { return now; });
  }

  RECT Client() {
    RECT r{};
    GetClientRect(dialog->Handle(), &r);
    return r;
  }
  static bool Shown(TControl* control) { return IsWindowVisible(control->Handle()); }
  int Bar() { return dialog->pgbOverall->Position(); }
  std::wstring Estimate() { return WindowText(dialog->lblEstTimeRemaining->Handle()); }

  // A message waiting in the queue tells whether a position update dispatched the queue.
  void PostMarker() { PostMessageW(dialog->Handle(), WM_APP + 7, 0, 0); }
  // PM_NOREMOVE leaves the marker in the queue, so the question can be asked again. The filter
  // lets no other message count.
  bool MarkerWaiting() {
    MSG msg;
    return PeekMessageW(&msg, dialog->Handle(), WM_APP + 7, WM_APP + 7, PM_NOREMOVE);
  }
  // Takes out markers that a test left waiting, so that the next test does not find them.
  void TearDown() override {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_APP + 7, WM_APP + 7, PM_REMOVE)) {
    }
  }

  double now = 45000.5;  // noon, 15 March 2023
  // Declared after now and therefore destroyed before it, so the clock never reads a member that
  // is gone.
  std::unique_ptr<TVelProgressDialog> dialog;
};

TEST_F(ProgressDialog, StartsWithoutStatusLineAndWithHiddenEstimate) {
  const RECT client = Client();
  EXPECT_EQ(client.right, 383);
  EXPECT_EQ(client.bottom, 72);
  EXPECT_EQ(WindowText(dialog->Handle()), L"Progress");
  EXPECT_EQ(dialog->Title(), L"Progress");
  const LONG style = GetWindowLongW(dialog->Handle(), GWL_STYLE);
  EXPECT_FALSE(style & WS_SYSMENU) << "no system menu, no close box";
  EXPECT_TRUE(GetWindowLongW(dialog->Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  RECT window{};
  GetWindowRect(dialog->Handle(), &window);
  // Halves of odd sizes are cut to whole pixels, hence the tolerance of 1.
  EXPECT_NEAR((window.top + window.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  EXPECT_NEAR((window.left + window.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);

  EXPECT_FALSE(dialog->pnlStatusText->Visible());
  EXPECT_FALSE(dialog->ShowStatusText());
  ExpectRect(dialog->pnlProgressBar->Handle(), 0, 0, 383, 72);
  ExpectRect(dialog->pnlProgressBarPlaceholder->Handle(), 5, 10, 371, 21);
  ExpectRect(dialog->pgbOverall->Handle(), 0, 0, 371, 21);
  ExpectRect(dialog->pbCancel->Handle(), 301, 37, 75, 25);
  EXPECT_EQ(dialog->pnlProgressBarPlaceholder->Caption(), L"");
  EXPECT_EQ(dialog->pnlProgressBarPlaceholder->BevelOuter(), bvNone);
  EXPECT_EQ(dialog->lblStatus->Width(), 373);
  EXPECT_FALSE(dialog->lblStatus->AutoSize());
  EXPECT_EQ(dialog->StatusText(), L"");
  EXPECT_EQ(WindowText(dialog->pbCancel->Handle()), L"&Cancel");
  EXPECT_EQ(dialog->DefaultButton(), dialog->pbCancel);
  EXPECT_EQ(dialog->CancelButton(), dialog->pbCancel);
  EXPECT_TRUE(IsWindowEnabled(dialog->pbCancel->Handle()));
  EXPECT_FALSE(dialog->Cancel);
  EXPECT_FALSE(dialog->Indeterminate());
  EXPECT_EQ(dialog->pgbOverall->Min(), 0);
  EXPECT_EQ(dialog->pgbOverall->Max(), 100);

  // A control counts as visible to IsWindowVisible only when its parents are visible too, so the
  // labels can be judged only once the form is shown.
  dialog->ShowForm();
  EXPECT_FALSE(Shown(dialog->lblEstTimeRemainText));
  EXPECT_FALSE(Shown(dialog->lblEstTimeRemaining));
  dialog->SetShowTimeRemaining(true);
  EXPECT_TRUE(Shown(dialog->lblEstTimeRemainText));
  EXPECT_TRUE(Shown(dialog->lblEstTimeRemaining));
  EXPECT_EQ(WindowText(dialog->lblEstTimeRemainText->Handle()), L"Estimated time remaining:");
  EXPECT_EQ(Estimate(), L"<unknown>");
  ExpectRect(dialog->lblEstTimeRemainText->Handle(), 12, 40, dialog->lblEstTimeRemainText->Width(), 13);
  // The estimate keeps the layout's place unless its caption, drawn in a wider font, reaches it.
  const RECT caption = RectInParent(dialog->lblEstTimeRemainText->Handle());
  const RECT estimate = RectInParent(dialog->lblEstTimeRemaining->Handle());
  // The caption starts at 12, so the estimate stays at 140 for a caption of up to 119 pixels: 12 +
  // 119 + 9 is 140. At 120 pixels it moves to 141.
  EXPECT_EQ(estimate.left, std::max<LONG>(140, caption.right + 9));
  EXPECT_EQ(estimate.top, 40);
}

TEST_F(ProgressDialog, StatusLineGrowsTheDialogOnceAndCutsItsText) {
  dialog->ShowForm();
  dialog->SetShowStatusText(true);
  // The second call must change nothing: 72 + 29 is 101, and growing twice would give 130.
  dialog->SetShowStatusText(true);
  EXPECT_EQ(Client().bottom, 101);
  EXPECT_TRUE(Shown(dialog->pnlStatusText));
  ExpectRect(dialog->pnlStatusText->Handle(), 0, 0, 383, 29);
  // Only the panel moves down by the 29 pixels of the status line. Its children keep their places,
  // since those are relative to the panel.
  ExpectRect(dialog->pnlProgressBar->Handle(), 0, 29, 383, 72);
  ExpectRect(dialog->pnlProgressBarPlaceholder->Handle(), 5, 10, 371, 21);
  ExpectRect(dialog->pbCancel->Handle(), 301, 37, 75, 25);
  ExpectRect(dialog->lblStatus->Handle(), 5, 8, 373, 13);

  const std::wstring longText(200, L'W');
  dialog->SetStatusText(longText);
  // The dialog keeps the full text; only the label gets the shortened one.
  EXPECT_EQ(dialog->StatusText(), longText);
  const std::wstring shown = dialog->lblStatus->GetLabelText();
  EXPECT_TRUE(shown.ends_with(L"W..."));
  // The longest cut that fits: two characters more would not.
  EXPECT_GT(dialog->lblStatus->TextWidth(longText.substr(0, shown.size() - 2) + L"..."), 373);

  dialog->SetShowStatusText(false);
  // As with showing, a second call has no effect, or the height would fall to 43.
  dialog->SetShowStatusText(false);
  EXPECT_EQ(Client().bottom, 72);
  EXPECT_FALSE(Shown(dialog->pnlStatusText));
  ExpectRect(dialog->pbCancel->Handle(), 301, 37, 75, 25);
}

TEST_F(ProgressDialog, PositionsAreClampedAndSixtyFourBitPositionsScaled) {
  struct Step {
    const char* what;
    void (*apply)(TVelProgressDialog&);
    int bar;
  };
  // The steps share one dialog and build on each other, so their order matters. Percentages are
  // cut, not rounded: 1 of 3 is 33 and 2 of 3 is 66. The position outlives a change of range: 1
  // shows as 0 while the minimum is 2, and as 33 again once it is 0. An inverse position counts
  // back from the maximum, so 30 on 0..100 gives 70. A position of 1LL << 40 has to be limited
  // before its percentage is narrowed to the bar's int.
  const Step steps[] = {
      {"Max 3, Position 1", [](TVelProgressDialog& d) { d.Seti64Max(3); d.Seti64Position(1); }, 33},
      {"Position 2", [](TVelProgressDialog& d) { d.Seti64Position(2); }, 66},
      {"IncPosition to 3", [](TVelProgressDialog& d) { d.i64IncPosition(); }, 100},
      {"Position 4 beyond the maximum", [](TVelProgressDialog& d) { d.Seti64Position(4); }, 100},
      {"Min 2, Position 1 below it", [](TVelProgressDialog& d) { d.Seti64Min(2); d.Seti64Position(1); }, 0},
      {"Min 0 again", [](TVelProgressDialog& d) { d.Seti64Min(0); }, 33},
      {"InversePosition 0", [](TVelProgressDialog& d) { d.Seti64InversePosition(0); }, 100},
      {"InversePosition Max", [](TVelProgressDialog& d) { d.Seti64InversePosition(3); }, 0},
      {"7 GiB of 10 GiB", [](TVelProgressDialog& d) { d.Seti64Max(10LL << 30); d.Seti64Position(7LL << 30); }, 70},
      {"Position past 32 bits of percent", [](TVelProgressDialog& d) { d.Seti64Max(1); d.Seti64Position(1LL << 40); },
       100},
      {"Position 150 on 0..100", [](TVelProgressDialog& d) { d.SetPosition(150); }, 100},
      {"Position -5", [](TVelProgressDialog& d) { d.SetPosition(-5); }, 0},
      {"InversePosition 30", [](TVelProgressDialog& d) { d.SetInversePosition(30); }, 70},
      {"IncPosition", [](TVelProgressDialog& d) { d.IncPosition(); }, 71},
      {"Max 500, Position 450", [](TVelProgressDialog& d) { d.SetMax(500); d.SetPosition(450); }, 450},
      {"a 64-bit setter restores 0..100", [](TVelProgressDialog& d) { d.Seti64Max(4); d.Seti64Position(1); }, 25},
  };
  for (const Step& step : steps) {
    step.apply(*dialog);
    EXPECT_EQ(Bar(), step.bar) << step.what;
  }
  // SetMax(500) had given the bar a range of its own; the 64-bit setters put it back to 0..100,
  // because they hand the bar a percentage.
  EXPECT_EQ(dialog->pgbOverall->Max(), 100);
  EXPECT_EQ(dialog->i64Max(), 4);
  // The 64-bit values are kept as they were set, not as the percentage made from them.
  EXPECT_EQ(dialog->i64Position(), 1);
  EXPECT_EQ(dialog->i64Min(), 0);
}

TEST_F(ProgressDialog, EmptySixtyFourBitRangeRunsNoPositionUpdate) {
  dialog->SetPosition(40);
  dialog->SetMax(500);
  // Posted only after SetPosition, whose update would have dispatched it.
  PostMarker();
  dialog->Seti64Min(0);
  dialog->Seti64Position(0);
  EXPECT_EQ(Bar(), 40);
  EXPECT_EQ(dialog->pgbOverall->Max(), 100) << "the range is reset all the same";
  EXPECT_TRUE(MarkerWaiting()) << "no update, so no message was dispatched";

  // A maximum equal to the minimum has no percentage either.
  dialog->Seti64Min(5);
  // The width of the range is 0 here, and a percentage would have to divide by it. The bar
  // therefore keeps its 40.
  dialog->Seti64Max(5);
  EXPECT_EQ(Bar(), 40);
  EXPECT_TRUE(MarkerWaiting());

  // The range is now 0..5 with the position at 0, so there is a percentage again, and the bar
  // falls from 40 to 0.
  dialog->Seti64Min(0);
  EXPECT_EQ(Bar(), 0);
  EXPECT_FALSE(MarkerWaiting()) << "the update dispatched the queue";
}

TEST_F(ProgressDialog, EstimateFollowsTheClockFromTheShowing) {
  dialog->SetShowTimeRemaining(true);
  dialog->ShowForm();
  const double start = now;
  struct Row {
    double elapsed;  // days since the showing
    int position;    // on 0..100
    const wchar_t* label;
  };
  // The remaining time is elapsed * (100 - position) / position: 30 s at 25 give 90 s, and 999 s
  // at 10 give 8991 s, which is 2 hours and 29 minutes. At most the two largest units are shown
  // and the rest is cut. Times count in whole milliseconds, so 59.9996 s become a full minute
  // while 59.6 s show as 59. A position of 0, a negative time and a remainder of too many days
  // give no estimate, and 150 counts as 100.
  const Row rows[] = {
      {30 * Second, 25, L"1 minutes, 30 seconds"},
      {2 + 5.0 / 24, 50, L"2 days, 5 hours"},
      {59.6 * Second, 50, L"59 seconds"},
      {59.9996 * Second, 50, L"1 minutes, 0 seconds"},
      {3661 * Second, 50, L"1 hours, 1 minutes"},
      {1 * Second, 50, L"1 seconds"},
      {10 * Second, 0, L"<unknown>"},
      {10 * Second, 150, L"0 seconds"},
      {-10 * Second, 50, L"<unknown>"},  // the clock was set back
      {999 * Second, 10, L"2 hours, 29 minutes"},
      {700, 1, L"<unknown>"},  // 69,300 days
  };
  for (const Row& row : rows) {
    // Each row sets the time anew from the showing, so the clock may also run backwards from one
    // row to the next.
    now = start + row.elapsed;
    dialog->SetPosition(row.position);
    EXPECT_EQ(Estimate(), row.label) << row.elapsed / Second << " s at " << row.position;
  }

  // With a 64-bit range the estimate sees whole percentages only: 25.5 % counts as 25.
  now = start + 30 * Second;
  dialog->Seti64Max(1000);
  dialog->Seti64Position(255);
  // 30 s * 75 / 25 are 90 s. With the exact 25.5 % the label would say 1 minutes, 27 seconds.
  EXPECT_EQ(Estimate(), L"1 minutes, 30 seconds");

  // In the millisecond of the showing the label keeps what it had.
  now = start;
  dialog->SetPosition(50);
  // No time has passed, so the formula would give 0 seconds, which would promise an end that
  // nothing has measured.
  EXPECT_EQ(Estimate(), L"1 minutes, 30 seconds");

  // A new showing restarts the count.
  now = start + 100 * Second;
  dialog->ShowForm();
  now += 20 * Second;
  dialog->SetPosition(80);
  // 20 s * 20 / 80 are 5 s. Counted from the first showing, 120 s would have given 30 seconds.
  EXPECT_EQ(Estimate(), L"5 seconds");
}

TEST_F(ProgressDialog, EstimateIsNotComputedWhenHidden) {
  dialog->ShowForm();
  now += 30 * Second;
  dialog->SetPosition(25);
  // Had it been computed, 30 s at 25 would read 1 minutes, 30 seconds.
  EXPECT_EQ(Estimate(), L"<unknown>");
}

TEST_F(ProgressDialog, IndeterminateShowsExactlyOneBar) {
  dialog->ShowForm();
  EXPECT_TRUE(Shown(dialog->pgbOverall));
  EXPECT_FALSE(Shown(dialog->pgbIndeterminate));
  dialog->SetIndeterminate(true);
  EXPECT_TRUE(dialog->Indeterminate());
  EXPECT_FALSE(Shown(dialog->pgbOverall));
  EXPECT_TRUE(Shown(dialog->pgbIndeterminate));
  ExpectRect(dialog->pgbIndeterminate->Handle(), 0, 0, 371, 21);
  EXPECT_TRUE(GetWindowLongW(dialog->pgbIndeterminate->Handle(), GWL_STYLE) & PBS_MARQUEE);
  EXPECT_FALSE(dialog->IndeterminateRunning());
  EXPECT_EQ(dialog->IndeterminateUpdate(), 200);
  dialog->SetIndeterminateUpdate(30);
  dialog->SetIndeterminateRunning(true);
  EXPECT_TRUE(dialog->IndeterminateRunning());
  EXPECT_EQ(dialog->IndeterminateUpdate(), 30);
  // The marquee is still set to run at this point; leaving the mode has to swap the bars back
  // without its being stopped first.
  dialog->SetIndeterminate(false);
  EXPECT_FALSE(dialog->Indeterminate());
  EXPECT_TRUE(Shown(dialog->pgbOverall));
  EXPECT_FALSE(Shown(dialog->pgbIndeterminate));
}

TEST_F(ProgressDialog, CancelClickSetsTheFlagAndDisablesTheButton) {
  dialog->ShowForm();
  {
    // In place before the click, because SendMessageW returns only when the click has been
    // handled, and a modal box would hold it up until somebody closed it.
    TModalCloser unexpectedBox(L"Information", IDOK, 1500);
    SendMessageW(dialog->pbCancel->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(dialog->Cancel);
    EXPECT_FALSE(IsWindowEnabled(dialog->pbCancel->Handle()));
    EXPECT_TRUE(IsWindowVisible(dialog->Handle())) << "stopping is the caller's business";
    Application().ProcessMessages();
    EXPECT_FALSE(unexpectedBox.Found()) << "no message without ConfirmCancel";
  }
  SendMessageW(dialog->pbCancel->Handle(), BM_CLICK, 0, 0);  // disabled: nothing happens
  EXPECT_TRUE(dialog->Cancel);
}

TEST_F(ProgressDialog, ConfirmCancelShowsTheMessage) {
  dialog->SetConfirmCancel(true);
  dialog->ShowForm();
  // The closer has to exist before the click, which does not return while the message box is open.
  TModalCloser box(L"Information");
  SendMessageW(dialog->pbCancel->Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(box.Found());
  EXPECT_NE(box.FoundText().find(L"Operation cancelled by user"), std::wstring::npos) << box.FoundText();
  EXPECT_TRUE(dialog->Cancel);
}

TEST_F(ProgressDialog, EscInAModalShowingCancelsWithModalResult) {
  // With this set, cancelling also ends the modal loop with mrCancel. Without it the dialog stays
  // open after a cancel, as the tests of the button and of closing show.
  dialog->SetCancelSetsModalResult(true);
  // Created first, since ShowModal does not return until the dialog has been cancelled.
  TModalCloser esc(L"Progress", IDCANCEL);
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_TRUE(dialog->Cancel);
  EXPECT_FALSE(IsWindowEnabled(dialog->pbCancel->Handle()));
}

// The path starts after the parenthesis that closes the pass count. The first title has an inner
// pair, (E), and stopping at its end would give 32 instead of 42. A title without a path gives
// npos.
TEST(ProgressTitle, FindsWhereThePathStarts) {
  EXPECT_EQ(VelTitlePathStart(L"Shredding (US DoD 5220.22-M (E) pass 2/3) S:\\a\\b.txt"), 42u);
  EXPECT_EQ(VelTitlePathStart(L"Shredding (Zeros pass 1/1) \\\\server\\share\\x"), 27u);
  EXPECT_EQ(VelTitlePathStart(L"Shredding free space"), std::wstring::npos);
}

// A window's caption gives the file's name first, then its folder, then the operation; the folder
// gives way to the room first, and goes where not even its root fits. Widths here count characters,
// so that each row can be read off by eye.
TEST(ProgressTitle, TheNameComesFirstAndTheFolderGivesWay) {
  const auto chars = [](const std::wstring& text) { return static_cast<int>(text.size()); };
  const std::wstring report = L"Shredding (Zeros pass 1/3) C:\\Users\\me\\Documents\\report.docx";
  const std::wstring quarterly =
      L"Shredding (Gutmann pass 18/35) D:\\Finance\\Reports 2024\\Q3\\quarterly_sales_2024_final_version.xlsx";
  const std::wstring secret = L"\u0421\u0435\u043a\u0440\u0435\u0442\u043d\u044b\u0439 \u043e\u0442\u0447\u0451\u0442 "
                              L"\u0437\u0430 \u0442\u0440\u0435\u0442\u0438\u0439 \u043a\u0432\u0430\u0440\u0442\u0430\u043b.docx";
  const std::wstring verifyingSecret = L"Verifying C:\\\u0410\u0440\u0445\u0438\u0432\\" + secret;
  struct Row {
    std::wstring title;
    int room;
    std::wstring shown;
  };
  const Row rows[] = {
      {report, 64, L"report.docx (C:\\Users\\me\\Documents) - Shredding (Zeros pass 1/3)"},  // exact fit
      {report, 63, L"report.docx (C:\\Use\u2026\\me\\Documents) - Shredding (Zeros pass 1/3)"},
      {report, 57, L"report.docx (C:\\\u2026\\Documents) - Shredding (Zeros pass 1/3)"},
      {report, 52, L"report.docx (C:\\\u2026\\Do\u2026s) - Shredding (Zeros pass 1/3)"},
      {report, 48, L"report.docx - Shredding (Zeros pass 1/3)"},
      {report, 10, L"report.docx - Shredding (Zeros pass 1/3)"},  // the system cuts its end
      {quarterly, 90,
       L"quarterly_sales_2024_final_version.xlsx (D:\\Fina\u20262024\\Q3) - Shredding (Gutmann pass 18/35)"},
      {verifyingSecret, 50, secret + L" - Verifying"},
      {L"Verifying C:\\report.docx", 100, L"report.docx (C:\\) - Verifying"},
      {L"Shredding (Zeros pass 1/1) \\\\server\\share\\x.txt", 100, L"x.txt (\\\\server\\share) - Shredding (Zeros pass 1/1)"},
      {L"Shredding free space", 5, L"Shredding free space"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.title) + " in " + std::to_string(row.room));
    EXPECT_EQ(VelProgressCaption(row.title, row.room, chars), row.shown);
  }
}

// The engine names the file by its short name; the window shows the real one, its folders cut in the
// middle with "\u2026" when the caption is too narrow, the file's name whole and first.
TEST_F(ProgressDialog, TheTitleShowsTheLongNameShortenedInTheMiddle) {
  ScratchDir dir;
  const std::wstring folder = dir / L"A very long folder name for the title";
  MakeDir(folder);
  const std::wstring file = folder + L"\\Another long name of a document.txt";
  WriteFileText(file, "x");
  wchar_t shortPath[MAX_PATH];
  ASSERT_GT(GetShortPathNameW(file.c_str(), shortPath, MAX_PATH), 0u);
  ASSERT_NE(std::wstring(shortPath), file);

  dialog->SetBounds(0, 0, 480, dialog->Height());
  dialog->SetProgressTitle(L"Shredding (Zeros pass 1/1) " + std::wstring(shortPath));
  const std::wstring title = dialog->Title();
  EXPECT_TRUE(title.starts_with(L"Another long name of a document.txt (" + file.substr(0, 3))) << title.c_str();
  EXPECT_TRUE(title.ends_with(L") - Shredding (Zeros pass 1/1)")) << title.c_str();
  EXPECT_NE(title.find(L"\u2026"), std::wstring::npos) << title.c_str();

  // Wide enough, the whole long path stands there.
  dialog->SetBounds(0, 0, 1200, dialog->Height());
  dialog->SetProgressTitle(L"Shredding (Zeros pass 1/1) " + std::wstring(shortPath));
  EXPECT_EQ(dialog->Title(), L"Another long name of a document.txt (" + folder + L") - Shredding (Zeros pass 1/1)");
}

// The estimate's text in seconds ("<unknown>": -1).
int64_t EstimateSeconds(const std::wstring& text) {
  long long first = 0, second = 0;
  wchar_t unit[16] = {};
  // The second number is optional: "59 seconds" fills two fields and "1 minutes, 30 seconds"
  // three, while "<unknown>" fills none. The width of 15 leaves room for the terminator in unit.
  if (swscanf(text.c_str(), L"%lld %15l[a-z], %lld", &first, unit, &second) < 2) return -1;
  const std::wstring big = unit;
  if (big == L"seconds") return first;
  if (big == L"minutes") return first * 60 + second;
  if (big == L"hours") return (first * 60 + second) * 60;
  // What is left are days followed by hours: "2 days, 5 hours" gives 53 * 3600 = 190800. Units
  // that the label cut off are lost here too.
  return (first * 24 + second) * 3600;
}

// The bar and its estimate cover every pass of an item, not only the pass under way (which would
// promise the end of the item at the end of each pass). Each block takes one second here: at the
// start of each pass the estimate is never less than the time truly left, and falls from pass to
// pass but for the bar's whole percentages.
TEST(ProgressOfAnItem, TheEstimateFallsSteadilyOverEveryPass) {
  InitApplication();
  ScratchDir dir;
  const std::wstring file = dir / L"gutmann.bin";
  constexpr int32_t BlockSize = 64 << 10;
  constexpr int64_t BlocksPerPass = 4;
  WriteFileBytes(file, std::vector<uint8_t>(BlocksPerPass * BlockSize, 'g'));
  TVelProgressDialog* shown = nullptr;
  TProgressDisplay display;
  // The dialog belongs to the caller of Show, so shown is only borrowed and is used solely in the
  // pass handler, while the overwrite runs.
  display.Show = [&](TProgressKind, const std::wstring& title, int64_t) -> std::unique_ptr<IShredProgress> {
    auto dialog = std::make_unique<TVelProgressDialog>();
    shown = dialog.get();
    TVelProgressDialog& d = *dialog;
    // The clock is driven by progress itself: the position divided by the block size is the number
    // of finished blocks, and each adds one second, or 1/86400 of a day. The dialog holds this
    // clock, so the reference to the dialog lasts as long as the clock does.
    d.SetClock([&d] { return 45000.0 + static_cast<double>(d.i64Position() / BlockSize) / 86400; });
    d.SetShowTimeRemaining(true);
    d.SetTitle(title);
    d.ShowForm();
    return dialog;
  };
  display.Pump = [] { Application().ProcessMessages(); };
  TShredder shredder(nullptr);
  shredder.SetDisplay(display);
  shredder.SetIntMethod(smGutmann);
  shredder.SetIntFileBufferSize(BlockSize);
  std::vector<int64_t> estimates;  // at the start of each pass
  shredder.SetOnStartingFileOverwritePass([&](TShredder*, const std::wstring&, int32_t pass, int32_t passes) {
    EXPECT_NE(shown->Title().find(L"pass " + std::to_wstring(pass) + L"/" + std::to_wstring(passes)),
              std::wstring::npos) << shown->Title().c_str();
    estimates.push_back(EstimateSeconds(shown->lblEstTimeRemaining->Caption()));
  });
  EXPECT_EQ(shredder.OverwriteItem(file, false, false, nullptr, true), srSuccess);
  ASSERT_EQ(estimates.size(), 35u);
  // 35 passes of 4 blocks make 140 seconds in all.
  const int64_t total = 35 * BlocksPerPass;
  EXPECT_EQ(estimates[0], -1) << "nothing is measured before the first block";
  for (size_t pass = 2; pass <= estimates.size(); ++pass) {
    SCOPED_TRACE(pass);
    const int64_t left = total - static_cast<int64_t>(pass - 1) * BlocksPerPass;
    // Cutting the percentage can only lengthen the estimate. At the start of pass 2, 4 of 140
    // blocks are 2.86 %, counted as 2, so 4 s * 98 / 2 promise 196 s where 136 are left. The one
    // second allowed below is for the label, which drops fractions.
    EXPECT_GE(estimates[pass - 1], left - 1);
    // Pass 2 has nothing to be compared with, since the estimate before it is the -1 of pass 1.
    if (pass > 2) {
      EXPECT_LE(estimates[pass - 1], estimates[pass - 2] + total / 100 + 1);
    }
  }
  // 136 of 140 blocks count as 97 %, and 136 s * 3 / 97 are a little over 4 s.
  EXPECT_LE(estimates.back(), BlocksPerPass + 1) << "the last pass is all that is left";
}

// Alt+F4, or anything else that closes the window, asks to cancel; the window stays until its
// operation ends, so that it can still be seen and asked.
TEST_F(ProgressDialog, ClosingTheWindowIsCancel) {
  dialog->ShowForm();
  // The command is sent directly because the dialog has neither a system menu nor a close box to
  // click. SendMessageW returns after it has been handled, so the flag can be checked at once.
  SendMessageW(dialog->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(dialog->Cancel);
  EXPECT_FALSE(IsWindowEnabled(dialog->pbCancel->Handle()));
  EXPECT_TRUE(IsWindowVisible(dialog->Handle()));
}

}  // namespace
