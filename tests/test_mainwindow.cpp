// The main window, read back from its real controls.
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "app/SendTo.h"
#include "app/Settings.h"
#include "app/Unit1.h"
#include "base/ComPtr.h"
#include "gui/WindowDC.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {

class MainWindow : public ::testing::Test {
protected:
  // Every test starts from what a first start sees: nothing remembered.
  void SetUp() override {
    InitApplication();
    RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey);
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey); }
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
      {form->btnAddFiles, 16, 14, 84, 25, L"Add &files\u2026", true},
      {form->btnAddFolder, 108, 14, 92, 25, L"Add f&older\u2026", true},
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

  // The system's dialog font, which has the same metrics here as the one the layout was drawn for.
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form->btn1->Handle(), WM_GETFONT, 0, 0)), sizeof(font), &font);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  EXPECT_EQ(font.lfHeight, metrics.lfMessageFont.lfHeight);
  EXPECT_STREQ(font.lfFaceName, metrics.lfMessageFont.lfFaceName);
  EXPECT_EQ(form->ScaleX(), 1.0);
  EXPECT_EQ(form->ScaleY(), 1.0);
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
                                      form->btn4->Handle(), form->btn5->Handle(), form->btnAddFiles->Handle(),
                                      form->btnAddFolder->Handle(), form->chk2->Handle()};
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

