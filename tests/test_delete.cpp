// The deletion step: random names, the way through a long name to a one-letter name, truncation, the
// 1980 stamp and the delete; folders emptied and removed; links removed as links.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "base/Handles.h"
#include "support/LinkSupport.h"
#include "support/TestSupport.h"
#include "util/Random.h"

using namespace testing_support;

namespace {

// The shape the random name must have: a capital letter wherever the name had anything but its last
// full stop, which stays in place.
::testing::AssertionResult HasRandomShapeOf(const std::wstring& generated, const std::wstring& name) {
  if (generated.size() != name.size()) return ::testing::AssertionFailure() << "length " << generated.size();
  const size_t lastDot = name.rfind(L'.');
  for (size_t i = 0; i < name.size(); ++i) {
    const bool ok = i == lastDot ? generated[i] == L'.' : generated[i] >= L'A' && generated[i] <= L'Z';
    if (!ok) return ::testing::AssertionFailure() << "character " << i << " of the generated name";
  }
  return ::testing::AssertionSuccess();
}

void SetReadOnly(const std::wstring& path) { SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY); }

FILETIME LastWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// 1 January 1980, 00:00:00 local time.
FILETIME Stamp1980() {
  FILETIME local, utc;
  DosDateTimeToFileTime((1 << 5) | 1, 0, &local);
  LocalFileTimeToFileTime(&local, &utc);
  return utc;
}

// The step's long name in the folder (with its trailing backslash), in capitals: 245 letters and
// ".AAA", cut as a path longer than 260 characters is, to its first 258 characters and its last.
std::wstring LongNameInCapitals(const std::wstring& folder) {
  std::wstring path = folder + std::wstring(245, L'A') + L".AAA";
  if (path.size() > 260) path.erase(258, path.size() - 259);
  return path.substr(folder.size());
}

}  // namespace

TEST(GenerateRandomName, KeepsTheLastFullStopAndReplacesEverythingElse) {
  ScratchDir dir;
  TShredder shredder;
  for (const std::wstring name : {L"report.final.docx", L"README", L".profile", L"archive.", L"x", L"\u00e9t\u00e9.txt"})
    EXPECT_TRUE(HasRandomShapeOf(shredder.GenerateRandomName(dir.Path() + L"\\", name), name)) << name.size();
}

TEST(GenerateRandomName, GivesUpWithTheEmptyNameAfterFiveTakenNames) {
  ScratchDir dir;
  TShredder shredder;
  // A one-letter name has only 26 random forms; with all of them taken as files every attempt fails.
  for (wchar_t c = L'A'; c <= L'Z'; ++c) WriteFileText(dir / std::wstring(1, c), "x");
  EXPECT_EQ(shredder.GenerateRandomName(dir.Path() + L"\\", L"q"), L"");
}

TEST(GenerateRandomName, FoldersOfTheSameNameDoNotCount) {
  ScratchDir dir;
  TShredder shredder;
  for (wchar_t c = L'A'; c <= L'Z'; ++c) MakeDir(dir / std::wstring(1, c));
  EXPECT_TRUE(HasRandomShapeOf(shredder.GenerateRandomName(dir.Path() + L"\\", L"q"), L"q"));
}

TEST(DeleteFileOrDir, RemovesFilesOfEveryKindOfName) {
  ScratchDir dir;
  TShredder shredder;
  // A path of exactly 259 characters, the longest a plain path may have.
  const std::wstring longName = std::wstring(259 - dir.Path().size() - 1 - 4, L'n') + L".txt";
  for (const std::wstring& name : {std::wstring(L"plain.txt"), std::wstring(L"100%1 %2 %s %%.txt"),
                                  std::wstring(L"\u65e5\u672c\u8a9e \u0444\u0430\u0439\u043b.doc"),
                                  std::wstring(L"no extension"), longName}) {
    const std::wstring path = dir / name;
    WriteFileText(path, "secret contents");
    ASSERT_TRUE(FileExists(path));
    EXPECT_EQ(shredder.DeleteFileOrDir(path), srSuccess) << path.size() << " " << shredder.FailureReason().size();
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(EntriesOf(dir.Path()).empty()) << "the file left something behind";
  }
}

