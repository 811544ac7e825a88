/*
 * Gives tests their files and folders: uniquely named scratch folders that vanish with their
 * object, a current directory that is put back, and small helpers to write, read, measure, list
 * and remove. Helpers that prepare a test throw when the setup fails, so it doesn't run on wrong
 * ground, while removal ignores failures because it runs in destructors.
 */
#include "support/TestSupport.h"

#include <windows.h>

#include "base/Handles.h"
#include "base/VelGeneral.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <stdexcept>

namespace testing_support {

std::wstring ScratchRoot() {
  const wchar_t* env = _wgetenv(L"BRISAN_SCRATCH");
  // An unset and an empty variable both fall back to the default, so root is never empty when its
  // last character is read.
  std::wstring root = env && *env ? env : L"S:\\";
  if (root.back() != L'\\') root += L'\\';
  return root;
}

ScratchDir::ScratchDir() {
  // The process id keeps parallel runs apart and the counter the folders within one run: process
  // 1234 makes t1234_1, then t1234_2.
  static unsigned counter = 0;
  for (;;) {
    FPath = ScratchRoot() + L"t" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
    if (CreateDirectoryW(FPath.c_str(), nullptr)) return;
    // A name that is already taken moves on to the next number; another error would repeat for
    // ever, so it throws.
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create a scratch folder");
  }
}

ScratchDir::~ScratchDir() { RemoveTree(FPath); }

CurrentDirectory::CurrentDirectory(const std::wstring& path) : FSaved(MAX_PATH, L'\0') {
  // The saved path is cut to the length returned, without the terminator.
  FSaved.resize(GetCurrentDirectoryW(MAX_PATH, FSaved.data()));
  if (!SetCurrentDirectoryW(path.c_str())) throw std::runtime_error("cannot change the current directory");
}

// Windows won't remove a folder that is a current directory, so this object must go before the
// scratch folder it points into.
CurrentDirectory::~CurrentDirectory() { SetCurrentDirectoryW(FSaved.c_str()); }

void WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  const TFileHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) throw std::runtime_error("cannot create a test file");
  DWORD written = 0;
  // Nothing is written for an empty vector; written stays 0, which equals its size and passes the
  // check below.
  const BOOL ok = bytes.empty() || WriteFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  if (!ok || written != bytes.size()) throw std::runtime_error("cannot write a test file");
}

void WriteFileText(const std::wstring& path, const std::string& text) {
  WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadFileBytes(const std::wstring& path) {
  // Sharing for writing lets a file be read while another handle has it open for writing.
  const TFileHandle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  if (!h) throw std::runtime_error("cannot open a test file");
  LARGE_INTEGER size{};
  GetFileSizeEx(h.Get(), &size);
  std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty()) ReadFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  bytes.resize(read);
  return bytes;
}

bool FileExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  // The invalid value has all bits set, the directory bit included, so it is tested for itself.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void MakeDir(const std::wstring& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    throw std::runtime_error("cannot create a test folder");
}

std::vector<uint8_t> Bytes(size_t count, uint8_t value) { return std::vector<uint8_t>(count, value); }

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

int64_t SizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // The halves form one 64-bit size: high 1 and low 5 give 4294967301.
  return (int64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

std::vector<std::wstring> EntriesOf(const std::wstring& folder) {
  std::vector<std::wstring> names;
  VelForEachFound(folder + L"\\*", [&](const WIN32_FIND_DATAW& found) { names.push_back(found.cFileName); });
  return names;
}

void RemoveTree(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return;
  // A read-only attribute would make the deletion fail, so it is cleared first; the attributes
  // read above still tell what kind of entry this is.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  // A folder that is a reparse point is removed without being entered, so what it points to keeps
  // its content.
  if (!(a & FILE_ATTRIBUTE_REPARSE_POINT))
    VelForEachFound(path + L"\\*", [&](const WIN32_FIND_DATAW& found) { RemoveTree(path + L"\\" + found.cFileName); });
  RemoveDirectoryW(path.c_str());
}

std::wstring ThroughDriveZ(const std::wstring& path) {
  using TUnixName = char*(CDECL*)(const wchar_t*);
  const auto unixName = reinterpret_cast<TUnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = unixName ? unixName(path.c_str()) : nullptr;
  // Empty without Wine's export or when the path has no host name.
  if (!name) return {};
  // The length includes the terminator, hence the 1 taken off: /tmp/a gives 7 and a string of 6,
  // which ends as Z:\tmp\a. The max keeps a failed conversion, length 0, from going below zero.
  const int length = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
  std::wstring result(static_cast<size_t>(std::max(length, 1)) - 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name, -1, result.data(), length);
  HeapFree(GetProcessHeap(), 0, name);
  for (wchar_t& c : result)
    if (c == L'/') c = L'\\';
  return L"Z:" + result;
}

}  // namespace testing_support
