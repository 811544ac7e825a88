// Where the controls of the windows stand on any screen: the arrangement computed for a table of dots per
// inch, work areas and caption widths, and read back from real windows on the smaller screens.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/Unit1.h"
#include "base/Handles.h"
#include "gui/Forms.h"
#include "gui/WindowDC.h"
#include "support/GuiSupport.h"
#include "ui/FileList_U.h"

using namespace testing_support;

namespace {

struct TScreen {
  int Dpi;
  int Width, Height;  // of the work area
};

const TScreen Screens[] = {
    {96, 800, 600},   {96, 1024, 768},   {96, 1366, 768},   {96, 1560, 960},   {120, 1024, 768},
    {144, 800, 600},  {144, 1024, 768},  {144, 1366, 768},  {144, 1560, 960},  {192, 800, 600},
    {192, 1024, 768}, {192, 1366, 768},  {192, 1560, 960},  {192, 640, 480},
};

std::string Named(const TScreen& screen) {
  return std::to_string(screen.Width) + "x" + std::to_string(screen.Height) + " at " + std::to_string(screen.Dpi) +
         " dpi";
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Whether two rectangles overlap or touch.
bool Meet(const RECT& a, const RECT& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

std::string Text(const RECT& r) {
  std::string text(1, '(');
  text += std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
          std::to_string(r.bottom) + ")";
  return text;
}

// A planned entry of a layout table, with the room its caption needs drawn in a font of a given size.
struct TEntry {
  std::wstring Name;
  int CaptionWidth;
};

// The captions measured in the system's dialog font at 96 dpi, then taken as drawn at the screen's dots
// per inch in a font `larger` times that size, with a button's frame or a check box's box beside them.
std::vector<TEntry> Entries(const TFormLayout& layout, int dpi, double larger) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  const TGdiObject font(CreateFontIndirectW(&metrics.lfMessageFont));
  const TWindowDC dc(nullptr, font.Get());
  std::vector<TEntry> entries;
  for (const TLayoutItem& item : layout.Items) {
    if (!PlannedItem(item)) continue;
    const bool button = item.Create == &MakeControl<TButton>, checkBox = item.Create == &MakeControl<TCheckBox>;
    std::wstring caption = item.Caption ? item.Caption : L"";
    std::erase(caption, L'&');
    const double drawn = dc.TextWidth(caption) * larger + (button ? 4 : 17);
    entries.push_back(TEntry{item.Name, button || checkBox ? static_cast<int>(drawn * dpi / 96 + 0.5) : 0});
  }
  return entries;
}

// A window's frame at the dots per inch, as Windows 10 draws a sizeable one.
SIZE FrameAt(int dpi) { return SIZE{16 * dpi / 96, 39 * dpi / 96}; }

// No two controls meet; each is as wide as its caption needs and inside the client area; controls that
// stand side by side keep the order they are drawn in.
void ExpectWhole(const std::vector<RECT>& rects, const std::vector<RECT>& natural, const std::vector<TEntry>& entries,
                 SIZE client) {
  const RECT area{0, 0, client.cx, client.cy};
  for (size_t i = 0; i < rects.size(); ++i) {
    SCOPED_TRACE(entries[i].Name + L" " + Wide(Text(rects[i])));
    EXPECT_TRUE(Inside(rects[i], area)) << client.cx << "x" << client.cy;
    EXPECT_GE(rects[i].right - rects[i].left, entries[i].CaptionWidth);
    for (size_t j = i + 1; j < rects.size(); ++j) {
      EXPECT_FALSE(Meet(rects[i], rects[j])) << "meets " << Narrow(entries[j].Name)
                                             << " " << Text(rects[j]);
      const bool sideBySide = rects[i].top < rects[j].bottom && rects[j].top < rects[i].bottom &&
                              natural[i].top < natural[j].bottom && natural[j].top < natural[i].bottom;
      if (sideBySide && natural[i].right <= natural[j].left) {
        EXPECT_LT(rects[i].right, rects[j].left);
      }
      if (sideBySide && natural[j].right <= natural[i].left) {
        EXPECT_LT(rects[j].right, rects[i].left);
      }
    }
  }
}

struct TNamedLayout {
  const wchar_t* Name;
  const TFormLayout& Layout;
};

// Every screen of the table, captions in the dialog font's size and in larger ones: the window opens
// at its natural size where that fits, else at the work area's size, and no smaller than the controls
// need; there and at every size the user can drag it to, no control meets another or leaves the client
// area, and none is narrower than its caption.
TEST(Layout, NoControlMeetsAnotherOnAnyScreen) {
  const TNamedLayout layouts[] = {{L"main window", MainWindowLayout()}, {L"report", ReportLayout()}};
  for (const TNamedLayout& named : layouts)
    for (const TScreen& screen : Screens)
      for (double larger : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(std::wstring(named.Name) + L", " + Wide(Named(screen)) +
                     L", font x" + std::to_wstring(larger));
        const std::vector<TEntry> entries = Entries(named.Layout, screen.Dpi, larger);
        std::vector<int> widths;
        for (const TEntry& entry : entries) widths.push_back(entry.CaptionWidth);
        const double scale = screen.Dpi / 96.0;
        const TLayoutPlan plan = PlanLayout(named.Layout, scale, scale, widths);
        const SIZE frame = FrameAt(screen.Dpi);
        const SIZE room{screen.Width - frame.cx, screen.Height - frame.cy};
        const SIZE natural = plan.Natural();
        const SIZE opened = plan.Minimum(room);
        if (natural.cx <= room.cx && natural.cy <= room.cy) {
          EXPECT_EQ(opened.cx, natural.cx);
          EXPECT_EQ(opened.cy, natural.cy);
        } else {
          EXPECT_EQ(opened.cx, std::max<int>(plan.SmallestWidth(), std::min<int>(natural.cx, room.cx)));
          EXPECT_GE(opened.cy, plan.SmallestHeight(opened.cx));
        }
        // In the dialog font's size every window fits a screen of 512 x 384 of the table's pixels (1024 x
        // 768 at 192 dpi) or more.
        if (larger == 1.0 && screen.Width * 96 / screen.Dpi >= 512 && screen.Height * 96 / screen.Dpi >= 384) {
          EXPECT_LE(opened.cx, room.cx);
          EXPECT_LE(opened.cy, room.cy);
        }
        const std::vector<RECT> drawn = plan.Arrange(natural);
        for (int width = opened.cx; width <= natural.cx + 64; width += 5)
          for (int height : {static_cast<int>(opened.cy), static_cast<int>(natural.cy) + 40}) {
            const SIZE client{width, std::max<int>(height, plan.SmallestHeight(width))};
            if (client.cy < opened.cy) continue;
            ExpectWhole(plan.Arrange(client), drawn, entries, client);
            if (HasFailure()) return;  // one case's rectangles say enough
          }
      }
}

// Where even the least arrangement is larger than the work area, the window keeps that size; the
// controls then reach past the work area, never over each other.
TEST(Layout, BelowTheLeastSizeTheControlsKeepTheirRoom) {
  const std::vector<TEntry> entries = Entries(MainWindowLayout(), 192, 1.0);
  std::vector<int> widths;
  for (const TEntry& entry : entries) widths.push_back(entry.CaptionWidth);
  const TLayoutPlan plan = PlanLayout(MainWindowLayout(), 2, 2, widths);
  const SIZE least = plan.Minimum(SIZE{200, 150});
  EXPECT_EQ(least.cx, plan.SmallestWidth());
  EXPECT_EQ(least.cy, plan.SmallestHeight(least.cx));
  EXPECT_GT(least.cx, 200);
  const std::vector<RECT> arranged = plan.Arrange(SIZE{200, 150});
  const std::vector<RECT> atLeast = plan.Arrange(least);
  for (size_t i = 0; i < arranged.size(); ++i) EXPECT_TRUE(EqualRect(&arranged[i], &atLeast[i])) << i;
  ExpectWhole(atLeast, plan.Arrange(plan.Natural()), entries, least);
}

// The rows give way in order on the hard screen of 1024 x 768 at 192 dpi: the list shrinks to fit the
// height, and the buttons' row, which no longer fits side by side with its gaps, flows: About stays
// to the right of Close, both whole.
TEST(Layout, OnTheSmallScreenAtTwiceTheDpiTheButtonsRowFlows) {
  const std::vector<TEntry> entries = Entries(MainWindowLayout(), 192, 1.0);
  std::vector<int> widths;
  for (const TEntry& entry : entries) widths.push_back(entry.CaptionWidth);
  const TLayoutPlan plan = PlanLayout(MainWindowLayout(), 2, 2, widths);
  const SIZE frame = FrameAt(192);
  const SIZE opened = plan.Minimum(SIZE{1024 - frame.cx, 768 - frame.cy});
  EXPECT_EQ(opened.cx, 1024 - frame.cx);
  EXPECT_EQ(opened.cy, 768 - frame.cy);
  const std::vector<RECT> rects = plan.Arrange(opened), natural = plan.Arrange(plan.Natural());
  const auto at = [&](const wchar_t* name) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.Name == name; });
    return rects[static_cast<size_t>(found - entries.begin())];
  };
  const auto drawnAt = [&](const wchar_t* name) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.Name == name; });
    return natural[static_cast<size_t>(found - entries.begin())];
  };
  EXPECT_LT(at(L"lst1").bottom - at(L"lst1").top, drawnAt(L"lst1").bottom - drawnAt(L"lst1").top);
  EXPECT_GT(at(L"btn4").left, at(L"btn2").right);
  EXPECT_EQ(at(L"btn4").right, opened.cx - (drawnAt(L"btn1").left));  // at the row's margin
  EXPECT_GT(at(L"btn4").top, at(L"lst1").bottom);
  ExpectWhole(rects, natural, entries, opened);
}

