// Warnings where overwriting in place may not reach an item's data: each fact through its seam, a
// folder through all its files, each drive asked once, a strict run that refuses the item untouched,
// and what the test system reports for real.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "run/ItemWarnings.h"
#include "run/ShredRun.h"
#include "support/TestSupport.h"
#include "util/ItemPath.h"

using namespace testing_support;

namespace {

constexpr uint32_t RecallOnDataAccess = 0x00400000;

std::vector<std::wstring> Codes(const std::vector<TItemWarning>& warnings) {
  std::vector<std::wstring> codes;
  for (const TItemWarning& warning : warnings) codes.push_back(warning.Code);
  return codes;
}

// Facts as a test sets them: the attributes of a folder's files, and the drives that are network or
// solid-state drives; counts the questions about drives.
struct TFakeFacts {
  std::vector<uint32_t> folderFiles;
  std::map<std::wstring, std::wstring> drives;  // root -> "network" or "solid-state"
  std::vector<std::wstring> unlisted;           // items whose named streams cannot be listed
  int driveQuestions = 0;

  TFactSources Sources() {
    return {[this](const std::wstring&, const std::function<void(uint32_t)>& each) {
              for (const uint32_t attributes : folderFiles) each(attributes);
            },
            [this](const std::wstring& root) {
              ++driveQuestions;
              return drives[root] == L"network";
            },
            [this](const std::wstring& root) { return drives[root] == L"solid-state"; },
            [this](const std::wstring& path) { return std::find(unlisted.begin(), unlisted.end(), path) != unlisted.end(); }};
  }
};

}  // namespace

TEST(ItemWarnings, EachFactGivesItsWarning) {
  struct Case {
    std::wstring path;
    uint32_t attributes;
    std::vector<std::wstring> codes;
  };
  const std::vector<Case> cases = {
      {L"\\\\?\\D:\\plain.txt", FILE_ATTRIBUTE_ARCHIVE, {}},
      {L"\\\\?\\D:\\c.txt", FILE_ATTRIBUTE_COMPRESSED, {L"compressed"}},
      {L"\\\\?\\D:\\s.txt", FILE_ATTRIBUTE_SPARSE_FILE, {L"sparse"}},
      {L"\\\\?\\D:\\e.txt", FILE_ATTRIBUTE_ENCRYPTED, {L"encrypted"}},
      {L"\\\\?\\D:\\o.txt", FILE_ATTRIBUTE_OFFLINE, {L"offline"}},
      {L"\\\\?\\D:\\cloud.txt", RecallOnDataAccess, {L"offline"}},
      {L"\\\\?\\D:\\all.txt",
       FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_OFFLINE |
           RecallOnDataAccess,
       {L"compressed", L"sparse", L"encrypted", L"offline"}},
      {L"\\\\?\\N:\\c.txt", FILE_ATTRIBUTE_COMPRESSED, {L"compressed", L"network"}},
      // Never in silence: a drive that keeps named streams where the item's cannot be listed.
      {L"\\\\?\\D:\\ads.txt", FILE_ATTRIBUTE_ARCHIVE, {L"streams-unlisted"}},
      {L"\\\\?\\F:\\f.txt", 0, {L"solid-state"}},
      {L"\\\\?\\UNC\\server\\share\\f.txt", 0, {L"network"}},
      // A link goes as a link: nothing of what it leads to is overwritten.
      {L"\\\\?\\N:\\link", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_COMPRESSED, {}},
  };
  TFakeFacts facts;
  facts.drives = {{L"N:\\", L"network"}, {L"F:\\", L"solid-state"}, {L"\\\\server\\share\\", L"network"}};
  facts.unlisted = {L"\\\\?\\D:\\ads.txt"};
  TItemWarnings warnings(facts.Sources());
  for (const Case& c : cases) {
    const std::vector<TItemWarning> found = warnings.Of(c.path, c.attributes);
    EXPECT_EQ(Codes(found), c.codes) << std::string(c.path.begin(), c.path.end());
    // Each text names its word, so that a reader of the record sees which fact it tells.
    for (const TItemWarning& warning : found)
      EXPECT_NE(warning.Text.find(warning.Code), std::wstring::npos) << std::string(warning.Code.begin(), warning.Code.end());
  }
  EXPECT_EQ(facts.driveQuestions, 4) << "each drive is asked once per run";
}

TEST(ItemWarnings, AFolderHasTheWarningsOfAllItsFilesOnce) {
  TFakeFacts facts;
  facts.folderFiles = {0, FILE_ATTRIBUTE_ENCRYPTED, FILE_ATTRIBUTE_COMPRESSED, FILE_ATTRIBUTE_ENCRYPTED};
  TItemWarnings warnings(facts.Sources());
  EXPECT_EQ(Codes(warnings.Of(L"\\\\?\\D:\\folder", FILE_ATTRIBUTE_DIRECTORY)),
            (std::vector<std::wstring>{L"encrypted", L"compressed"}));
}

TEST(ItemWarnings, AStrictRunRefusesAnItemWithAWarningUntouched) {
  ScratchDir dir;
  const std::wstring path = dir / L"f.txt";
  WriteFileText(path, "secret");
  TFakeFacts facts;
  facts.drives[ItemDisplayForm(ItemLongForm(ScratchRoot())).substr(0, 3)] = L"solid-state";
  TItemWarnings warnings(facts.Sources());
  TShredder shredder;
  const TItemOutcome refused = ShredItem(shredder, path, true, {&warnings, true});
  EXPECT_EQ(refused.Result, srError);
  EXPECT_EQ(refused.Place, TItemPlace::Untouched);
  EXPECT_NE(refused.Reason.find(L"solid-state"), std::wstring::npos);
  EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>({'s', 'e', 'c', 'r', 'e', 't'}));
  // Without strict the warning is told and the item shredded.
  const TItemOutcome shredded = ShredItem(shredder, path, true, {&warnings, false});
  EXPECT_EQ(shredded.Result, srSuccess);
  EXPECT_EQ(Codes(shredded.ItemWarnings), std::vector<std::wstring>{L"solid-state"});
  EXPECT_FALSE(FileExists(path));
}

TEST(ItemWarnings, ThePlainFilesAndDrivesOfTheTestSystemHaveNone) {
  // Wine reports none of these facts for the files and drives it maps from the host.
  ScratchDir dir;
  MakeDir(dir / L"sub");
  WriteFileText(dir / L"sub\\f.txt", "x");
  TItemWarnings warnings;
  for (const std::wstring& path : {dir / L"sub\\f.txt", dir / L"sub"})
    EXPECT_TRUE(warnings.Of(ItemLongForm(path), GetFileAttributesW(path.c_str())).empty());
}
