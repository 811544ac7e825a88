// brisan /ADD: items started one process each go to the one window that is open, by real processes
// of the program. BRISAN_ADD_COMMAND, when set, is the command line to start them with ("%1" for the
// item), as an installed Explorer verb gives it; otherwise the program beside the tests is started.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/SingleInstance.h"
#include "app/Unit1.h"
#include "base/Handles.h"
#include "brisan_version.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {

constexpr wchar_t MainWindowTitle[] = L"Brisan " BRISAN_VERSION_SHORT;

std::wstring AddCommand() {
  wchar_t command[4096] = {};
  if (GetEnvironmentVariableW(L"BRISAN_ADD_COMMAND", command, 4096) > 0) return command;
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
  return L"\"" + self.substr(0, self.rfind(L'\\')) + L"\\..\\brisan.exe\" /ADD \"%1\"";
}

// Starts the program as Explorer's verb does for one item, in the given current folder; without /ADD
// when asked.
TKernelHandle StartForItem(const std::wstring& item, const std::wstring& folder = L"", bool add = true) {
  std::wstring command = AddCommand();
  if (!add) command.erase(command.find(L" /ADD"), 5);
  command.replace(command.find(L"%1"), 2, item);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Wine now and then fails to start a process at the first try (seen once in a few full runs), before
  // the program has run at all; what is tested here begins once it runs.
  DWORD error = 0;
  for (int attempt = 0; attempt < 5; ++attempt, Sleep(500)) {
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
      CloseHandle(process.hThread);
      return TKernelHandle(process.hProcess);
    }
    error = GetLastError();
  }
  ADD_FAILURE() << "cannot start " << std::string(command.begin(), command.end()) << " (error " << error << ")";
  return TKernelHandle();
}

BOOL CALLBACK CollectMainWindow(HWND window, LPARAM list) {
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  if (IsWindowVisible(window) && std::wstring(title) == MainWindowTitle)
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// The program's main windows on this desktop, found by their title.
std::vector<HWND> MainWindows() {
  std::vector<HWND> found;
  EnumWindows(CollectMainWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<HWND> WaitForMainWindows(size_t count) {
  for (int i = 0; i < 300 && MainWindows().size() < count; ++i) Sleep(100);
  return MainWindows();
}

// The items that another process's window lists.
std::vector<std::wstring> ListedItems(HWND form) {
  const HWND list = FindWindowExW(form, nullptr, L"ListBox", nullptr);
  std::vector<std::wstring> items;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring item(SendMessageW(list, LB_GETTEXTLEN, i, 0) + 1, L'\0');
    item.resize(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data())));
    items.push_back(item);
  }
  return items;
}

bool Ended(const TKernelHandle& process, DWORD ms = 30000) {
  return process && WaitForSingleObject(process.Get(), ms) == WAIT_OBJECT_0;
}

DWORD ExitCodeOf(const TKernelHandle& process) {
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process.Get(), &code);
  return code;
}

class AddSwitch : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(MainWindows().empty()) << "a Brisan window is open already"; }
  // Closes every window the test opened, and waits for their processes.
  void TearDown() override {
    for (HWND window : MainWindows()) PostMessageW(window, WM_CLOSE, 0, 0);
    for (TKernelHandle& process : FProcesses)
      if (!Ended(process)) TerminateProcess(process.Get(), 1);
  }
  const TKernelHandle& Start(const std::wstring& item, const std::wstring& folder = L"", bool add = true) {
    FProcesses.push_back(StartForItem(item, folder, add));
    return FProcesses.back();
  }
  ScratchDir FDir;
  std::vector<TKernelHandle> FProcesses;
};

// What Explorer does with two chosen items: one process each, one after the other. The first opens
// the window, the second hands its item over and ends.
TEST_F(AddSwitch, TwoItemsStartedOneAfterTheOtherAreListedInOneWindow) {
  const std::wstring first = FDir / L"first item.txt", second = FDir / L"second item";
  WriteFileText(first, "x");
  MakeDir(second);
  const TKernelHandle& opener = Start(first);
  ASSERT_EQ(WaitForMainWindows(1).size(), 1u);
  const TKernelHandle& handing = Start(second);
  ASSERT_TRUE(Ended(handing)) << "the second start did not end";
  EXPECT_EQ(ExitCodeOf(handing), 0u);
  EXPECT_FALSE(Ended(opener, 0));
  const std::vector<HWND> windows = MainWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(ListedItems(windows[0]), (std::vector<std::wstring>{first, second}));
}

// Several items started at the same moment still end up in one window, each once.
TEST_F(AddSwitch, ItemsStartedTogetherGoToOneWindow) {
  std::vector<std::wstring> items;
  for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt", L"d.txt"}) items.push_back(FDir / name);
  for (const std::wstring& item : items) Start(item);
  // All but the one that opened the window end.
  for (int i = 0; i < 300; ++i) {
    if (std::count_if(FProcesses.begin(), FProcesses.end(), [](const TKernelHandle& p) { return Ended(p, 0); }) == 3)
      break;
    Sleep(100);
  }
  const std::vector<HWND> windows = WaitForMainWindows(1);
  ASSERT_EQ(windows.size(), 1u);
  std::vector<std::wstring> listed = ListedItems(windows[0]);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, items);
}

// A name relative to the starting process's current folder reaches the window in its full form.
TEST_F(AddSwitch, ARelativeNameArrivesInItsFullForm) {
  const TKernelHandle& opener = Start(FDir / L"one.txt");
  ASSERT_EQ(WaitForMainWindows(1).size(), 1u);
  ASSERT_TRUE(Ended(Start(L"two.txt", FDir.Path())));
  EXPECT_FALSE(Ended(opener, 0));
  const std::vector<HWND> windows = MainWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(ListedItems(windows[0]), (std::vector<std::wstring>{FDir / L"one.txt", FDir / L"two.txt"}));
}