TEST(DeleteFileOrDir, AFileThatCannotBeDeletedEndsUpEmptyUnderTheNextFreeOneLetterName) {
  // A read-only file can be renamed and (by the owner of the files, as under Wine) opened, but not
  // deleted: it shows where the step took it. The letters a and b are taken, so it ends as c, empty
  // and dated 1 January 1980. It gets there only through the random and the long name, also in a
  // folder whose host path is hundreds of bytes long (many of them two-byte letters), and in one whose
  // host path with the long name is too long to be written in one piece, where the long name in
  // capitals is another file.
  struct TCase {
    int depth;
    std::wstring folderName;
    bool longNameInCapitals;
  };
  for (const TCase& c : {TCase{0, L"", false}, TCase{3, std::wstring(40, L'\u00e9'), false}, TCase{1, L"sub", true}}) {
    ScratchDir scratch;
    std::wstring dir = scratch.Path();
    for (int i = 0; i < c.depth; ++i) MakeDir(dir += L"\\" + c.folderName);
    const auto in = [&](const std::wstring& name) { return dir + L"\\" + name; };
    TShredder shredder;
    WriteFileText(in(L"a"), "A");
    WriteFileText(in(L"b"), "B");
    const std::wstring capitals = LongNameInCapitals(dir + L"\\");
    ASSERT_EQ(capitals.size(), ShredderSupport::LongNameLength(dir + L"\\"));
    if (c.longNameInCapitals) WriteFileText(in(capitals), "other");
    const std::wstring path = in(L"My long document name.txt");
    WriteFileText(path, "secret contents");
    SetReadOnly(path);

    EXPECT_EQ(shredder.DeleteFileOrDir(path), srError);
    EXPECT_FALSE(FileExists(path));
    ASSERT_TRUE(FileExists(in(L"c"))) << c.depth << " " << shredder.LeftAs();
    EXPECT_TRUE(ReadFileBytes(in(L"c")).empty());
    const FILETIME written = LastWriteTime(in(L"c")), stamp = Stamp1980();
    EXPECT_EQ(CompareFileTime(&written, &stamp), 0);
    EXPECT_EQ(ReadFileBytes(in(L"a")), std::vector<uint8_t>{'A'});
    EXPECT_EQ(ReadFileBytes(in(L"b")), std::vector<uint8_t>{'B'});
    if (c.longNameInCapitals) {
      EXPECT_EQ(ReadFileBytes(in(capitals)).size(), 5u);
    }
    EXPECT_NE(shredder.FailureReason().find(in(L"c")), std::wstring::npos) << "the reason names the file";
    EXPECT_EQ(shredder.LeftAs(), in(L"c"));
  }
}

TEST(DeleteFileOrDir, FilesNamedLikeTheStepsOwnNamesInAnotherCaseAreNeitherTouchedNorMistakenForTheItem) {
  // The step's names are moved to and looked for as they are written; on a drive that tells case
  // apart, a user's files "A" to "Z" and the long name in capitals are other files, which stay as they
  // are, and none of them makes the deleted item look as if it were still there.
  for (const bool overwritten : {false, true}) {
    ScratchDir dir;
    std::vector<std::wstring> others;
    for (wchar_t c = L'A'; c <= L'Z'; ++c) others.push_back(std::wstring(1, c));
    others.push_back(std::wstring(ShredderSupport::LongNameLength(dir.Path() + L"\\") - 4, L'A') + L".AAA");
    for (const std::wstring& other : others) WriteFileText(dir / other, "other");
    const std::wstring path = dir / L"secret.txt";
    WriteFileText(path, "secret contents");

    TShredder shredder;
    const TShredResult result =
        overwritten ? shredder.DestroyFileOrDir(path, false, true, false) : shredder.DeleteFileOrDir(path);
    EXPECT_EQ(result, srSuccess) << shredder.FailureReason();
    EXPECT_FALSE(FileExists(path));
    for (const std::wstring& other : others)
      EXPECT_EQ(ReadFileBytes(dir / other).size(), 5u) << "overwritten: " << overwritten << ", " << other.size();
    EXPECT_EQ(EntriesOf(dir.Path()).size(), others.size()) << "overwritten: " << overwritten;
  }
}

