// The main window, read back from its real controls.
#include <gtest/gtest.h>

#include <memory>

#include "app/Unit1.h"
#include "support/GuiSupport.h"

using namespace testing_support;

namespace {

class MainWindow : public ::testing::Test {
protected:
  void SetUp() override { InitApplication(); }
  std::unique_ptr<TForm1> Create(std::vector<std::wstring> args = {}) {
    return std::make_unique<TForm1>(nullptr, std::move(args));
  }
};

TEST_F(MainWindow, ControlsSitWhereTheLayoutPutsThem) {
  auto form = Create();
  struct Row {
    TControl* control;
    int left, top, width, height;
    const wchar_t* caption;
    bool visible;
  };
  const Row rows[] = {
      {form->lst1, 3, 40, 561, 385, L"", true},
      {form->btn3, 216, 8, 75, 25, L"&Break", false},
      {form->btn5, 456, 14, 89, 25, L"Remove from list", true},
      {form->btn1, 16, 464, 75, 25, L"&Shredder", true},
      {form->btn2, 304, 464, 75, 25, L"&Close", true},
      {form->btn4, 448, 464, 75, 25, L"&About", true},
      {form->chk1, 16, 504, 97, 17, L"Show progress", true},
      {form->chk2, 128, 504, 97, 17, L"Verify", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(WindowText(row.control->Handle()));
    ExpectRect(row.control->Handle(), row.left, row.top, row.width, row.height);
    EXPECT_EQ(WindowText(row.control->Handle()), row.caption);
    EXPECT_EQ((GetWindowLongW(row.control->Handle(), GWL_STYLE) & WS_VISIBLE) != 0, row.visible);
  }
  const RECT combo = RectInParent(form->cbb1->Handle());
  EXPECT_EQ(combo.left, 112);
  EXPECT_EQ(combo.top, 464);
  EXPECT_EQ(combo.right - combo.left, 177);
  const RECT label = RectInParent(form->lbl1->Handle());
  EXPECT_EQ(label.left, 19);
  EXPECT_EQ(label.top, 432);
  EXPECT_EQ(label.bottom - label.top, 13);
  EXPECT_EQ(form->lbl1->Caption(), L"");

  const LONG listStyle = GetWindowLongW(form->lst1->Handle(), GWL_STYLE);
  EXPECT_TRUE(listStyle & LBS_EXTENDEDSEL);
  EXPECT_EQ(SendMessageW(form->lst1->Handle(), LB_GETITEMHEIGHT, 0, 0), 13);
  EXPECT_EQ(form->lst1->Count(), 0);
  EXPECT_FALSE(form->chk1->Checked());
  EXPECT_FALSE(form->chk2->Checked());
  EXPECT_FALSE(form->Beenden());

  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form->btn1->Handle(), WM_GETFONT, 0, 0)), sizeof(font), &font);
  EXPECT_EQ(font.lfHeight, -11);
  EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
}