// Without /ADD the program opens a window of its own, as it always did, whatever window is open.
TEST_F(AddSwitch, AStartWithoutTheSwitchOpensItsOwnWindow) {
  Start(FDir / L"one.txt");
  ASSERT_EQ(WaitForMainWindows(1).size(), 1u);
  Start(FDir / L"two.txt", L"", false);
  const std::vector<HWND> windows = WaitForMainWindows(2);
  ASSERT_EQ(windows.size(), 2u);
  std::vector<std::vector<std::wstring>> lists{ListedItems(windows[0]), ListedItems(windows[1])};
  std::sort(lists.begin(), lists.end());
  EXPECT_EQ(lists, (std::vector<std::vector<std::wstring>>{{FDir / L"one.txt"}, {FDir / L"two.txt"}}));
}

TEST(AddSwitchArguments, TheSwitchIsTakenOutInAnyCase) {
  std::vector<std::wstring> arguments{L"/add", L"C:\\a.txt", L"/ADD", L"/GUT"};
  EXPECT_TRUE(TakeAddSwitch(arguments));
  EXPECT_EQ(arguments, (std::vector<std::wstring>{L"C:\\a.txt", L"/GUT"}));
  EXPECT_FALSE(TakeAddSwitch(arguments));
  std::vector<std::wstring> lookalikes{L"/ADDS", L"ADD", L"-ADD"};
  EXPECT_FALSE(TakeAddSwitch(lookalikes));
  EXPECT_EQ(lookalikes.size(), 3u);
}

// The message's payload: arguments each ended by a null; anything else is not a hand-over.
TEST(AddSwitchArguments, OnlyAWellFormedMessageHandsArgumentsOver) {
  struct Row {
    ULONG_PTR Kind;
    std::wstring Payload;
    std::optional<std::vector<std::wstring>> Expected;
  };
  using List = std::vector<std::wstring>;
  const Row rows[] = {
      {HandOverKind, std::wstring(L"C:\\a\0/GUT\0", 10), List{L"C:\\a", L"/GUT"}},
      {HandOverKind, L"", List{}},
      {HandOverKind, std::wstring(L"\0", 1), List{L""}},
      {HandOverKind, L"C:\\a", std::nullopt},  // no closing null
      {HandOverKind + 1, std::wstring(L"C:\\a\0", 5), std::nullopt},
  };
  for (const Row& row : rows) {
    std::wstring payload = row.Payload;
    COPYDATASTRUCT data{row.Kind, static_cast<DWORD>(payload.size() * sizeof(wchar_t)), payload.data()};
    EXPECT_EQ(HandedOverArguments(data), row.Expected);
  }
  std::wstring odd(L"C:\\a\0", 5);
  COPYDATASTRUCT oddSize{HandOverKind, 9, odd.data()};
  EXPECT_EQ(HandedOverArguments(oddSize), std::nullopt);
}

// The window takes handed-over arguments as it takes its command line, and answers whether it did.
TEST(AddSwitchArguments, TheWindowTakesHandedOverArgumentsAsItsCommandLine) {
  InitApplication();
  auto form = std::make_unique<TForm1>(nullptr, std::vector<std::wstring>{L"C:\\a.txt"});
  std::wstring payload(L"c:\\A.TXT\0C:\\b.txt\0/GUT\0", 23);
  COPYDATASTRUCT data{HandOverKind, static_cast<DWORD>(payload.size() * sizeof(wchar_t)), payload.data()};
  EXPECT_EQ(SendMessageW(form->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
  EXPECT_EQ(form->lst1->Items(), (std::vector<std::wstring>{L"C:\\a.txt", L"C:\\b.txt"}));
  EXPECT_EQ(form->cbb1->ItemIndex(), 5);
  data.dwData = 0;
  EXPECT_EQ(SendMessageW(form->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), FALSE);
  EXPECT_EQ(form->lst1->Count(), 2);
  // Names that lean on a current folder would be taken from this process's, not the sender's: they
  // are not listed, and the window says so.
  for (const wchar_t* relative : {L"rel\\x.txt", L"C:rel.txt", L"\\root.txt", L"..\\up.txt", L"x.txt"}) {
    SCOPED_TRACE(relative);
    std::wstring one = std::wstring(relative) + L'\0';
    COPYDATASTRUCT named{HandOverKind, static_cast<DWORD>(one.size() * sizeof(wchar_t)), one.data()};
    EXPECT_EQ(SendMessageW(form->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&named)), TRUE);
    EXPECT_EQ(form->lst1->Count(), 2);
    EXPECT_EQ(form->lbl1->Caption(), std::wstring(relative) + L" - " + RelativeHandOverText);
  }
  // Full names are listed as they were sent, a device and a name past MAX_PATH too: the run refuses a
  // device, and takes a long name in its \\?\ form.
  const std::wstring longName = L"C:\\" + std::wstring(300, L'x') + L".txt";
  std::wstring full = L"\\\\.\\C:" + std::wstring(1, L'\0') + longName + L'\0';
  COPYDATASTRUCT named{HandOverKind, static_cast<DWORD>(full.size() * sizeof(wchar_t)), full.data()};
  EXPECT_EQ(SendMessageW(form->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&named)), TRUE);
  EXPECT_EQ(form->lst1->Items(), (std::vector<std::wstring>{L"C:\\a.txt", L"C:\\b.txt", L"\\\\.\\C:", longName}));
}

}  // namespace
