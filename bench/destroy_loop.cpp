// The floor that Brisan's small-file speed is held against: the least a program can do under the same
// system to destroy a file. Per file one open, one pseudorandom pass over the file's clusters written
// through and flushed, one rename to a random name of the same length, truncation and deletion by the
// handle; the emptied folders go last, deepest first. No checks, no progress, no record.
// Usage: destroy_loop FOLDER...   (prints nothing; exits 1 when anything was left)
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Handles.h"

namespace {

constexpr DWORD BlockSize = 64 * 1024;

struct TLoop {
  std::vector<uint8_t> Block = std::vector<uint8_t>(BlockSize);
  uint64_t State = 0x9E3779B97F4A7C15ull ^ GetTickCount64();
  int64_t ClusterSize = 4096;
  bool Failed = false;

  uint64_t Next() {  // xorshift64: cheap data, which is all a floor needs
    State ^= State << 13;
    State ^= State >> 7;
    State ^= State << 17;
    return State;
  }
};

void Fill(TLoop& loop, DWORD bytes) {
  for (DWORD i = 0; i < bytes; i += sizeof(uint64_t)) {
    const uint64_t word = loop.Next();
    CopyMemory(loop.Block.data() + i, &word, std::min<DWORD>(sizeof word, bytes - i));
  }
}

bool OverwriteClusters(TLoop& loop, HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return false;
  const int64_t length = (size.QuadPart + loop.ClusterSize - 1) / loop.ClusterSize * loop.ClusterSize;
  for (int64_t done = 0; done < length;) {
    const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(BlockSize, length - done));
    Fill(loop, chunk);
    DWORD written = 0;
    if (!WriteFile(file, loop.Block.data(), chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return FlushFileBuffers(file);
}

bool RenameToRandom(TLoop& loop, HANDLE file, const std::wstring& folder, size_t nameLength) {
  std::wstring to = folder;
  for (size_t i = 0; i < nameLength; ++i) to += static_cast<wchar_t>(L'A' + loop.Next() % 26);
  std::vector<uint8_t> record(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t), 0);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(record.data());
  rename->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  CopyMemory(rename->FileName, to.data(), rename->FileNameLength);
  return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(record.size()));
}

void DestroyFile(TLoop& loop, const std::wstring& folder, const std::wstring& name) {
  const TFileHandle file(CreateFileW((folder + name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_WRITE_THROUGH, nullptr));
  FILE_END_OF_FILE_INFO end{};
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!file || !OverwriteClusters(loop, file.Get()) || !RenameToRandom(loop, file.Get(), folder, name.size()) ||
      !SetFileInformationByHandle(file.Get(), FileEndOfFileInfo, &end, sizeof end) ||
      !SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition))
    loop.Failed = true;
}

// The files of the folder and of every folder below it, then the folder itself.
void DestroyTree(TLoop& loop, const std::wstring& folder) {
  const std::wstring prefix = folder + L"\\";
  std::vector<std::wstring> subfolders;
  WIN32_FIND_DATAW found{};
  {
    const TFindHandle search(FindFirstFileW((prefix + L"*").c_str(), &found));
    for (bool more = search.Valid(); more; more = FindNextFileW(search.Get(), &found)) {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        subfolders.push_back(prefix + name);
      else
        DestroyFile(loop, prefix, name);
    }
  }
  for (const std::wstring& subfolder : subfolders) DestroyTree(loop, subfolder);
  if (!RemoveDirectoryW(folder.c_str())) loop.Failed = true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  TLoop loop;
  for (int i = 1; i < argc; ++i) {
    const std::wstring folder = argv[i];
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    const std::wstring root = folder.substr(0, 3);
    if (GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
      loop.ClusterSize = int64_t{sectorsPerCluster} * bytesPerSector;
    DestroyTree(loop, folder);
  }
  return loop.Failed ? 1 : 0;
}
