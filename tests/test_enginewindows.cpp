// The engine's operations with the window program's display: the progress windows of an overwrite,
// of a free-space run and of a drive's slack, their cancel buttons, the report of what failed, and
// the message box of an external program that cannot start.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "base/Handles.h"
#include "support/AlignmentSupport.h"
#include "support/FreeSpaceTest.h"
#include "support/GuiSupport.h"
#include "support/OverwriteRecorder.h"
#include "support/TestSupport.h"
#include "ui/ProgressWindows.h"
#include "ui/VelDialogs.h"
#include "ui/VelProgressDlg.h"

using namespace testing_support;

namespace {

// What the message boxes were asked to show, through the task dialog's seam.
std::vector<std::wstring> MessagesShown;
HRESULT WINAPI RecordTaskDialog(HWND, HINSTANCE, PCWSTR, PCWSTR, PCWSTR content, TASKDIALOG_COMMON_BUTTON_FLAGS,
                                PCWSTR, int* button) {
  MessagesShown.push_back(content ? content : L"");
  if (button) *button = IDOK;
  return S_OK;
}

}  // namespace

TEST(OverwriteItem, TheCallersProgressWindowCanCancel) {
  ScratchDir dir;
  const std::wstring path = dir / L"f.bin";
  WriteFileBytes(path, Bytes(10, 0xA5));
  TVelProgressDialog callers(nullptr);
  callers.Cancel = true;
  StrictShredder shredder;
  shredder.SetDisplay(VelProgressWindows());
  shredder.SetIntMethod(smZeros);
  EXPECT_EQ(shredder.OverwriteItem(path, false, true, &callers, true), srUserCancel);
  EXPECT_EQ(ReadFileBytes(path), Bytes(10, 0xA5));
}

TEST(OverwriteItem, TheProgressWindowNamesMethodPassAndItemAndItsCancelButtonCancels) {
  InitApplication();
  ScratchDir dir;
  // The item's name is filled in last of the four, so its own "%1" becomes the method's title too.
  const std::wstring path = dir / L"report %1.bin";
  WriteFileBytes(path, Bytes(10, 0xA5));
  StrictShredder shredder;
  shredder.SetDisplay(VelProgressWindows());
  shredder.SetIntMethod(smUSDOD_E);
  Recorder recorder;
  recorder.Attach(shredder, false);
  std::vector<std::wstring> captions;
  recorder.onPassStart = [&] {
    const std::vector<HWND> windows = WindowsCaptioned(L"report US DoD 5220.22-M (E).bin");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(IsWindowVisible(windows[0]));
    captions.push_back(WindowText(windows[0]));
    if (recorder.CurrentPass() == 2) {
      const HWND button = ChildWithText(windows[0], L"&Cancel");
      ASSERT_NE(button, nullptr);
      SendMessageW(button, BM_CLICK, 0, 0);
    }
  };
  EXPECT_EQ(shredder.OverwriteItem(path, false, false, nullptr, true), srUserCancel);
  const std::wstring name = L"report US DoD 5220.22-M (E).bin";
  // The window's caption may cut the middle of the folder to fit, or leave it out; what it keeps
  // between its cuts are pieces of the full title, in their order.
  const auto shortened = [](const std::wstring& caption, const std::wstring& full) {
    std::vector<std::wstring> pieces(1);
    for (const wchar_t c : caption) {
      if (c == L'\u2026') pieces.emplace_back();
      else pieces.back() += c;
    }
    if (pieces.size() == 1) return caption == full;
    if (!full.starts_with(pieces.front()) || !full.ends_with(pieces.back())) return false;
    size_t at = pieces.front().size();
    for (size_t i = 1; i + 1 < pieces.size() && at != std::wstring::npos; ++i) {
      at = full.find(pieces[i], at);
      if (at != std::wstring::npos) at += pieces[i].size();
    }
    return at != std::wstring::npos && at + pieces.back().size() < full.size();
  };
  const auto named = [&](const std::wstring& caption, const std::wstring& operation) {
    return caption == name + L" - " + operation || shortened(caption, name + L" (" + dir.Path() + L") - " + operation);
  };
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_TRUE(named(captions[0], L"Shredding (US DoD 5220.22-M (E) pass 1/3)")) << captions[0].c_str();
  EXPECT_TRUE(named(captions[1], L"Shredding (US DoD 5220.22-M (E) pass 2/3)")) << captions[1].c_str();
  EXPECT_TRUE(WindowsCaptioned(L"report").empty()) << "the window goes with the call";
  EXPECT_EQ(ReadFileBytes(path), Bytes(Cluster, 0x00)) << "pass 1 wrote its zeros, pass 2 nothing";
}