TEST_F(MainWindow, WindowIsCentredWithItsClientArea) {
  auto form = Create();
  EXPECT_EQ(WindowText(form->Handle()), L"Brisan 1.1");
  RECT client{}, window{};
  GetClientRect(form->Handle(), &client);
  GetWindowRect(form->Handle(), &window);
  EXPECT_EQ(client.right, 614);
  EXPECT_EQ(client.bottom, 570);
  EXPECT_NEAR((window.left + window.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((window.top + window.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
}

TEST_F(MainWindow, TabOrderFollowsTheLayout) {
  auto form = Create();
  std::vector<HWND> order;
  for (HWND w = GetWindow(form->Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (GetWindowLongW(w, GWL_STYLE) & WS_TABSTOP) order.push_back(w);
  const std::vector<HWND> expected = {form->btn1->Handle(), form->cbb1->Handle(), form->btn2->Handle(),
                                      form->btn3->Handle(), form->chk1->Handle(), form->lst1->Handle(),
                                      form->btn4->Handle(), form->btn5->Handle(), form->chk2->Handle()};
  EXPECT_EQ(order, expected);
}

TEST_F(MainWindow, MethodListOffersSixMethodsWithDoDSelected) {
  auto form = Create();
  const std::vector<std::wstring> expected = {L"Zeros",
                                              L"Pseudorandom data",
                                              L"RCMP (DSX)",
                                              L"US DoD 5220.22-M (E) 3x",
                                              L"US DoD 5220.22-M (ECE) 7x",
                                              L"Gutmann (35 pass)"};
  ASSERT_EQ(form->cbb1->Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(form->cbb1->Item(i), expected[i]);
  EXPECT_EQ(form->cbb1->ItemIndex(), 3);
  EXPECT_TRUE((GetWindowLongW(form->cbb1->Handle(), GWL_STYLE) & 3) == CBS_DROPDOWNLIST);
}

TEST_F(MainWindow, CommandLineSwitchesChooseTheMethodAndNamesFillTheList) {
  const std::wstring longName(400, L'x');
  struct Case {
    std::vector<std::wstring> args;
    int index;
    std::vector<std::wstring> items;
  };
  const Case cases[] = {
      {{L"/dod1", L"a.txt", L"/zero"}, 0, {L"a.txt"}},
      {{L"/DOD1"}, 4, {}},
      {{L"/DOD"}, 3, {}},
      {{L"/Gut"}, 5, {}},
      {{L"-GUT", L"/GUT2"}, 3, {L"-GUT", L"/GUT2"}},
      {{L"/rcmp", L"/PSEUDO"}, 1, {}},
      {{L"b.txt", L"/RCMP", L"C:\\x y\\c"}, 2, {L"b.txt", L"C:\\x y\\c"}},
      // An empty name names nothing and is never listed.
      {{L"", longName, L"\u00e9t\u00e9.txt", L"\"quote", L"/\u0131GUT"},
       3,
       {longName, L"\u00e9t\u00e9.txt", L"\"quote", L"/\u0131GUT"}},
  };
  for (const Case& c : cases) {
    auto form = Create(c.args);
    EXPECT_EQ(form->cbb1->ItemIndex(), c.index);
    EXPECT_EQ(form->lst1->Items(), c.items);
  }
}

TEST_F(MainWindow, DroppedFilesAreAppendedInOrderEvenTwice) {
  auto form = Create({L"first"});
  const DWORD effect = SimulateFileDrop(form->lst1->Handle(), {L"C:\\a.txt", L"C:\\dir", L"C:\\a.txt"},
                                        DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(form->lst1->Items(), (std::vector<std::wstring>{L"first", L"C:\\a.txt", L"C:\\dir", L"C:\\a.txt"}));

  // A source that allows only links is accepted too; one that allows only a move is not.
  EXPECT_EQ(SimulateFileDrop(form->lst1->Handle(), {L"C:\\l"}, DROPEFFECT_LINK), static_cast<DWORD>(DROPEFFECT_LINK));
  EXPECT_EQ(SimulateFileDrop(form->lst1->Handle(), {L"C:\\m"}, DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(form->lst1->Count(), 5);
  EXPECT_EQ(form->lst1->Item(4), L"C:\\l");
}

TEST_F(MainWindow, ThousandsOfDroppedItemsAllArrive) {
  auto form = Create();
  std::vector<std::wstring> paths;
  for (int i = 0; i < 3000; ++i) paths.push_back(L"C:\\folder\\file" + std::to_wstring(i) + L".bin");
  SimulateFileDrop(form->lst1->Handle(), paths, DROPEFFECT_COPY);
  EXPECT_EQ(form->lst1->Items(), paths);
}

TEST_F(MainWindow, RemoveFromListDeletesOnlyTheSelection) {
  auto form = Create({L"a", L"b", L"c", L"d"});
  form->btn5->Click();
  EXPECT_EQ(form->lst1->Count(), 4);
  form->lst1->SetSelected(1, true);
  form->lst1->SetSelected(3, true);
  SendMessageW(form->btn5->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form->lst1->Items(), (std::vector<std::wstring>{L"a", L"c"}));
}

TEST_F(MainWindow, BreakSetsTheQuitFlag) {
  auto form = Create();
  form->btn3->Click();
  EXPECT_TRUE(form->Beenden());
}

TEST_F(MainWindow, AboutBoxShowsFourLinesWithInformationCaption) {
  auto form = Create();
  TModalCloser closer(L"Information");
  form->btn4->Click();
  EXPECT_TRUE(closer.Found());
  const std::wstring text = TForm1::AboutText();
  EXPECT_NE(text.find(L"freeware"), std::wstring::npos);
  size_t lines = 1;
  for (size_t at = text.find(L"\n\r"); at != std::wstring::npos; at = text.find(L"\n\r", at + 2)) ++lines;
  EXPECT_EQ(lines, 4u);
  EXPECT_NE(text.find(L"\n\rThis wiper delete file very highly secure.\n\rHomepage: "), std::wstring::npos);
  EXPECT_TRUE(text.ends_with(L"\n\rE-MAIL: on my site"));
}

}  // namespace
