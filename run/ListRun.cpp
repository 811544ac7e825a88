#include "run/ListRun.h"

#include <windows.h>

#include <algorithm>

#include "util/ItemPath.h"

namespace {

bool Exists(const std::wstring& item) { return GetFileAttributesW(item.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::wstring& item) {
  const DWORD attributes = GetFileAttributesW(ItemLongForm(item).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// What an item is to the items before it.
struct TRepeat {
  int Same = -1;         // the earlier item that names the same file or folder
  std::wstring SameText;  // "the same file as EARLIER"
  int Holding = -1;      // the earlier item that it is or lies inside
};

// For each item, the earlier ones that it names too or lies inside. Told before anything is shredded:
// afterwards another name would lead nowhere.
std::vector<TRepeat> Repeats(const std::vector<std::wstring>& items) {
  TItemSet given;
  const TItemIdentities identities = IdentitiesOf(items);
  std::vector<TRepeat> repeats(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const std::wstring& item = items[i];
    if (i > 0) repeats[i].Holding = ItemHolding(item, identities, i);
    const std::wstring earlier = given.Add(item);
    if (earlier.empty()) continue;
    repeats[i].Same = static_cast<int>(std::find(items.begin(), items.end(), earlier) - items.begin());
    repeats[i].SameText = std::wstring(L"the same ") + (IsFolder(item) ? L"folder" : L"file") + L" as " + earlier;
  }
  return repeats;
}

}  // namespace

void RunList(TShredder& shredder, const std::vector<std::wstring>& items, const TRunSettings& settings,
             IRunObserver& observer) {
  TItemWarnings warnings;
  const std::vector<TRepeat> repeats = settings.TellRepeatedItems ? Repeats(items) : std::vector<TRepeat>(items.size());
  std::vector<bool> done(items.size(), false);
  bool stopped = false;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::wstring& item = items[i];
    const TRepeat& repeat = repeats[i];
    TRunItem turn;
    turn.Index = i;
    turn.Item = item;
    TItemOutcome& outcome = turn.Outcome;
    if (repeat.Same >= 0) {
      // An identity is a claim: the same file is gone once the earlier name was shredded. One that
      // still answers is another file, which is shredded as an item of its own. (Where the earlier
      // one failed, the run has failed already, and the item is said to be the same.)
      const bool earlierDone = done[static_cast<size_t>(repeat.Same)];
      if (!earlierDone || !Exists(item)) {
        turn.Turn = TItemTurn::SameAsEarlier;
        outcome.Result = earlierDone ? srSuccess : srError;
        outcome.Reason = repeat.SameText;
        if (earlierDone) outcome.Place = TItemPlace::Gone;
        done[i] = earlierDone;
        observer.ItemDone(turn);
        continue;
      }
      observer.ItemWarning(item, L"it answered as the same item as " + items[static_cast<size_t>(repeat.Same)] +
                                     L" but is still there after it; shredded as an item of its own");
    }
    uint64_t start = UtcNow();
    if (repeat.Holding >= 0 && done[static_cast<size_t>(repeat.Holding)] && !Exists(item)) {
      turn.Turn = TItemTurn::WithEarlier;
      outcome.Result = srSuccess;
      outcome.Reason = L"destroyed with " + items[static_cast<size_t>(repeat.Holding)];
      outcome.Place = TItemPlace::Gone;
      done[i] = true;
    } else if ((stopped = stopped || observer.StopAsked())) {
      turn.Turn = TItemTurn::NotStarted;
      outcome.Result = srUserCancel;
      outcome.Reason = L"not started: the run was cancelled";
      if (Exists(item)) outcome.Stays(ItemLongForm(item));
    } else {
      observer.ItemStarting(i, item);
      start = UtcNow();
      outcome = ShredItem(shredder, item, settings.Silent, {&warnings, settings.Strict});
      done[i] = outcome.Result == srSuccess;
    }
    turn.Entry = ShredRecordEntry(item, outcome, shredder, start);
    observer.ItemDone(turn);
    for (const TItemWarning& warning : outcome.ItemWarnings) observer.ItemWarning(item, warning.Text);
  }
  observer.ItemsDone();
  // The folders that held the items lose the names of what was destroyed in them.
  if (shredder.NameSweep()) observer.NamesSwept(shredder.SweepNames());
}