TEST_F(MainWindow, DroppedFilesAreAppendedInOrderOnce) {
  auto form = Create({L"first", L"C:\\Dir"});
  // The same item under another case, in its \\?\ form or with "..", is the one already listed.
  const DWORD effect =
      SimulateFileDrop(form->lst1->Handle(),
                       {L"C:\\a.txt", L"C:\\dir", L"C:\\A.TXT", L"\\\\?\\C:\\a.txt", L"C:\\x\\..\\a.txt", L"C:\\b.txt"},
                       DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(form->lst1->Items(), (std::vector<std::wstring>{L"first", L"C:\\Dir", L"C:\\a.txt", L"C:\\b.txt"}));

  // A source that allows only links is accepted too; one that allows only a move is not.
  EXPECT_EQ(SimulateFileDrop(form->lst1->Handle(), {L"C:\\l"}, DROPEFFECT_LINK), static_cast<DWORD>(DROPEFFECT_LINK));
  EXPECT_EQ(SimulateFileDrop(form->lst1->Handle(), {L"C:\\m"}, DROPEFFECT_MOVE), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(form->lst1->Count(), 5);
  EXPECT_EQ(form->lst1->Item(4), L"C:\\l");
}

TEST_F(MainWindow, TenThousandDroppedItemsAllArrive) {
  auto form = Create();
  std::vector<std::wstring> paths;
  for (int i = 0; i < 10000; ++i) paths.push_back(L"C:\\folder\\file" + std::to_wstring(i) + L".bin");
  SimulateFileDrop(form->lst1->Handle(), paths, DROPEFFECT_COPY);
  EXPECT_EQ(form->lst1->Items(), paths);
}

// A path wider than the list is drawn cut in the middle of its folders, its drive and its name whole,
// with nothing to scroll to; the item itself stays whole, and a wider list shows more of it.
TEST_F(MainWindow, ALongPathIsShownCutInTheMiddleWithItsDriveAndName) {
  const std::wstring name = L"quarterly_sales_2024_final_version.xlsx";
  std::wstring deep = L"C:\\Users\\someone\\Documents";
  for (int i = 0; i < 6; ++i) deep += L"\\A folder with a long name " + std::to_wstring(i);
  deep += L"\\" + name;
  auto form = Create({L"C:\\short.txt", deep});
  form->ShowForm();
  TVelPathListBox& list = *form->lst1;
  const auto width = [&list](const std::wstring& text) { return TWindowDC(list.Handle(), list.Font()).TextWidth(text); };
  EXPECT_EQ(list.Items(), (std::vector<std::wstring>{L"C:\\short.txt", deep}));
  EXPECT_EQ(list.ShownItem(0), L"C:\\short.txt");
  const std::wstring narrow = list.ShownItem(1);
  EXPECT_TRUE(narrow.starts_with(L"C:\\")) << narrow;
  EXPECT_TRUE(narrow.ends_with(L"\\" + name)) << narrow;
  EXPECT_NE(narrow.find(L"\u2026"), std::wstring::npos) << narrow;
  EXPECT_LE(width(narrow), list.ClientWidth()) << narrow;
  EXPECT_FALSE(GetWindowLongW(list.Handle(), GWL_STYLE) & WS_HSCROLL) << "nothing to scroll to";

  form->SetBounds(form->Left(), form->Top(), form->Width() + 300, form->Height());
  const std::wstring wide = list.ShownItem(1);
  EXPECT_GT(wide.size(), narrow.size()) << wide;
  EXPECT_TRUE(wide.ends_with(L"\\" + name)) << wide;
  EXPECT_LE(width(wide), list.ClientWidth()) << wide;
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

// The window as the user drives it: shown, in front, the keyboard in the list.
void Focus(TForm1& form, TControl& control) {
  form.ShowForm();
  SetForegroundWindow(form.Handle());
  SetFocus(control.Handle());
  Application().ProcessMessages();
}

TEST_F(MainWindow, AddButtonsAddWhatTheirDialogsReturnOnce) {
  auto form = Create({L"C:\\kept.txt"});
  std::vector<TPickKind> asked;
  form->SetItemPicker([&](HWND owner, TPickKind kind) -> std::vector<std::wstring> {
    EXPECT_EQ(owner, form->Handle());
    asked.push_back(kind);
    if (kind == TPickKind::Folder) return {L"C:\\some folder"};
    return {L"C:\\one.txt", L"C:\\KEPT.txt", L"C:\\two.txt"};
  });
  SendMessageW(form->btnAddFiles->Handle(), BM_CLICK, 0, 0);
  SendMessageW(form->btnAddFolder->Handle(), BM_CLICK, 0, 0);
  SendMessageW(form->btnAddFolder->Handle(), BM_CLICK, 0, 0);  // the folder is listed already
  EXPECT_EQ(asked, (std::vector<TPickKind>{TPickKind::Files, TPickKind::Folder, TPickKind::Folder}));
  EXPECT_EQ(form->lst1->Items(),
            (std::vector<std::wstring>{L"C:\\kept.txt", L"C:\\one.txt", L"C:\\two.txt", L"C:\\some folder"}));

  // A cancelled dialog adds nothing.
  form->SetItemPicker([](HWND, TPickKind) { return std::vector<std::wstring>{}; });
  form->btnAddFiles->Click();
  EXPECT_EQ(form->lst1->Count(), 4);
}

TEST_F(MainWindow, DeleteRemovesTheSelectionAndCtrlASelectsAll) {
  auto form = Create({L"a", L"b", L"c", L"d"});
  Focus(*form, *form->lst1);
  ASSERT_EQ(GetFocus(), form->lst1->Handle());
  form->lst1->SetSelected(1, true);
  PressKeys({VK_DELETE});
  Application().ProcessMessages();
  EXPECT_EQ(form->lst1->Items(), (std::vector<std::wstring>{L"a", L"c", L"d"}));

  PressKeys({VK_CONTROL, 'A'});
  Application().ProcessMessages();
  EXPECT_EQ(SendMessageW(form->lst1->Handle(), LB_GETSELCOUNT, 0, 0), 3);
  PressKeys({VK_DELETE});
  Application().ProcessMessages();
  EXPECT_EQ(form->lst1->Count(), 0);
  // A plain A is the list's own key (the next item starting with it), not Ctrl+A.
  form->AddItems({L"x", L"y"});
  PressKeys({'A'});
  Application().ProcessMessages();
  EXPECT_LE(SendMessageW(form->lst1->Handle(), LB_GETSELCOUNT, 0, 0), 1);
}

// The context menu of the list: its commands as the user sees them, and the one chosen by its letter.
TEST_F(MainWindow, TheListsContextMenuOffersTheListCommands) {
  auto form = Create({L"a", L"b"});
  Focus(*form, *form->lst1);
  std::vector<std::wstring> captions;
  std::vector<bool> enabled;
  std::thread chooser([&] {
    for (int i = 0; i < 300; ++i) {
      if (HWND menuWnd = FindWindowW(L"#32768", nullptr); menuWnd && IsWindowVisible(menuWnd)) {
        const auto menu = reinterpret_cast<HMENU>(SendMessageW(menuWnd, MN_GETHMENU, 0, 0));
        for (int item = 0; item < GetMenuItemCount(menu); ++item) {
          wchar_t text[64] = {};
          GetMenuStringW(menu, item, text, 64, MF_BYPOSITION);
          captions.push_back(text);
          enabled.push_back(!(GetMenuState(menu, item, MF_BYPOSITION) & MF_GRAYED));
        }
        PostMessageW(menuWnd, WM_CHAR, L'a', 0);  // "Select &all"
        return;
      }
      Sleep(20);
    }
  });
  // Shift+F10 asks the list for its menu from the keyboard.
  PressKeys({VK_SHIFT, VK_F10});
  Application().ProcessMessages();
  chooser.join();
  EXPECT_EQ(captions, (std::vector<std::wstring>{L"Add &files\u2026", L"Add f&older\u2026", L"",
                                                 L"&Remove from list\tDel", L"Select &all\tCtrl+A"}));
  // Nothing is selected to remove yet; a separator counts as greyed.
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, false, true}));
  EXPECT_EQ(SendMessageW(form->lst1->Handle(), LB_GETSELCOUNT, 0, 0), 2);
}

