// File and folder destruction: which files are overwritten (under which name), which are removed, what
// a failure leaves behind, links, and the hand-over to external programs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "base/VelGeneral.h"
#include "engine/EngineSupport.h"
#include "engine/Shredder.h"
#include "support/LinkSupport.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {


// An engine that writes zeros and remembers the name of every item it starts a pass over.
struct RecordingShredder {
  TShredder shredder;
  std::vector<std::wstring> overwritten;
  RecordingShredder() {
    shredder.SetIntMethod(smZeros);
    shredder.SetOnStartingFileOverwritePass(
        [this](TShredder*, const std::wstring& item, int32_t, int32_t) { overwritten.push_back(item); });
  }
  // The long forms of the overwritten items, which were given by their short names.
  std::set<std::wstring> OverwrittenLong(const std::map<std::wstring, std::wstring>& shortToLong) const {
    std::set<std::wstring> names;
    for (const std::wstring& item : overwritten) {
      const auto found = shortToLong.find(item);
      names.insert(found == shortToLong.end() ? L"?" + item : found->second);
    }
    return names;
  }
};

// Makes files of a few bytes and remembers their short names, which is how the engine will name them.
struct Tree {
  std::map<std::wstring, std::wstring> shortToLong;
  std::set<std::wstring> files;
  void File(const std::wstring& path, const std::string& text = "secret") {
    WriteFileText(path, text);
    shortToLong[VelToShortPath(path)] = path;
    files.insert(path);
  }
};

bool IsEightDotThree(const std::wstring& name) {
  const size_t dot = name.find(L'.');
  const std::wstring base = name.substr(0, dot), extension = dot == std::wstring::npos ? L"" : name.substr(dot + 1);
  return !base.empty() && base.size() <= 8 && extension.size() <= 3 && extension.find(L'.') == std::wstring::npos;
}

// Waits for a file that an external program writes.
std::string AwaitText(const std::wstring& path) {
  for (int i = 0; i < 200 && !FileExists(path); ++i) Sleep(50);
  std::string text;
  for (int i = 0; i < 40; ++i) {  // until the program has closed it
    try {
      const std::vector<uint8_t> bytes = ReadFileBytes(path);
      text.assign(bytes.begin(), bytes.end());
      if (!text.empty() && text.back() == '\n') break;
    } catch (const std::exception&) {
    }
    Sleep(50);
  }
  return text;
}

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

}  // namespace

TEST(DestroyFileOrDir, AFileIsOverwrittenUnderItsShortNameAndRemoved) {
  ScratchDir dir;
  const std::wstring path = dir / L"My long document name.txt";
  WriteFileText(path, "secret");
  const std::wstring shortPath = VelToShortPath(path);
  RecordingShredder r;
  EXPECT_EQ(r.shredder.DestroyFileOrDir(path, false, true, false), srSuccess);
  ASSERT_EQ(r.overwritten.size(), 1u);
  EXPECT_EQ(r.overwritten[0], shortPath);
  EXPECT_TRUE(IsEightDotThree(shortPath.substr(shortPath.rfind(L'\\') + 1))) << Narrow(shortPath);
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(r.shredder.Outcome().Place, TItemPlace::Gone);
  EXPECT_EQ(r.shredder.LeftAs(), L"");
}