TEST(DeleteFileOrDir, ARandomNameThatAFileHasIsPassedOverAndAFolderInTheWayKeepsTheName) {
  // Every one-letter name is taken by a file, so the item goes back from the long name to the name it
  // had before, where a read-only file stays. The random names it is offered come from a known seed:
  // names that files have are passed over for the next one; a folder of that name ends the renaming.
  struct TCase {
    bool folderInTheWay;
    int expectedDraw;  // the random name the item keeps (0: its own name)
  };
  for (const TCase& c : {TCase{false, 3}, TCase{true, 0}}) {
    // A seed whose first three two-letter names differ from each other and from the item's own.
    uint32_t seed = 1;
    std::vector<std::wstring> draws;
    for (;; ++seed, draws.clear()) {
      Random::SetSeed(seed);
      for (int i = 0; i < 3; ++i) {
        const wchar_t last = static_cast<wchar_t>(L'A' + Random::Next(26));  // drawn first
        draws.push_back(std::wstring{static_cast<wchar_t>(L'A' + Random::Next(26)), last});
      }
      if (draws[0] != draws[1] && draws[1] != draws[2] && draws[0] != draws[2] &&
          std::find(draws.begin(), draws.end(), L"QQ") == draws.end())
        break;
    }
    ScratchDir dir;
    for (wchar_t letter = L'a'; letter <= L'z'; ++letter) WriteFileText(dir / std::wstring(1, letter), "taken");
    if (c.folderInTheWay)
      MakeDir(dir / draws[0]);
    else
      for (int i = 0; i < 2; ++i) WriteFileText(dir / draws[i], "taken");
    const std::wstring path = dir / L"qq";
    WriteFileText(path, "secret contents");
    SetReadOnly(path);

    TShredder shredder;
    Random::SetSeed(seed);
    EXPECT_EQ(shredder.DeleteFileOrDir(path), srError);
    const std::wstring expected = c.expectedDraw == 0 ? path : dir / draws[c.expectedDraw - 1];
    EXPECT_EQ(shredder.LeftAs(), expected) << "folder in the way: " << c.folderInTheWay;
    EXPECT_TRUE(ReadFileBytes(expected).empty());
    SetFileAttributesW(expected.c_str(), FILE_ATTRIBUTE_NORMAL);
    for (int i = 0; i < 2 && !c.folderInTheWay; ++i)
      EXPECT_EQ(ReadFileBytes(dir / draws[i]).size(), 5u) << "a file in the way was touched";
  }
}

TEST(DeleteFileOrDir, AFileWhoseDeletionWaitsForAnotherProgramIsStillThere) {
  // The other program shares even the deletion, so the system accepts it, but the file goes only
  // when that program lets go: until then it is there, under the last name the step gave it.
  ScratchDir dir;
  const std::wstring path = dir / L"held.txt";
  WriteFileText(path, "held");
  TFileHandle holder(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);
  TShredder shredder;
  EXPECT_EQ(shredder.DeleteFileOrDir(path), srError);
  EXPECT_NE(shredder.FailureReason().find(L"still there"), std::wstring::npos) << shredder.FailureReason();
  EXPECT_EQ(shredder.LeftAs(), dir / L"a");
  EXPECT_EQ(shredder.Outcome().Place, TItemPlace::OtherName);
  holder.Reset();
  EXPECT_TRUE(EntriesOf(dir.Path()).empty());
}