TEST(OverwriteItem, AHostsDataIsTitledCustom) {
  InitApplication();
  ScratchDir dir;
  const std::wstring path = dir / L"f.bin";
  WriteFileBytes(path, Bytes(10, 0xA5));
  StrictShredder shredder;
  shredder.SetDisplay(VelProgressWindows());
  Recorder recorder;
  recorder.Attach(shredder, true);
  std::wstring caption;
  recorder.onPassStart = [&] {
    const std::vector<HWND> windows = WindowsCaptioned(L"f.bin");
    if (windows.size() == 1) caption = WindowText(windows[0]);
  };
  EXPECT_EQ(shredder.OverwriteItem(path, false, false, nullptr, true), srSuccess);
  EXPECT_EQ(caption, L"f.bin (" + dir.Path() + L") - Shredding (Custom pass 1/1)");
}

TEST(OverwriteAllFileSlacks, ReportsTheFilesThatFailed) {
  InitApplication();
  ScratchDir dir;
  WriteFileBytes(dir / L"locked.bin", Bytes(10, 0));
  TFileHandle holder(CreateFileW((dir / L"locked.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  TShredder shredder;
  shredder.SetDisplay(VelProgressWindows());
  std::wstring progressCaption;
  shredder.SetOnCheckForUserCancel([&](TShredder*, bool&) {
    for (const HWND window : WindowsCaptioned(L""))
      if (IsWindowVisible(window)) progressCaption = WindowText(window);
  });
  TModalCloser closer(L"Report");
  EXPECT_EQ(shredder.OverwriteAllFileSlacks(static_cast<wchar_t>(ScratchRoot()[0] | 0x20), false), srSuccess);
  EXPECT_TRUE(closer.Found());
  EXPECT_EQ(closer.FoundText(), L"The following files could not have their slack space shredded:");
  EXPECT_EQ(progressCaption, L"Shredding file slack on drive " + ScratchRoot().substr(0, 2));
}

TEST_F(FreeSpaceTest, ACancelWhileAFillerIsMadeEndsTheRunCleanly) {
  FShredder.SetDisplay(VelProgressWindows());
  // The filler is made in 1 MiB writes, with a cancellation check after each.
  FreeSpaceIs(100 * MiB);
  FShredder.SetIntFreeSpcSmartFileSize(false);
  FShredder.SetIntFreeSpcFileSize(static_cast<int32_t>(8 * MiB));
  const HCURSOR appStarting = LoadCursorW(nullptr, IDC_APPSTARTING);
  const HCURSOR cursorBefore = GetCursor();
  ASSERT_NE(cursorBefore, appStarting);

  for (const bool byButton : {false, true}) {
    SCOPED_TRACE(byButton ? "Cancel button" : "OnCheckForUserCancel");
    int checks = 0;
    HWND dialog = nullptr;
    FShredder.SetOnCheckForUserCancel([&](TShredder*, bool& cancel) {
      if (++checks != 2) return;
      // The dialog is up, named after the upper-case letter, and the cursor says work is going on.
      dialog = FindWindowW(nullptr, FreeSpaceDialogTitle);
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(IsWindowVisible(dialog));
      EXPECT_EQ(GetCursor(), appStarting);
      if (byButton) {
        const HWND button = ChildWithText(dialog, L"&Cancel");
        ASSERT_NE(button, nullptr);
        SendMessageW(button, BM_CLICK, 0, 0);
      } else {
        cancel = true;
      }
    });

    EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L's', false), srUserCancel);
    EXPECT_EQ(FShredder.FailureReason(), L"User cancelled");
    // The button's click is seen at the next check, still within the first filler.
    EXPECT_EQ(checks, 2);
    EXPECT_TRUE(FPasses.empty()) << "the filler was overwritten after the cancel";
    // The filler was closed (else its folder could not go), the window is gone, the cursor back.
    EXPECT_TRUE(EntriesOf(FDrive.Path()).empty());
    EXPECT_EQ(FindWindowW(nullptr, FreeSpaceDialogTitle), nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(GetCursor(), cursorBefore);
  }
}

TEST(FreeSpaceWindows, AnExternalProgramThatCannotStartIsAMessageBox) {
  TVelDialogSeams dialogs;
  dialogs.TaskDialogEntry = [](TVelTaskDialogFunc) { return &RecordTaskDialog; };
  VelSetDialogSeams(dialogs);
  MessagesShown.clear();
  ScratchDir dir;
  TShredder shredder;
  shredder.SetDisplay(VelProgressWindows());
  shredder.SetFreeUseInt(false);
  shredder.SetExtFreeSpaceExe(dir / L"no such program.exe %s");
  EXPECT_EQ(shredder.OverwriteDriveFreeSpace(L'q', true), srError);
  EXPECT_EQ(MessagesShown, (std::vector<std::wstring>{L"Error running external (3rd party) free space shredder"}));
  VelSetDialogSeams({});
}