// ---- Real windows

// The controls that the form places, as the screen shows them.
std::vector<RECT> ShownRects(TForm& form) {
  std::vector<RECT> rects;
  for (TControl* control : form.PlannedControls()) rects.push_back(RectInParent(control->Handle()));
  return rects;
}

// Each caption drawn whole: its text in the control's font, with a button's frame or a check box's box.
void ExpectCaptionsWhole(TForm& form) {
  for (TControl* control : form.PlannedControls()) {
    const bool button = dynamic_cast<TButton*>(control) != nullptr;
    if (!button && dynamic_cast<TCheckBox*>(control) == nullptr) continue;
    std::wstring text = WindowText(control->Handle());
    std::erase(text, L'&');
    SCOPED_TRACE(text);
    EXPECT_LE(TWindowDC(control->Handle(), control->Font()).TextWidth(text) + (button ? 4 : 13), control->Width());
  }
}

void ExpectOpenedWhole(TForm& form, const RECT& work) {
  RECT window{}, client{};
  GetWindowRect(form.Handle(), &window);
  GetClientRect(form.Handle(), &client);
  const SIZE least = form.MinimumSize();
  if (least.cx <= work.right - work.left && least.cy <= work.bottom - work.top) {
    EXPECT_TRUE(Inside(window, work)) << Text(window);
  } else {
    EXPECT_EQ(window.left, work.left);
    EXPECT_EQ(window.top, work.top);
  }
  EXPECT_GE(window.right - window.left, least.cx);
  EXPECT_GE(window.bottom - window.top, least.cy);
  const std::vector<RECT> rects = ShownRects(form);
  for (size_t i = 0; i < rects.size(); ++i) {
    TControl* control = form.PlannedControls()[i];
    SCOPED_TRACE(control->Name() + L" " + WindowText(control->Handle()));
    EXPECT_TRUE(Inside(rects[i], client)) << Text(rects[i]) << " in " << Text(client);
    for (size_t j = i + 1; j < rects.size(); ++j)
      EXPECT_FALSE(Meet(rects[i], rects[j])) << Text(rects[i]) << " meets "
                                             << Narrow(form.PlannedControls()[j]->Name())
                                             << " " << Text(rects[j]);
  }
  ExpectCaptionsWhole(form);
}

