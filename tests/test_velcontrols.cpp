// The truncating label and the marquee bar on real windows; the base form's creation step.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "support/GuiSupport.h"
#include "ui/VelComCtrls.h"
#include "ui/VelForms.h"
#include "ui/VelStdCtrls.h"

using namespace testing_support;

namespace {

// A form holding the two controls under test. The constructor builds the layout, looks both
// controls up by name, installs a counting handler and only then calls DoCreate, because a handler
// set later could not count that call.
class TTestForm : public TVelForm {
public:
  TTestForm() {
    static const TFormLayout layout = {
        L"Controls", 300, 100, bsSingle, true,
        {
            {MakeControl<TVelTruncatingLabel>, L"label", nullptr, 8, 8, 200, 13, L"", -1, lfNoAutoSize},
            {MakeControl<TVelProgressBarIndeterminate>, L"bar", nullptr, 8, 40, 200, 17, L"", -1, 0},
        },
    };
    BuildLayout(layout);
    label = Find<TVelTruncatingLabel>(L"label");
    bar = Find<TVelProgressBarIndeterminate>(L"bar");
    SetOnCreate([this] { ++created; });
    DoCreate();
  }
  TVelTruncatingLabel* label;
  TVelProgressBarIndeterminate* bar;
  int created = 0;
};

class VelControls : public ::testing::Test {
protected:
  // gtest makes a new fixture for each test, so every test gets a form of its own and no caption,
  // width or marquee state carries over.
  void SetUp() override {
    InitApplication();
    form = std::make_unique<TTestForm>();
  }
  std::unique_ptr<TTestForm> form;
};

TEST_F(VelControls, BaseFormRunsTheCreationStepOnce) { EXPECT_EQ(form->created, 1); }

TEST_F(VelControls, TruncatingLabelCutsWhatItDrawsNotItsCaption) {
  TVelTruncatingLabel& label = *form->label;
  const int dots = label.TextWidth(L"...");
  // The rows below only make sense in a font where these widths differ. If "Wom..." were as wide
  // as "Womb...", the longer text would fit the same room and the third row would expect the wrong
  // one.
  ASSERT_LT(label.TextWidth(L".."), dots);
  ASSERT_LT(label.TextWidth(L"Wom..."), label.TextWidth(L"Wombat"));
  ASSERT_LT(label.TextWidth(L"Wom..."), label.TextWidth(L"Womb..."));
  struct Row {
    const wchar_t* caption;
    int width;
    const wchar_t* drawn;
  };
  // Widths are measured with the label's own TextWidth, so the rows do not depend on a particular
  // font. As the room shrinks the letters go first; one pixel less than three dots leaves two,
  // then one, and a width of zero leaves nothing.
  const Row rows[] = {
      {L"Shredding", label.TextWidth(L"Shredding"), L"Shredding"},  // exact fit
      {L"", 0, L""},
      {L"Wombat", label.TextWidth(L"Wom..."), L"Wom..."},
      {L"Wombat", dots, L"..."},
      {L"Wombat", dots - 1, L".."},
      {L"Wombat", label.TextWidth(L"."), L"."},
      {L"Wombat", 0, L""},
  };
  for (const Row& row : rows) {
    label.SetCaption(row.caption);
    label.SetWidth(row.width);
    EXPECT_EQ(label.GetLabelText(), row.drawn) << testing::PrintToString(row.caption) << " in " << row.width;
    EXPECT_EQ(label.Caption(), row.caption);
    EXPECT_EQ(WindowText(label.Handle()), row.caption);
  }
}

// A path is cut where it says least: the folders first, the name only when "root…\name" does not
// fit. Widths here count characters, so that each row can be read off by eye.
TEST(FitPath, FoldersGiveWayBeforeTheName) {
  const auto chars = [](const std::wstring& text) { return static_cast<int>(text.size()); };
  const std::wstring path = L"C:\\Users\\me\\Documents\\Report - part two.bin";  // 43 characters
  struct Row {
    const wchar_t* path;
    int room;
    const wchar_t* shown;
  };
  // The room includes the two characters of "H ". With 20 the folders are down to one ellipsis and
  // the name is cut as well: 2 for the prefix, 3 for the root, 1 for the ellipsis, 1 for the
  // backslash and 13 for the shortened name.
  const Row rows[] = {
      {path.c_str(), 45, L"H C:\\Users\\me\\Documents\\Report - part two.bin"},  // exact fit
      {path.c_str(), 44, L"H C:\\Users\\me\u2026ocuments\\Report - part two.bin"},
      {path.c_str(), 35, L"H C:\\User\u2026nts\\Report - part two.bin"},
      {path.c_str(), 28, L"H C:\\\u2026\\Report - part two.bin"},
      {path.c_str(), 20, L"H C:\\\u2026\\Report\u2026wo.bin"},
      {path.c_str(), 0, L"H C:\\\u2026\\\u2026"},  // the text before the path stays whole
      {L"\\\\server\\share\\dir\\sub\\file.txt", 28, L"H \\\\server\\share\\d\u2026\\file.txt"},
      {L"\\\\?\\S:\\folder\\file.txt", 19, L"H \\\\?\\S:\\\u2026\\file.txt"},
      {L"a very long name.txt", 11, L"H a ve\u2026.txt"},
      {L"C:\\Old mail\\Archive\\", 15, L"H C:\\\u2026\\Archive\\"},  // a folder keeps its backslash
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(row.path)) + " in " + std::to_string(row.room));
    const std::wstring shown = VelFitPath(L"H ", row.path, row.room, chars);
    EXPECT_EQ(shown, row.shown);
    // The shortest form of the first path has 8 characters, so a room of 0 may be exceeded up to
    // that length.
    EXPECT_LE(chars(shown), std::max(row.room, chars(L"H C:\\\u2026\\\u2026")));
  }
}

