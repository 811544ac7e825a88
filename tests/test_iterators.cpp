// Directory and file iterators on real folders of the scratch drive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>

#include "support/LinkSupport.h"
#include "support/TestSupport.h"
#include "util/VelDirIterator_U.h"
#include "util/VelFileIterator_U.h"

using testing::AnyOf;
using testing::ElementsAre;
using testing::UnorderedElementsAreArray;
using testing_support::ScratchDir;

namespace {

// Builds entries below root: a name ending in a backslash is a folder, any other an empty file.
void Build(const std::wstring& root, std::initializer_list<std::wstring> entries) {
  for (const std::wstring& entry : entries) {
    if (entry.back() == L'\\')
      testing_support::MakeDir(root + L"\\" + entry.substr(0, entry.size() - 1));
    else
      testing_support::WriteFileText(root + L"\\" + entry, "");
  }
}

void SetAttributes(const std::wstring& path, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
}

std::vector<std::wstring> Prefixed(const std::wstring& root, std::initializer_list<std::wstring> names) {
  std::vector<std::wstring> paths;
  for (const std::wstring& name : names) paths.push_back(name.empty() ? root : root + L"\\" + name);
  return paths;
}

// Calls Next until the walk ends (or runs far beyond any tree of these tests).
template <class Iterator>
std::vector<std::wstring> Walk(Iterator& iterator) {
  std::vector<std::wstring> paths;
  for (std::wstring path = iterator.Next(); !path.empty() && paths.size() < 1000; path = iterator.Next())
    paths.push_back(path);
  return paths;
}

std::vector<std::wstring> DirWalk(const std::wstring& start, bool postOrder, bool includeHidden = false) {
  TVelDirIterator iterator;
  iterator.SetDirectory(start);
  iterator.SetReverseFormat(postOrder);
  iterator.SetIncludeHiddenDirs(includeHidden);
  iterator.Reset();
  return Walk(iterator);
}

std::wstring ParentOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

bool IsSameOrBelow(const std::wstring& path, const std::wstring& dir) {
  return path == dir || path.starts_with(dir + L"\\");
}

// A depth-first pre-order with the start first: each directory's parent is the directory before it or
// one of that directory's ancestors (so every subtree is walked in one piece). A post-order is the
// reverse of such a walk.
void ExpectDepthFirst(const std::vector<std::wstring>& walk, const std::wstring& start) {
  ASSERT_FALSE(walk.empty());
  EXPECT_EQ(walk.front(), start);
  for (size_t i = 1; i < walk.size(); ++i)
    EXPECT_TRUE(IsSameOrBelow(walk[i - 1], ParentOf(walk[i]))) << "out of order: " << testing::PrintToString(walk);
}

// The tree of most tests: files, two plain subtrees, a hidden and a system subtree.
class IteratorTree : public testing::Test {
protected:
  void SetUp() override {
    Build(root.Path(), {L"a.txt", L"b.dat", L"hidden.txt", L"sub1\\", L"sub1\\x.txt", L"sub1\\deep\\",
                        L"sub1\\deep\\y.txt", L"sub2\\", L"sub2\\z.dat", L"hid\\", L"hid\\h.txt", L"hid\\inner\\",
                        L"hid\\inner\\i.txt", L"sys\\", L"sys\\s.txt"});
    SetAttributes(root / L"hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(root / L"hid", FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(root / L"sys", FILE_ATTRIBUTE_SYSTEM);
  }

  ScratchDir root;
  const std::wstring& R() const { return root.Path(); }
};

// ---- Directory iterator

TEST_F(IteratorTree, DirWalksArePreOrderAndPostOrderWithoutHiddenOrSystemSubtrees) {
  const auto visible = Prefixed(R(), {L"", L"sub1", L"sub1\\deep", L"sub2"});
  const auto pre = DirWalk(R(), false);
  EXPECT_THAT(pre, UnorderedElementsAreArray(visible));
  ExpectDepthFirst(pre, R());
  auto post = DirWalk(R(), true);
  EXPECT_THAT(post, UnorderedElementsAreArray(visible));
  std::reverse(post.begin(), post.end());
  ExpectDepthFirst(post, R());

  // The setting that a folder's destruction uses also returns and enters them.
  const auto all = Prefixed(R(), {L"", L"sub1", L"sub1\\deep", L"sub2", L"hid", L"hid\\inner", L"sys"});
  const auto preAll = DirWalk(R(), false, true);
  EXPECT_THAT(preAll, UnorderedElementsAreArray(all));
  ExpectDepthFirst(preAll, R());
  auto postAll = DirWalk(R(), true, true);
  EXPECT_THAT(postAll, UnorderedElementsAreArray(all));
  std::reverse(postAll.begin(), postAll.end());
  ExpectDepthFirst(postAll, R());
}

TEST(DirIterator, SiblingOrderIsTheSameInBothWalks) {
  ScratchDir root;
  Build(root.Path(), {L"a\\", L"a\\x\\", L"b\\"});
  const std::wstring s = root.Path();
  EXPECT_THAT(DirWalk(s, false), AnyOf(ElementsAre(s, s + L"\\a", s + L"\\a\\x", s + L"\\b"),
                                       ElementsAre(s, s + L"\\b", s + L"\\a", s + L"\\a\\x")));
  const bool aFirst = DirWalk(s, false)[1] == s + L"\\a";
  if (aFirst)
    EXPECT_THAT(DirWalk(s, true), ElementsAre(s + L"\\a\\x", s + L"\\a", s + L"\\b", s));
  else
    EXPECT_THAT(DirWalk(s, true), ElementsAre(s + L"\\b", s + L"\\a\\x", s + L"\\a", s));
}

TEST(DirIterator, StartDirectoryFormsAndJoins) {
  ScratchDir root;
  Build(root.Path(), {L"a\\"});
  const std::wstring s = root.Path();
  const testing_support::CurrentDirectory inRoot(s);
  struct Case {
    std::wstring directory, first, second;
  };
  const Case cases[] = {
      {s, s, s + L"\\a"},
      {s + L"\\", s, s + L"\\a"},
      {L".", L".\\", L".\\a"},
      {L".\\", L".\\", L".\\a"},
  };
  for (const Case& c : cases) {
    TVelDirIterator iterator;
    iterator.SetDirectory(c.directory);  // assigning already starts the walk
    EXPECT_EQ(iterator.Next(), c.first) << c.directory;
    EXPECT_EQ(iterator.Next(), c.second) << c.directory;
    EXPECT_EQ(iterator.Next(), L"") << c.directory;
  }
  // A drive root keeps its backslash, and a bare drive gets one; below it one backslash joins.
  const std::wstring drive = s.substr(0, 2);
  for (const std::wstring& directory : {drive + L"\\", drive}) {
    TVelDirIterator iterator;
    iterator.SetDirectory(directory);
    EXPECT_EQ(iterator.Next(), drive + L"\\");
    const std::wstring second = iterator.Next();
    EXPECT_EQ(second.rfind(L'\\'), 2u) << second;
  }
}

TEST(DirIterator, EmptyAndMissingStartDirectories) {
  TVelDirIterator iterator;
  EXPECT_EQ(iterator.Next(), L"");  // nothing before the first assignment
  iterator.SetDirectory(L"");
  EXPECT_EQ(iterator.Next(), L"");

  ScratchDir root;
  const std::wstring missing = root / L"missing";
  for (bool postOrder : {false, true}) EXPECT_THAT(DirWalk(missing, postOrder), ElementsAre(missing));
}

TEST(DirIterator, MaskSelectsWhatIsReturnedAndEntered) {
  ScratchDir root;
  Build(root.Path(), {L"a\\", L"b\\", L"b\\ab\\", L"abc.d\\"});
  TVelDirIterator iterator;
  iterator.SetDirectory(root.Path());
  iterator.SetDirMask(L"a*");
  EXPECT_THAT(Walk(iterator), UnorderedElementsAreArray(Prefixed(root.Path(), {L"", L"a", L"abc.d"})));
}

TEST_F(IteratorTree, RemovingEachDirectoryOfAPostOrderWalkClearsTheTree) {
  for (const wchar_t* file : {L"a.txt", L"b.dat", L"hidden.txt", L"sub1\\x.txt", L"sub1\\deep\\y.txt",
                              L"sub2\\z.dat", L"hid\\h.txt", L"hid\\inner\\i.txt", L"sys\\s.txt"}) {
    const std::wstring path = root / file;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(DeleteFileW(path.c_str()));
  }
  TVelDirIterator iterator;
  iterator.SetDirectory(R());
  iterator.SetReverseFormat(true);
  iterator.SetIncludeHiddenDirs(true);
  iterator.Reset();
  std::vector<std::wstring> removed;
  for (std::wstring dir = iterator.Next(); !dir.empty(); dir = iterator.Next()) {
    EXPECT_TRUE(RemoveDirectoryW(dir.c_str())) << dir;
    removed.push_back(dir);
  }
  EXPECT_EQ(removed.size(), 7u);
  EXPECT_EQ(removed.back(), R());
  EXPECT_FALSE(testing_support::DirExists(R()));
}

// ---- File iterator

std::vector<std::wstring> FileWalk(const std::wstring& directory, bool recurse, bool dirNames = false,
                                   bool includeHidden = false) {
  TVelFileIterator iterator;
  iterator.SetDirectory(directory);
  iterator.SetRecurseSubDirs(recurse);
  iterator.SetIncludeDirNames(dirNames);
  iterator.SetIncludeHiddenDirs(includeHidden);
  iterator.Reset();
  return Walk(iterator);
}

TEST_F(IteratorTree, FileWalkOfOneDirectory) {
  // Hidden files are returned; folders only when asked for, hidden and system ones too.
  EXPECT_THAT(FileWalk(R(), false), UnorderedElementsAreArray(Prefixed(R(), {L"a.txt", L"b.dat", L"hidden.txt"})));
  EXPECT_THAT(FileWalk(R(), false, true),
              UnorderedElementsAreArray(
                  Prefixed(R(), {L"a.txt", L"b.dat", L"hidden.txt", L"sub1", L"sub2", L"hid", L"sys"})));
}

// Every directory's entries come in one piece, the start directory's first, and the directories in
// the order of a depth-first walk.
void ExpectEntriesGroupedByDirectory(const std::vector<std::wstring>& walk, const std::wstring& start) {
  std::vector<std::wstring> dirs;
  for (const std::wstring& path : walk)
    if (dirs.empty() || dirs.back() != ParentOf(path)) dirs.push_back(ParentOf(path));
  EXPECT_EQ(std::set<std::wstring>(dirs.begin(), dirs.end()).size(), dirs.size())
      << "a directory's entries are split: " << testing::PrintToString(walk);
  ExpectDepthFirst(dirs, start);
}

TEST_F(IteratorTree, RecursiveFileWalk) {
  const auto visible = FileWalk(R(), true);
  EXPECT_THAT(visible, UnorderedElementsAreArray(Prefixed(
                           R(), {L"a.txt", L"b.dat", L"hidden.txt", L"sub1\\x.txt", L"sub1\\deep\\y.txt",
                                 L"sub2\\z.dat"})));
  ExpectEntriesGroupedByDirectory(visible, R());

  const auto all = FileWalk(R(), true, true, true);
  EXPECT_THAT(all, UnorderedElementsAreArray(Prefixed(
                       R(), {L"a.txt", L"b.dat", L"hidden.txt", L"sub1", L"sub1\\x.txt", L"sub1\\deep",
                             L"sub1\\deep\\y.txt", L"sub2", L"sub2\\z.dat", L"hid", L"hid\\h.txt", L"hid\\inner",
                             L"hid\\inner\\i.txt", L"sys", L"sys\\s.txt"})));
  ExpectEntriesGroupedByDirectory(all, R());
}

TEST_F(IteratorTree, AWalkMadeWithItsSettingsIsReadyWithThemFromTheStart) {
  // The start directory is read with the settings given, with no reset between: the folder names of
  // the start directory come too, and the files of hidden and system folders.
  TVelFileIterator entries(R(), {.IncludeDirNames = true});
  EXPECT_THAT(Walk(entries), UnorderedElementsAreArray(FileWalk(R(), false, true)));
  TVelFileIterator all(R(), {.RecurseSubDirs = true, .IncludeDirNames = true, .IncludeHiddenDirs = true});
  EXPECT_THAT(Walk(all), UnorderedElementsAreArray(FileWalk(R(), true, true, true)));
  TVelFileIterator relative(R(), {.RecurseSubDirs = true, .OmitStartDirPrefix = true});
  EXPECT_THAT(Walk(relative), testing::Contains(L"sub1\\x.txt"));
}

TEST_F(IteratorTree, StartDirectoryFormsAndRelativePaths) {
  const testing_support::CurrentDirectory inRoot(R());
  struct Case {
    std::wstring directory;
    bool omitPrefix;
    std::wstring prefix;  // what comes before a.txt and sub1\x.txt
  };
  const Case cases[] = {
      {R(), false, R() + L"\\"}, {R() + L"\\", false, R() + L"\\"}, {R(), true, L""},
      {R() + L"\\", true, L""},  {L".", false, L".\\"},             {L".", true, L""},
  };
  for (const Case& c : cases) {
    TVelFileIterator iterator;
    iterator.SetDirectory(c.directory);
    iterator.SetRecurseSubDirs(true);
    iterator.SetOmitStartDirPrefix(c.omitPrefix);
    iterator.Reset();
    const auto walk = Walk(iterator);
    EXPECT_THAT(walk, testing::Contains(c.prefix + L"a.txt")) << c.directory << " " << c.omitPrefix;
    EXPECT_THAT(walk, testing::Contains(c.prefix + L"sub1\\x.txt")) << c.directory << " " << c.omitPrefix;
  }
}

TEST(FileIterator, OmittedPrefixThatLeavesNothingReadsZZZZ) {
  // With a second trailing backslash the start directory is one character longer than the folder that
  // is listed, so the one-letter entry has nothing left of its path.
  ScratchDir root;
  Build(root.Path(), {L"a", L"bc"});
  TVelFileIterator iterator;
  iterator.SetDirectory(root.Path() + L"\\\\");
  iterator.SetOmitStartDirPrefix(true);
  iterator.SetSorted(true);
  EXPECT_THAT(Walk(iterator), ElementsAre(L"ZZZZ", L"c"));
}

TEST(FileIterator, EmptyAndMissingStartDirectories) {
  TVelFileIterator iterator;
  EXPECT_EQ(iterator.Next(), L"");  // nothing before the first reset
  iterator.SetRecurseSubDirs(true);
  iterator.SetDirectory(L"");
  EXPECT_EQ(iterator.Next(), L"");
  EXPECT_EQ(iterator.Count(), 0);

  ScratchDir root;
  for (bool recurse : {false, true}) EXPECT_THAT(FileWalk(root / L"missing", recurse), ElementsAre());
}

TEST_F(IteratorTree, FileMaskSelectsEntriesNotTheDirectoriesWalked) {
  TVelFileIterator iterator;
  iterator.SetDirectory(R());
  iterator.SetFileMask(L"*.txt");
  iterator.SetRecurseSubDirs(true);
  iterator.Reset();
  EXPECT_THAT(Walk(iterator), UnorderedElementsAreArray(Prefixed(
                                  R(), {L"a.txt", L"hidden.txt", L"sub1\\x.txt", L"sub1\\deep\\y.txt"})));

  // A mask with a path moves the start directory.
  iterator.SetFileMask(R() + L"\\sub1\\*.txt");
  EXPECT_EQ(iterator.Directory(), R() + L"\\sub1\\");
  EXPECT_EQ(iterator.FileMask(), L"*.txt");
  iterator.SetRecurseSubDirs(false);
  EXPECT_THAT(Walk(iterator), ElementsAre(R() + L"\\sub1\\x.txt"));

  iterator.SetFileMask(L"S:*.dat");
  EXPECT_EQ(iterator.Directory(), L"S:");
  EXPECT_EQ(iterator.FileMask(), L"*.dat");
}

TEST(FileIterator, SortedFollowsTheUsersLocaleAndKeepsEqualNamesInListingOrder) {
  // The system may list in an order of its own (Wine and NTFS list by upper-cased code units), so the
  // names are chosen where that order and the locale's differ: symbols and accented letters.
  ScratchDir root;
  Build(root.Path(), {L"zeta", L"\u00E9toile", L"apple", L"_under", L"Beta", L"sub\\", L"sub\\Y", L"sub\\x"});
  TVelFileIterator iterator;
  iterator.SetDirectory(root.Path());  // reads the listing
  iterator.SetRecurseSubDirs(true);
  iterator.SetSorted(true);  // sorts what has been read
  EXPECT_THAT(Walk(iterator), ElementsAre(root / L"_under", root / L"apple", root / L"Beta", root / L"\u00E9toile",
                                          root / L"zeta", root / L"sub\\x", root / L"sub\\Y"));

  // Names that the locale compares as equal keep the order in which the system lists them; enough of
  // them that a sort which does not keep it would show.
  if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, L"ss", -1, L"\u00DF", -1) != CSTR_EQUAL)
    GTEST_SKIP() << "this locale tells ss from sharp s";
  ScratchDir equal;
  for (int bits = 0; bits < 32; ++bits) {
    std::wstring name = L"x";
    for (int i = 0; i < 5; ++i) name += (bits >> i) & 1 ? L"\u00DF" : L"ss";
    Build(equal.Path(), {name});
  }
  iterator.SetSorted(false);
  iterator.SetDirectory(equal.Path());
  const auto listed = Walk(iterator);
  ASSERT_EQ(listed.size(), 32u);
  iterator.SetSorted(true);
  iterator.Reset();
  EXPECT_EQ(Walk(iterator), listed);
}

