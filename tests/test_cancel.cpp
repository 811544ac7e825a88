// A cancelled item is kept under its own name and place, as far as its passes got, so that it can be
// shredded again: cancelled in the first pass (the rest of it still holds its data) or in a later one,
// with the progress window's Cancel or without a window, alone or inside a folder.
// Run with BRISAN_CANCEL_DIR set (tests/cancel.sh: a folder on a file system image), the files are made
// there and kept, for the script to scan the raw image and to shred them again.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "run/ShredRun.h"
#include "engine/Shredder.h"
#include "support/AlignmentSupport.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include "ui/ProgressWindows.h"

using namespace testing_support;

namespace {

constexpr int32_t Block = 64 * 1024;
constexpr size_t FileSize = 4 * Block;

// The repeated marker "<tag>", size bytes of it: what the raw image is scanned for.
std::vector<uint8_t> MarkerBytes(const std::string& tag, size_t size) {
  const std::string unit = "<" + tag + ">";
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(unit[i % unit.size()]);
  return bytes;
}

// The folder that the files are made in: the script's, kept afterwards, or a scratch folder.
class CancelFolder {
public:
  std::wstring operator/(const std::wstring& name) const {
    const wchar_t* kept = _wgetenv(L"BRISAN_CANCEL_DIR");
    return (kept && *kept ? std::wstring(kept) : FScratch.Path()) + L"\\" + name;
  }

private:
  ScratchDir FScratch;
};

BOOL CALLBACK ClickCancelButton(HWND child, LPARAM clicked) {
  if (WindowText(child) != L"&Cancel") return TRUE;
  SendMessageW(child, BM_CLICK, 0, 0);
  *reinterpret_cast<bool*>(clicked) = true;
  return FALSE;
}

// The progress window of an item overwrite: its caption holds " - Shredding (" after the file's name.
BOOL CALLBACK ClickCancelOfProgress(HWND window, LPARAM clicked) {
  if (WindowText(window).find(L" - Shredding (") == std::wstring::npos) return TRUE;
  EnumChildWindows(window, ClickCancelButton, clicked);
  return FALSE;
}

struct Case {
  const char* tag;     // of the marker, and the file's name
  int32_t cancelPass;  // the pass in which the cancel comes, after its first block
  bool window;         // the progress window shown, and its Cancel clicked; else OnCheckForUserCancel
};

}  // namespace

TEST(CancelledItem, StaysUnderItsNameAsFarAsItsPassesGotAndCanBeShreddedAgain) {
  InitApplication();
  CancelFolder folder;
  for (const Case c : {Case{"cancel-pass1-silent", 1, false}, Case{"cancel-pass1-window", 1, true},
                       Case{"cancel-pass3-silent", 3, false}, Case{"cancel-pass3-window", 3, true}}) {
    SCOPED_TRACE(c.tag);
    const std::string tag = c.tag;
    const std::wstring path = folder / (std::wstring(tag.begin(), tag.end()) + L".bin");
    const std::vector<uint8_t> original = MarkerBytes(c.tag, FileSize);
    WriteFileBytes(path, original);
    StrictShredder shredder;
    shredder.SetDisplay(VelProgressWindows());
    shredder.SetIntMethod(smGutmann);
    shredder.SetIntFileBufferSize(Block);
    int32_t pass = 0;
    int checks = 0;
    shredder.SetOnStartingFileOverwritePass([&](TShredder*, const std::wstring&, int32_t number, int32_t) {
      pass = number;
      checks = 0;
    });
    // A pass checks when it starts and before each block: the third check comes after its first block.
    // A click on the window's Cancel is seen at the check after the one that clicks.
    shredder.SetOnCheckForUserCancel([&](TShredder*, bool& cancel) {
      if (pass != c.cancelPass || ++checks != (c.window ? 2 : 3)) return;
      if (!c.window) cancel = true;
      else {
        bool clicked = false;
        EnumThreadWindows(GetCurrentThreadId(), ClickCancelOfProgress, reinterpret_cast<LPARAM>(&clicked));
        EXPECT_TRUE(clicked) << "no progress window to cancel";
      }
    });
    const TItemOutcome outcome = ShredItem(shredder, path, !c.window);
    EXPECT_EQ(outcome.Result, srUserCancel);
    EXPECT_EQ(outcome.Reason, L"User cancelled");
    EXPECT_EQ(outcome.LeftAs, path) << "kept under its own name";
    EXPECT_EQ(outcome.Counts.BytesWritten, (c.cancelPass - 1) * int64_t{FileSize} + Block);
    const std::vector<uint8_t> now = ReadFileBytes(path);
    ASSERT_EQ(now.size(), FileSize);
    // The first block of the cancelled pass was written; in the first pass, what follows it still
    // holds the data, and after it, nothing of the data is left.
    EXPECT_NE(std::vector<uint8_t>(now.begin(), now.begin() + Block),
              std::vector<uint8_t>(original.begin(), original.begin() + Block));
    const bool restKept = std::equal(now.begin() + Block, now.end(), original.begin() + Block);
    EXPECT_EQ(restKept, c.cancelPass == 1);
  }
}

TEST(CancelledItem, AFolderKeepsTheCancelledFileAndEverythingNotReached) {
  CancelFolder folder;
  const std::wstring tree = folder / L"cancel-tree";
  MakeDir(tree);
  MakeDir(tree + L"\\sub");
  const std::vector<std::wstring> files = {tree + L"\\a.bin", tree + L"\\sub\\b.bin"};
  for (const std::wstring& file : files) WriteFileBytes(file, MarkerBytes("cancel-tree", Block));
  StrictShredder shredder;
  shredder.SetOnCheckForUserCancel([](TShredder*, bool& cancel) { cancel = true; });
  const TItemOutcome outcome = ShredItem(shredder, tree, ShowNothing);
  EXPECT_EQ(outcome.Result, srUserCancel);
  EXPECT_EQ(outcome.LeftAs, tree);
  for (const std::wstring& file : files) EXPECT_EQ(ReadFileBytes(file), MarkerBytes("cancel-tree", Block));
}