TEST_F(MainWindow, TheMethodShowProgressAndVerifyAreRememberedButSwitchesAreNot) {
  {
    auto form = Create();
    Focus(*form, *form->cbb1);
    PressKeys({VK_END});  // Gutmann, the last entry
    Application().ProcessMessages();
    ASSERT_EQ(form->cbb1->ItemIndex(), 5);
    SendMessageW(form->chk1->Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(form->chk1->Checked());
    SendMessageW(form->chk2->Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(form->chk2->Checked());
  }
  {
    auto form = Create();
    EXPECT_EQ(form->cbb1->ItemIndex(), 5);
    EXPECT_TRUE(form->chk1->Checked());
    EXPECT_TRUE(form->chk2->Checked());
  }
  {
    auto form = Create({L"/ZERO"});  // the switch wins for this start only
    EXPECT_EQ(form->cbb1->ItemIndex(), 0);
  }
  EXPECT_EQ(Create()->cbb1->ItemIndex(), 5);
}

TEST_F(MainWindow, ARememberedValueOfWrongTypeOrRangeFallsBackToTheDefault) {
  struct Case {
    DWORD type;
    std::vector<BYTE> data;
  };
  const Case cases[] = {
      {REG_SZ, {'2', 0, 0, 0}},         {REG_DWORD, {6, 0, 0, 0}},     {REG_DWORD, {0xff, 0xff, 0xff, 0xff}},
      {REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}}, {REG_BINARY, {1}},              {REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey, L"Method", c.type, c.data.data(),
                              static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey, L"ShowProgress", c.type, c.data.data(),
                              static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS);
    auto form = Create();
    EXPECT_EQ(form->cbb1->ItemIndex(), 3);
    EXPECT_FALSE(form->chk1->Checked());
  }
}

// Whatever the dots per inch, every caption is drawn whole and the list's lines grow with the text.
// The normal run starts this test again at each resolution, where it checks the window.
TEST_F(MainWindow, AtAnyDpiNoCaptionIsWiderThanItsControl) {
  const std::wstring self = L"MainWindow.AtAnyDpiNoCaptionIsWiderThanItsControl";
  const DWORD dpi = DpiOfThisRun();
  if (dpi == 0) {
    for (DWORD other : {96, 120, 144, 192}) {
      SCOPED_TRACE(other);
      EXPECT_EQ(RunSelfAtDpi(other, self), 0u);
    }
    return;
  }
  const HDC screen = GetDC(nullptr);
  ASSERT_EQ(static_cast<DWORD>(GetDeviceCaps(screen, LOGPIXELSY)), dpi);
  ReleaseDC(nullptr, screen);

  auto form = Create({L"C:\\\u0444\u0430\u0439\u043b.txt"});
  for (TControl* control : std::initializer_list<TControl*>{form->btn1, form->btn2, form->btn3, form->btn4, form->btn5,
                                                            form->btnAddFiles, form->btnAddFolder, form->chk1}) {
    std::wstring text = WindowText(control->Handle());
    std::erase(text, L'&');
    SCOPED_TRACE(text);
    const HDC dc = GetDC(control->Handle());
    SelectObject(dc, control->Font());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    ReleaseDC(control->Handle(), dc);
    const RECT r = RectInParent(control->Handle());
    EXPECT_LE(metrics.tmHeight, r.bottom - r.top);
    EXPECT_GT(metrics.tmHeight * 96, static_cast<LONG>(11 * dpi)) << "the text grows with the dots per inch";
  }
  // The layout keeps its order: the buttons still stand apart, side by side.
  EXPECT_LE(RectInParent(form->btnAddFiles->Handle()).right, RectInParent(form->btnAddFolder->Handle()).left);
  EXPECT_LE(RectInParent(form->btn1->Handle()).right, RectInParent(form->cbb1->Handle()).left);
  EXPECT_LE(RectInParent(form->cbb1->Handle()).right, RectInParent(form->btn2->Handle()).left);
}

// A Cyrillic name is drawn in the list with a font that has its letters, not as boxes (the fixed
// MS Sans Serif had none). Greek and CJK come from the fonts that the system links to its dialog font,
// which a Wine prefix may lack.
TEST_F(MainWindow, ACyrillicNameHasItsGlyphsInTheListsFont) {
  const std::wstring name = L"C:\\\u0444\u0430\u0439\u043b \u043e\u0442\u0447\u0451\u0442 \u0416\u0429\u042f.txt";
  auto form = Create({name});
  ASSERT_EQ(form->lst1->Item(0), name);
  const HDC dc = GetDC(form->lst1->Handle());
  SelectObject(dc, form->lst1->Font());
  std::vector<WORD> glyphs(name.size());
  ASSERT_EQ(GetGlyphIndicesW(dc, name.c_str(), static_cast<int>(name.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS),
            name.size());
  ReleaseDC(form->lst1->Handle(), dc);
  for (size_t i = 0; i < name.size(); ++i) EXPECT_NE(glyphs[i], 0xFFFF) << "no glyph for U+" << std::hex << static_cast<unsigned>(name[i]);
}

// The switches' work in the prefix's real Send To folder: the shortcut leads to the program, the About
// box tells whether it is there, and removing it leaves nothing behind.
TEST_F(MainWindow, TheSendToShortcutIsCreatedAndRemoved) {
  const std::wstring folder = SendToFolder();
  ASSERT_FALSE(folder.empty()) << "the prefix's profile has a Send To folder";
  RemoveSendTo(folder);
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);

  const auto aboutText = [&] {
    auto form = Create();
    TModalCloser closer(L"Information");
    form->btn4->Click();
    return closer.FoundText();
  };
  EXPECT_NE(aboutText().find(L"not in Explorer's Send To menu"), std::wstring::npos);

  const TShellEntryResult installed = ApplyShellEntrySwitch(TShellEntrySwitch::SendTo, program);
  EXPECT_TRUE(installed.Done) << installed.Text.c_str();
  ASSERT_TRUE(SendToInstalled(folder));
  TComPtr<IShellLinkW> link;
  TComPtr<IPersistFile> file;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         reinterpret_cast<void**>(link.Put()))));
  ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))));
  ASSERT_TRUE(SUCCEEDED(file->Load(SendToShortcut(folder).c_str(), STGM_READ)));
  wchar_t target[MAX_PATH] = {};
  link->GetPath(target, MAX_PATH, nullptr, 0);
  EXPECT_EQ(lstrcmpiW(target, program), 0) << target;
  EXPECT_NE(aboutText().find(L"is in Explorer's Send To menu"), std::wstring::npos);

  EXPECT_TRUE(ApplyShellEntrySwitch(TShellEntrySwitch::NoSendTo, program).Done);
  EXPECT_FALSE(SendToInstalled(folder));
  EXPECT_FALSE(FileExists(SendToShortcut(folder)));
}

