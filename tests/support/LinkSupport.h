// Symbolic links for the tests. Windows makes them with CreateSymbolicLinkW (which needs the right
// privilege or developer mode). Wine's CreateSymbolicLinkW reports success and makes nothing, so there
// the host's own ln makes a real link, which Wine then shows as a directory reparse point (0x410) or,
// for a file, as a plain file. Wine also follows such links when asked to delete them, so the host
// removes them again.
#pragma once

#include <string>

namespace testing_support {

// The links a test makes below one folder. Declare it after the scratch folder, so that the links
// are gone, wherever the code under test moved them, before the folder is removed.
class SymbolicLinks {
public:
  explicit SymbolicLinks(const std::wstring& root) : FRoot(root) {}
  ~SymbolicLinks();
  SymbolicLinks(const SymbolicLinks&) = delete;
  SymbolicLinks& operator=(const SymbolicLinks&) = delete;

  // Makes link point at target; false when no link can be made here (the test then skips).
  bool Make(const std::wstring& link, const std::wstring& target, bool directory);

private:
  std::wstring FRoot;
  bool FHost = false;
};

}  // namespace testing_support