// The marquee messages that reach the bar's window.
std::vector<std::pair<WPARAM, LPARAM>> MarqueeMessages;
WNDPROC BarProc = nullptr;

// Passes every message on, the recorded ones too, so the bar keeps working while it is watched.
LRESULT CALLBACK RecordingProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == PBM_SETMARQUEE) MarqueeMessages.emplace_back(wParam, lParam);
  return CallWindowProcW(BarProc, wnd, msg, wParam, lParam);
}

TEST_F(VelControls, MarqueeMessageCarriesTheDelayOfTheLastSwitch) {
  TVelProgressBarIndeterminate& bar = *form->bar;
  EXPECT_TRUE(GetWindowLongW(bar.Handle(), GWL_STYLE) & PBS_MARQUEE);
  EXPECT_FALSE(bar.Marquee());
  EXPECT_EQ(bar.MarqueeUpdate(), 200);

  MarqueeMessages.clear();
  BarProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(bar.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc)));
  bar.SetMarquee(false);  // never on, still sent
  bar.SetMarquee(true);
  bar.SetMarqueeUpdate(50);
  EXPECT_EQ(MarqueeMessages.size(), 2u) << "the new delay waits for the next switch";
  bar.SetMarquee(true);
  bar.SetMarquee(false);
  // Put back before the form goes, so that later messages reach the bar's own procedure directly.
  SetWindowLongPtrW(bar.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BarProc));

  // Each pair is the on/off switch and the delay. Setting the delay to 50 while the bar runs sends
  // nothing, so 50 first shows in the third pair.
  const std::vector<std::pair<WPARAM, LPARAM>> expected = {{0, 200}, {1, 200}, {1, 50}, {0, 50}};
  EXPECT_EQ(MarqueeMessages, expected);
  EXPECT_FALSE(bar.Marquee());
  EXPECT_EQ(bar.MarqueeUpdate(), 50);
}

}  // namespace
