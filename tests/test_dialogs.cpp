// Message boxes (task dialog with a captured entry, the real task dialog, the standard dialog as the
// fallback), the reflow of their texts, the translation hook and the report dialog.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Confirmation.h"
#include "app/StopQuestion.h"
#include "gui/Forms.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include "ui/FileList_U.h"
#include "ui/VelDialogs.h"
#include "base/Veli18n.h"

using namespace testing_support;

namespace {

// What the captured task-dialog entry was called with.
struct TCall {
  HWND Owner;
  HINSTANCE Instance;
  std::wstring Title, Instruction, Content;
  TASKDIALOG_COMMON_BUTTON_FLAGS Buttons;
  UINT_PTR Icon;
  // Sampled during the call, so it shows the state of the library while a box is up. The tests
  // compare it with VelTaskDialogLoaded() after the box has returned.
  bool LibraryHeld;
};
// These are globals because the captured entry is a plain function pointer and cannot carry a
// fixture with it. SetUp resets all three, so no test sees the calls of the one before.
std::vector<TCall> Calls;
int Lookups = 0;           // how often the boxes looked the entry up, that is loaded the library
int PressedButton = IDOK;  // what the captured entry answers; 0: it stores nothing

// Stands in for the system's entry: it shows nothing, records its arguments and returns at once. A
// null string is recorded as "(null)", so a test that expects L"" also proves that a real empty
// string was passed. The icon is a resource number inside a pointer and is kept as a number, never
// read as text.
HRESULT WINAPI CapturedTaskDialog(HWND owner, HINSTANCE instance, PCWSTR title, PCWSTR instruction, PCWSTR content,
                                  TASKDIALOG_COMMON_BUTTON_FLAGS buttons, PCWSTR icon, int* button) {
  Calls.push_back({owner, instance, title ? title : L"(null)", instruction ? instruction : L"(null)",
                   content ? content : L"(null)", buttons, reinterpret_cast<UINT_PTR>(icon), VelTaskDialogLoaded()});
  // With PressedButton 0 the out parameter stays unwritten, so the box's result then comes from
  // whatever value its caller had put there.
  if (PressedButton) *button = PressedButton;
  return S_OK;
}

class MessageBoxes : public ::testing::Test {
protected:
  void SetUp() override {
    InitApplication();
    Calls.clear();
    Lookups = 0;
    PressedButton = IDOK;
    Use(true);
  }
  // The version seam holds a pointer to this fixture, so it has to be gone before the fixture is
  // destroyed.
  void TearDown() override { VelSetDialogSeams({}); }

  // Whether the boxes get the captured task dialog (else none at all), and the system's version.
  void Use(bool taskDialog) {
    // The flag is captured by value because the lambda outlives this call. The function handed to
    // it is ignored; returning nullptr plays a system whose library lacks the entry.
    VelSetDialogSeams({[taskDialog](TVelTaskDialogFunc) -> TVelTaskDialogFunc {
                         ++Lookups;
                         return taskDialog ? &CapturedTaskDialog : nullptr;
                       },
                       [this] { return vista; }});
  }

  // Read through the seam when a box asks for the version, so a test can flip it between two boxes
  // without calling Use again. While it is false, texts pass through unchanged.
  bool vista = false;
};

TEST_F(MessageBoxes, KindChoosesTitleAndIconOnTheTaskDialog) {
  struct Row {
    TMsgDlgType kind;
    std::wstring title;
    // The TD_ icons are negative numbers cut to 16 bits: TD_ERROR_ICON is -2 and arrives as
    // 0xFFFE. 0 means that a custom box passes no icon.
    UINT_PTR icon;
  };
  const Row rows[] = {
      {mtWarning, L"Warning", 0xFFFF},   {mtError, L"Error", 0xFFFE}, {mtInformation, L"Information", 0xFFFD},
      {mtConfirmation, L"Confirm", 32514}, {mtCustom, Application().Title(), 0},
  };
  for (const Row& row : rows) {
    Calls.clear();
    EXPECT_EQ(VelMessageBox(L"Some text", row.kind, MsgDlgButtons({mbOK}), 0), IDOK);
    ASSERT_EQ(Calls.size(), 1u);
    const TCall& call = Calls[0];
    SCOPED_TRACE(row.title);
    EXPECT_EQ(call.Title, row.title);
    EXPECT_EQ(call.Icon, row.icon);
    EXPECT_EQ(call.Owner, nullptr);
    EXPECT_EQ(call.Instance, nullptr);
    EXPECT_EQ(call.Instruction, L"");
    EXPECT_EQ(call.Content, L"Some text");
  }
  // Pins the title itself. The mtCustom row compares against the same call, so it would hold for
  // any title.
  EXPECT_EQ(Application().Title(), L"test_dialogs");

  // The help context has no effect on this path.
  Calls.clear();
  VelMessageBox(L"Some text", mtWarning, MsgDlgButtons({mbOK}), 4711);
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Title, L"Warning");
  EXPECT_EQ(Calls[0].Content, L"Some text");
}

