// Stateless helpers of the engine's operations: telling links from the items they lead to, removing a
// link without touching its target, system error texts, and starting external shredding programs.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace ShredderSupport {

enum class TLinkKind {
  None,       // an ordinary file or folder (or nothing at all)
  Link,       // a junction, a symbolic link or a mount point that the system shows as one
  Disguised,  // a file whose name leads to another file although the system does not mark it as a
              // link (Wine shows file symbolic links as plain files); it can be neither overwritten
              // nor removed without reaching through to the target, so it is left alone
};

// Why a disguised link was left alone ("%1" is its name).
inline constexpr wchar_t DisguisedLinkText[] =
    L"%1 leads to another file, which cannot be told apart from it here; both were left alone";

// What the path is, as far as following it goes. Every directory reparse point counts as a link: the
// engine never walks into one. A file reparse point counts only when its tag says that it stands for
// another name (deduplicated or cloud files hold their own data and are shredded like any file).
TLinkKind LinkKindOf(const std::wstring& path);

// Removes the link itself, through a handle opened on the link and not on its target. 0 on success,
// else the system's error; ERROR_NOT_A_REPARSE_POINT when the system opens the target instead (Wine),
// where every way of removing the link would remove or empty the target.
DWORD RemoveLinkItself(const std::wstring& path);

// The system's text of an error code, without the trailing line break.
std::wstring SystemErrorText(DWORD error);

// The message of an exception: the program's own message, or the runtime's text.
std::wstring ExceptionText(const std::exception& e);

// A command line from a template: the first "%s" becomes the argument as plain text, "%%" becomes
// "%", everything else is copied as it stands (a template is never handed to a printf-family function).
std::wstring FillCommandTemplate(const std::wstring& commandTemplate, const std::wstring& argument);

// Starts a command line as a new process with its window minimised, without a shell and without
// waiting for it. 0 on success, else the system's error.
DWORD StartProgram(const std::wstring& commandLine);

// The short (8.3) form of an existing path; the path itself where there is none to be had.
std::wstring ShortPathOrSelf(const std::wstring& path);

}  // namespace ShredderSupport
