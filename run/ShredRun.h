// What a run does for one listed item, shared by the window and the command-line program.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "run/ItemWarnings.h"
#include "engine/Shredder.h"

// What a person is told of a cancelled item, which is kept where it is with its passes unfinished.
inline constexpr wchar_t CancelledItemText[] = L"partly overwritten; shred it again to finish";

// What became of one listed item: the engine's outcome of its destruction as it is (the run's own
// refusals leave it untouched), with the warnings of the run's checks. Verified() says that it was
// shredded and every file's last pass read back as it was written, ReadBackFrom() from where.
struct TItemOutcome : TShredOutcome {
  // Where overwriting in place may not have reached its data, then what the engine found in it and left
  // alone (a name that Windows cannot hold), one "left-alone" each.
  std::vector<TItemWarning> ItemWarnings;
};

// What a run checks of an item besides what ShredItem always checks.
struct TItemChecks {
  TItemWarnings* Warnings = nullptr;  // where the item's warnings come from; none are looked for when null
  bool Strict = false;                // an item with a warning is refused, untouched
};

// The items of a list, told apart by who they are: two names of one file or folder (another case, '/'
// for '\\', the \\?\ form, a short name, another drive letter for the same volume) are one item: told
// by the volume's serial and the file's index where the item exists and its volume has a serial, else
// by the text of its full path.
class TItemSet {
public:
  // Takes the name in; the name under which the same item was taken in before, else empty.
  std::wstring Add(const std::wstring& name);

private:
  std::map<std::wstring, std::wstring> FByText;  // upper-case \\?\ forms of items that do not exist
  std::map<std::pair<DWORD, uint64_t>, std::wstring> FByIdentity;
};

// Why an item is refused before anything is done to it; empty when it may be shredded. The item is
// the \\?\ form of its full path. Drive, volume and share roots, the Windows folder, the system folder,
// the program folders and the folders holding them (told also by who they are, whatever the form or
// drive letter of the item) are wiped with the free-space and device operations, not deleted; devices
// likewise.
std::wstring ItemRefusal(const std::wstring& longForm);

// The file identities of the items, as they are shredded (their \\?\ forms); unknown for those that
// cannot be opened.
using TItemIdentities = std::vector<ShredderSupport::TFileIdentity>;
TItemIdentities IdentitiesOf(const std::vector<std::wstring>& items);

// Which of the first `count` items the path is, or lies inside, told by file identity whatever form
// either path has (short names, a trailing dot, another drive letter of the same volume): the path
// itself as it is given and each folder above it. -1 for none.
int ItemHolding(const std::wstring& path, const TItemIdentities& identities, size_t count);

// Names the item once in its \\?\ form and checks it (ItemRefusal, links, other names); then
// destroys it, every file with its slack. srError also when the item is still there afterwards (the
// engine says where), under its own name or the one the deletion step gave it.
TItemOutcome ShredItem(TShredder& shredder, const std::wstring& item, bool silent, const TItemChecks& checks = {});