TEST_F(MessageBoxes, ButtonSetBecomesCommonButtons) {
  struct Row {
    TMsgDlgButtons set;
    // Buttons without a common counterpart are dropped, and a set made up of those gives 0.
    // mbClose is among them, since the Close flag stands for mbAbort. All twelve buttons (0xFFF)
    // give the six common flags: 1 + 2 + 4 + 8 + 0x10 + 0x20 = 0x3F.
    TASKDIALOG_COMMON_BUTTON_FLAGS flags;
  };
  const Row rows[] = {
      {MsgDlgButtons({mbOK}), TDCBF_OK_BUTTON},
      {MsgDlgButtons({mbYes, mbNo}), TDCBF_YES_BUTTON | TDCBF_NO_BUTTON},
      {MsgDlgButtons({mbOK, mbCancel}), TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON},
      {MsgDlgButtons({mbRetry, mbCancel}), TDCBF_RETRY_BUTTON | TDCBF_CANCEL_BUTTON},
      {MsgDlgButtons({mbAbort}), TDCBF_CLOSE_BUTTON},
      {MsgDlgButtons({mbIgnore, mbHelp}), 0},
      {MsgDlgButtons({mbAll, mbNoToAll, mbYesToAll, mbClose}), 0},
      {0xFFF, 0x3F},
  };
  for (const Row& row : rows) {
    Calls.clear();
    VelMessageBox(L"x", mtConfirmation, row.set, 0);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Buttons, row.flags) << "set " << row.set;
  }
  // The Close button that stands for Abort answers IDCLOSE; no stored button answers 0.
  PressedButton = IDCLOSE;
  // 8 is IDCLOSE: the button's id comes back as it is and is not turned into mrAbort.
  EXPECT_EQ(VelMessageBox(L"x", mtError, MsgDlgButtons({mbAbort}), 0), 8);
  PressedButton = 0;
  EXPECT_EQ(VelMessageBox(L"x", mtError, MsgDlgButtons({mbOK}), 0), 0);
}

// The checks outside the boxes see the library released, and LibraryHeld sees it loaded inside.
// Together they show that a box holds it just for its own duration.
TEST_F(MessageBoxes, EachBoxLoadsAndReleasesTheLibraryOnce) {
  EXPECT_FALSE(VelTaskDialogLoaded());
  VelInformationBox(L"first");
  EXPECT_FALSE(VelTaskDialogLoaded());
  VelMessageBox(L"second", mtWarning, MsgDlgButtons({mbOK}), 0);
  EXPECT_FALSE(VelTaskDialogLoaded());
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_TRUE(Calls[0].LibraryHeld);
  EXPECT_TRUE(Calls[1].LibraryHeld);
  EXPECT_EQ(Lookups, 2) << "the nested load finds the library held";
  EXPECT_EQ(Calls[0].Title, L"Information");
  EXPECT_EQ(Calls[0].Buttons, TDCBF_OK_BUTTON);
}

TEST_F(MessageBoxes, TaskDialogCallFillsAnEmptyTitle) {
  ASSERT_TRUE(VelLoadTaskDialog());
  // The direct call needs the load before it and gives that load back itself, so no
  // VelUnloadTaskDialog follows.
  EXPECT_EQ(VelTaskDialog(L"", L"Main", L"Body", TDCBF_YES_BUTTON, TD_ERROR_ICON), IDOK);
  EXPECT_FALSE(VelTaskDialogLoaded());
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Title, Application().Title());
  EXPECT_EQ(Calls[0].Instruction, L"Main");

  Use(false);
  EXPECT_FALSE(VelLoadTaskDialog());
  EXPECT_FALSE(VelTaskDialogLoaded()) << "a library without the entry is released at once";
  // Without an entry the answer is 0, the same value as when the dialog stores no button.
  EXPECT_EQ(VelTaskDialog(L"t", L"", L"c", TDCBF_OK_BUTTON, nullptr), 0);
}

