// Explorer's entries that the window program's switches add and remove: the switches themselves, and
// the "Shred with Brisan" verb in the user's classes of the prefix's real registry.
#include <gtest/gtest.h>

#include <memory>

#include "app/ContextMenu.h"
#include "app/ShellEntries.h"
#include "app/Unit1.h"
#include "support/GuiSupport.h"

using namespace testing_support;

namespace {

std::wstring ReadText(const std::wstring& key, const wchar_t* name) {
  wchar_t text[1024] = {};
  DWORD bytes = sizeof text;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS)
    return L"<none>";
  return text;
}

bool KeyExists(const std::wstring& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

void PutForeignVerb(const std::wstring& key) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (key + L"\\command").c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &handle, nullptr),
            ERROR_SUCCESS);
  const std::wstring command = L"\"C:\\Other\\other.exe\" \"%1\"";
  RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
}

class ContextMenu : public ::testing::Test {
protected:
  void SetUp() override {
    InitApplication();
    Clear();
  }
  void TearDown() override { Clear(); }
  static void Clear() {
    for (const wchar_t* key : ContextMenuKeys) RegDeleteTreeW(HKEY_CURRENT_USER, key);
  }
  static std::wstring AboutText() {
    auto form = std::make_unique<TForm1>(nullptr, std::vector<std::wstring>{});
    TModalCloser closer(L"Information");
    form->btn4->Click();
    return closer.FoundText();
  }
  const std::wstring Program = L"C:\\Program Files\\Brisan\\brisan.exe";
};

TEST(ShellEntries, SwitchesAreFoundInAnyCase) {
  struct Row {
    std::vector<std::wstring> Arguments;
    TShellEntrySwitch Expected;
    bool Quiet;
  };
  const Row rows[] = {
      {{L"a.txt", L"/sendto"}, TShellEntrySwitch::SendTo, false},
      {{L"/NoSendTo", L"/q"}, TShellEntrySwitch::NoSendTo, true},
      {{L"/Q", L"/ContextMenu", L"b.txt"}, TShellEntrySwitch::ContextMenu, true},
      {{L"/NOCONTEXTMENU", L"Q", L"/QUIET", L"-q"}, TShellEntrySwitch::NoContextMenu, false},
      {{L"/SENDTO2", L"SENDTO", L"/DOD", L"CONTEXTMENU", L"/CONTEXT", L"/ADD"}, TShellEntrySwitch::None, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ShellEntrySwitchOf(row.Arguments), row.Expected) << row.Arguments[0].c_str();
    EXPECT_EQ(QuietSwitchIn(row.Arguments), row.Quiet) << row.Arguments[0].c_str();
  }
}

// The verb for files and for folders runs the program with /ADD and the item, quoted for spaces; the
// About box says whether it is there, and removing it takes out both keys whole.
TEST_F(ContextMenu, TheVerbIsWrittenForFilesAndFoldersAndTakenOutAgain) {
  EXPECT_NE(AboutText().find(L"does not offer \"Shred with Brisan\""), std::wstring::npos);
  const TShellEntryResult added = ApplyShellEntrySwitch(TShellEntrySwitch::ContextMenu, Program);
  EXPECT_TRUE(added.Done) << added.Text.c_str();
  for (const std::wstring key : {L"Software\\Classes\\*\\shell\\Brisan", L"Software\\Classes\\Directory\\shell\\Brisan"}) {
    SCOPED_TRACE(key.c_str());
    EXPECT_EQ(ReadText(key, nullptr), L"Shred with Brisan");
    EXPECT_EQ(ReadText(key, L"Icon"), Program + L",0");
    EXPECT_EQ(ReadText(key + L"\\command", nullptr), L"\"C:\\Program Files\\Brisan\\brisan.exe\" /ADD \"%1\"");
  }
  EXPECT_TRUE(ContextMenuInstalled());
  EXPECT_NE(AboutText().find(L"offers \"Shred with Brisan\" for you (brisan /NOCONTEXTMENU"), std::wstring::npos);
  // Adding again changes nothing.
  EXPECT_TRUE(ApplyShellEntrySwitch(TShellEntrySwitch::ContextMenu, Program).Done);

  const TShellEntryResult removed = ApplyShellEntrySwitch(TShellEntrySwitch::NoContextMenu, Program);
  EXPECT_TRUE(removed.Done) << removed.Text.c_str();
  EXPECT_EQ(removed.Text, L"Explorer no longer offers \"Shred with Brisan\".");
  for (const wchar_t* key : ContextMenuKeys) EXPECT_FALSE(KeyExists(key)) << key;
  EXPECT_FALSE(ContextMenuInstalled());
  // The classes' own "shell" keys are not Brisan's and stay.
  EXPECT_TRUE(KeyExists(L"Software\\Classes\\*\\shell"));
  const TShellEntryResult again = RemoveContextMenu();
  EXPECT_TRUE(again.Done);
  EXPECT_NE(again.Text.find(L"did not offer"), std::wstring::npos);
}

// A verb of the same name that runs another program is somebody else's: removing leaves it whole.
TEST_F(ContextMenu, AVerbOfTheSameNameForAnotherProgramIsLeftAlone) {
  PutForeignVerb(ContextMenuKeys[0]);
  EXPECT_FALSE(ContextMenuInstalled());
  const TShellEntryResult removed = RemoveContextMenu();
  EXPECT_FALSE(removed.Done);
  EXPECT_NE(removed.Text.find(L"not Brisan: it was left alone"), std::wstring::npos) << removed.Text.c_str();
  EXPECT_EQ(ReadText(std::wstring(ContextMenuKeys[0]) + L"\\command", nullptr), L"\"C:\\Other\\other.exe\" \"%1\"");
}

}  // namespace
