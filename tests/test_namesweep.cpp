// The name sweep: which folders a run sweeps, and which files of a crashed sweep it removes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/NameSweep.h"
#include "engine/Shredder.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {

std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(NameSweep, RemovesWhatACrashedSweepLeftAndNothingThatOnlyLooksLikeIt) {
  ScratchDir dir;
  // Empty files of the sweep's shape, of the longest length and of the shortest, one led by the name
  // of an entry, and a holding folder with more of them.
  for (const size_t length : {size_t{240}, size_t{0}}) WriteFileText(dir / NameSweepFileName({}, length), "");
  WriteFileText(dir / NameSweepFileName(L"kept letter.txt", 240), "");
  WriteFileText(dir / L"~STUQWER.TYU", "");  // of a single FAT directory slot
  const std::wstring holder = NameSweepFolderName();
  MakeDir(dir / holder);
  ASSERT_TRUE(ShredderSupport::WriteOwnerMark(dir / holder));
  WriteFileText(dir / (holder + L"\\" + NameSweepFileName({}, 24)), "");
  // Holding folders of a sweep killed before their marks were written, or while one was: they hold
  // nothing, and go.
  MakeDir(dir / NameSweepFolderName());
  const std::wstring markless = NameSweepFolderName();
  MakeDir(dir / markless);
  WriteFileText(dir / (markless + L"\\" + ShredderSupport::OwnerMarkName), "");
  // Look-alikes (names that differ only in case are one name): other letters or shapes, a file with
  // contents, a folder of a file's shape, a file of a holding folder's shape, a folder of a holding
  // folder's shape without a sweep's mark (with somebody's file and a sweep file in it).
  const std::vector<std::wstring> others = {
      L"~stusweepABCD.EFG",     L"~STUsweepWxyz.EFG",   L"~STUsweepABCD.EF",   L"~STUsweep1.EFG",
      L"~STUsweepABCDEFG",      L"x~STUsweepABCD.EFGH", L"~STUsweepWITHDATA.TXT", L"~STUsweepFOLDER.DIR",
      L"~STUsweep-FILEFILE",    L"~STUsweep-SOMEBODY",  L"~STUsweep-FORGEDMK",    L"~STUABCDE.FGH",
      L"~STUAB1D.EFG",          L"~STUzxcv.bnm"};
  for (const std::wstring& name : others) {
    if (name == L"~STUsweepFOLDER.DIR" || name == L"~STUsweep-SOMEBODY" || name == L"~STUsweep-FORGEDMK")
      MakeDir(dir / name);
    else
      WriteFileText(dir / name, name == L"~STUsweepWITHDATA.TXT" ? "kept" : "");
  }
  WriteFileText(dir / (std::wstring(L"~STUsweep-FORGEDMK\\") + ShredderSupport::OwnerMarkName), "not a mark");
  WriteFileText(dir / L"~STUsweep-SOMEBODY\\notes.txt", "kept");
  WriteFileText(dir / (L"~STUsweep-SOMEBODY\\" + NameSweepFileName({}, 24)), "");
  ASSERT_TRUE(IsNameSweepFileName(L"~STUsweepWITHDATA.TXT"));
  ASSERT_TRUE(IsNameSweepFolderName(L"~STUsweep-SOMEBODY"));
  // A lead cut to the length keeps whole characters.
  const std::wstring emoji = L"\U0001F600";
  EXPECT_TRUE(NameSweepFileName(L"a" + emoji + L"b", 16).starts_with(L"a~STUsweep"));
  EXPECT_TRUE(NameSweepFileName(L"a" + emoji + L"b", 17).starts_with(L"a" + emoji + L"~STUsweep"));

  TShredder shredder;
  shredder.NoteFolderToSweep(dir.Path(), 0);
  const TShredder::TNameSweepResult result = shredder.SweepNames();
  EXPECT_EQ(result.Swept, 1);
  EXPECT_EQ(Sorted(EntriesOf(dir.Path())), Sorted(others));
  EXPECT_EQ(EntriesOf(dir / L"~STUsweep-SOMEBODY").size(), 2u);
  // What has the sweep's names but is not the sweep's own is named in a warning: the shapes of a
  // sweep file that are no empty file, the folder without the mark.
  ASSERT_EQ(result.Warnings.size(), 4u);
  for (const wchar_t* name :
       {L"\\~STUsweepWITHDATA.TXT ", L"\\~STUsweepFOLDER.DIR ", L"\\~STUsweep-SOMEBODY ", L"\\~STUsweep-FORGEDMK "})
    EXPECT_TRUE(std::any_of(result.Warnings.begin(), result.Warnings.end(),
                            [&](const std::wstring& warning) { return warning.find(name) != std::wstring::npos; }))
        << std::string(name, name + wcslen(name));
}

TEST(NameSweep, SweepsEachFolderThatHeldADestroyedItemOnce) {
  ScratchDir dir;
  MakeDir(dir / L"one");
  MakeDir(dir / L"two");
  MakeDir(dir / L"tree");
  MakeDir(dir / L"tree\\deep");
  WriteFileText(dir / L"one\\a.txt", "secret");
  WriteFileText(dir / L"one\\b.txt", "secret");
  WriteFileText(dir / L"two\\c.txt", "secret");
  WriteFileText(dir / L"tree\\deep\\d.txt", "secret");
  WriteFileText(dir / L"kept.txt", "kept");

  TShredder shredder;
  for (const wchar_t* item : {L"one\\a.txt", L"one\\b.txt", L"two\\c.txt", L"tree"})
    ASSERT_EQ(shredder.DestroyFileOrDir(dir / item, ShredWholeItem, ShowNothing, DeleteAfterOverwrite), srSuccess);
  // The same folder under another form of its name.
  shredder.NoteFolderToSweep(dir.Path() + L"\\ONE", 0);
  // tree and deep just before their removal; then one, two, and the scratch folder for the folders
  // that are gone.
  EXPECT_EQ(shredder.SweepNames().Swept, 5);
  EXPECT_EQ(shredder.SweepNames().Swept, 0);  // forgotten once swept
  EXPECT_EQ(Sorted(EntriesOf(dir.Path())), Sorted({L"kept.txt", L"one", L"two"}));
  EXPECT_TRUE(EntriesOf(dir / L"one").empty());
}

TEST(NameSweep, NothingIsNotedWhileTheSweepIsOff) {
  ScratchDir dir;
  WriteFileText(dir / L"a.txt", "secret");
  TShredder shredder;
  EXPECT_TRUE(shredder.NameSweep());
  shredder.SetNameSweep(false);
  ASSERT_EQ(shredder.DestroyFileOrDir(dir / L"a.txt", ShredWholeItem, ShowNothing, DeleteAfterOverwrite), srSuccess);
  shredder.NoteFolderToSweep(dir.Path(), 0);
  EXPECT_EQ(shredder.SweepNames().Swept, 0);
}

TEST(NameSweep, AFolderOfManyNamesIsSweptInFullAndLeftAsItWas) {
  ScratchDir dir;
  WriteFileText(dir / L"kept.txt", "kept");
  TShredder shredder;
  // More files than the folder itself takes: the rest go into holding folders.
  shredder.NoteFolderToSweep(dir.Path(), 1000);
  const TShredder::TNameSweepResult result = shredder.SweepNames();
  EXPECT_EQ(result.Swept, 1);
  EXPECT_EQ(result.Warnings, std::vector<std::wstring>{});
  EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::wstring>{L"kept.txt"});
}
