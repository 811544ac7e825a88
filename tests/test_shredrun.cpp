// The shred run behind the main window's "&Shredder" button, on real files of the scratch drive.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "app/Confirmation.h"
#include "app/Settings.h"
#include "app/SingleInstance.h"
#include "app/Unit1.h"
#include "base/Handles.h"
#include "base/VelGeneral.h"
#include "engine/ShredMethods.h"
#include "gui/WindowDC.h"
#include "run/ShredRun.h"
#include "support/GuiSupport.h"
#include "support/OverwriteRecorder.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {

// Drives the main window's run on real files and checks the disk, the list, the status line and
// the boxes shown; a few tests call ShredItem, ItemHolding or the confirmation texts directly. The
// run happens inside btn1->Click(), which returns once the run and its boxes are finished. What
// should happen meanwhile therefore has to be set up first: TModalCloser objects or a thread
// answer the boxes, and the handler on ShredderObj for the start of a pass looks at the window or
// sends input in the middle of the run.
TEST(ItemHolding, TellsAnItemAndWhatLiesInsideItByIdentityWhateverTheForm) {
  ScratchDir dir;
  MakeDir(dir / L"My long folder name");
  WriteFileText(dir / L"My long folder name\\My long document name.txt", "secret");
  WriteFileText(dir / L"elsewhere.txt", "");
  const std::wstring folder = dir / L"My long folder name";
  const std::wstring file = folder + L"\\My long document name.txt";
  const std::wstring shortFolder = VelToShortPath(folder), shortFile = VelToShortPath(file);
  ASSERT_NE(shortFile, L"");
  // If both forms were equal, the cases below would compare a path with itself and prove nothing
  // about identity.
  ASSERT_NE(shortFolder, folder) << "the drive gives no short names";

  const std::vector<std::wstring> fileOnly = {file};
  const std::vector<std::wstring> folderOnly = {folder};
  struct TCase {
    std::wstring Path;
    // A reference, so the two vectors above must outlive the table.
    const std::vector<std::wstring>& Items;
    // The index of the item that is the path or contains it, or -1 when no item does.
    int Holding;
  };
  // The trailing dot is dropped by Windows, so that path is still the file. The records named here
  // do not exist yet: one is held through its existing parent folder, the other lies beside the
  // listed folder and is not held.
  const TCase cases[] = {
      {shortFile, fileOnly, 0},
      {file + L".", fileOnly, 0},
      {shortFolder + L"\\My long document name.txt", fileOnly, 0},
      {shortFolder + L"\\new record.jsonl", folderOnly, 0},
      {shortFile, folderOnly, 0},
      {dir / L"elsewhere.txt", fileOnly, -1},
      {dir / L"new record.jsonl", folderOnly, -1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ItemHolding(c.Path, IdentitiesOf(c.Items), c.Items.size()), c.Holding) << c.Path;
  // Only the items before the one asked about count.
  EXPECT_EQ(ItemHolding(shortFile, IdentitiesOf({dir / L"elsewhere.txt", file}), 1), -1);
}

// Each test gets a fresh fixture, and with it its own scratch folder and default settings.
class ShredRun : public ::testing::Test {
protected:
  void SetUp() override {
    InitApplication();
    RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey);  // no progress windows remembered from elsewhere
  }
  // The arguments become the form's listed items, as if given on the command line. Tests that need
  // another method choose it after this call.
  std::unique_ptr<TForm1> Create(std::vector<std::wstring> args = {}) {
    auto form = std::make_unique<TForm1>(nullptr, std::move(args));
    form->cbb1->SetItemIndex(0);  // zeros: one quick pass
    return form;
  }
  // Starts the run and says yes to the question before it.
  static void RunConfirmed(TForm1& form) {
    // Must exist before the click: Click does not return while the question is open, so a closer
    // made afterwards would come too late.
    TModalCloser confirm(ConfirmationTitle, IDOK);
    form.btn1->Click();
    EXPECT_TRUE(confirm.Found());
  }
  // As a member it outlives the locals of a test body, so forms and held file handles are released
  // before the folder object is destroyed.
  ScratchDir dir;
};

TEST(Confirmation, AsksAboutTheCountAndNamesTheFirstFiveItems) {
  // Item, pass and the pronoun each follow their own count: 1 gives "item", "pass" and "It", 7 and
  // 35 give the plural forms.
  EXPECT_EQ(ConfirmationQuestion(1, L"Zeros", 1), L"Permanently destroy 1 item with Zeros, in 1 pass? It cannot be recovered.");
  EXPECT_EQ(ConfirmationQuestion(7, L"Gutmann (35 pass)", 35),
            L"Permanently destroy 7 items with Gutmann (35 pass), in 35 passes? They cannot be recovered.");
  EXPECT_EQ(ConfirmationItems({L"a", L"b"}), L"a\nb");
  // Five is the limit at which all names are still shown; with seven, the last line counts the 7 -
  // 5 = 2 left out.
  EXPECT_EQ(ConfirmationItems({L"1", L"2", L"3", L"4", L"5"}), L"1\n2\n3\n4\n5");
  EXPECT_EQ(ConfirmationItems({L"1", L"2", L"3", L"4", L"5", L"6", L"7"}), L"1\n2\n3\n4\n5\n\u2026 and 2 more");
  // A long path loses the middle of its folders; its drive and its name stay whole.
  const std::wstring name = L"quarterly_salaries_final_version.xlsx";
  const std::wstring deep = L"C:\\Users\\someone\\Documents\\Finance\\2026\\Quarterly reports\\Drafts\\" + name;
  const std::wstring shown = ConfirmationItems({deep});
  EXPECT_TRUE(shown.starts_with(L"C:\\Users\\")) << shown;
  EXPECT_TRUE(shown.ends_with(L"\\" + name)) << shown;
  EXPECT_NE(shown.find(L"\u2026"), std::wstring::npos) << shown;
  // The full path has 102 characters, so the folders have to give up at least 30 of them, the
  // ellipsis included.
  EXPECT_LE(shown.size(), 72u) << shown;
  EXPECT_EQ(ConfirmationItems({L"C:\\short\\path.txt"}), L"C:\\short\\path.txt");
}