TEST_F(MessageBoxes, ReflowJoinsSingleLineBreaksOnVistaOnly) {
  struct Row {
    const wchar_t* text;
    // A single CR LF becomes one space and takes in a space already beside it; a pair of them
    // stays as a paragraph break. Of three in a row the first two stay and the third turns into a
    // space, hence " para two". A lone CR counts as a paragraph break, a lone LF is left alone.
    const wchar_t* vista;
  };
  const Row rows[] = {
      {L"", L""},
      {L"one line", L"one line"},
      {L"first\r\nsecond", L"first second"},
      {L"first \r\nsecond", L"first second"},
      {L"first\r\n second", L"first second"},
      {L"para one\r\n\r\npara two", L"para one\r\n\r\npara two"},
      {L"para one\r\n\r\n\r\npara two", L"para one\r\n\r\n para two"},
      {L"a\rb", L"a\r\n\r\nb"},
      {L"a\nb", L"a\nb"},
  };
  for (const Row& row : rows) {
    vista = true;
    EXPECT_EQ(VelReflowMessageText(row.text), row.vista) << "[" << testing::PrintToString(row.text) << "]";
    // The result must be stable, so that a text that passes through the reflow twice still comes
    // out right.
    EXPECT_EQ(VelReflowMessageText(row.vista), row.vista) << "a second reflow changes nothing";
    vista = false;
    EXPECT_EQ(VelReflowMessageText(row.text), row.text);
  }

  // The content that reaches the task dialog.
  vista = true;
  VelMessageBox(L"line one\r\nline two", mtWarning, MsgDlgButtons({mbOK}), 0);
  vista = false;
  VelMessageBox(L"line one\r\nline two", mtWarning, MsgDlgButtons({mbOK}), 0);
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Content, L"line one line two");
  EXPECT_EQ(Calls[1].Content, L"line one\r\nline two");
}

TEST_F(MessageBoxes, StandardDialogWhenThereIsNoTaskDialog) {
  Use(false);
  struct Row {
    TMsgDlgType kind;
    TMsgDlgButtons set;
    std::wstring caption;
    WPARAM key;  // IDOK: Enter, IDCANCEL: Esc
    // Enter takes the default button, which is Yes or Abort in these rows. Esc takes Cancel where
    // there is one, and No in a Yes/No box.
    int result;
  };
  const Row rows[] = {
      {mtConfirmation, MsgDlgButtons({mbYes, mbNo}), L"Confirm", IDOK, mrYes},
      {mtConfirmation, MsgDlgButtons({mbYes, mbNo}), L"Confirm", IDCANCEL, mrNo},
      {mtWarning, MsgDlgButtons({mbOK, mbCancel}), L"Warning", IDCANCEL, mrCancel},
      {mtError, MsgDlgButtons({mbAbort, mbRetry, mbIgnore}), L"Error", IDOK, mrAbort},
      {mtCustom, MsgDlgButtons({mbYes, mbNoToAll, mbYesToAll}), Application().Title(), IDOK, mrYes},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    // Has to exist before the box opens, because VelMessageBox does not return until the dialog is
    // closed.
    TModalCloser closer(row.caption, row.key);
    EXPECT_EQ(VelMessageBox(L"Really?", row.kind, row.set, 0), row.result);
    EXPECT_TRUE(closer.Found());
    EXPECT_EQ(closer.FoundText(), L"Really?");
    EXPECT_FALSE(VelTaskDialogLoaded());
  }
  EXPECT_TRUE(Calls.empty());

  // The text reaches the standard dialog reflowed as well, or untouched.
  for (bool isVista : {true, false}) {
    vista = isVista;
    TModalCloser closer(L"Information");
    VelInformationBox(L"line one\r\nline two");
    EXPECT_EQ(closer.FoundText(), isVista ? L"line one line two" : L"line one\r\nline two");
  }
}