// The main window and the report, made for real at 144 and 192 dpi on each work area of the table
// (a test's stand-in for the monitor's): each opens inside the work area, or at its top left corner
// where even its least size is larger, and no control meets another or leaves the client area. The
// normal run starts this test again at each of those dots per inch.
TEST(Layout, RealWindowsOpenWholeOnTheSmallScreens) {
  const std::wstring self = L"Layout.RealWindowsOpenWholeOnTheSmallScreens";
  const DWORD dpi = DpiOfThisRun();
  if (dpi == 0) {
    for (DWORD other : {144, 192}) {
      SCOPED_TRACE(other);
      EXPECT_EQ(RunSelfAtDpi(other, self), 0u);
    }
    return;
  }
  InitApplication();
  RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey);
  for (const TScreen& screen : Screens) {
    if (screen.Dpi != static_cast<int>(dpi)) continue;
    SCOPED_TRACE(Named(screen));
    const RECT work{0, 0, screen.Width, screen.Height};
    OverrideWorkArea(work);
    {
      TForm1 form(nullptr, {L"C:\\Users\\me\\Documents\\Quarterly figures 2024.xlsx"});
      ExpectOpenedWhole(form, work);
    }
    {
      TFileList_F report;
      report.pbSaveRecord->Show();
      ExpectOpenedWhole(report, work);
    }
    OverrideWorkArea(std::nullopt);
  }
}

}  // namespace