TEST_F(IteratorTree, CountLeavesTheWalkAtItsStart) {
  TVelFileIterator iterator;
  iterator.SetDirectory(R());
  iterator.SetRecurseSubDirs(true);
  const std::wstring first = iterator.Next();
  iterator.Next();
  EXPECT_EQ(iterator.Count(), 6);
  EXPECT_EQ(iterator.Next(), first);
}

TEST_F(IteratorTree, DeletingEachReturnedFileDoesNotDisturbTheWalk) {
  TVelFileIterator iterator;
  iterator.SetDirectory(R());
  iterator.SetRecurseSubDirs(true);
  iterator.SetIncludeHiddenDirs(true);
  const int32_t expected = iterator.Count();
  int32_t deleted = 0;
  for (std::wstring path = iterator.Next(); !path.empty(); path = iterator.Next()) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(path.c_str())) << path;
    ++deleted;
  }
  EXPECT_EQ(deleted, 9);
  EXPECT_EQ(deleted, expected);
  EXPECT_EQ(iterator.Count(), 0);
}

// ---- Junctions and directory links

// tree\inside\f.txt and tree\link, a directory link to target\ (beside tree) with secret.txt and sub\.
class LinkTree : public testing::Test {
protected:
  void SetUp() override {
    Build(root.Path(), {L"tree\\", L"tree\\inside\\", L"tree\\inside\\f.txt", L"target\\", L"target\\secret.txt",
                        L"target\\sub\\"});
    MAKE_LINK_OR_END(links, link, root / L"target", true);
    ASSERT_EQ(GetFileAttributesW(link.c_str()) & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
              DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    ASSERT_TRUE(testing_support::FileExists(link + L"\\secret.txt"));  // the link leads somewhere
  }
  ScratchDir root;
  const std::wstring tree = root / L"tree";
  const std::wstring link = tree + L"\\link";
  testing_support::SymbolicLinks links{root.Path()};  // after root, so that the link goes first
};

TEST_F(LinkTree, DirectoryWalksNeitherReturnNorEnterALink) {
  for (bool postOrder : {false, true})
    for (bool includeHidden : {false, true})
      EXPECT_THAT(DirWalk(tree, postOrder, includeHidden),
                  UnorderedElementsAreArray(Prefixed(tree, {L"", L"inside"})));
}

TEST_F(LinkTree, FileWalkListsALinkByNameButNothingBehindIt) {
  EXPECT_THAT(FileWalk(tree, true, true, true),
              UnorderedElementsAreArray(Prefixed(tree, {L"inside", L"inside\\f.txt", L"link"})));
  EXPECT_THAT(FileWalk(tree, true, false, true), ElementsAre(tree + L"\\inside\\f.txt"));
}

TEST_F(LinkTree, ALinkAsTheStartDirectoryIsReturnedButNotEntered) {
  for (bool postOrder : {false, true}) EXPECT_THAT(DirWalk(link, postOrder, true), ElementsAre(link));
  EXPECT_THAT(FileWalk(link, true, true, true), ElementsAre());
  EXPECT_THAT(FileWalk(link + L"\\", false, true, true), ElementsAre());
}

}  // namespace