TEST_F(MessageBoxes, RealTaskDialogIsShownAndClosed) {
  // A null lookup seam leaves the real entry in use. The version seam answers false, so the text
  // is shown without reflow.
  VelSetDialogSeams({nullptr, [] { return false; }});
  ASSERT_TRUE(VelLoadTaskDialog()) << "COMCTL32 version 6 has the task dialog";
  // The load above was just a probe. Left in place, it would keep the library held and fail the
  // last check of this test.
  VelUnloadTaskDialog();
  {
    TModalCloser closer(L"Warning", IDCANCEL);
    EXPECT_EQ(VelMessageBox(L"Shred the file?", mtWarning, MsgDlgButtons({mbOK, mbCancel}), 0), IDCANCEL);
    EXPECT_TRUE(closer.Found());
    // Searched for rather than compared, since the text collected from the real dialog may hold
    // more than the content.
    EXPECT_NE(closer.FoundText().find(L"Shred the file?"), std::wstring::npos) << closer.FoundText();
  }
  TModalCloser closer(L"Information", IDOK);
  EXPECT_EQ(VelInformationBox(L"Done."), IDOK);
  EXPECT_FALSE(VelTaskDialogLoaded());
}

// ---------------------------------------------------------------------------------------------

class ReportDialog : public ::testing::Test {
protected:
  void SetUp() override {
    InitApplication();
    // Built after InitApplication and anew for each test, so lists, captions and sizes start from
    // their initial state.
    report = std::make_unique<TFileList_F>();
  }
  std::unique_ptr<TFileList_F> report;
};

// Gives an empty string when the system call fails, as it does for a path that does not exist;
// files and folders must be made first.
std::wstring ShortForm(const std::wstring& path) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
  return std::wstring(buffer, length);
}

TEST_F(ReportDialog, LayoutAndAnchors) {
  RECT client{};
  GetClientRect(report->Handle(), &client);
  EXPECT_EQ(client.right, 443);
  EXPECT_EQ(client.bottom, 357);
  EXPECT_EQ(WindowText(report->Handle()), L"Report");
  EXPECT_TRUE(GetWindowLongW(report->Handle(), GWL_STYLE) & WS_THICKFRAME);
  ExpectRect(report->pbOK->Handle(), 360, 324, 75, 25);
  ExpectRect(report->pbSaveRecord->Handle(), 264, 324, 89, 25);
  EXPECT_EQ(WindowText(report->pbSaveRecord->Handle()), L"Save record\u2026");
  EXPECT_FALSE(report->pbSaveRecord->Visible());
  ExpectRect(report->pnlPlaceholder->Handle(), 8, 24, 429, 289);
  EXPECT_EQ(report->lblTitle->Left(), 8);
  EXPECT_EQ(report->lblTitle->Top(), 4);
  EXPECT_EQ(report->lblTitle->Caption(), L"This is a placeholder for the title of this report");
  EXPECT_EQ(report->pnlPlaceholder->Caption(), L"pnlPlaceholder");
  EXPECT_FALSE(report->lbFiles->Visible());
  EXPECT_FALSE(report->reReport->Visible());
  EXPECT_EQ(SendMessageW(report->lbFiles->Handle(), LB_GETITEMHEIGHT, 0, 0), 13);
  EXPECT_TRUE(GetWindowLongW(report->reReport->Handle(), GWL_STYLE) & ES_READONLY);

  // The client area grows by 100 by 50. The buttons keep their size and move with the lower right
  // corner (360 to 460, 324 to 374), while the panel keeps its corner and grows from 429 by 289 to
  // 529 by 339.
  report->SetClientSize(543, 407);
  ExpectRect(report->pbOK->Handle(), 460, 374, 75, 25);
  ExpectRect(report->pbSaveRecord->Handle(), 364, 374, 89, 25);
  ExpectRect(report->pnlPlaceholder->Handle(), 8, 24, 529, 339);
}

