// The one form in which items are named: the \\?\ form of the full path, and what is refused before
// anything is done to an item.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include "base/VelGeneral.h"
#include "run/ShredRun.h"
#include "support/TestSupport.h"
#include "util/ItemPath.h"

using namespace testing_support;

namespace {

TEST(ItemLongForm, NamesEveryItemOnceInItsFullForm) {
  ScratchDir dir;
  MakeDir(dir / L"cwd");
  const CurrentDirectory inDir(dir / L"cwd");
  const std::wstring cwd = L"\\\\?\\" + (dir / L"cwd");
  struct TCase {
    std::wstring given, expected;
  };
  const TCase cases[] = {
      {L"E:\\a\\b.txt", L"\\\\?\\E:\\a\\b.txt"},
      {L"E:/a/../b ", L"\\\\?\\E:\\b"},  // slashes separate
      // As the system acts on it: the last name without trailing dots and spaces, folders without one dot.
      {L"E:\\name.", L"\\\\?\\E:\\name"},
      {L"E:\\td.\\f.txt . .", L"\\\\?\\E:\\td\\f.txt"},
      {L"E:\\a..\\b", L"\\\\?\\E:\\a.\\b"},
      {L"E:\\x\\ .", L"\\\\?\\E:\\x"},
      {L"\\\\?\\E:\\td.\\f. ", L"\\\\?\\E:\\td.\\f. "},  // a \\?\ form is taken as written
      {L"E:\\x\\.", L"\\\\?\\E:\\x"},
      {L"E:\\x\\\\y\\", L"\\\\?\\E:\\x\\y"},
      {L"E:\\sub\\..", L"\\\\?\\E:\\"},
      {L"E:\\..\\..\\x", L"\\\\?\\E:\\x"},  // never above the root
      {L"E:", L"\\\\?\\E:\\"},
      {L"\\\\?\\E:\\sub\\..", L"\\\\?\\E:\\"},
      {L"\\\\?\\E:\\a/b", L"\\\\?\\E:\\a/b"},  // taken literally after \\?\, as the system does
      {L"\\\\server\\share\\dir\\f", L"\\\\?\\UNC\\server\\share\\dir\\f"},
      {L"//server/share/", L"\\\\?\\UNC\\server\\share\\"},
      {L"\\\\?\\UNC\\server\\share\\f", L"\\\\?\\UNC\\server\\share\\f"},
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x",
       L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x"},
      {L"\\\\.\\E:", L"\\\\.\\E:"},  // devices are not paths of files
      {L"rel\\f.txt", cwd + L"\\rel\\f.txt"},
      {L"..\\cwd\\.\\f", cwd + L"\\f"},
      {L"", L""},
  };
  for (const TCase& c : cases) EXPECT_EQ(ItemLongForm(c.given), c.expected) << c.given;
  // The root of the current drive.
  EXPECT_EQ(ItemLongForm(L"\\x"), cwd.substr(0, 6) + L"\\x");
  // Beyond the old 260-character limit.
  const std::wstring deep = L"E:\\" + std::wstring(200, L'd') + L"\\" + std::wstring(200, L'e');
  EXPECT_EQ(ItemLongForm(deep), L"\\\\?\\" + deep);
}

TEST(ItemDisplayForm, ShowsThePathAsAPersonWritesIt) {
  EXPECT_EQ(ItemDisplayForm(L"\\\\?\\E:\\a"), L"E:\\a");
  EXPECT_EQ(ItemDisplayForm(L"\\\\?\\UNC\\server\\share\\a"), L"\\\\server\\share\\a");
  EXPECT_EQ(ItemDisplayForm(L"E:\\a"), L"E:\\a");
}

TEST(ItemRefusal, RootsTheWindowsFolderAndDevicesAreNeverShreddedAsItems) {
  wchar_t windows[MAX_PATH + 1] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH + 1), 0u);
  const std::wstring windowsFolder = windows;
  // The system folders are told by who they are too: another form of the path, here a short name,
  // names the same folder (another letter of the same drive is tried by the command-line test).
  wchar_t programs[MAX_PATH + 1] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programs), S_OK);
  const std::wstring shortPrograms = VelToShortPath(programs);
  ASSERT_NE(shortPrograms, std::wstring(programs));
  struct TCase {
    std::wstring item;
    const wchar_t* reason;  // a piece of the reason; nullptr when the item may be shredded
  };
  const TCase cases[] = {
      {L"S:\\", L"root of a drive"},
      {L"S:", L"root of a drive"},
      {L"S:\\.", L"root of a drive"},
      {L"S:\\sub\\..", L"root of a drive"},
      {L"s:/", L"root of a drive"},
      {L"\\\\?\\S:\\", L"root of a drive"},
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\", L"root of a drive"},
      {L"\\\\server\\share\\", L"root of a drive"},
      {L"\\\\server\\share", L"root of a drive"},
      {windowsFolder, L"Windows folder"},
      {windowsFolder + L"\\", L"Windows folder"},
      {windowsFolder.substr(0, 3), L"root of a drive"},
      {L"\\\\.\\S:", L"is a device"},
      {L"", L"no file or folder"},
      {windowsFolder + L"\\system32", L"without which the system or its programs do not run"},
      {std::wstring(programs), L"without which the system or its programs do not run"},
      {shortPrograms, L"without which the system or its programs do not run"},
      {windowsFolder + L"\\system32\\drivers", nullptr},
      {windowsFolder + L"2", nullptr},  // only looks like it
      {windowsFolder + L"\\system32\\x.dll", nullptr},
      {L"S:\\folder", nullptr},
      {L"\\\\server\\share\\f", nullptr},
  };
  for (const TCase& c : cases) {
    const std::wstring reason = ItemRefusal(ItemLongForm(c.item));
    if (c.reason)
      EXPECT_NE(reason.find(c.reason), std::wstring::npos) << c.item << ": " << reason;
    else
      EXPECT_EQ(reason, L"") << c.item;
  }
  EXPECT_NE(ItemRefusal(ItemLongForm(L"S:\\")).find(L"free-space"), std::wstring::npos);
  EXPECT_NE(ItemRefusal(ItemLongForm(L"S:\\")).find(L"device"), std::wstring::npos);
}

}  // namespace
