// The guarded removal that every deletion goes through, and the owner marks of the folders that the
// engine makes on its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "base/Handles.h"
#include "engine/EngineSupport.h"
#include "engine/Removal.h"
#include "engine/RunFolder.h"
#include "engine/Shredder.h"
#include "support/LinkSupport.h"
#include "support/TestSupport.h"

using namespace testing_support;
using namespace ShredderSupport;

TEST(RemoveEntry, RemovesWhatNothingKeepsAndLeavesWhatTheRulesKeep) {
  ScratchDir dir;
  WriteFileText(dir / L"plain.txt", "data");
  WriteFileText(dir / L"data.txt", "data");
  WriteFileText(dir / L"readonly.txt", "");
  SetFileAttributesW((dir / L"readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFileText(dir / L"named twice.txt", "");
  // Both names now belong to one file, so removing either leaves the data reachable under the
  // other.
  ASSERT_TRUE(CreateHardLinkW((dir / L"other name.txt").c_str(), (dir / L"named twice.txt").c_str(), nullptr));
  MakeDir(dir / L"full");
  WriteFileText(dir / L"full\\inner.txt", "");
  MakeDir(dir / L"empty");

  struct TCase {
    const wchar_t* Name;
    TRemovalRules Rules;
    TRemovalOutcome Outcome;
  };
  // The order matters, as the cases share one folder: "empty" and "named twice.txt" must first
  // survive the rules that keep them and are removed by later rows.
  const TCase cases[] = {
      {L"plain.txt", {}, TRemovalOutcome::Removed},
      {L"data.txt", {.EmptyFileOnly = true}, TRemovalOutcome::NotOwned},
      {L"readonly.txt", {.ClearReadOnly = true, .EmptyFileOnly = true}, TRemovalOutcome::Removed},
      {L"named twice.txt", {.ClearReadOnly = true}, TRemovalOutcome::OtherNames},
      {L"empty", {.EmptyFileOnly = true}, TRemovalOutcome::NotOwned},
      {L"full", {}, TRemovalOutcome::Failed},
      {L"missing", {}, TRemovalOutcome::Failed},
      {L"empty", {}, TRemovalOutcome::Removed},
      {L"named twice.txt", {.OtherNames = true}, TRemovalOutcome::Removed},
  };
  for (const TCase& c : cases) {
    const std::wstring path = dir / c.Name;
    // Noted before the call because "missing" fails without ever having been there. Afterwards an
    // entry must exist exactly if it existed before and was not reported as removed.
    const bool existed = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    EXPECT_EQ(RemoveEntry(path, c.Rules).Outcome, c.Outcome) << std::string(c.Name, c.Name + wcslen(c.Name));
    EXPECT_EQ(GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES, existed && c.Outcome != TRemovalOutcome::Removed);
  }
  // The refusal for not being empty must leave the content alone: all 4 bytes are still there.
  EXPECT_EQ(ReadFileBytes(dir / L"data.txt").size(), 4u);
  EXPECT_TRUE(FileExists(dir / L"other name.txt"));
  EXPECT_TRUE(FileExists(dir / L"full\\inner.txt"));
}

// A removal that waits for another program's handle is taken, but the entry is not gone; an entry of
// the engine's own is emptied first where that is asked for, and a file with other names never is.
TEST(RemoveEntry, IsGoneForGoodOnlyOnceNothingAnswersToItsName) {
  ScratchDir dir;
  const std::wstring held = dir / L"held.bin", twice = dir / L"twice.bin";
  WriteFileText(held, std::string(10000, 'x'));
  WriteFileText(twice, "data");
  ASSERT_TRUE(CreateHardLinkW((dir / L"other.bin").c_str(), twice.c_str(), nullptr));
  // Stays open across the removal, so that the file's name remains until this handle is closed.
  TFileHandle holder(CreateFileW(held.c_str(), GENERIC_READ, ShareEverything, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);

  EXPECT_FALSE(RemovedForGood(held, {.EmptyFirst = true}));
  EXPECT_FALSE(EntryGone(held));
  // The size is asked through the handle that is already open, since a file waiting for its
  // deletion cannot be opened again by name. The 10000 bytes are gone although the name is not.
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(holder.Get(), &size));
  EXPECT_EQ(size.QuadPart, 0);
  holder.Reset();
  EXPECT_TRUE(EntryGone(held));

  // Emptying would cut the data for every name of the file, so the refusal over the second name
  // has to come before it; other.bin keeps its 4 bytes.
  EXPECT_FALSE(RemovedForGood(twice, {.EmptyFirst = true}));
  EXPECT_EQ(ReadFileBytes(dir / L"other.bin").size(), 4u);
  // With other names allowed, success is about this name alone, and the data lives on under
  // other.bin.
  EXPECT_TRUE(RemovedForGood(twice, {.OtherNames = true}));
  EXPECT_FALSE(EntryGone(dir / L"other.bin"));
}

TEST(RemoveEntry, ALinkLosesItsOwnNameOrStaysAndItsTargetStaysWhole) {
  ScratchDir dir;
  WriteFileText(dir / L"target.txt", "keep me");
  MakeDir(dir / L"target");
  WriteFileText(dir / L"target\\inside.txt", "keep me too");
  SymbolicLinks links(dir.Path());
  if (!links.Make(dir / L"file link", dir / L"target.txt", false) || !links.Make(dir / L"folder link", dir / L"target", true))
    GTEST_SKIP() << "no link can be made here";
  for (const wchar_t* name : {L"file link", L"folder link"}) {
    // ClearReadOnly is set on purpose: a removal that worked through the link would change the
    // attributes of the target, which is checked at the end.
    const TRemoval removal = RemoveEntry(dir / name, {.ClearReadOnly = true});
    // Windows opens the link itself and removes it; Wine opens what it leads to, which cannot be told
    // from the link, so it stays.
    if (removal.Outcome == TRemovalOutcome::Removed)
      EXPECT_TRUE(removal.Link);
    else
      EXPECT_EQ(removal.Outcome, TRemovalOutcome::CannotTell);
  }
  EXPECT_EQ(ReadFileBytes(dir / L"target.txt").size(), 7u);
  EXPECT_EQ(ReadFileBytes(dir / L"target\\inside.txt").size(), 11u);
  // A missing target fails here too, because INVALID_FILE_ATTRIBUTES has every bit set, the
  // read-only bit included.
  EXPECT_EQ(GetFileAttributesW((dir / L"target.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST(RunFolder, TakesOnlyTheShapesOfWhatARunMakesThereForItsOwn) {
  struct TCase {
    const wchar_t* Name;
    bool Folder, InRecords, Own;
  };
  // Name, kind and place decide together. "d0" counts only as a folder among the records and
  // "~STUrec" only as a folder, while "~STUtmp." needs digits behind it and does not count among
  // the records. Letter case matters as well: "q" is taken and "Q" is not.
  const TCase cases[] = {
      {L"~STUowner", false, false, true},       {L"~STUlock", false, false, true},
      {L"~STUjournal", false, false, true},     {L"~STUrec", true, false, true},
      {L"~STUtmp.12", false, false, true},      {L"QXWZRTY.PLM", false, false, true},  // a renamed filler
      {L"aaaaaaaaaaaa.aaa", false, false, true}, {L"q", false, false, true},
      {L"aaaaaaaaaaaaaaaa", false, false, true}, {L"aaaaaaaaaaaaa.aa", false, false, true},  // the long name cut short
      {L"aaaaaaaaaaaaaa.a", false, false, true}, {L"aaaaaaaaaaa.aaaa", false, false, false},
      {L"aaaa.aaaaaaaaaaa", false, false, false}, {L"aaaaaaaaaaaa.aab", false, false, false},
      {L"d0", true, true, true},                {L"f12", false, true, true},
      {L"notes.txt", false, false, false},      {L"NOTES.TXT", false, false, false},
      {L"photos", true, false, false},          {L"~STUrec", false, false, false},  // a file of the tree's name
      {L"~STUtmp.1x", false, false, false},     {L"QXWZRTY.plm", false, false, false},
      {L"f0", true, true, false},               {L"d0", false, true, false},
      {L"~STUtmp.1", false, true, false},       {L"Q", false, false, false},
  };
  for (const TCase& c : cases) {
    // The find data is built in memory, so no such entry has to exist on disk; apart from name and
    // attributes its fields stay zero.
    WIN32_FIND_DATAW found{};
    wcscpy(found.cFileName, c.Name);
    found.dwFileAttributes = c.Folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    EXPECT_EQ(IsRunEntryShape(found, c.InRecords), c.Own) << c.Name;
  }
}

TEST(OwnerMark, ProvesOnlyTheFolderItWasWrittenFor) {
  ScratchDir dir;
  // One folder per situation: marked properly, given another folder's mark, without a mark, and
  // with a mark written by hand.
  for (const wchar_t* name : {L"made", L"copied", L"bare", L"forged"}) MakeDir(dir / name);
  ASSERT_TRUE(WriteOwnerMark(dir / L"made"));
  EXPECT_TRUE(HasOwnerMark(dir / L"made"));
  EXPECT_FALSE(WriteOwnerMark(dir / L"made")) << "a mark is never written over";
  {
    // As a run left it that died while it overwrote the slack of the mark's cluster.
    const TFileHandle mark(CreateFileW((dir / L"made\\" + OwnerMarkName).c_str(), FILE_APPEND_DATA, 0, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    // The handle has append access only, so these 4000 bytes land behind the mark's text. The mark
    // must still be recognized by its beginning, whatever follows it.
    const std::string slack(4000, '\x5a');
    DWORD written = 0;
    ASSERT_TRUE(mark && WriteFile(mark.Get(), slack.data(), static_cast<DWORD>(slack.size()), &written, nullptr));
  }
  // Checked after the block because the handle above shares nothing: while it is open, the mark
  // cannot be read.
  EXPECT_TRUE(HasOwnerMark(dir / L"made"));

  // A mark copied from another folder names that folder.
  const std::wstring mark = std::wstring(L"\\") + OwnerMarkName;
  // The / binds tighter than the +, so the mark's name is appended to the finished folder path.
  // TRUE makes the copy fail if the destination exists.
  ASSERT_TRUE(CopyFileW((dir / L"made" + mark).c_str(), (dir / L"copied" + mark).c_str(), TRUE));
  EXPECT_FALSE(HasOwnerMark(dir / L"copied"));
  EXPECT_FALSE(HasOwnerMark(dir / L"bare"));
  // The layout is right, but the volume and index are all zeros, and a zero volume does not excuse
  // an index that is not the folder's.
  WriteFileText(dir / L"forged" + mark, "Brisan owner mark: run 0123456789ABCDEF volume 00000000 index 0000000000000000\r\n");
  EXPECT_FALSE(HasOwnerMark(dir / L"forged"));
  EXPECT_FALSE(HasOwnerMark(dir / L"made" + mark)) << "a file is no folder";
  EXPECT_FALSE(HasOwnerMark(dir / L"missing"));

  // Wine names a drive's volume serial 0 until its mount manager runs: a mark written then still
  // proves its folder by the file index, but not one that names another volume's folder of that index.
  const std::vector<uint8_t> bytes = ReadFileBytes(dir / L"made" + mark);
  const bool serialKnown = FileIdentityOf(dir / L"made").VolumeSerial != 0;
  const std::string text(bytes.begin(), bytes.end());
  // " volume " has 8 characters, so this is the position of the serial's first digit.
  const size_t serial = text.find(" volume ") + 8;
  // If the text was not found, npos + 8 has wrapped round to 7, so the check compares with that
  // same sum and not with npos.
  ASSERT_NE(serial, std::string::npos + 8);
  for (const auto& [value, proves] : {std::pair{"00000000", true}, std::pair{"0BAD5E71", false}}) {
    std::string changed = text;
    // Replaces 8 digits by 8, so the run and the file index stay as written and only the volume
    // differs.
    changed.replace(serial, 8, value);
    ASSERT_TRUE(DeleteFileW((dir / L"made" + mark).c_str()));
    WriteFileText(dir / L"made" + mark, changed);
    // Zeros prove the folder in either case. The foreign serial is turned down only where the
    // folder's own serial is known, since with a serial of 0 there is nothing to compare it with.
    EXPECT_EQ(HasOwnerMark(dir / L"made"), proves || !serialKnown) << changed;
  }
}

TEST(OwnerMark, AFolderLinkIsNobodysFolderWhateverItLeadsTo) {
  ScratchDir dir;
  MakeDir(dir / L"made");
  // Read through the link, this mark would be found and would match, so the link can be refused
  // only by looking at the link itself.
  ASSERT_TRUE(WriteOwnerMark(dir / L"made"));
  SymbolicLinks links(dir.Path());
  if (!links.Make(dir / L"link", dir / L"made", true)) GTEST_SKIP() << "no link can be made here";
  EXPECT_FALSE(HasOwnerMark(dir / L"link"));
  EXPECT_FALSE(IsPlainFolder(dir / L"link"));
  EXPECT_TRUE(IsPlainFolder(dir / L"made"));
}

TEST(DestroyFileOrDir, AFileThatOtherProgramsHoldKeepsItsAttributes) {
  ScratchDir dir;
  const std::wstring path = dir / L"held.txt";
  WriteFileText(path, "held elsewhere");
  // The read-only bit is the one that has to be cleared before a file can be overwritten; the
  // others show whether the whole set survives the attempt.
  constexpr DWORD Attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), Attributes));
  {
    // A share mode of 0 blocks every open for data, but not a change of attributes. Attributes
    // cleared ahead of the failing open would therefore stay lost unless they were put back.
    const TFileHandle other(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(other);
    TShredder shredder;
    EXPECT_EQ(shredder.DestroyFileOrDir(path, ShredWholeItem, ShowNothing, DeleteAfterOverwrite), srError);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), Attributes);
  }
  // Without the read-only bit the file can be deleted in the ordinary way again.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  // "held elsewhere" is 14 bytes long, so nothing was cut off.
  EXPECT_EQ(ReadFileBytes(path).size(), 14u);
}