TEST(DeleteFileOrDir, TheLongNameIsCutTo259Characters) {
  // With every one-letter name taken by a folder, the move from the long name to a one-letter name
  // fails and a file that cannot be deleted stays under the long name, which shows its length. (Any
  // folder below the scratch root is long enough for the long name to need cutting.)
  for (const size_t depth : {1u, 4u}) {
    ScratchDir dir;
    std::wstring folder = dir.Path();
    for (size_t i = 0; i < depth; ++i) {
      folder += L"\\level" + std::to_wstring(i) + L"_with_a_longer_name";
      MakeDir(folder);
    }
    for (wchar_t c = L'a'; c <= L'z'; ++c) MakeDir(folder + L"\\" + std::wstring(1, c));
    const std::wstring path = folder + L"\\file.txt";
    WriteFileText(path, "secret");
    SetReadOnly(path);

    TShredder shredder;
    EXPECT_EQ(shredder.DeleteFileOrDir(path), srError);
    ASSERT_LT(folder.size(), 257u) << "the scratch folder leaves no room for the cut long name";
    // The first 258 characters of the path and its last one, an "a".
    const std::wstring expected = std::wstring(258 - folder.size() - 1, L'a') + L"a";
    EXPECT_TRUE(FileExists(folder + L"\\" + expected)) << "depth " << depth;
    SetFileAttributesW((folder + L"\\" + expected).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(DeleteFileOrDir, EmptiesAndRemovesAFolderWithAHiddenSubfolder) {
  ScratchDir dir;
  const std::wstring folder = dir / L"folder";
  MakeDir(folder);
  MakeDir(folder + L"\\hidden");
  MakeDir(folder + L"\\hidden\\deeper");
  WriteFileText(folder + L"\\top.txt", "top");
  WriteFileText(folder + L"\\hidden\\inner.txt", "inner");
  WriteFileText(folder + L"\\hidden\\deeper\\deep.txt", "deep");
  SetFileAttributesW((folder + L"\\hidden").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

  TShredder shredder;
  EXPECT_EQ(shredder.DeleteFileOrDir(folder), srSuccess) << shredder.FailureReason().size();
  EXPECT_TRUE(EntriesOf(dir.Path()).empty());
}

TEST(DeleteFileOrDir, AMissingItemIsAnError) {
  ScratchDir dir;
  TShredder shredder;
  EXPECT_EQ(shredder.DeleteFileOrDir(dir / L"missing.txt"), srError);
  EXPECT_EQ(shredder.DeleteFileOrDir(dir / L"missing\\deeper"), srError);
  EXPECT_FALSE(shredder.FailureReason().empty());
  EXPECT_TRUE(EntriesOf(dir.Path()).empty());
}

TEST(DeleteFileOrDir, AFileHeldOpenElsewhereIsLeftWhole) {
  ScratchDir dir;
  const std::wstring path = dir / L"locked.txt";
  WriteFileText(path, "still here");
  TFileHandle holder(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);
  TShredder shredder;
  const TShredResult result = shredder.DeleteFileOrDir(path);
  holder.Reset();
  EXPECT_EQ(result, srError);
  // Neither renamed nor emptied: the open that would truncate it failed, and the truncation was skipped.
  EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>({'s', 't', 'i', 'l', 'l', ' ', 'h', 'e', 'r', 'e'}));
  EXPECT_NE(shredder.FailureReason().find(L"locked.txt"), std::wstring::npos);
}

TEST(DeleteFileOrDir, ADirectoryLinkIsNeitherWalkedNorFollowed) {
  ScratchDir dir;
  const std::wstring target = dir / L"target", folder = dir / L"folder";
  MakeDir(target);
  MakeDir(target + L"\\sub");
  WriteFileText(target + L"\\secret.txt", "keep me");
  MakeDir(folder);
  WriteFileText(folder + L"\\own.txt", "mine");
  SymbolicLinks links(dir.Path());
  MAKE_LINK_OR_END(links, folder + L"\\link", target, true);

  TShredder shredder;
  const TShredResult result = shredder.DeleteFileOrDir(folder);
  // Whatever became of the link, its target is whole.
  EXPECT_EQ(ReadFileBytes(target + L"\\secret.txt"), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  EXPECT_TRUE(DirExists(target + L"\\sub"));
  if (result == srSuccess) {
    EXPECT_FALSE(DirExists(folder)) << "the link was removed as a link, and the folder with it";
  } else {
    // Wine opens the target when asked for the link, so the link cannot be removed without harm and
    // stays, and so does its folder.
    EXPECT_EQ(result, srError);
    EXPECT_NE(shredder.FailureReason().find(L"link"), std::wstring::npos);
  }
}

TEST(DeleteFileOrDir, AFileLinkNeverReachesItsTarget) {
  ScratchDir dir;
  const std::wstring target = dir / L"target.txt";
  WriteFileText(target, "keep me");
  SymbolicLinks links(dir.Path());
  MAKE_LINK_OR_END(links, dir / L"link.txt", target, false);

  TShredder shredder;
  const TShredResult result = shredder.DeleteFileOrDir(dir / L"link.txt");
  EXPECT_EQ(ReadFileBytes(target), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  // Windows shows the link as one and it is removed; Wine shows it as a plain file, which is refused.
  if (result == srError) EXPECT_NE(shredder.FailureReason().find(L"link.txt"), std::wstring::npos);
  else EXPECT_FALSE(FileExists(dir / L"link.txt"));
}
