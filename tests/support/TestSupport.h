// Helpers shared by the tests: scratch folders on the test drive and files of given bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Root of the scratch drive that the test script maps (S:\ unless BRISAN_SCRATCH says otherwise).
std::wstring ScratchRoot();

// A fresh, empty folder below the scratch root, removed with everything in it when it goes.
class ScratchDir {
public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::wstring& Path() const { return FPath; }  // no trailing backslash
  std::wstring operator/(const std::wstring& name) const { return FPath + L"\\" + name; }

private:
  std::wstring FPath;
};

// Makes a folder the current directory for its lifetime, then restores the previous one.
class CurrentDirectory {
public:
  explicit CurrentDirectory(const std::wstring& path);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
  std::wstring FSaved;
};

void WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
void WriteFileText(const std::wstring& path, const std::string& text);
std::vector<uint8_t> ReadFileBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
bool DirExists(const std::wstring& path);
void MakeDir(const std::wstring& path);
// count bytes of the one value.
std::vector<uint8_t> Bytes(size_t count, uint8_t value);
// The text with every letter in lower case.
std::wstring Lower(std::wstring text);
// Length of a file in bytes; -1 when it cannot be read.
int64_t SizeOf(const std::wstring& path);
// Names of a folder's entries ("." and ".." left out) in the order the system lists them.
std::vector<std::wstring> EntriesOf(const std::wstring& folder);
// Removes a file or a whole tree, whatever its attributes; missing paths are fine.
void RemoveTree(const std::wstring& path);
// The same path through drive Z:, which Wine maps to the host's root (another drive letter for the same
// volume); empty where the system is no Wine.
std::wstring ThroughDriveZ(const std::wstring& path);

}  // namespace testing_support