TEST_F(ReportDialog, ShowsLongNamesInAListThatFillsThePanel) {
  ScratchDir dir;
  const std::wstring file = dir / L"My long document name.txt";
  const std::wstring folder = dir / L"Folder with a long name";
  WriteFileText(file, "x");
  MakeDir(folder);
  const std::wstring shortFile = ShortForm(file);
  // Where a drive has no short names the call returns the long path, and the list would then have
  // nothing to convert.
  ASSERT_NE(shortFile, file) << "the scratch drive gives short names";

  report->lbFiles->Show();
  report->lblTitle->SetCaption(L"The following files could not have their slack space shredded:");
  for (const std::wstring& name : {shortFile, ShortForm(folder), dir / L"gone.txt"}) report->lbFiles->Add(name);

  TModalCloser enter(L"Report", IDOK);
  EXPECT_EQ(report->ShowModal(), mrOk);
  EXPECT_TRUE(enter.Found());
  // The short names come back long. The missing file has no long name to find, so its entry turns
  // empty but keeps its place in the list.
  const std::vector<std::wstring> expected = {file, folder, L""};
  EXPECT_EQ(report->lbFiles->Items(), expected);
  // Coordinates are relative to the panel, so the list covers its full 429 by 289.
  ExpectRect(report->lbFiles->Handle(), 0, 0, 429, 289);
  EXPECT_EQ(report->pnlPlaceholder->BevelOuter(), bvNone);
  EXPECT_FALSE(report->reReport->Visible());
  // The form is hidden, not destroyed, which is why it can be shown again below.
  EXPECT_FALSE(IsWindowVisible(report->Handle()));

  TModalCloser esc(L"Report", IDCANCEL);
  EXPECT_EQ(report->ShowModal(), mrOk) << "Esc closes with OK too";
  EXPECT_TRUE(esc.Found());
}

