// Symbolic links for the tests. Windows makes them with CreateSymbolicLinkW (which needs the right
// privilege or developer mode). Wine's CreateSymbolicLinkW reports success and makes nothing, so there
// the host's own ln makes a real link, which Wine then shows as a directory reparse point (0x410) or,
// for a file, as a plain file. Wine also follows such links when asked to delete them, so the host
// removes them again.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// Whether the tests can make links on this system: Wine always lets them (the host's ln makes
// them); Windows only with the privilege or developer mode, which cannot be told in advance.
bool LinksCanBeMade();

// The links a test makes below one folder. Declare it after the scratch folder, so that the links
// are gone, wherever the code under test moved them, before the folder is removed.
class SymbolicLinks {
public:
  explicit SymbolicLinks(const std::wstring& root) : FRoot(root) {}
  ~SymbolicLinks();
  SymbolicLinks(const SymbolicLinks&) = delete;
  SymbolicLinks& operator=(const SymbolicLinks&) = delete;

  // Makes link point at target; false when no link could be made (MAKE_LINK_OR_END says what follows).
  bool Make(const std::wstring& link, const std::wstring& target, bool directory);

private:
  std::wstring FRoot;
  bool FHost = false;
};

}  // namespace testing_support

// Makes the link or ends the test. The tests with links show that nothing behind a link is touched,
// so where links can be made a link that was not made fails the test; only a system that cannot make
// links at all skips it.
#define MAKE_LINK_OR_END(links, link, target, directory)                  \
  do {                                                                   \
    if (!(links).Make((link), (target), (directory))) {                  \
      if (testing_support::LinksCanBeMade())                             \
        FAIL() << "no link was made, though links can be made here";     \
      GTEST_SKIP() << "no link can be made on this system";             \
    }                                                                    \
  } while (false)
