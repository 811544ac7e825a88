// The run over a list: each item in its turn, told to the observer with its record entry and its
// warnings, then the name sweep; a stop leaves the rest unstarted; repeated items are told as such
// where the run is asked to. On real files of the scratch drive, with the core alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "run/ListRun.h"
#include "support/TestSupport.h"
#include "util/ItemPath.h"

using namespace testing_support;

namespace {

// Writes down every event, as a line, and keeps each item's turn.
class TRecordingObserver : public IRunObserver {
public:
  std::vector<std::wstring> Events;
  std::vector<TRunItem> Turns;
  std::vector<std::wstring> SweepWarnings;
  size_t StopAfter = SIZE_MAX;  // StopAsked says yes once this many items have been shredded
  size_t Asked = 0;

  bool StopAsked() override {
    ++Asked;
    return Turns.size() >= StopAfter;
  }
  void ItemStarting(size_t index, const std::wstring&) override { Events.push_back(L"start " + std::to_wstring(index)); }
  void ItemDone(const TRunItem& item) override {
    Events.push_back(L"done " + std::to_wstring(item.Index));
    Turns.push_back(item);
  }
  void ItemWarning(const std::wstring& item, const std::wstring&) override { Events.push_back(L"warning " + item); }
  void ItemsDone() override { Events.push_back(L"items done"); }
  void NamesSwept(const TShredder::TNameSweepResult& sweep) override {
    Events.push_back(L"swept " + std::to_wstring(sweep.Swept));
    SweepWarnings = sweep.Warnings;
  }
};

TEST(ListRun, EachItemHasItsTurnWithItsRecordEntryThenTheFoldersAreSwept) {
  ScratchDir dir;
  WriteFileText(dir / L"one.txt", "secret");
  WriteFileText(dir / L"locked.txt", "held open");
  // A file of a sweep file's name that holds data: the sweep leaves it, and says so.
  WriteFileText(dir / L"~STUsweepWITHDATA.TXT", "kept");
  const TFileHandle holder(CreateFileW((dir / L"locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());
  TShredder shredder;
  TRecordingObserver observer;
  const std::vector<std::wstring> items = {dir / L"one.txt", dir / L"missing.txt", dir / L"locked.txt"};
  RunList(shredder, items, {.Silent = true}, observer);

  EXPECT_EQ(observer.Events, (std::vector<std::wstring>{L"start 0", L"done 0", L"start 1", L"done 1", L"start 2",
                                                        L"done 2", L"items done", L"swept 1"}));
  ASSERT_EQ(observer.Turns.size(), 3u);
  std::vector<std::wstring> results;
  for (const TRunItem& turn : observer.Turns) {
    EXPECT_EQ(turn.Turn, TItemTurn::Shredded);
    EXPECT_EQ(turn.Entry.Given, turn.Item);
    results.push_back(turn.Entry.Result);
  }
  EXPECT_EQ(results, (std::vector<std::wstring>{L"shredded", L"failed", L"failed"}));
  EXPECT_EQ(observer.Turns[0].Outcome.Place, TItemPlace::Gone);
  EXPECT_EQ(observer.Turns[2].Outcome.Place, TItemPlace::OwnName);
  EXPECT_EQ(observer.Turns[2].Outcome.LeftAs, ItemDisplayForm(ItemLongForm(items[2])));
  EXPECT_FALSE(FileExists(items[0]));
  EXPECT_TRUE(FileExists(items[2]));
  ASSERT_EQ(observer.SweepWarnings.size(), 1u);
  EXPECT_NE(observer.SweepWarnings[0].find(L"\\~STUsweepWITHDATA.TXT"), std::wstring::npos) << observer.SweepWarnings[0];
}

TEST(ListRun, AStopLeavesTheItemsAfterItUnstartedWhereTheyAre) {
  ScratchDir dir;
  const std::vector<std::wstring> items = {dir / L"a.txt", dir / L"b.txt", dir / L"c.txt"};
  for (const std::wstring& item : items) WriteFileText(item, "secret");
  TShredder shredder;
  TRecordingObserver observer;
  observer.StopAfter = 1;
  RunList(shredder, items, {.Silent = true}, observer);

  EXPECT_EQ(observer.Asked, 2u) << "once stopped, the run stays stopped";
  ASSERT_EQ(observer.Turns.size(), 3u);
  EXPECT_EQ(observer.Turns[0].Turn, TItemTurn::Shredded);
  EXPECT_FALSE(FileExists(items[0]));
  for (size_t i = 1; i < 3; ++i) {
    const TRunItem& turn = observer.Turns[i];
    EXPECT_EQ(turn.Turn, TItemTurn::NotStarted);
    EXPECT_EQ(turn.Outcome.Result, srUserCancel);
    EXPECT_EQ(turn.Outcome.Place, TItemPlace::OwnName);
    EXPECT_EQ(turn.Outcome.LeftAs, ItemDisplayForm(ItemLongForm(items[i])));
    EXPECT_EQ(turn.Entry.Result, L"cancelled");
    EXPECT_TRUE(FileExists(items[i]));
  }
  EXPECT_EQ(observer.Events, (std::vector<std::wstring>{L"start 0", L"done 0", L"done 1", L"done 2", L"items done",
                                                        L"swept 1"}));
}

TEST(ListRun, RepeatedItemsAreToldOnceWhereTheRunIsAskedTo) {
  ScratchDir dir;
  MakeDir(dir / L"folder");
  WriteFileText(dir / L"folder\\inner.txt", "secret");
  WriteFileText(dir / L"a.txt", "secret");
  const std::vector<std::wstring> items = {dir / L"folder", dir / L"folder\\inner.txt", dir / L"a.txt",
                                           dir / L"A.TXT"};
  TShredder shredder;
  TRecordingObserver observer;
  RunList(shredder, items, {.Silent = true, .TellRepeatedItems = true}, observer);

  // The folder is swept just before its removal, the scratch folder at the end.
  EXPECT_EQ(observer.Events, (std::vector<std::wstring>{L"start 0", L"done 0", L"done 1", L"start 2", L"done 2",
                                                        L"done 3", L"items done", L"swept 2"}));
  ASSERT_EQ(observer.Turns.size(), 4u);
  const TRunItem& inner = observer.Turns[1];
  EXPECT_EQ(inner.Turn, TItemTurn::WithEarlier);
  EXPECT_EQ(inner.Outcome.Result, srSuccess);
  EXPECT_EQ(inner.Outcome.Place, TItemPlace::Gone);
  EXPECT_EQ(inner.Outcome.Reason, L"destroyed with " + items[0]);
  EXPECT_EQ(inner.Entry.Result, L"shredded");
  const TRunItem& same = observer.Turns[3];
  EXPECT_EQ(same.Turn, TItemTurn::SameAsEarlier);
  EXPECT_EQ(same.Outcome.Result, srSuccess);
  EXPECT_EQ(same.Outcome.Reason, L"the same file as " + items[2]);
  EXPECT_FALSE(DirExists(items[0]));
  EXPECT_FALSE(FileExists(items[2]));
}

}  // namespace