TEST(SendTo, AProfileWithoutTheFolderGetsAMessageAndNoShortcutAnywhere) {
  ScratchDir dir;
  const std::wstring missing = dir / L"SendTo";
  const TShellEntryResult result = InstallSendTo(missing, L"C:\\brisan.exe");
  EXPECT_FALSE(result.Done);
  EXPECT_NE(result.Text.find(L"no Send To folder"), std::wstring::npos);
  EXPECT_FALSE(DirExists(missing));
  EXPECT_FALSE(InstallSendTo(L"", L"C:\\brisan.exe").Done);
}

}  // namespace

TEST_F(MainWindow, AFileOrFolderGivenAgainInAnyFormIsListedOnce) {
  // Other forms that only the file's identity tells: its short name, the same folder through another
  // drive letter; and those that the text tells: case, '/', \\?\.
  ScratchDir dir;
  const std::wstring file = dir / L"Twice listed file.txt";
  WriteFileText(file, "x");
  std::vector<std::wstring> forms;
  for (const std::wstring& path : {file, dir.Path()}) {
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    if (length > 0 && length < MAX_PATH && std::wstring(shortPath) != path) forms.push_back(shortPath);
    if (const std::wstring z = ThroughDriveZ(path); !z.empty()) forms.push_back(z);
    std::wstring slashes = path;
    std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
    forms.push_back(slashes);
    forms.push_back(L"\\\\?\\" + Lower(path));
  }
  auto form = Create({file, dir.Path()});
  SimulateFileDrop(form->lst1->Handle(), forms, DROPEFFECT_COPY);
  EXPECT_EQ(form->lst1->Items(), (std::vector<std::wstring>{file, dir.Path()}));
  EXPECT_GE(forms.size(), 6u) << "the short name and drive Z: could not be tried";
}

