// Speed and memory of the file iterator on a generated tree of 100,000 files in 1,000 folders.
// Usage: bench_iterators [folder]   (default S:\, the scratch drive of the test prefix)
// The tree is made inside the folder and removed afterwards.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "base/VelGeneral.h"
#include "util/VelDirIterator_U.h"
#include "util/VelFileIterator_U.h"

// ---- Heap accounting: every allocation of the program goes through these, so the peak of bytes in use
// during a walk is exact, not a page count.

namespace {

size_t heapInUse = 0;
size_t heapPeak = 0;
constexpr size_t headerSize = 16;  // keeps the returned block 16-byte aligned

void ResetHeapPeak() { heapPeak = heapInUse; }

}  // namespace

void* operator new(size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + headerSize));
  if (!block) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(block) = size;
  heapInUse += size;
  if (heapInUse > heapPeak) heapPeak = heapInUse;
  return block + headerSize;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  auto* block = static_cast<unsigned char*>(p) - headerSize;
  heapInUse -= *reinterpret_cast<size_t*>(block);
  std::free(block);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

constexpr int topFolders = 10;
constexpr int foldersPerTop = 99;  // 10 + 10 * 99 = 1,000 folders
constexpr int filesPerFolder = 100;

double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

bool MakeFolder(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) != 0; }

bool MakeFiles(const std::wstring& folder) {
  for (int i = 0; i < filesPerFolder; ++i) {
    const std::wstring path = folder + L"\\file with a longer name " + std::to_wstring(i) + L".dat";
    const TFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;
  }
  return true;
}

// Returns the number of files made, or -1 on failure.
int64_t MakeTree(const std::wstring& root) {
  int64_t files = 0;
  if (!MakeFolder(root)) return -1;
  for (int t = 0; t < topFolders; ++t) {
    const std::wstring top = root + L"\\top " + std::to_wstring(t);
    if (!MakeFolder(top) || !MakeFiles(top)) return -1;
    files += filesPerFolder;
    for (int s = 0; s < foldersPerTop; ++s) {
      const std::wstring sub = top + L"\\sub " + std::to_wstring(s);
      if (!MakeFolder(sub) || !MakeFiles(sub)) return -1;
      files += filesPerFolder;
    }
  }
  return files;
}

// Files of the tree first, each deleted as the walk returns it; then the folders, deepest first.
void RemoveTree(const std::wstring& root) {
  TVelFileIterator files(root, {.RecurseSubDirs = true, .IncludeHiddenDirs = true});
  for (std::wstring path = files.Next(); !path.empty(); path = files.Next()) DeleteFileW(path.c_str());
  TVelDirIterator folders;
  folders.SetDirectory(root);
  folders.SetReverseFormat(true);
  folders.SetIncludeHiddenDirs(true);
  folders.Reset();
  for (std::wstring path = folders.Next(); !path.empty(); path = folders.Next()) RemoveDirectoryW(path.c_str());
}

struct Walk {
  int64_t files;
  double seconds;
  size_t heapPeakBytes;
};

Walk Measure(const std::wstring& start, bool count) {
  ResetHeapPeak();
  const size_t before = heapInUse;
  const double begin = Seconds();
  TVelFileIterator iterator(start, {.RecurseSubDirs = true});
  int64_t files = 0;
  if (count) {
    files = iterator.Count();
  } else {
    iterator.Reset();
    for (std::wstring path = iterator.Next(); !path.empty(); path = iterator.Next()) ++files;
  }
  return {files, Seconds() - begin, heapPeak - before};
}

void Print(const char* what, const Walk& walk) {
  std::printf("%-44s %7lld files  %6.2f s  %9.0f files/s  heap peak %7.1f KiB\n", what,
              static_cast<long long>(walk.files), walk.seconds, double(walk.files) / walk.seconds,
              double(walk.heapPeakBytes) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::wstring base = L"S:\\";
  if (argc > 1) {
    base.assign(MultiByteToWideChar(CP_ACP, 0, argv[1], -1, nullptr, 0), L'\0');
    base.resize(MultiByteToWideChar(CP_ACP, 0, argv[1], -1, base.data(), static_cast<int>(base.size())) - 1);
  }
  if (base.back() != L'\\') base += L'\\';
  const std::wstring root = base + L"brisan_bench_" + std::to_wstring(GetCurrentProcessId());

  double begin = Seconds();
  const int64_t made = MakeTree(root);
  if (made < 0) {
    std::fprintf(stderr, "bench_iterators: cannot make the tree in %ls (error %lu)\n", root.c_str(), GetLastError());
    RemoveTree(root);
    return 1;
  }
  std::printf("tree: %lld files in %d folders below %ls, made in %.1f s\n", static_cast<long long>(made),
              topFolders * (foldersPerTop + 1), root.c_str(), Seconds() - begin);

  // A first walk fills the system's caches, so that the figures below compare like with like.
  Measure(root, true);
  Print("Count, whole tree", Measure(root, true));
  Print("Next walk, whole tree", Measure(root, false));
  // The same walk on a tenth of the tree: the heap peak must not depend on the size of the tree.
  Print("Next walk, one top folder (a tenth)", Measure(root + L"\\top 0", false));

  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
    std::printf("process: peak working set %.1f MiB, peak private bytes %.1f MiB\n",
                double(counters.PeakWorkingSetSize) / 1048576.0, double(counters.PeakPagefileUsage) / 1048576.0);

  begin = Seconds();
  RemoveTree(root);
  std::printf("tree removed in %.1f s%s\n", Seconds() - begin,
              VelDirExists(root) ? " (NOT all of it: see the folder)" : "");
  return 0;
}