TEST(DestroyFileOrDir, FilesOfEveryKindAreOverwrittenAndRemoved) {
  struct Case {
    const wchar_t* name;
    DWORD attributes;
    size_t size;
  };
  ScratchDir dir;
  const std::wstring longName = std::wstring(259 - dir.Path().size() - 1 - 4, L'n') + L".txt";
  for (const Case c : {Case{L"read-only.txt", FILE_ATTRIBUTE_READONLY, 10}, Case{L"hidden.txt", FILE_ATTRIBUTE_HIDDEN, 10},
                       Case{L"system.txt", FILE_ATTRIBUTE_SYSTEM, 10},
                       Case{L"all three.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 10},
                       Case{L"empty.txt", 0, 0}, Case{L"100%1 %2 %s.txt", 0, 10},
                       Case{L"\u65e5\u672c\u8a9e \u0444\u0430\u0439\u043b.doc", 0, 10}, Case{longName.c_str(), 0, 10}}) {
    const std::wstring path = dir / c.name;
    WriteFileBytes(path, Bytes(c.size, 0xA5));
    if (c.attributes) SetFileAttributesW(path.c_str(), c.attributes);
    // First only overwritten, to see the data; then destroyed.
    RecordingShredder r;
    EXPECT_EQ(r.shredder.DestroyFileOrDir(path, false, true, true), srSuccess) << Narrow(path);
    EXPECT_EQ(ReadFileBytes(path), Bytes(c.size == 0 ? 0 : 4096, 0x00)) << Narrow(path);
    EXPECT_EQ(r.overwritten.size(), 1u);
    EXPECT_EQ(r.shredder.DestroyFileOrDir(path, false, true, false), srSuccess) << Narrow(path);
    EXPECT_FALSE(FileExists(path)) << Narrow(path);
  }
}

TEST(DestroyFileOrDir, AFolderTreeIsOverwrittenFileByFileThenRemoved) {
  // Hidden and system subfolders are entered too: their files are overwritten, not merely deleted.
  ScratchDir dir;
  const std::wstring folder = dir / L"folder";
  MakeDir(folder);
  MakeDir(folder + L"\\A");
  MakeDir(folder + L"\\A\\B");
  MakeDir(folder + L"\\hidden");
  MakeDir(folder + L"\\hidden\\inner");
  MakeDir(folder + L"\\system");
  Tree tree;
  tree.File(folder + L"\\top.txt");
  tree.File(folder + L"\\A\\a file with a long name.txt");
  tree.File(folder + L"\\A\\B\\b.txt");
  tree.File(folder + L"\\hidden\\h.txt");
  tree.File(folder + L"\\hidden\\inner\\deep.txt");
  tree.File(folder + L"\\system\\s.txt");
  tree.File(folder + L"\\A\\hidden file.txt");
  SetFileAttributesW((folder + L"\\hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW((folder + L"\\system").c_str(), FILE_ATTRIBUTE_SYSTEM);
  SetFileAttributesW((folder + L"\\A\\hidden file.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);

  // quickShred and overwriteOnly apply to single files only: the whole tree goes.
  RecordingShredder r;
  EXPECT_EQ(r.shredder.DestroyFileOrDir(folder, true, true, true), srSuccess) << Narrow(r.shredder.FailureReason());
  EXPECT_EQ(r.OverwrittenLong(tree.shortToLong), tree.files);
  EXPECT_FALSE(DirExists(folder));
  EXPECT_TRUE(r.shredder.FailureReason().empty());
}

TEST(DestroyFileOrDir, ALockedFileKeepsTheTreeFromThereOn) {
  // The files of the start folder come before those of its subfolders.
  ScratchDir dir;
  const std::wstring folder = dir / L"folder";
  MakeDir(folder);
  MakeDir(folder + L"\\sub");
  WriteFileText(folder + L"\\locked.txt", "locked");
  WriteFileText(folder + L"\\sub\\later.txt", "later");
  TFileHandle holder(CreateFileW((folder + L"\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);

  RecordingShredder r;
  EXPECT_EQ(r.shredder.DestroyFileOrDir(folder, false, true, false), srError);
  // The folder is where it was, whichever file inside it kept it.
  EXPECT_EQ(r.shredder.Outcome().Place, TItemPlace::OwnName);
  EXPECT_EQ(r.shredder.LeftAs(), folder);
  holder.Reset();
  EXPECT_NE(Lower(r.shredder.FailureReason()).find(L"locked.txt"), std::wstring::npos)
      << Narrow(r.shredder.FailureReason());
  EXPECT_EQ(ReadFileBytes(folder + L"\\locked.txt"), std::vector<uint8_t>({'l', 'o', 'c', 'k', 'e', 'd'}));
  EXPECT_EQ(ReadFileBytes(folder + L"\\sub\\later.txt"), std::vector<uint8_t>({'l', 'a', 't', 'e', 'r'}));
  EXPECT_TRUE(DirExists(folder + L"\\sub"));
}

TEST(DestroyFileOrDir, TheFileIsHeldFromItsFirstPassToItsDeletion) {
  // No other program can open, rename or replace it between the steps: each pass finds it held.
  ScratchDir dir;
  const std::wstring path = dir / L"held.txt";
  WriteFileText(path, "secret");
  RecordingShredder r;
  r.shredder.SetIntMethod(smUSDOD_E);
  std::vector<DWORD> errors;
  r.shredder.SetOnStartingFileOverwritePass([&](TShredder*, const std::wstring&, int32_t, int32_t) {
    const TFileHandle other(CreateFileW(path.c_str(), GENERIC_READ | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    errors.push_back(other ? ERROR_SUCCESS : GetLastError());
  });
  EXPECT_EQ(r.shredder.DestroyFileOrDir(path, false, true, false), srSuccess) << Narrow(r.shredder.FailureReason());
  EXPECT_EQ(errors, std::vector<DWORD>(3, ERROR_SHARING_VIOLATION));
  EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::wstring>{});
}

TEST(DestroyFileOrDir, ARenameThatTheFileSystemRefusesLeavesTheNameItHasAndTheFileGoesAllTheSame) {
  // A folder under the long name that the deletion step passes through: that rename is refused, and
  // the folder is no file of the item's.
  ScratchDir dir;
  const std::wstring inTheWay = std::wstring(245, L'a') + L".aaa";
  MakeDir(dir / inTheWay);
  WriteFileText(dir / inTheWay + L"\\inside.txt", "stays");
  WriteFileText(dir / L"doomed.txt", "secret");
  RecordingShredder r;
  EXPECT_EQ(r.shredder.DestroyFileOrDir(dir / L"doomed.txt", false, true, false), srSuccess)
      << Narrow(r.shredder.FailureReason());
  EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::wstring>{inTheWay});
  EXPECT_EQ(ReadFileBytes(dir / inTheWay + L"\\inside.txt"), std::vector<uint8_t>({'s', 't', 'a', 'y', 's'}));
}

TEST(DestroyFileOrDir, AShortNameThatAnotherFileSharesIsNotUsed) {
  // Wine makes short names from a 15-bit hash of the long name: among names that start alike two soon
  // share one, and the short name opens whichever comes first in the folder.
  ScratchDir dir;
  std::map<std::wstring, std::wstring> longOfShort;
  std::wstring chosen, other;
  for (int i = 0; i < 3000 && chosen.empty(); ++i) {
    const std::wstring path = dir / (L"doc" + std::to_wstring(i) + L" secret letter.txt");
    WriteFileText(path, "keep " + std::to_string(i));
    const std::wstring shortPath = VelToShortPath(path);
    const auto [found, added] = longOfShort.emplace(shortPath, path);
    if (added) continue;
    // The one of the two that the short name does not lead to.
    const bool leadsToNew = VelLongElementName(shortPath) == path.substr(path.rfind(L'\\') + 1);
    chosen = leadsToNew ? found->second : path;
    other = leadsToNew ? path : found->second;
  }
  if (chosen.empty()) GTEST_SKIP() << "this system gives every name a short name of its own";
  const std::vector<uint8_t> otherBytes = ReadFileBytes(other);

  RecordingShredder r;
  EXPECT_EQ(r.shredder.DestroyFileOrDir(chosen, false, true, false), srSuccess) << Narrow(r.shredder.FailureReason());
  EXPECT_FALSE(FileExists(chosen)) << Narrow(chosen);
  EXPECT_EQ(ReadFileBytes(other), otherBytes) << Narrow(other);
}

TEST(DestroyFileOrDir, AMissingItemIsAnErrorAndTouchesNothing) {
  ScratchDir dir;
  WriteFileText(dir / L"neighbour.txt", "stays");
  RecordingShredder r;
  EXPECT_EQ(r.shredder.DestroyFileOrDir(dir / L"missing", false, true, false), srError);
  EXPECT_EQ(r.shredder.Outcome().Place, TItemPlace::Untouched);
  EXPECT_EQ(r.shredder.LeftAs(), L"");
  EXPECT_TRUE(r.overwritten.empty());
  EXPECT_TRUE(FileExists(dir / L"neighbour.txt"));
}

TEST(DestroyFileOrDir, NothingBehindADirectoryLinkIsTouched) {
  // A link inside the folder, and a link chosen itself.
  ScratchDir dir;
  const std::wstring target = dir / L"target", folder = dir / L"folder";
  MakeDir(target);
  MakeDir(target + L"\\sub");
  WriteFileText(target + L"\\secret.txt", "keep me");
  WriteFileText(target + L"\\sub\\deeper.txt", "keep me too");
  MakeDir(folder);
  WriteFileText(folder + L"\\own.txt", "mine");
  SymbolicLinks links(dir.Path());
  MAKE_LINK_OR_END(links, folder + L"\\link", target, true);
  MAKE_LINK_OR_END(links, dir / L"chosen link", target, true);

  for (const std::wstring& item : {folder, dir / L"chosen link"}) {
    RecordingShredder r;
    const TShredResult result = r.shredder.DestroyFileOrDir(item, false, true, false);
    for (const std::wstring& overwritten : r.overwritten)
      EXPECT_EQ(overwritten.find(L"SECRET"), std::wstring::npos) << Narrow(overwritten);
    EXPECT_EQ(ReadFileBytes(target + L"\\secret.txt"), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_EQ(ReadFileBytes(target + L"\\sub\\deeper.txt").size(), 11u);
    if (result == srSuccess) {
      EXPECT_FALSE(DirExists(item)) << "the link was removed as a link";
    } else {
      // Wine opens the target when asked for the link, so the link cannot be removed without harm.
      EXPECT_EQ(result, srError);
      EXPECT_NE(r.shredder.FailureReason().find(L"link"), std::wstring::npos);
    }
  }
  EXPECT_FALSE(FileExists(folder + L"\\own.txt")) << "the folder's own file was shredded";
}

TEST(DestroyDevice, OnlyTakesDeviceNames) {
  ScratchDir dir;
  WriteFileText(dir / L"x", "stays");
  TShredder shredder;
  EXPECT_FALSE(shredder.DestroyDevice(dir / L"x", false, true));
  EXPECT_EQ(ReadFileBytes(dir / L"x"), std::vector<uint8_t>({'s', 't', 'a', 'y', 's'}));
}

TEST(CommandTemplates, FillTheOneArgumentAsPlainText) {
  using ShredderSupport::FillCommandTemplate;
  EXPECT_EQ(FillCommandTemplate(L"shred.exe %s", L"C:\\A~1.TXT"), L"shred.exe C:\\A~1.TXT");
  EXPECT_EQ(FillCommandTemplate(L"shred.exe \"%s\" /p 100%%", L"C:\\x"), L"shred.exe \"C:\\x\" /p 100%");
  EXPECT_EQ(FillCommandTemplate(L"a %%s %s", L"x"), L"a %s x");
  // Nothing else is a format: a second %s, a %d or a lone % stay as they are, and so does the
  // argument's own text.
  EXPECT_EQ(FillCommandTemplate(L"%s %s %d %n %", L"%s%n"), L"%s%n %s %d %n %");
  EXPECT_EQ(FillCommandTemplate(L"no argument", L"x"), L"no argument");
}

TEST(ExternalPrograms, GetTheShortNamesAndTheEngineTouchesNothing) {
  ScratchDir dir;
  const std::wstring log = dir / L"log.txt";
  const std::wstring folder = dir / L"folder";
  MakeDir(folder);
  MakeDir(folder + L"\\sub");
  const std::wstring file = folder + L"\\a long file name.txt";
  WriteFileText(file, "secret");
  WriteFileText(folder + L"\\sub\\b.txt", "secret");
  const std::wstring shell = L"cmd.exe /c echo ";

  {  // one file
    TShredder shredder;
    shredder.SetFileDirUseInt(false);
    shredder.SetExtFileExe(shell + L"100%% file %s>>" + log);
    EXPECT_EQ(shredder.DestroyFileOrDir(file, false, true, false), srSuccess);
    EXPECT_EQ(AwaitText(log), "100% file " + Narrow(VelToShortPath(file)) + "\r\n");
    DeleteFileW(log.c_str());
  }
  {  // a whole folder at once
    TShredder shredder;
    shredder.SetFileDirUseInt(false);
    shredder.SetExtDirExe(shell + L"dir %s>>" + log);
    EXPECT_EQ(shredder.DestroyFileOrDir(folder, false, true, false), srSuccess);
    EXPECT_EQ(AwaitText(log), "dir " + Narrow(VelToShortPath(folder)) + "\r\n");
    DeleteFileW(log.c_str());
  }
  EXPECT_EQ(ReadFileBytes(file).size(), 6u) << "the engine itself overwrote nothing";
  EXPECT_TRUE(FileExists(folder + L"\\sub\\b.txt"));

  {  // a program that cannot start: the file was not shredded, which is an error
    TShredder shredder;
    shredder.SetFileDirUseInt(false);
    shredder.SetExtFileExe(dir / L"no such program.exe %s");
    EXPECT_EQ(shredder.DestroyFileOrDir(file, false, true, false), srError);
    EXPECT_NE(shredder.FailureReason().find(L"no such program"), std::wstring::npos);
    EXPECT_EQ(ReadFileBytes(file).size(), 6u);
  }
}

TEST(ExternalPrograms, FilesThenFoldersWhenAskedTo) {
  // Each program leaves a mark beside the item it was given; they run side by side, unwaited for.
  ScratchDir dir;
  const std::wstring folder = dir / L"folder";
  MakeDir(folder);
  MakeDir(folder + L"\\sub");
  WriteFileText(folder + L"\\sub\\b.txt", "secret");
  TShredder shredder;
  shredder.SetFileDirUseInt(false);
  shredder.SetExtShredFilesThenDir(true);
  shredder.SetExtFileExe(L"cmd.exe /c echo file>%s.seen");
  shredder.SetExtDirExe(L"cmd.exe /c echo dir>%s.seen");
  EXPECT_EQ(shredder.DestroyFileOrDir(folder, false, true, false), srSuccess);
  for (const std::wstring& item : {folder + L"\\sub\\b.txt", folder + L"\\sub", folder}) {
    const std::string kind = DirExists(item) ? "dir" : "file";
    EXPECT_EQ(AwaitText(VelToShortPath(item) + L".seen"), kind + "\r\n") << Narrow(item);
  }
  EXPECT_EQ(ReadFileBytes(folder + L"\\sub\\b.txt").size(), 6u) << "the engine itself overwrote nothing";
}
