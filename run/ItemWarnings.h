// Warnings where overwriting an item in place may not reach its old data: facts about its files and
// its drive that no overwrite changes. A warning does not fail the item; a strict run refuses it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct TItemWarning {
  std::wstring Code;  // a word for scripts: compressed, sparse, encrypted, offline, solid-state, network,
                      // streams-unlisted,
                      // left-alone (something in the item that the engine did not touch)
  std::wstring Text;  // the short fixed text a person reads
  bool operator==(const TItemWarning&) const = default;
};

// Where the facts come from. Each can be replaced, so that facts a test system cannot make real can
// still be shown.
struct TFactSources {
  // Calls each with the attributes of every file that shredding the folder reaches (hidden and system
  // folders included, links not entered).
  std::function<void(const std::wstring& folder, const std::function<void(uint32_t attributes)>& each)> FolderFiles;
  // Whether the drive with the given root ("C:\" or "\\server\share\") is a network drive.
  std::function<bool(const std::wstring& root)> Network;
  // Whether it reports no seek penalty, as a solid-state drive does; false where it cannot tell.
  std::function<bool(const std::wstring& root)> SolidState;
  // Whether the item (its \\?\ form) is on a drive that says its files can have named streams, while
  // the system cannot list the item's.
  std::function<bool(const std::wstring& longForm)> StreamsUnlisted;
};

// The system's own answers.
TFactSources SystemFacts();

// The warnings of the items of one run; each drive is asked once.
class TItemWarnings {
public:
  explicit TItemWarnings(TFactSources sources = SystemFacts());
  // The warnings for an item (the \\?\ form of its path) with the given attributes: of the file, or of
  // every file of the folder, then of its drive.
  std::vector<TItemWarning> Of(const std::wstring& longForm, uint32_t attributes);

private:
  TFactSources FSources;
  std::map<std::wstring, std::vector<TItemWarning>> FDrives;  // by root
};

// The warnings joined for one line of text: "text; text".
std::wstring WarningsText(const std::vector<TItemWarning>& warnings);