namespace {

RECT WindowRect(HWND wnd) {
  RECT r{};
  GetWindowRect(wnd, &r);
  return r;
}

// Lets the window take the input sent to it and settle.
void Settle() {
  for (int i = 0; i < 20; ++i) {
    Application().ProcessMessages();
    Sleep(20);
  }
}

void ExpectInside(const RECT& inner, const RECT& outer) {
  EXPECT_GE(inner.left, outer.left);
  EXPECT_GE(inner.top, outer.top);
  EXPECT_LE(inner.right, outer.right);
  EXPECT_LE(inner.bottom, outer.bottom);
}

// Drags the window's bottom right corner with the mouse, larger where the screen has room (else
// smaller, which the minimum may forbid), then far in: the list grows and shrinks with the window, the
// buttons keep their distances to the edges nearest them, and the window never gets smaller than its
// minimum. Returns the window's rectangle at its smallest.
RECT ExpectResizedByTheMouse(TForm1& form, const SIZE& smallest) {
  const HWND wnd = form.Handle();
  const RECT before = WindowRect(wnd);
  const RECT listBefore = RectInParent(form.lst1->Handle()), btn4Before = RectInParent(form.btn4->Handle()),
             btn5Before = RectInParent(form.btn5->Handle()), btn1Before = RectInParent(form.btn1->Handle()),
             labelBefore = RectInParent(form.lbl1->Handle());
  const POINT corner{before.right - 2, before.bottom - 2};
  const int dx = corner.x + 60 < GetSystemMetrics(SM_CXSCREEN) ? 60 : -60;
  const int dy = corner.y + 40 < GetSystemMetrics(SM_CYSCREEN) ? 40 : -40;
  DragMouse(corner, POINT{corner.x + dx, corner.y + dy});
  Settle();
  const RECT after = WindowRect(wnd);
  EXPECT_EQ(after.right - after.left, std::max<int>(before.right - before.left + dx, smallest.cx));
  EXPECT_EQ(after.bottom - after.top, std::max<int>(before.bottom - before.top + dy, smallest.cy));
  const int grownX = (after.right - after.left) - (before.right - before.left);
  const int grownY = (after.bottom - after.top) - (before.bottom - before.top);
  const auto expectMoved = [](const RECT& was, HWND control, int left, int top, int right, int bottom) {
    const RECT now = RectInParent(control);
    EXPECT_EQ(now.left, was.left + left);
    EXPECT_EQ(now.top, was.top + top);
    EXPECT_EQ(now.right, was.right + right);
    EXPECT_EQ(now.bottom, was.bottom + bottom);
  };
  expectMoved(listBefore, form.lst1->Handle(), 0, 0, grownX, grownY);
  expectMoved(btn4Before, form.btn4->Handle(), grownX, grownY, grownX, grownY);
  expectMoved(btn5Before, form.btn5->Handle(), grownX, 0, grownX, 0);
  expectMoved(btn1Before, form.btn1->Handle(), 0, grownY, 0, grownY);
  expectMoved(labelBefore, form.lbl1->Handle(), 0, grownY, grownX, grownY);

  DragMouse(POINT{after.right - 2, after.bottom - 2}, POINT{after.left + 10, after.top + 10});
  Settle();
  const RECT least = WindowRect(wnd);
  EXPECT_EQ(least.right - least.left, smallest.cx);
  EXPECT_EQ(least.bottom - least.top, smallest.cy);
  return least;
}

}  // namespace

