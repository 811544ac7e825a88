#include "support/LinkSupport.h"

#include <windows.h>

#include "base/Handles.h"

namespace testing_support {

namespace {

// Whether anything, a dangling link included, goes by the name.
bool Exists(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  const TFindHandle search(FindFirstFileW(path.c_str(), &data));
  return search.Valid();
}

// The host path of a Windows path under Wine; empty elsewhere.
std::wstring UnixPathOf(const std::wstring& path) {
  using TGetUnixFileName = char*(CDECL*)(const wchar_t*);
  const auto get = reinterpret_cast<TGetUnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!get) return {};
  char* unixPath = get(path.c_str());
  if (!unixPath) return {};
  const std::string narrow = unixPath;
  HeapFree(GetProcessHeap(), 0, unixPath);
  return std::wstring(narrow.begin(), narrow.end());  // the test paths are plain ASCII
}

std::wstring Quoted(const std::wstring& s) { return L"'" + s + L"'"; }

// Runs a shell command on the host (Wine starts host programs given by their Z: path) and waits for
// it: the handle of a host process cannot be waited for, so the command leaves a mark when done.
bool RunOnHost(const std::wstring& root, const std::wstring& command) {
  const std::wstring mark = root + L"\\host-command.done";
  std::wstring commandLine = L"sh -c \"" + command + L"; touch " + Quoted(UnixPathOf(mark)) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  const TKernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
  for (int i = 0; i < 200 && !Exists(mark); ++i) Sleep(25);
  return DeleteFileW(mark.c_str());
}

}  // namespace

bool LinksCanBeMade() { return !UnixPathOf(L"C:\\").empty(); }

bool SymbolicLinks::Make(const std::wstring& link, const std::wstring& target, bool directory) {
  const DWORD flags = (directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2;  // 0x2: unprivileged (developer mode)
  if (CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && Exists(link)) return true;
  const std::wstring unixLink = UnixPathOf(link), unixTarget = UnixPathOf(target);
  if (unixLink.empty() || unixTarget.empty()) return false;
  FHost = true;
  return RunOnHost(FRoot, L"ln -s " + Quoted(unixTarget) + L" " + Quoted(unixLink)) && Exists(link);
}

SymbolicLinks::~SymbolicLinks() {
  // Windows removes a link as a link, so the folder's removal takes the links with it.
  if (FHost) RunOnHost(FRoot, L"find " + Quoted(UnixPathOf(FRoot)) + L" -type l -delete");
}

}  // namespace testing_support
