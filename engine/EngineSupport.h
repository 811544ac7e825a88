// Stateless helpers of the engine's operations: telling links from the items they lead to, removing a
// link without touching its target, system error texts, and starting external shredding programs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

namespace ShredderSupport {

enum class TLinkKind {
  None,       // an ordinary file or folder (or nothing at all)
  Link,       // a junction, a symbolic link or a mount point that the system shows as one
  Disguised,  // a file that opens under another full path than its own although the system does not
              // mark it as a link (Wine shows file symbolic links as plain files), or whose name the
              // system does not tell apart from another; it can be neither overwritten nor removed
              // without reaching another file, so it is left alone
};

// Why a disguised link was left alone ("%1" is its name).
inline constexpr wchar_t DisguisedLinkText[] =
    L"%1 opens as another file (a link, or a name that the system does not tell apart from another); both "
    L"were left alone";

// Why a file with other names (hard links) was left alone ("%1" is its name, "%2" the number of its
// other names).
inline constexpr wchar_t HardLinksText[] =
    L"%1 has %2 other name(s) (hard links), which shredding would leave empty; it was left alone";

// What is said of an entry that a listing gave but whose name Windows cannot hold: it is never joined
// to a path, so it is left alone, and so is every folder above it ("%1" its name, "%2" its folder).
inline constexpr wchar_t UnholdableNameText[] = L"\"%1\" in %2 has a name that Windows cannot hold: left alone";
std::wstring UnholdableNameWarning(const std::wstring& folder, const std::wstring& name);

// Why an item was not shredded when it does not exist.
inline constexpr wchar_t NoSuchItemText[] = L"no such file or folder";

// Who a file is, as its handle says: the volume's serial number and the file's index identify it
// whatever its name; Links counts its names. Known is false (and the rest zero) where it cannot be opened.
struct TFileIdentity {
  bool Known = false;
  DWORD Links = 0;
  DWORD VolumeSerial = 0;
  uint64_t Index = 0;
  bool SameFile(const TFileIdentity& other) const {
    return Known && other.Known && VolumeSerial == other.VolumeSerial && Index == other.Index;
  }
  // The same file, where one side was read before the system could tell the volume: Wine gives a
  // drive's volume serial as 0 until its mount manager runs, which in the first process after its
  // server started may be later. For what a run wrote down on the very drive it reads it from again.
  bool SameFileOnItsDrive(const TFileIdentity& other) const {
    return Known && other.Known && Index == other.Index &&
           (VolumeSerial == other.VolumeSerial || VolumeSerial == 0 || other.VolumeSerial == 0);
  }
};
TFileIdentity FileIdentityOf(const std::wstring& path);
TFileIdentity FileIdentityOf(HANDLE file);

// How many names (hard links) the open file has; false where the system cannot say. Unlike the whole
// identity this asks nothing of the volume, which on some systems (Wine) is a round trip to the mount
// manager for every file.
bool NameCountOf(HANDLE file, DWORD& names);
// The same for the item at the path; 0 where it cannot be opened or the system cannot say.
DWORD NameCountOf(const std::wstring& path);

// Whether the file opened by the path is not the entry that the path names: the system knows it under
// another full path than its folder's entry of that name (it was reached through a link, which Wine
// shows as a plain file; on a drive that tells case apart, names are compared with their case), or the
// path's name is one that the system does not tell apart from another (Wine opens "name" for "name ").
// Where the system cannot say which path it opened, nothing can be told and the answer is false.
// Where folderPaths is given, a folder's full path is read from it, or read once and kept there: a
// folder that was later replaced by a link makes the file's path differ from the kept one, so a
// kept path can make a file count as opened under another name, never the other way round.
using TFolderPaths = std::map<std::wstring, std::wstring>;
bool OpensUnderAnotherName(HANDLE file, const std::wstring& path, TFolderPaths* folderPaths = nullptr);

// What the path is, as far as following it goes. Every directory reparse point counts as a link: the
// engine never walks into one. A file reparse point counts only when its tag says that it stands for
// another name (deduplicated or cloud files hold their own data and are shredded like any file).
TLinkKind LinkKindOf(const std::wstring& path);
// The same, and for an ordinary file also the number of its names (as NameCountOf), read through the
// handle that the check opens anyway; names is 0 for anything else and where it cannot be told.
TLinkKind LinkKindOf(const std::wstring& path, DWORD* names);

// The system's text of an error code, without the trailing line break.
std::wstring SystemErrorText(DWORD error);

// A command line from a template: the first "%s" becomes the argument as plain text, "%%" becomes
// "%", everything else is copied as it stands (a template is never handed to a printf-family function).
std::wstring FillCommandTemplate(const std::wstring& commandTemplate, const std::wstring& argument);

// Starts a command line as a new process with its window minimised, without a shell and without
// waiting for it. 0 on success, else the system's error.
DWORD StartProgram(const std::wstring& commandLine);

// Whether two names are the same to the system: compared without case, character by character.
bool SameName(const std::wstring& a, const std::wstring& b);

// The short (8.3) form of an existing path; the path itself where there is none to be had.
std::wstring ShortPathOrSelf(const std::wstring& path);

// A random capital, A to Z: the letters of every meaningless name the engine makes.
wchar_t RandomCapital();

// Length of the long name that the deletion step moves an item through in the folder (with its
// trailing backslash): 249 characters, fewer where the path would pass 260 characters.
size_t LongNameLength(const std::wstring& folder);

}  // namespace ShredderSupport
