#include "engine/EngineSupport.h"

#include <vector>

#include "base/Handles.h"
#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "util/ItemPath.h"
#include "util/VelDirIterator_U.h"
#include "util/Random.h"

namespace ShredderSupport {

std::wstring UnholdableNameWarning(const std::wstring& folder, const std::wstring& name) {
  return VelFillPlaceholders(VelTranslateText(UnholdableNameText), {name, ItemShownForm(VelStripTrailingBackslash(folder))});
}

namespace {

// Opens the item for nothing but reading its attributes: this works on files that others hold open
// without sharing, and on folders.
TFileHandle OpenForQuery(const std::wstring& path, DWORD flags) {
  return TFileHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

// The whole path by which the system itself knows the open file, in \\?\ form; empty when it cannot say.
std::wstring FinalPathOf(HANDLE file) {
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  if (length >= buffer.size()) {  // too small: the answer is the room it needs
    buffer.resize(length + 1);
    length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  }
  if (length == 0 || length >= buffer.size()) return {};
  buffer.resize(length);
  return buffer;
}

// The long form of every element of an existing \\?\ path: a short name in it would differ from the
// system's answer without being another file. Only elements that can be short names (they hold a
// "~") are looked up; GetLongPathNameW is no help, as some systems (Wine) return a \\?\ path as it is.
std::wstring LongElementsOf(const std::wstring& path) {
  const size_t root = ItemRootLength(path);
  if (root == 0) return path;
  std::wstring result = path.substr(0, root);
  size_t start = root + 1;
  while (start <= path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring element = path.substr(start, end - start);
    if (element.find(L'~') != std::wstring::npos) {
      const std::wstring found = VelLongElementName(result + L"\\" + element);
      if (!found.empty()) element = found;
    }
    result += L"\\" + element;
    start = end + 1;
  }
  return result;
}

// The same as the public one, opening the file for the question; where asked, the names of the file are
// counted through the same handle (0 where that cannot be told).
bool OpensUnderAnotherName(const std::wstring& path, DWORD* names) {
  const TFileHandle file = OpenForQuery(path, 0);
  if (!file) return false;
  if (names && !NameCountOf(file.Get(), *names)) *names = 0;
  return ShredderSupport::OpensUnderAnotherName(file.Get(), path);
}

// The full path that the system knows the folder by, as FinalPathOf; where folderPaths is given,
// read from it, or read once and kept there.
std::wstring FullPathOfFolder(const std::wstring& folder, TFolderPaths* folderPaths) {
  if (folderPaths) {
    const auto known = folderPaths->find(folder);
    if (known != folderPaths->end()) return known->second;
  }
  const TFileHandle handle = OpenForQuery(folder, 0);
  std::wstring path = handle ? FinalPathOf(handle.Get()) : std::wstring();
  if (folderPaths) folderPaths->emplace(folder, path);
  return path;
}

}  // namespace

bool OpensUnderAnotherName(HANDLE file, const std::wstring& path, TFolderPaths* folderPaths) {
  const std::wstring opened = FinalPathOf(file);
  if (opened.empty()) return false;
  const std::wstring item = ItemLongForm(path);
  const size_t cut = item.rfind(L'\\');
  const bool inAFolder = cut != std::wstring::npos && cut >= ItemRootLength(item) && cut + 1 < item.size();
  std::wstring expected = inAFolder ? FullPathOfFolder(item.substr(0, cut + 1), folderPaths) : std::wstring();
  if (!expected.empty() && expected.back() != L'\\') expected += L'\\';
  const std::wstring own = inAFolder ? item.substr(cut + 1) : std::wstring();
  // The system knows the file by the folder's path and the very name that the path gives, letter for
  // letter: it is that entry, reached through no link, and the look at the folder's entry below could
  // tell nothing more.
  if (!expected.empty() && opened == expected + own) return false;
  WIN32_FIND_DATAW found{};
  const TFindHandle search(inAFolder ? FindFirstFileW(item.c_str(), &found) : INVALID_HANDLE_VALUE);
  // A root, or a folder that cannot say where it is: the path's own text is all there is to compare.
  if (!search || expected.empty()) return !SameName(opened, LongElementsOf(item));
  // The name the path gives must be the entry's own (long or short): a name that the system does not
  // tell apart from another ("name " opening "name") is not this entry.
  if (!SameName(found.cFileName, own) && !SameName(found.cAlternateFileName, own)) return true;
  // The entry is itself when the system knows it as its folder's entry of that name, compared as
  // exactly as the file system keeps names: on a drive that tells case apart, "old" may be a link to
  // "OLD". Both sides come from the system, so another drive letter of the same volume, which the
  // system may name for both, is no difference.
  return opened != expected + found.cFileName;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

TFileIdentity FileIdentityOf(const std::wstring& path) {
  const TFileHandle file = OpenForQuery(path, 0);
  return file ? FileIdentityOf(file.Get()) : TFileIdentity();
}

TFileIdentity FileIdentityOf(HANDLE file) {
  TFileIdentity identity;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) return identity;
  identity.Known = true;
  identity.Links = information.nNumberOfLinks;
  identity.VolumeSerial = information.dwVolumeSerialNumber;
  identity.Index = (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  return identity;
}

bool NameCountOf(HANDLE file, DWORD& names) {
  FILE_STANDARD_INFO information{};
  if (!GetFileInformationByHandleEx(file, FileStandardInfo, &information, sizeof information)) return false;
  names = information.NumberOfLinks;
  return true;
}

DWORD NameCountOf(const std::wstring& path) {
  const TFileHandle file = OpenForQuery(path, 0);
  DWORD names = 0;
  if (!file || !NameCountOf(file.Get(), names)) return 0;
  return names;
}

TLinkKind LinkKindOf(const std::wstring& path) { return LinkKindOf(path, nullptr); }

TLinkKind LinkKindOf(const std::wstring& path, DWORD* names) {
  if (names) *names = 0;
  if (path.find(L'\0') != std::wstring::npos) return TLinkKind::None;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return TLinkKind::None;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return TLinkKind::Link;
    WIN32_FIND_DATAW data;
    const TFindHandle search(FindFirstFileW(path.c_str(), &data));
    // For a reparse point the search reports its tag in dwReserved0.
    if (search && IsReparseTagNameSurrogate(data.dwReserved0)) return TLinkKind::Link;
    return TLinkKind::None;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && OpensUnderAnotherName(path, names)) return TLinkKind::Disguised;
  return TLinkKind::None;
}

std::wstring SystemErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length ? std::wstring(buffer, length) : L"error " + std::to_wstring(error);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return text;
}

std::wstring FillCommandTemplate(const std::wstring& commandTemplate, const std::wstring& argument) {
  std::wstring commandLine;
  bool filled = false;
  for (size_t i = 0; i < commandTemplate.size(); ++i) {
    const wchar_t c = commandTemplate[i];
    const wchar_t next = i + 1 < commandTemplate.size() ? commandTemplate[i + 1] : L'\0';
    if (c == L'%' && next == L'%') {
      commandLine += L'%';
      ++i;
    } else if (c == L'%' && next == L's' && !filled) {
      commandLine += argument;
      filled = true;
      ++i;
    } else {
      commandLine += c;
    }
  }
  return commandLine;
}

DWORD StartProgram(const std::wstring& commandLine) {
  if (commandLine.empty() || commandLine.find(L'\0') != std::wstring::npos) return ERROR_INVALID_PARAMETER;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_MINIMIZE;
  PROCESS_INFORMATION process{};
  std::wstring writable = commandLine;  // CreateProcessW may write into its command line
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return GetLastError();
  // The program runs on its own; nothing waits for it.
  const TKernelHandle processHandle(process.hProcess);
  const TKernelHandle threadHandle(process.hThread);
  return ERROR_SUCCESS;
}

std::wstring ShortPathOrSelf(const std::wstring& path) {
  const std::wstring shortPath = VelToShortPath(path);
  return shortPath.empty() ? path : shortPath;
}

wchar_t RandomCapital() {
  constexpr uint32_t Capitals = 26;
  return static_cast<wchar_t>(L'A' + Random::Next(Capitals));
}

}  // namespace ShredderSupport