// The run does what its question named: a method switch that another program hands over while the
// question is open is shown, and waits for the next run; a relative name handed over is reported.
TEST_F(ShredRun, AMethodHandedOverWhileTheQuestionIsOpenWaitsForTheNextRun) {
  WriteFileText(dir / L"one.txt", "secret");
  auto form = Create({dir / L"one.txt"});
  form->cbb1->SetItemIndex(WindowIndexOf(smUSDOD_E));
  // Collects the pass count that the engine announces at the start of each pass, which shows the
  // method really used.
  std::vector<int32_t> totals;
  form->ShredderObj->SetOnStartingFileOverwritePass(
      [&](TShredder*, const std::wstring&, int32_t, int32_t total) { totals.push_back(total); });
  const HWND window = form->Handle();
  TModalCloser confirm(ConfirmationTitle, [window](HWND dialog) {
    // The explicit length keeps the zeros inside the text: 5 characters and a zero, then 9 and a
    // zero, make 16. Without it the string would end after the switch.
    std::wstring payload(L"/ZERO\0rel\\x.txt\0", 16);
    COPYDATASTRUCT data{HandOverKind, static_cast<DWORD>(payload.size() * sizeof(wchar_t)), payload.data()};
    // SendMessageW waits until the main window has dealt with the data, so the new method has
    // arrived before OK is posted to the question.
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  TModalCloser report(L"Report");
  form->btn1->Click();
  ASSERT_TRUE(confirm.Found());
  EXPECT_NE(confirm.FoundText().find(L"with US DoD 5220.22-M (E) 3x, in 3 passes?"), std::wstring::npos)
      << confirm.FoundText();
  // Without this the loop below would pass on a run that overwrote nothing.
  ASSERT_FALSE(totals.empty());
  for (const int32_t total : totals) EXPECT_EQ(total, 3);
  // The window already shows the method handed over, although the run just finished used the three
  // passes it had asked about.
  EXPECT_EQ(form->cbb1->ItemIndex(), WindowIndexOf(smZeros));
  EXPECT_FALSE(FileExists(dir / L"one.txt"));
  ASSERT_TRUE(report.Found());
  EXPECT_NE(report.FoundText().find(std::wstring(L"rel\\x.txt - ") + RelativeHandOverText), std::wstring::npos)
      << report.FoundText();
}

TEST_F(ShredRun, EmptyListStillCompletesWithTheMessage) {
  auto form = Create();
  bool breakShownDuringRun = false;
  form->ShredderObj->SetOnCheckForUserCancel([&](TShredder*, bool&) { breakShownDuringRun = true; });
  TModalCloser closer(L"Information");
  // Set to answer Cancel, so that a question appearing by mistake destroys nothing and is still
  // noticed through Found().
  TModalCloser confirm(ConfirmationTitle, IDCANCEL, 1000);
  form->btn1->Click();
  EXPECT_TRUE(closer.Found());
  EXPECT_FALSE(confirm.Found()) << "an empty list destroys nothing: nothing to ask";
  EXPECT_NE(closer.FoundText().find(L"The operation completed."), std::wstring::npos);
  // Break is there only during a run, and the start button has to be usable again afterwards.
  EXPECT_FALSE(form->btn3->Visible());
  EXPECT_TRUE(form->btn1->Enabled());
}

TEST_F(ShredRun, ShreddedItemsLeaveTheListAndAMissingOneIsReportedAndStays) {
  WriteFileText(dir / L"one.txt", "first secret");
  MakeDir(dir / L"folder");
  MakeDir(dir / L"folder\\sub");
  WriteFileText(dir / L"folder\\sub\\two.txt", "second secret");
  auto form = Create({dir / L"one.txt", dir / L"folder", dir / L"missing.txt"});
  // Ends with two entries for three items: the missing file never reaches a pass, and the file
  // inside the folder is announced under the listed folder, not under its own name.
  std::vector<std::wstring> status;
  form->ShredderObj->SetOnStartingFileOverwritePass([&](TShredder*, const std::wstring&, int32_t, int32_t) {
    // These states last only as long as the run, so they can be checked nowhere but in this
    // handler.
    EXPECT_TRUE(form->btn3->Visible());
    EXPECT_FALSE(form->btn1->Enabled());
    EXPECT_FALSE(form->btn5->Enabled());
    EXPECT_FALSE(form->btn4->Enabled());
    // Read here because the caption is empty again once the run is over.
    status.push_back(form->lbl1->Caption());
  });
  TModalCloser report(L"Report");
  TModalCloser closer(L"Information", IDOK, 1500);
  RunConfirmed(*form);
  EXPECT_FALSE(closer.Found()) << "the report of what failed is not followed by a message that the run completed";
  EXPECT_FALSE(FileExists(dir / L"one.txt"));
  EXPECT_FALSE(DirExists(dir / L"folder"));
  // The missing item could not be shredded: it is reported and stays listed.
  EXPECT_TRUE(report.Found());
  EXPECT_NE(report.FoundText().find(L"missing.txt"), std::wstring::npos);
  EXPECT_EQ(form->lst1->Items(), std::vector<std::wstring>{dir / L"missing.txt"});
  // Each overwritten file is told with its place in the run.
  EXPECT_EQ(status, (std::vector<std::wstring>{L"Item 1 of 3 - Wipe file/folder: " + dir / L"one.txt",
                                               L"Item 2 of 3 - Wipe file/folder: " + dir / L"folder"}));
  EXPECT_EQ(form->lbl1->Caption(), L"");
  EXPECT_FALSE(form->btn3->Visible());
}

TEST_F(ShredRun, TheVerifyBoxHasEveryFileReadBack) {
  for (const bool verify : {false, true}) {
    // Written anew in each round, since the round before destroyed it.
    WriteFileText(dir / L"one.txt", "secret");
    auto form = Create({dir / L"one.txt"});
    form->chk2->SetChecked(verify);
    TModalCloser closer(L"Information");
    RunConfirmed(*form);
    EXPECT_FALSE(FileExists(dir / L"one.txt"));
    // One file with one overwrite adds exactly 1 to one of the two counters. Each round has a new
    // form and so a new shredder, so nothing carries over from the first round.
    EXPECT_EQ(form->ShredderObj->OverwritesVerified(), verify ? 1 : 0);
    EXPECT_EQ(form->ShredderObj->OverwritesUnverified(), verify ? 0 : 1);
  }
}

TEST_F(ShredRun, TheReportSavesTheRecordOfTheWholeRun) {
  WriteFileText(dir / L"one.txt", "secret");
  // The missing file is what brings up the report, and the button for saving the record is in the
  // report.
  auto form = Create({dir / L"one.txt", dir / L"missing.txt"});
  const std::wstring recordPath = dir / L"record.jsonl";
  // Stands in for the file dialog, which would otherwise wait for a person.
  form->ChooseRecordFile = [&] { return recordPath; };
  // Clicks "Save record..." in the report, then closes it, as a person would.
  std::thread person([] {
    // Runs on its own thread because the test's thread is held inside the click until the report
    // closes. It gives up after 300 tries of 30 ms, about 9 seconds, so that join() cannot wait
    // for ever.
    for (int tries = 0; tries < 300; ++tries, std::this_thread::sleep_for(std::chrono::milliseconds(30))) {
      const HWND report = FindWindowW(nullptr, L"Report");
      // The window can be found before it is shown, and its button may come later still; either
      // way the loop tries again.
      if (!report || !IsWindowVisible(report)) continue;
      const HWND save = FindWindowExW(report, nullptr, L"Button", L"Save record\u2026");
      if (!save) continue;
      // Sent, not posted: it returns after the click has been handled, so the report is not closed
      // before the record is saved.
      SendMessageW(save, BM_CLICK, 0, 0);
      PostMessageW(report, WM_COMMAND, IDOK, 0);
      return;
    }
  });
  RunConfirmed(*form);
  // The thread has to be finished before the test reads the file and leaves.
  person.join();
  const std::vector<uint8_t> bytes = ReadFileBytes(recordPath);
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> results;
  for (std::string line; std::getline(lines, line);) results.push_back(nlohmann::json::parse(line)["result"]);
  // One result per item in the order of the list, the failure included.
  EXPECT_EQ(results, (std::vector<std::string>{"shredded", "failed"}));
}

// The folders that held the shredded items are swept of their names at the end of the run; what the
// sweep had to leave (a file of a sweep file's name that holds somebody's data) is in the report as a
// warning, which fails nothing: the run still completed.
TEST_F(ShredRun, TheNameSweepsWarningsAreInTheReport) {
  WriteFileText(dir / L"one.txt", "secret");
  WriteFileText(dir / L"~STUsweepWITHDATA.TXT", "kept");
  auto form = Create({dir / L"one.txt"});
  TModalCloser report(L"Report");
  TModalCloser closer(L"Information");
  RunConfirmed(*form);
  EXPECT_FALSE(FileExists(dir / L"one.txt"));
  EXPECT_TRUE(FileExists(dir / L"~STUsweepWITHDATA.TXT"));
  ASSERT_TRUE(report.Found());
  const std::wstring text = report.FoundText();
  EXPECT_NE(text.find(L"or have warnings:"), std::wstring::npos) << text;
  EXPECT_NE(text.find(L"warning: "), std::wstring::npos) << text;
  EXPECT_NE(text.find(L"\\~STUsweepWITHDATA.TXT"), std::wstring::npos) << text;
  EXPECT_TRUE(closer.Found()) << "a warning is no failure";
  EXPECT_TRUE(form->lst1->Items().empty());
}

TEST_F(ShredRun, LockedFileStaysListedWhileTheOthersAreShredded) {
  WriteFileText(dir / L"locked.txt", "held open");
  WriteFileText(dir / L"free.txt", "not held");
  // A share mode of 0 refuses any further opening of the file while the handle lives, and it lives
  // to the end of the test.
  const TFileHandle holder(CreateFileW((dir / L"locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());
  auto form = Create({dir / L"locked.txt", dir / L"free.txt"});
  TModalCloser report(L"Report");
  RunConfirmed(*form);
  EXPECT_TRUE(report.Found());
  EXPECT_FALSE(FileExists(dir / L"free.txt"));
  // Only the item that was not destroyed is left, so a second click would try just that one.
  EXPECT_EQ(form->lst1->Items(), std::vector<std::wstring>{dir / L"locked.txt"});
}

TEST_F(ShredRun, ItemsDroppedDuringARunWaitForTheNextOne) {
  WriteFileText(dir / L"a.txt", "a");
  WriteFileText(dir / L"late.txt", "dropped during the run");
  auto form = Create({dir / L"a.txt"});
  // Limits the drop to the first pass and afterwards proves that the handler ran at all.
  bool dropped = false;
  form->ShredderObj->SetOnStartingFileOverwritePass([&](TShredder*, const std::wstring&, int32_t, int32_t) {
    if (!dropped) SimulateFileDrop(form->lst1->Handle(), {dir / L"late.txt"}, DROPEFFECT_COPY);
    dropped = true;
  });
  TModalCloser closer(L"Information");
  RunConfirmed(*form);
  EXPECT_TRUE(dropped);
  EXPECT_FALSE(FileExists(dir / L"a.txt"));
  EXPECT_TRUE(FileExists(dir / L"late.txt"));
  // Had the run picked up the new item, the file would be gone; had the end of the run cleared the
  // whole list, the item would be.
  EXPECT_EQ(form->lst1->Items(), std::vector<std::wstring>{dir / L"late.txt"});
}

// Closing the main window during a run asks whether to stop after the current item, and the run
// goes on while the question waits: blocks are written with it open. Enter takes the default, No: the
// run goes on to its end. Y stops it after the current item, and the report says what was shredded
// and what was left before the window closes. Left unanswered, the question goes when the run ends,
// and the window stays with the run's last word. A progress window that opens while the question
// waits leaves it above, with the keyboard: Enter answers it, and cancels no item.
TEST_F(ShredRun, ClosingDuringARunAsksWithoutHoldingItUpAndEachAnswerDoesWhatItSays) {
  constexpr size_t Block = 1048576;  // the window's block
  struct Case {
    const char* name;
    WORD key;           // 0: no answer
    size_t answerItem;  // the item during which the answer is given
    bool progress;      // "Show progress"
    bool stops;
  };
  const Case cases[] = {
      {"No", VK_RETURN, 0, false, false},
      {"Yes", 'Y', 0, false, true},
      {"no answer", 0, 0, false, false},
      {"No over a new progress window", VK_RETURN, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / L"first.bin", Bytes(8 * Block, 0x5A));
    for (const wchar_t* name : {L"second.txt", L"third.txt"}) WriteFileText(dir / name, "x");
    auto form = Create({dir / L"first.bin", dir / L"second.txt", dir / L"third.txt"});
    form->chk1->SetChecked(c.progress);
    form->ShowForm();
    SetForegroundWindow(form->Handle());
    HWND question = nullptr;
    size_t item = 0;
    int passes = 0, writtenAsked = 0, writtenAfterAnswer = 0;
    bool answered = false, questionActive = true;
    // Pumps as the run does, until the condition holds or a few seconds have gone.
    const auto pumpUntil = [](const std::function<bool()>& condition) {
      for (int i = 0; i < 500 && !condition(); ++i) {
        Application().ProcessMessages();
        Sleep(10);
      }
      return condition();
    };
    form->ShredderObj->SetOnStartingFileOverwritePass([&](TShredder*, const std::wstring& name, int32_t, int32_t) {
      item = name.ends_with(L"first.bin") ? 0 : name.ends_with(L"second.txt") ? 1 : 2;
      if (++passes != 1) return;
      // A progress window has the keyboard: the user closes the main window by its close box.
      if (c.progress) PostMessageW(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
      else PressKeys({VK_MENU, VK_F4});
      ASSERT_TRUE(pumpUntil([&] {
        const std::vector<HWND> found = WindowsCaptioned(StopQuestionTitle);
        question = found.empty() ? nullptr : found.front();
        return question && IsWindowVisible(question);
      }));
      EXPECT_NE(ChildWithText(question, StopQuestionText), nullptr);
    });
    TFileIo io = form->ShredderObj->FileIo();
    io.Write = [&](void* file, bool unbuffered, int64_t offset, const uint8_t* data, uint32_t count,
                   uint32_t& written) {
      if (question && IsWindowVisible(question)) {
        ++writtenAsked;
        questionActive = questionActive && GetActiveWindow() == question;
        if (c.key && item == c.answerItem && writtenAsked >= 3) {
          EXPECT_TRUE(pumpUntil([&] { return GetForegroundWindow() == question; }));
          PressKeys({c.key});
          // The key is taken as the run pumps; the block waits for it, so that the answer comes in
          // the item of this case.
          EXPECT_TRUE(pumpUntil([&] { return !IsWindowVisible(question); }));
          answered = true;
        }
      } else if (answered) {
        ++writtenAfterAnswer;
      }
      return SystemBlockWrite(file, unbuffered, offset, data, count, written);
    };
    form->ShredderObj->SetFileIo(io);
    TModalCloser report(L"Report");
    TModalCloser done(L"Information", IDOK, c.stops ? 1500 : 10000);
    RunConfirmed(*form);
    ASSERT_NE(question, nullptr);
    EXPECT_GE(writtenAsked, 3) << "blocks are written while the question is open";
    EXPECT_TRUE(questionActive) << "the question keeps the keyboard while it is open";
    EXPECT_EQ(answered, c.key != 0);
    if (c.key) {
      EXPECT_GT(writtenAfterAnswer, 0) << "the run goes on after the answer";
    }
    EXPECT_FALSE(IsWindow(question)) << "the question goes with the run";
    EXPECT_FALSE(FileExists(dir / L"first.bin"));
    EXPECT_EQ(FileExists(dir / L"second.txt"), c.stops);
    EXPECT_EQ(FileExists(dir / L"third.txt"), c.stops);
    EXPECT_EQ(done.Found(), !c.stops) << "a run that goes on ends as usual";
    EXPECT_EQ(IsWindowVisible(form->Handle()), !c.stops);
    EXPECT_EQ(report.Found(), c.stops) << report.FoundText();
    if (c.stops) {
      const std::wstring text = report.FoundText();
      EXPECT_NE(text.find(L"Shredded: " + dir / L"first.bin"), std::wstring::npos) << text;
      EXPECT_NE(text.find(L"Left: " + dir / L"second.txt" + L" - not started"), std::wstring::npos) << text;
      EXPECT_NE(text.find(L"Left: " + dir / L"third.txt" + L" - not started"), std::wstring::npos) << text;
      EXPECT_EQ(form->lst1->Items(), (std::vector<std::wstring>{dir / L"second.txt", dir / L"third.txt"}));
    } else {
      EXPECT_TRUE(form->lst1->Items().empty());
    }
  }
}

// During a run, Add files... and Add folder... do nothing, clicked with the mouse or by their keys,
// so that no dialog of theirs holds the run up; after the run they work again.
TEST_F(ShredRun, TheAddButtonsAreInertDuringARun) {
  WriteFileText(dir / L"x.txt", "x");
  auto form = Create({dir / L"x.txt"});
  int picked = 0;
  // Replaces the dialogs for files and folders by a counter; the empty answer adds nothing to the
  // list.
  form->SetItemPicker([&](HWND, TPickKind) {
    ++picked;
    return std::vector<std::wstring>{};
  });
  form->ShowForm();
  SetForegroundWindow(form->Handle());
  bool tried = false;
  form->ShredderObj->SetOnStartingFileOverwritePass([&](TShredder*, const std::wstring&, int32_t, int32_t) {
    tried = true;
    EXPECT_FALSE(form->btnAddFiles->Enabled());
    EXPECT_FALSE(form->btnAddFolder->Enabled());
    ClickAt(CentreOf(form->btnAddFiles->Handle()));
    ClickAt(CentreOf(form->btnAddFolder->Handle()));
    PressKeys({VK_MENU, 'F'});
    PressKeys({VK_MENU, 'O'});
    // Lets the clicks and keys take effect while the buttons are still disabled. Handled after the
    // run they would find them enabled, and the count would be wrong.
    for (int i = 0; i < 10; ++i) {
      Application().ProcessMessages();
      Sleep(20);
    }
  });
  TModalCloser closer(L"Information");
  RunConfirmed(*form);
  EXPECT_TRUE(tried);
  EXPECT_EQ(picked, 0);
  EXPECT_TRUE(form->btnAddFiles->Enabled());
  // The counterpart to the check above: the same click at the same place works now, so it was the
  // run that held the buttons back.
  ClickAt(CentreOf(form->btnAddFiles->Handle()));
  for (int i = 0; i < 10 && picked == 0; ++i) {
    Application().ProcessMessages();
    Sleep(20);
  }
  EXPECT_EQ(picked, 1);
}

// The status line and the progress window's title are cut to the pixels they have, the folders
// first: the file's name stays whole. The title gives the name first, so that a long name stays whole
// beside the method and the pass. The normal run starts this test again at 96 and 192 dpi.
TEST_F(ShredRun, TheStatusLineAndTheTitleFitTheirWidthsWithTheNameWhole) {
  const std::wstring self = L"ShredRun.TheStatusLineAndTheTitleFitTheirWidthsWithTheNameWhole";
  if (DpiOfThisRun() == 0) {
    EXPECT_EQ(RunSelfAtDpi(96, self), 0u);
    EXPECT_EQ(RunSelfAtDpi(192, self), 0u);
    return;
  }
  std::wstring folder = dir.Path();
  for (int i = 0; i < 3; ++i) {
    folder += L"\\A folder with a name long enough to take up the room " + std::to_wstring(i);
    MakeDir(folder);
  }
  for (const wchar_t* name : {L"Report - part two.bin", L"quarterly_sales_2024_final_version.xlsx",
                              L"\u0421\u0435\u043a\u0440\u0435\u0442\u043d\u044b\u0439 \u043e\u0442\u0447\u0451\u0442 "
                              L"\u0437\u0430 \u0442\u0440\u0435\u0442\u0438\u0439 \u043a\u0432\u0430\u0440\u0442\u0430\u043b.docx"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    WriteFileText(folder + L"\\" + name, "secret");
    auto form = Create({folder + L"\\" + name});
    form->chk1->SetChecked(true);
    form->ShowForm();
    std::wstring status, title;
    int statusWidth = 0, titleWidth = 0, titleRoom = 0;
    RECT label{}, client{};
    form->ShredderObj->SetOnStartingFileOverwritePass([&](TShredder*, const std::wstring&, int32_t, int32_t) {
      status = form->lbl1->GetLabelText();
      statusWidth = form->lbl1->TextWidth(status);
      label = RectInParent(form->lbl1->Handle());
      GetClientRect(form->Handle(), &client);
      const HWND progress = GetActiveWindow();
      title = WindowText(progress);
      // The caption of a tool window is drawn in the small caption font, inside the frame.
      NONCLIENTMETRICSW metrics{};
      metrics.cbSize = sizeof(metrics);
      SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
      const TGdiObject font(CreateFontIndirectW(&metrics.lfSmCaptionFont));
      titleWidth = TWindowDC(progress, font.Get()).TextWidth(title);
      RECT window{};
      GetWindowRect(progress, &window);
      titleRoom = window.right - window.left - 2 * GetSystemMetrics(SM_CXFRAME);
    });
    TModalCloser closer(L"Information");
    RunConfirmed(*form);
    EXPECT_TRUE(status.starts_with(L"Item 1 of 1 - Wipe file/folder: S:\\")) << status.c_str();
    EXPECT_TRUE(status.ends_with(L"\\" + std::wstring(name))) << status.c_str();
    EXPECT_NE(status.find(L"\u2026"), std::wstring::npos) << "the folders give way";
    EXPECT_LE(statusWidth, label.right - label.left);
    EXPECT_LE(label.right, client.right) << "the status line stays inside the window";
    // The folders give way; where not even the drive fits beside the name, they are left out.
    if (title != std::wstring(name) + L" - Shredding (Zeros pass 1/1)") {
      EXPECT_TRUE(title.starts_with(std::wstring(name) + L" (S:\\")) << title.c_str();
      EXPECT_TRUE(title.ends_with(L") - Shredding (Zeros pass 1/1)")) << title.c_str();
      EXPECT_NE(title.find(L"\u2026"), std::wstring::npos) << title.c_str();
    }
    EXPECT_LE(titleWidth, titleRoom) << title.c_str();
  }
}

TEST_F(ShredRun, BreakFinishesTheRunThenEndsTheProgramWithoutTheMessage) {
  WriteFileText(dir / L"x.txt", "x");
  WriteFileText(dir / L"y.txt", "y");
  auto form = Create({dir / L"x.txt", dir / L"y.txt"});
  // Clicks Break in the first pass of each file. Both files are still destroyed: Break lets the
  // list finish and takes effect after it.
  form->ShredderObj->SetOnStartingFileOverwritePass(
      [&](TShredder*, const std::wstring&, int32_t, int32_t) { form->btn3->Click(); });
  TModalCloser closer(L"Information", IDOK, 1500);
  RunConfirmed(*form);
  EXPECT_FALSE(closer.Found());
  EXPECT_FALSE(FileExists(dir / L"x.txt"));
  EXPECT_FALSE(FileExists(dir / L"y.txt"));
  MSG msg;
  // PM_REMOVE also takes the quit message off the queue, where it would otherwise end the message
  // loop of a later test.
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the program is asked to end
}

TEST_F(ShredRun, ADriveRootInTheListIsRefusedAndNothingOnTheDriveIsTouched) {
  WriteFileText(dir / L"keep.txt", "must survive");
  // The second form names the same root as the first, so it is not listed twice.
  auto form = Create({L"S:\\sub\\..", L"S:\\"});
  // The item is kept as it was typed, and the second name for the same root is recognised as
  // already listed.
  ASSERT_EQ(form->lst1->Items(), (std::vector<std::wstring>{L"S:\\sub\\.."}));
  TModalCloser report(L"Report");
  RunConfirmed(*form);
  ASSERT_TRUE(report.Found());
  EXPECT_NE(report.FoundText().find(L"root of a drive"), std::wstring::npos) << report.FoundText();
  EXPECT_NE(report.FoundText().find(L"free-space"), std::wstring::npos);
  EXPECT_TRUE(FileExists(dir / L"keep.txt"));
  EXPECT_EQ(ReadFileBytes(dir / L"keep.txt"), std::vector<uint8_t>({'m', 'u', 's', 't', ' ', 's', 'u', 'r', 'v', 'i', 'v', 'e'}));
  // A refused item is treated like a failed one and stays in the list.
  EXPECT_EQ(form->lst1->Items(), (std::vector<std::wstring>{L"S:\\sub\\.."}));
}

TEST_F(ShredRun, AFileWithOtherNamesIsRefusedUntouchedAndEmptyItemsAreNeverListed) {
  WriteFileText(dir / L"linked.txt", "shared data");
  ASSERT_TRUE(CreateHardLinkW((dir / L"other name.txt").c_str(), (dir / L"linked.txt").c_str(), nullptr));
  auto form = Create({dir / L"linked.txt", L""});
  EXPECT_EQ(form->lst1->Items(), std::vector<std::wstring>{dir / L"linked.txt"});
  TModalCloser report(L"Report");
  RunConfirmed(*form);
  ASSERT_TRUE(report.Found());
  EXPECT_NE(report.FoundText().find(L"1 other name(s) (hard links)"), std::wstring::npos) << report.FoundText();
  const std::vector<uint8_t> shared = {'s', 'h', 'a', 'r', 'e', 'd', ' ', 'd', 'a', 't', 'a'};
  EXPECT_EQ(ReadFileBytes(dir / L"linked.txt"), shared);
  EXPECT_EQ(ReadFileBytes(dir / L"other name.txt"), shared);
  EXPECT_EQ(form->lst1->Items(), std::vector<std::wstring>{dir / L"linked.txt"});

  // Asked for, the file is shredded and its other name is left empty, as the outcome says.
  TShredder shredder;
  shredder.SetIntMethod(smZeros);
  shredder.SetShredHardLinks(true);
  const TItemOutcome outcome = ShredItem(shredder, dir / L"linked.txt", true);
  EXPECT_EQ(outcome.Result, srSuccess) << outcome.Reason;
  EXPECT_EQ(outcome.Counts.OtherNamesEmptied, 1);
  EXPECT_FALSE(FileExists(dir / L"linked.txt"));
  EXPECT_TRUE(ReadFileBytes(dir / L"other name.txt").empty());
}

TEST_F(ShredRun, AFailedOverwriteKeepsTheItemWhereAndAsItWas) {
  // Another program holds the file, sharing even its deletion: the overwrite cannot open it.
  WriteFileText(dir / L"held.txt", "held data");
  const TFileHandle holder(CreateFileW((dir / L"held.txt").c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
  ASSERT_TRUE(holder.Valid());
  TShredder shredder;
  const TItemOutcome outcome = ShredItem(shredder, dir / L"held.txt", true);
  EXPECT_EQ(outcome.Result, srError);
  EXPECT_NE(outcome.Reason.find(L"Cannot open"), std::wstring::npos) << outcome.Reason;
  EXPECT_EQ(outcome.Place, TItemPlace::OwnName);
  EXPECT_EQ(outcome.LeftAs, dir / L"held.txt");
  EXPECT_EQ(ReadFileBytes(dir / L"held.txt"), std::vector<uint8_t>({'h', 'e', 'l', 'd', ' ', 'd', 'a', 't', 'a'}));
  EXPECT_EQ(shredder.LastIntShredResult(), srError);
}

TEST_F(ShredRun, ACancelledItemStaysUnderItsNameAndInTheList) {
  WriteFileBytes(dir / L"big.bin", std::vector<uint8_t>(3 << 20, 'm'));
  auto form = Create({dir / L"big.bin"});
  // Says yes the first time the engine asks, which is before it has written a block.
  form->ShredderObj->SetOnCheckForUserCancel([](TShredder*, bool& cancel) { cancel = true; });
  TModalCloser report(L"Report");
  RunConfirmed(*form);
  ASSERT_TRUE(report.Found());
  EXPECT_NE(report.FoundText().find(dir / L"big.bin - cancelled: partly overwritten; shred it again to finish"),
            std::wstring::npos)
      << report.FoundText();
  EXPECT_EQ(ReadFileBytes(dir / L"big.bin"), std::vector<uint8_t>(3 << 20, 'm')) << "cancelled before any block";
  // A cancelled item is not done, so it stays listed and can be shredded again.
  EXPECT_EQ(form->lst1->Items(), std::vector<std::wstring>{dir / L"big.bin"});
}

TEST_F(ShredRun, TheQuestionNamesTheItemsAndItsDefaultCancelLeavesEveryFileInPlace) {
  std::vector<std::wstring> items;
  for (int i = 1; i <= 7; ++i) {
    items.push_back(dir / (L"file" + std::to_wstring(i) + L".txt"));
    WriteFileText(items.back(), "kept");
  }
  auto form = Create(items);
  form->ShowForm();
  // Enter answers with the default button.
  TModalCloser confirm(ConfirmationTitle, [](HWND) { PressKeys({VK_RETURN}); });
  TModalCloser closer(L"Information", IDOK, 1500);
  form->btn1->Click();
  ASSERT_TRUE(confirm.Found());
  EXPECT_NE(confirm.FoundText().find(L"Permanently destroy 7 items with Zeros, in 1 pass? They cannot be recovered."),
            std::wstring::npos)
      << confirm.FoundText();
  // Index 4 is the fifth item and the last one named; index 5 is already among the 7 - 5 = 2 that
  // are only counted.
  EXPECT_NE(confirm.FoundText().find(items[4]), std::wstring::npos);
  EXPECT_EQ(confirm.FoundText().find(items[5]), std::wstring::npos);
  EXPECT_NE(confirm.FoundText().find(L"and 2 more"), std::wstring::npos);
  EXPECT_FALSE(closer.Found());
  // Reads every file back, because one that still exists could have been overwritten.
  for (const std::wstring& item : items) EXPECT_EQ(ReadFileBytes(item), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
  EXPECT_EQ(form->lst1->Items(), items);
  EXPECT_TRUE(form->btn1->Enabled());
}

// Keys pressed while an item is overwritten, with its progress window up: each of them is that
// window's Cancel, never the main window's Close. The run goes on with the next item, and the main
// window is active again at its end.
TEST_F(ShredRun, AltCAltF4AndEscDuringARunCancelTheItemAndNeverClose) {
  const std::vector<std::vector<WORD>> presses = {{VK_MENU, 'C'}, {VK_MENU, VK_F4}, {VK_ESCAPE}};
  for (const std::vector<WORD>& keys : presses) {
    SCOPED_TRACE(keys.back());
    // The keys come at the start of the pass, and 4 MiB leave blocks to write after them, so the
    // cancel can still take effect.
    WriteFileBytes(dir / L"big.bin", std::vector<uint8_t>(4 << 20, 'm'));
    WriteFileText(dir / L"next.txt", "next");
    auto form = Create({dir / L"big.bin", dir / L"next.txt"});
    form->chk1->SetChecked(true);
    form->ShowForm();
    SetForegroundWindow(form->Handle());
    HWND progress = nullptr;
    form->ShredderObj->SetOnStartingFileOverwritePass([&](TShredder*, const std::wstring&, int32_t, int32_t) {
      // Once the handle is set, later passes send nothing; otherwise the keys would cancel
      // next.txt as well.
      if (progress) return;
      progress = GetActiveWindow();
      EXPECT_EQ(GetWindow(progress, GW_OWNER), form->Handle()) << "the progress window is owned and active";
      if (keys.size() == 2) PressKeys({keys[0], keys[1]});
      else PressKeys({keys[0]});
    });
    TModalCloser report(L"Report");
    RunConfirmed(*form);
    ASSERT_TRUE(report.Found());
    EXPECT_NE(report.FoundText().find(L"big.bin - cancelled"), std::wstring::npos) << report.FoundText();
    EXPECT_FALSE(FileExists(dir / L"next.txt"));
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    // The owner has to get the activation back when the progress window goes, or the keyboard
    // would be left without a window of the program.
    EXPECT_EQ(GetActiveWindow(), form->Handle());
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  }
}

// Without progress windows the keyboard stays in the main window during a run: its Alt+C (Close) does
// nothing then, and only Break's Alt+B acts.
TEST_F(ShredRun, DuringARunOnlyBreaksKeyActsInTheMainWindow) {
  WriteFileText(dir / L"x.txt", "x");
  WriteFileText(dir / L"y.txt", "y");
  auto form = Create({dir / L"x.txt", dir / L"y.txt"});
  form->ShowForm();
  SetForegroundWindow(form->Handle());
  SetFocus(form->btn2->Handle());  // even on Close itself
  int item = 0;
  form->ShredderObj->SetOnStartingFileOverwritePass([&](TShredder*, const std::wstring&, int32_t, int32_t) {
    // The first item gets three ways of pressing Close while it has the focus: its Alt key, Enter
    // and the plain letter. The second gets Break, so its effect cannot be taken for theirs.
    if (++item == 1) {
      PressKeys({VK_MENU, 'C'});
      PressKeys({VK_RETURN});
      PressKeys({'c'});
    } else {
      PressKeys({VK_MENU, 'B'});
    }
    // Delivers the keys within the current pass, while the run is still holding Close back.
    Application().ProcessMessages();
  });
  TModalCloser closer(L"Information", IDOK, 1500);
  RunConfirmed(*form);
  // Two passes for two files: neither the keys of Close nor Break cut the run short.
  EXPECT_EQ(item, 2);
  EXPECT_FALSE(FileExists(dir / L"x.txt"));
  EXPECT_FALSE(FileExists(dir / L"y.txt"));
  EXPECT_TRUE(form->Beenden()) << "Alt+B is Break";
  EXPECT_FALSE(closer.Found());
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // Break ends the program
}

}  // namespace

TEST_F(ShredRun, ReasonsAndProgressTitlesNameItemsByTheirLongNames) {
  // The engine may open a file by its short name; a person is told the names they know.
  const std::wstring folder = dir / L"Folder with a long name";
  MakeDir(folder);
  const std::wstring held = folder + L"\\held file with a long name.txt";
  WriteFileText(held, "held data");
  const TFileHandle holder(CreateFileW(held.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
  ASSERT_TRUE(holder.Valid());
  TShredder shredder;
  const TItemOutcome failed = ShredItem(shredder, folder, true);
  EXPECT_EQ(failed.Result, srError);
  // rfind with position 0 matches only at the very start. The folder was given, yet the reason
  // names the file inside it that could not be opened, by its long path.
  EXPECT_EQ(failed.Reason.rfind(L"Cannot open " + held + L" for overwriting", 0), 0u) << failed.Reason;

  // The progress titles of the passes, as a display shows them.
  struct TitleRecorder : IShredProgress {
    // Refers to the test's vector, so the titles remain after the recorder that received them is
    // gone.
    std::vector<std::wstring>& Titles;
    explicit TitleRecorder(std::vector<std::wstring>& titles) : Titles(titles) {}
    void SetProgressTitle(const std::wstring& title) override { Titles.push_back(title); }
    void SetProgressBounds(int64_t, int64_t) override {}
    void SetProgressPosition(int64_t) override {}
    // A fixed no, so the pass runs to its end and the result is srSuccess.
    bool CancelAsked() const override { return false; }
  };
  std::vector<std::wstring> titles;
  TProgressDisplay display;
  // Makes a new recorder for each display asked for, and all of them add to the same vector.
  display.Show = [&](TProgressKind, const std::wstring&, int64_t) { return std::make_unique<TitleRecorder>(titles); };
  shredder.SetDisplay(display);
  const std::wstring file = folder + L"\\another long name.txt";
  WriteFileText(file, "data");
  EXPECT_EQ(ShredItem(shredder, file, false).Result, srSuccess);
  // Guards the loop, which would pass without checking anything if no title had been set.
  ASSERT_FALSE(titles.empty());
  for (const std::wstring& title : titles) EXPECT_TRUE(title.ends_with(L") " + file)) << title;
}
