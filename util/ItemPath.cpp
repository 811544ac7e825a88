#include "util/ItemPath.h"

#include <windows.h>

#include <vector>

#include "base/VelGeneral.h"

namespace {

constexpr wchar_t LongPrefix[] = L"\\\\?\\";
constexpr wchar_t UncLongPrefix[] = L"\\\\?\\UNC\\";
constexpr wchar_t DevicePrefix[] = L"\\\\.\\";

bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The full path of a folder as the system knows it: the current folder for an empty drive, else the
// current folder of that drive. Folders the system gives back have no trailing spaces or dots to lose.
std::wstring CurrentFolderOf(const std::wstring& drive) {
  const std::wstring query = drive.empty() ? L"." : drive + L".";
  DWORD size = GetFullPathNameW(query.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(query.c_str(), size, full.data(), nullptr);
  full.resize(size);
  return full;
}

// Splits the part after the root into elements and resolves "." and "..": a ".." above the root is
// dropped, as the system does. asTheSystemActs: the path was not given in \\?\ form, so the system
// would drop the last element's trailing spaces and dots and one trailing dot of every folder's name
// before acting on it ("X:\\td.\\f.txt " names X:\\td\\f.txt); so is it taken here.
std::wstring CollapsedTail(const std::wstring& tail, bool asTheSystemActs) {
  std::vector<std::wstring> elements;
  size_t start = 0;
  while (start <= tail.size()) {
    size_t end = tail.find(L'\\', start);
    if (end == std::wstring::npos) end = tail.size();
    std::wstring element = tail.substr(start, end - start);
    if (asTheSystemActs && element != L"." && element != L"..") {
      if (end < tail.size()) {
        if (element.ends_with(L'.')) element.pop_back();
      } else {
        while (!element.empty() && (element.back() == L'.' || element.back() == L' ')) element.pop_back();
      }
    }
    if (element == L"..") {
      if (!elements.empty()) elements.pop_back();
    } else if (!element.empty() && element != L".") {
      elements.push_back(element);
    }
    start = end + 1;
  }
  std::wstring joined;
  for (const std::wstring& element : elements) joined += L"\\" + element;
  return joined;
}

// The root of an absolute path with backslashes only, in \\?\ form, and where its tail starts.
// Empty root for a path that is not absolute.
std::wstring LongRoot(const std::wstring& path, size_t& tailStart) {
  if (StartsWith(path, UncLongPrefix)) {
    // \\?\UNC\server\share
    size_t server = path.find(L'\\', 8);
    size_t share = server == std::wstring::npos ? std::wstring::npos : path.find(L'\\', server + 1);
    tailStart = share == std::wstring::npos ? path.size() : share;
    return path.substr(0, tailStart);
  }
  if (StartsWith(path, LongPrefix)) {
    // \\?\X: or \\?\Volume{...}: the first element after the prefix is the root.
    const size_t end = path.find(L'\\', 4);
    tailStart = end == std::wstring::npos ? path.size() : end;
    return path.substr(0, tailStart);
  }
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
    // \\server\share
    size_t server = path.find(L'\\', 2);
    size_t share = server == std::wstring::npos ? std::wstring::npos : path.find(L'\\', server + 1);
    tailStart = share == std::wstring::npos ? path.size() : share;
    return UncLongPrefix + path.substr(2, tailStart - 2);
  }
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\') {
    tailStart = 2;
    return LongPrefix + path.substr(0, 2);
  }
  return {};
}

}  // namespace

std::wstring ItemLongForm(const std::wstring& path) {
  // A name with \\.\ anywhere is a device to the engine, not a path of a file.
  if (path.empty() || path.find(DevicePrefix) != std::wstring::npos) return path;
  std::wstring text = path;
  const bool literal = StartsWith(text, LongPrefix);
  // A \\?\ path is taken literally, so its slashes are part of names; elsewhere they separate.
  if (!literal)
    for (wchar_t& c : text)
      if (c == L'/') c = L'\\';

  size_t tailStart = 0;
  std::wstring root = LongRoot(text, tailStart);
  if (root.empty()) {
    // Relative to the current folder, to the current folder of a drive (X:name) or to the root of
    // the current drive (\name).
    std::wstring base;
    std::wstring rest = text;
    if (text.size() == 2 && IsDriveLetter(text[0]) && text[1] == L':') {
      base = text;  // "X:" alone names the drive, as a person means it
      rest.clear();
    } else if (text.size() >= 2 && IsDriveLetter(text[0]) && text[1] == L':') {
      base = CurrentFolderOf(text.substr(0, 2));
      rest = text.substr(2);
    } else if (!text.empty() && text[0] == L'\\') {
      base = CurrentFolderOf({});
      base = base.substr(0, base.size() >= 2 && base[1] == L':' ? 2 : base.size());
    } else {
      base = CurrentFolderOf({});
    }
    if (base.empty()) return {};
    text = base + L"\\" + rest;
    root = LongRoot(text, tailStart);
    if (root.empty()) return {};
  }
  // A root keeps its backslash (\\?\X:\), as the system needs it to name the root folder.
  const std::wstring tail = CollapsedTail(text.substr(tailStart), !literal);
  if (!literal) {
    // Where an entry of the very name as written exists (a file system that keeps trailing dots and
    // spaces), that is the one named; the checks that follow tell it from its look-alike.
    const std::wstring asWritten = CollapsedTail(text.substr(tailStart), false);
    if (asWritten != tail && GetFileAttributesW((root + asWritten).c_str()) != INVALID_FILE_ATTRIBUTES)
      return root + asWritten;
  }
  return tail.empty() ? root + L"\\" : root + tail;
}

std::wstring ItemDisplayForm(const std::wstring& path) {
  if (StartsWith(path, UncLongPrefix)) return L"\\\\" + path.substr(8);
  if (StartsWith(path, LongPrefix)) return path.substr(4);
  return path;
}

size_t ItemRootLength(const std::wstring& longForm) {
  if (!StartsWith(longForm, LongPrefix)) return 0;
  size_t tailStart = 0;
  return LongRoot(longForm, tailStart).size();
}

bool ItemIsFullPath(const std::wstring& path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) return true;
  return path.size() >= 3 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/') &&
         path[2] != L'\\' && path[2] != L'/';
}

bool ItemIsWithin(const std::wstring& a, const std::wstring& b) {
  if (a.size() < b.size() || !SameText(a.substr(0, b.size()), b)) return false;
  return a.size() == b.size() || a[b.size()] == L'\\' || (!b.empty() && b.back() == L'\\');
}

TItemPath TItemPath::Of(const std::wstring& given) {
  TItemPath path{given, ItemLongForm(given), {}};
  path.Display = ItemDisplayForm(path.Long);
  return path;
}

std::wstring ItemShownForm(const std::wstring& path) {
  std::wstring head = ItemDisplayForm(path);
  // Every short name has a tilde; a path without one has nothing to look up.
  if (head.find(L'~') == std::wstring::npos) return head;
  std::wstring tail;
  for (;;) {
    const std::wstring longHead = VelToLongPath(head);
    if (!longHead.empty()) return longHead + tail;
    const size_t cut = head.rfind(L'\\');
    if (cut == std::wstring::npos || cut < 3) return ItemDisplayForm(path);
    tail = head.substr(cut) + tail;
    head.resize(cut);
  }
}
