// The run over a list of items, shared by the window and the command-line program: each item in its
// turn, with its line of the record, then the name sweep. What a program shows of it is its observer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "run/RunRecord.h"
#include "run/ShredRun.h"

// How an item's turn ended.
enum class TItemTurn : uint8_t {
  Shredded,       // it was shredded, or tried: its outcome says how that went
  SameAsEarlier,  // it names the same file or folder as an earlier item, and was not shredded again
  WithEarlier,    // it lay inside an earlier item, and was destroyed with it
  NotStarted,     // the run was stopped before it
};

// One item's turn.
struct TRunItem {
  size_t Index = 0;   // its place in the list, from 0
  std::wstring Item;  // as listed
  TItemTurn Turn = TItemTurn::Shredded;
  // What became of it. SameAsEarlier: the result is the earlier item's, the reason "the same file as
  // EARLIER"; WithEarlier: shredded, the reason "destroyed with EARLIER"; NotStarted: cancelled, the
  // reason "not started: the run was cancelled".
  TItemOutcome Outcome;
  TRecordEntry Entry;  // its line of the record; none for SameAsEarlier
};

struct TRunSettings {
  bool Silent = false;  // shows no progress windows or line
  bool Strict = false;  // an item with a warning is refused, untouched
  // An item that names the same file or folder as an earlier one is not shredded again, and one that
  // lay inside an earlier item that was shredded is gone with it; told before anything is destroyed.
  // Off, each item is shredded in its turn, whatever the others are.
  bool TellRepeatedItems = false;
};

// What a program shows of a run, and whether it stops.
class IRunObserver {
public:
  virtual ~IRunObserver() = default;
  // Asked before the turn of each item that would be shredded: true stops the run there, and that item
  // and every later one is not started.
  virtual bool StopAsked() = 0;
  // The item is about to be shredded.
  virtual void ItemStarting(size_t index, const std::wstring& item) = 0;
  // The item's turn is over.
  virtual void ItemDone(const TRunItem& item) = 0;
  // A warning about the item, after its turn (where overwriting it may not reach its data), or before it
  // (it answered as the same item as an earlier one but is still there).
  virtual void ItemWarning(const std::wstring& item, const std::wstring& text) = 0;
  // Every item has had its turn; the name sweep follows, if the shredder sweeps names.
  virtual void ItemsDone() = 0;
  // What the name sweep of the folders that held the destroyed items did: the run's last event.
  virtual void NamesSwept(const TShredder::TNameSweepResult& sweep) = 0;
};

// Shreds the items in their order, tells the observer of each, and then sweeps the names out of the
// folders that held them.
void RunList(TShredder& shredder, const std::vector<std::wstring>& items, const TRunSettings& settings,
             IRunObserver& observer);
