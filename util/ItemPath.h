// The one form in which the engine and the run name a file or folder: the \\?\ form of its full path
// (\\?\X:\... on a drive, \\?\UNC\server\share\... on a share). The system takes such a path as it is
// written: trailing spaces and dots stay part of the name, and the length may reach 32,767 characters.
#pragma once

#include <string>

// The \\?\ form of a path. '/' becomes '\'; a relative path is taken from the current folder (a
// drive-relative one from that drive's); "." and ".." are resolved by their text, never above the
// root. A path given in \\?\ form keeps every other element exactly as written; any other is taken
// as the system acts on it: the last element without its trailing spaces and dots, every folder's
// name without one trailing dot (X:\td.\f.txt. is X:\td\f.txt, where a program that opens it lands),
// unless an entry of the name exactly as written exists (a file system that keeps such names). Device names (any with \\.\) come back unchanged,
// and an empty path stays empty.
std::wstring ItemLongForm(const std::wstring& path);

// The path as a person writes it: without the \\?\ prefix, \\?\UNC\ shown as \\.
std::wstring ItemDisplayForm(const std::wstring& path);

// The forms of one item's path, made once for the item and handed down to every step that treats it.
struct TItemPath {
  std::wstring Given;    // as it was given
  std::wstring Long;     // its \\?\ form (ItemLongForm), which every step acts on
  std::wstring Display;  // the \\?\ form as a person writes it (ItemDisplayForm)

  static TItemPath Of(const std::wstring& given);
};

// The display form of the path with its short (8.3) elements given their long names, as far as the path
// exists: what follows the longest part that exists (a name just made) is shown as written. A person
// never typed a short name, and may not recognise one.
std::wstring ItemShownForm(const std::wstring& path);

// Length of the root of a \\?\ form: "\\?\X:", "\\?\UNC\server\share" or "\\?\Volume{...}"; 0 when
// the path has none of these roots.
size_t ItemRootLength(const std::wstring& longForm);

// True when the path names its place without a current folder: X:\..., \\server\share\..., \\?\...
// (X:name, \name and plain names lean on a current folder, which differs from process to process).
bool ItemIsFullPath(const std::wstring& path);

// True when a is b or lies below it (both \\?\ forms, letters compared without case).
bool ItemIsWithin(const std::wstring& a, const std::wstring& b);