// The window opens whole inside the work area, at its layout's size or, where the layout is larger,
// at the work area's (the layout's controls fit it here): then too every control stands inside it, the
// bottom row included. It is
// resized with the mouse, never below its layout's size (or the work area's, where that is smaller).
// Maximised and closed, it opens again maximised, over the size it had. The normal run starts this
// test again at 96 and 192 dpi; at 192 dpi the layout is taller than the 1280 x 1024 display.
TEST_F(MainWindow, OpensWholeOnAnyScreenResizesAndComesBackAsItWas) {
  const std::wstring self = L"MainWindow.OpensWholeOnAnyScreenResizesAndComesBackAsItWas";
  if (DpiOfThisRun() == 0) {
    EXPECT_EQ(RunSelfAtDpi(96, self), 0u);
    EXPECT_EQ(RunSelfAtDpi(192, self), 0u);
    return;
  }
  auto form = Create();
  const HWND wnd = form->Handle();
  const RECT work = WorkAreaOf(wnd);
  const RECT opened = WindowRect(wnd);
  ExpectInside(opened, work);
  RECT client{};
  GetClientRect(wnd, &client);
  const SIZE frame{(opened.right - opened.left) - client.right, (opened.bottom - opened.top) - client.bottom};
  // The layout's size at this dpi, a control widened for its caption moving the rest of its row along.
  const SIZE layout = form->Plan().Natural();
  EXPECT_GE(layout.cx, form->ScaledX(614));
  EXPECT_EQ(layout.cy, form->ScaledY(570));
  const SIZE smallest{std::min<int>(layout.cx + frame.cx, work.right - work.left),
                      std::min<int>(layout.cy + frame.cy, work.bottom - work.top)};
  EXPECT_EQ(opened.right - opened.left, smallest.cx);
  EXPECT_EQ(opened.bottom - opened.top, smallest.cy);
  EXPECT_EQ(form->MinimumSize().cx, smallest.cx);
  EXPECT_EQ(form->MinimumSize().cy, smallest.cy);
  for (TControl* control : std::initializer_list<TControl*>{form->lst1, form->btn1, form->cbb1, form->btn2,
                                                            form->btn4, form->btn5, form->chk1, form->chk2}) {
    SCOPED_TRACE(WindowText(control->Handle()));
    ExpectInside(RectInParent(control->Handle()), client);
  }

  form->ShowForm();
  SetForegroundWindow(wnd);
  Settle();
  const RECT normal = ExpectResizedByTheMouse(*form, smallest);

  // The system menu's Maximize, then Alt+F4. Both keys are sent before the menu opens: its loop takes
  // the keys that wait for it.
  PressKeys({VK_MENU, VK_SPACE});
  PressKeys({'X'});
  Settle();
  ASSERT_TRUE(IsZoomed(wnd));
  PressKeys({VK_MENU, VK_F4});
  Settle();
  EXPECT_FALSE(IsWindowVisible(wnd));
  form.reset();

  auto again = Create();
  const RECT reopened = WindowRect(again->Handle());
  EXPECT_TRUE(EqualRect(&normal, &reopened));
  again->ShowForm();
  EXPECT_TRUE(IsZoomed(again->Handle()));
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // the closed window asked the program to end
}

// Where the window was is put back only where that is on a monitor still there; partly off the
// screen, the window is moved back inside it whole; a kept size smaller than the layout is not taken.
TEST_F(MainWindow, ARememberedPlaceIsPutBackOnlyOnAMonitorThatIsThere) {
  const RECT work = [] {
    RECT r{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
  }();
  const RECT centred = WindowRect(Create()->Handle());
  const int width = centred.right - centred.left, height = centred.bottom - centred.top;
  struct Case {
    int left, top, width, height;
    RECT expected;
  };
  const Case cases[] = {
      {40, 30, width + 20, height + 10, RECT{40, 30, 40 + width + 20, 30 + height + 10}},
      {-30000, -30000, width, height, centred},                            // no monitor there
      {work.right - 100, work.top + 5, width, height,                      // half off to the right
       RECT{work.right - width, work.top + 5, work.right, work.top + 5 + height}},
      {work.left - 50, work.top - 20, width - 200, height - 200,           // smaller than the layout
       RECT{work.left, work.top, work.left + width, work.top + height}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
    const DWORD values[] = {static_cast<DWORD>(c.left), static_cast<DWORD>(c.top), static_cast<DWORD>(c.width),
                            static_cast<DWORD>(c.height)};
    const wchar_t* names[] = {L"WindowLeft", L"WindowTop", L"WindowWidth", L"WindowHeight"};
    for (size_t i = 0; i < std::size(values); ++i)
      RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey, names[i], REG_DWORD, &values[i], sizeof(DWORD));
    auto form = Create();
    const RECT placed = WindowRect(form->Handle());
    EXPECT_TRUE(EqualRect(&placed, &c.expected)) << placed.left << "," << placed.top << " " << placed.right << ","
                                                  << placed.bottom;
  }
}