TEST_F(ReportDialog, CopyAndSaveHandOverTheTitleAndEveryLine) {
  ScratchDir dir;
  report->lbFiles->Show();
  report->lblTitle->SetCaption(L"The following files could not have their slack space shredded:");
  for (const wchar_t* name : {L"C:\\a.txt", L"C:\\\u0444\u0430\u0439\u043b.txt"}) report->lbFiles->Add(name);
  // Every line ends with CR LF, the last one too. The form is not shown in this test, and the
  // names come out as they were added.
  const std::wstring expected =
      L"The following files could not have their slack space shredded:\r\nC:\\a.txt\r\nC:\\\u0444\u0430\u0439\u043b.txt\r\n";
  ExpectRect(report->pbCopy->Handle(), 8, 324, 75, 25);
  ExpectRect(report->pbSave->Handle(), 91, 324, 75, 25);

  // SendMessage returns after the click has been handled, so the clipboard is already filled on
  // the next line.
  SendMessageW(report->pbCopy->Handle(), BM_CLICK, 0, 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  const auto* copied = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  // Copied before CloseClipboard, because the memory belongs to the clipboard and the pointer is
  // not valid afterwards. It is unlocked but must not be freed.
  const std::wstring clipboard = copied ? copied : L"";
  if (copied) GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();
  EXPECT_EQ(clipboard, expected);

  const std::wstring path = dir / L"report.txt";
  int asked = 0;
  // Takes the place of the file dialog; an empty path means cancelled.
  report->SetSavePicker([&](HWND owner) {
    EXPECT_EQ(owner, report->Handle());
    return ++asked == 1 ? path : std::wstring();  // the second time the user cancels
  });
  SendMessageW(report->pbSave->Handle(), BM_CLICK, 0, 0);
  const std::vector<uint8_t> saved = ReadFileBytes(path);
  const std::string text(saved.begin(), saved.end());
  // The file is UTF-8 with a byte order mark, EF BB BF. The first Cyrillic letter, U+0444, becomes
  // D1 84.
  EXPECT_EQ(text, "\xEF\xBB\xBFThe following files could not have their slack space shredded:\r\nC:\\a.txt\r\n"
                  "C:\\\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt\r\n");
  // Removes the first save, so that a file found after the cancelled one could come from nowhere
  // else.
  DeleteFileW(path.c_str());
  SendMessageW(report->pbSave->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(FileExists(path));

  // The shred run's report shows a text box instead of the list: its text is what is handed over.
  report->reReport->Show();
  report->reReport->SetCaption(L"x - reason\r\n");
  // The text box wins although the list is still shown and filled. The title stays in front, and
  // the text's own CR LF is not doubled.
  EXPECT_EQ(report->ReportText(), L"The following files could not have their slack space shredded:\r\nx - reason\r\n");
}

}  // namespace

// A report of free text wraps each of its lines to the text box's width, at the size it opens at and
// after it was made wider: no line runs past the box and none needs a sideways scroll, a cancelled
// item's verdict behind a long name (with spaces, or one long folder name without) included.
TEST_F(ReportDialog, ATextReportWrapsEachLineToItsWidth) {
  const std::wstring verdict = L"cancelled: partly overwritten; shred it again to finish";
  const std::vector<std::wstring> lines = {
      L"C:\\Users\\me\\Documents\\Quarterly figures 2024 - the version for the board.xlsx - " + verdict,
      L"C:\\Users\\me\\AFolderWhoseLongNameHasNoSpaceAnywhereAndIsWiderThanTheReport\\data.bin - " + verdict,
      L"C:\\a.txt - " + verdict};
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\r\n";
  report->reReport->SetCaption(text);
  report->reReport->Show();
  report->ShowForm();
  const HWND edit = report->reReport->Handle();
  EXPECT_FALSE(GetWindowLongW(edit, GWL_STYLE) & WS_HSCROLL);

  const auto withoutSpaces = [](std::wstring s) {
    std::erase_if(s, [](wchar_t c) { return c == L' ' || c == L'\r' || c == L'\n'; });
    return s;
  };
  const auto expectWrapped = [&] {
    RECT format{};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const std::wstring shown = WindowText(edit);
    const int count = static_cast<int>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(count, static_cast<int>(lines.size()) + 1) << "the long lines are wrapped";
    const HDC dc = GetDC(edit);
    const HGDIOBJ old = SelectObject(dc, report->reReport->Font());
    std::wstring read;
    for (int i = 0; i < count; ++i) {
      const auto start = static_cast<size_t>(SendMessageW(edit, EM_LINEINDEX, i, 0));
      const auto length = static_cast<size_t>(SendMessageW(edit, EM_LINELENGTH, start, 0));
      std::wstring line = shown.substr(start, length);
      read += line;
      while (!line.empty() && line.back() == L' ') line.pop_back();
      SIZE size{};
      GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
      EXPECT_LE(size.cx, format.right - format.left) << std::string(line.begin(), line.end());
    }
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    EXPECT_EQ(withoutSpaces(read), withoutSpaces(text)) << "every character is on one of the lines";
  };
  expectWrapped();
  report->SetClientSize(report->ScaledX(600), report->ScaledY(357));
  expectWrapped();
}

namespace {

// A window to own the dialogs, standing wherever a test puts it.
class TOwnerForm : public TForm {
public:
  TOwnerForm() {
    static const TFormLayout layout = {L"Owner", 500, 380, bsSizeable, true, {}};
    BuildLayout(layout);
  }
};

POINT CentreOfRect(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace

// The question before a run, the question on closing during one and the report open centred on the
// window that owns them, every time, wherever the owner stands.
TEST(Dialogs, TheQuestionAndTheReportOpenCentredOnTheirOwnerEveryTime) {
  InitApplication();
  TOwnerForm owner;
  owner.ShowForm();
  TStopQuestion stop(owner.Handle(), [] {});
  TFileList_F report;
  report.SetOwnerWindow(owner.Handle());
  report.lbFiles->Show();
  for (const POINT at : {POINT{300, 200}, POINT{300, 200}, POINT{120, 90}, POINT{420, 260}}) {
    SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
    owner.SetBounds(at.x, at.y, owner.Width(), owner.Height());
    RECT ownerRect{};
    GetWindowRect(owner.Handle(), &ownerRect);
    const POINT centre = CentreOfRect(ownerRect);
    RECT question{};
    {
      TModalCloser closer(ConfirmationTitle, [&](HWND wnd) {
        GetWindowRect(wnd, &question);
        PostMessageW(wnd, WM_COMMAND, IDCANCEL, 0);
      });
      EXPECT_FALSE(ConfirmShredding(owner.Handle(), {L"C:\\a.txt"}, L"Zeros", 1));
      EXPECT_TRUE(closer.Found());
    }
    EXPECT_NEAR(CentreOfRect(question).x, centre.x, 1);
    EXPECT_NEAR(CentreOfRect(question).y, centre.y, 1);
    RECT shown{};
    {
      TModalCloser closer(L"Report", [&](HWND wnd) {
        GetWindowRect(wnd, &shown);
        PostMessageW(wnd, WM_COMMAND, IDOK, 0);
      });
      report.ShowModal();
      EXPECT_TRUE(closer.Found());
    }
    EXPECT_NEAR(CentreOfRect(shown).x, centre.x, 1);
    EXPECT_NEAR(CentreOfRect(shown).y, centre.y, 1);
    stop.Ask();
    RECT asked{};
    GetWindowRect(stop.Handle(), &asked);
    EXPECT_NEAR(CentreOfRect(asked).x, centre.x, 1);
    EXPECT_NEAR(CentreOfRect(asked).y, centre.y, 1);
    stop.btnNo->Click();
    EXPECT_FALSE(stop.Open());
  }
}
