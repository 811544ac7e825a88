// The file-slack overwrite: each pass fills the file up to the end of its last cluster, and the file
// comes back with its contents, length, attributes and times; failures say false; the walks over a
// folder and over a drive, with cancellation and the report of failures.
#include <gtest/gtest.h>
#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "base/VelGeneral.h"
#include "engine/Shredder.h"
#include "support/LinkSupport.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {

constexpr int64_t Cluster = 4096;  // S: under Wine

std::vector<uint8_t> Contents(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

struct FileState {
  std::vector<uint8_t> contents;
  DWORD attributes;
  FILETIME lastWrite;
  bool operator==(const FileState& other) const {
    return contents == other.contents && attributes == other.attributes &&
           CompareFileTime(&lastWrite, &other.lastWrite) == 0;
  }
};

FileState StateOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  return {ReadFileBytes(path), data.dwFileAttributes, data.ftLastWriteTime};
}

// A file with an odd last-write time (odd seconds and a fraction, which the DOS form would lose).
void MakeFile(const std::wstring& path, size_t size, DWORD attributes) {
  WriteFileBytes(path, Contents(size));
  TFileHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  FILETIME odd{0x12345677u, 0x01D00000u};
  SetFileTime(file.Get(), nullptr, nullptr, &odd);
  file.Reset();
  if (attributes) SetFileAttributesW(path.c_str(), attributes);
}

// An engine whose host data records, at every pass after the first, how long the file is then: the
// length that the previous pass left it with.
struct SizeWatcher {
  TShredder shredder;
  std::wstring path;
  std::vector<int64_t> sizesBetweenPasses;
  std::vector<uint32_t> bytesRequired;
  explicit SizeWatcher(const std::wstring& watched, int32_t passes = 3) : path(watched) {
    shredder.SetIntMethod(smZeros);
    shredder.SetIntPasses(passes);
    shredder.SetOnOverwriteDataReq([this](TShredder*, int32_t pass, uint32_t required, bool&, TShredBlock& block) {
      if (pass > 1) sizesBetweenPasses.push_back(SizeOf(path));
      bytesRequired.push_back(required);
      std::fill(block.begin(), block.end(), 0xEE);
    });
  }
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

std::vector<HWND> ThreadWindows() {
  std::vector<HWND> windows;
  EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

}  // namespace

TEST(OverwriteFileSlack, FillsTheLastClusterAndPutsEverythingBack) {
  struct Case {
    size_t size;
    DWORD attributes;
    int64_t sizeDuringPasses;  // the length each pass leaves
  };
  ScratchDir dir;
  for (const Case c : {Case{1, 0, Cluster}, Case{4095, FILE_ATTRIBUTE_READONLY, Cluster},
                       Case{5000, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 2 * Cluster},
                       Case{4096, FILE_ATTRIBUTE_ARCHIVE, Cluster}, Case{0, 0, 0}}) {
    const std::wstring path = dir / (L"f" + std::to_wstring(c.size));
    MakeFile(path, c.size, c.attributes);
    const FileState before = StateOf(path);
    SizeWatcher watcher(path);
    EXPECT_TRUE(watcher.shredder.OverwriteFileSlack(path)) << c.size;
    EXPECT_TRUE(StateOf(path) == before) << c.size;
    EXPECT_EQ(watcher.sizesBetweenPasses, std::vector<int64_t>(2, c.sizeDuringPasses)) << c.size;
    // One cluster of data per pass, whatever the slack.
    EXPECT_EQ(watcher.bytesRequired, std::vector<uint32_t>(3, Cluster - 1)) << c.size;
  }
}

TEST(OverwriteFileSlack, ThePrefixedFormOfAPathStillAsksItsDrive) {
  ScratchDir dir;
  const std::wstring path = dir / L"f.bin";
  MakeFile(path, 1, 0);
  const FileState before = StateOf(path);
  SizeWatcher watcher(path, 2);
  EXPECT_TRUE(watcher.shredder.OverwriteFileSlack(L"\\\\?\\" + path));
  EXPECT_EQ(watcher.sizesBetweenPasses, std::vector<int64_t>{Cluster});
  EXPECT_TRUE(StateOf(path) == before);
}

TEST(OverwriteFileSlack, NoPassesChangeNothing) {
  ScratchDir dir;
  const std::wstring path = dir / L"f.bin";
  MakeFile(path, 10, 0);
  const FileState before = StateOf(path);
  TShredder shredder;
  shredder.SetIntPasses(0);
  EXPECT_TRUE(shredder.OverwriteFileSlack(path));
  EXPECT_TRUE(StateOf(path) == before);
}

TEST(OverwriteFileSlack, WhatCouldNotBeOverwrittenIsFalseAndLeftAsItWas) {
  ScratchDir dir;
  const std::wstring path = dir / L"f.bin";
  MakeFile(path, 10, FILE_ATTRIBUTE_READONLY);
  const FileState before = StateOf(path);

  TShredder shredder;
  EXPECT_FALSE(shredder.OverwriteFileSlack(dir / L"missing.bin"));
  EXPECT_FALSE(shredder.OverwriteFileSlack(L""));  // a file that went before its turn
  {
    TFileHandle holder(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_FALSE(shredder.OverwriteFileSlack(path)) << "held open elsewhere";
    EXPECT_NE(shredder.FailureReason().find(L"f.bin"), std::wstring::npos);
  }
  EXPECT_TRUE(StateOf(path) == before);

  // Pass data that fails after a first pass that extended the file: cut back all the same.
  SizeWatcher failing(path);
  failing.shredder.SetOnOverwriteDataReq([](TShredder*, int32_t pass, uint32_t, bool& ok, TShredBlock&) {
    if (pass == 2) ok = false;
  });
  EXPECT_FALSE(failing.shredder.OverwriteFileSlack(path));
  EXPECT_TRUE(StateOf(path) == before);

  // A handler that throws: false, and still put back.
  TShredder throwing;
  throwing.SetOnOverwriteDataReq([](TShredder*, int32_t, uint32_t, bool&, TShredBlock&) { throw std::bad_alloc(); });
  EXPECT_FALSE(throwing.OverwriteFileSlack(path));
  EXPECT_TRUE(StateOf(path) == before);
}

TEST(OverwriteFileSlack, AFileLinkNeverReachesItsTarget) {
  ScratchDir dir;
  const std::wstring target = dir / L"target.bin";
  MakeFile(target, 10, 0);
  const FileState before = StateOf(target);
  SymbolicLinks links(dir.Path());
  MAKE_LINK_OR_END(links, dir / L"link.bin", target, false);
  SizeWatcher watcher(target);
  const bool done = watcher.shredder.OverwriteFileSlack(dir / L"link.bin");  // Windows: nothing to do; Wine: refused
  EXPECT_EQ(watcher.shredder.Outcome().Result, done ? srSuccess : srError) << "the outcome says what the call said";
  EXPECT_TRUE(watcher.bytesRequired.empty()) << "no pass ran";
  EXPECT_TRUE(StateOf(target) == before);
}

TEST(OverwriteDirFileSlacks, WalksTheTreeListsFailuresAndStopsOnACancel) {
  ScratchDir dir;
  MakeDir(dir / L"sub");
  MakeDir(dir / L"hidden");
  MakeFile(dir / L"a.bin", 10, 0);
  MakeFile(dir / L"locked file.bin", 10, 0);
  MakeFile(dir / L"sub\\b.bin", 10, 0);
  MakeFile(dir / L"hidden\\c.bin", 10, 0);
  SetFileAttributesW((dir / L"hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
  const std::wstring lockedShort = VelToShortPath(dir / L"locked file.bin");
  TFileHandle holder(CreateFileW((dir / L"locked file.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));

  TShredder shredder;
  // The drive-wide walk keeps out of hidden and system folders.
  EXPECT_EQ(shredder.CountFilesInDir(dir.Path()), 3);
  int files = 0;
  shredder.SetOnOverwriteDataReq([&](TShredder*, int32_t, uint32_t, bool&, TShredBlock&) { ++files; });
  std::vector<std::wstring> failed;
  EXPECT_EQ(shredder.OverwriteDirFileSlacks(dir.Path(), nullptr, failed), srSuccess);
  EXPECT_EQ(files, 2);
  EXPECT_EQ(failed, std::vector<std::wstring>{lockedShort});

  // Cancelled after the first file: the rest are not treated.
  files = 0;
  failed.clear();
  shredder.SetOnCheckForUserCancel([](TShredder*, bool& cancel) { cancel = true; });
  EXPECT_EQ(shredder.OverwriteDirFileSlacks(dir.Path(), nullptr, failed), srUserCancel);
  EXPECT_LE(files, 1);
}

TEST(OverwriteAllFileSlacks, SilentlyWalksTheDriveAndCanBeCancelled) {
  ScratchDir dir;
  MakeFile(dir / L"f.bin", 10, 0);
  const FileState before = StateOf(dir / L"f.bin");
  const wchar_t drive = static_cast<wchar_t>(ScratchRoot()[0] | 0x20);  // given in lower case
  TShredder shredder;
  size_t windows = 1;
  bool asked = false;
  shredder.SetOnCheckForUserCancel([&](TShredder*, bool&) {
    asked = true;
    windows = ThreadWindows().size();
  });
  EXPECT_EQ(shredder.OverwriteAllFileSlacks(drive, true), srSuccess);
  EXPECT_TRUE(asked);
  EXPECT_EQ(windows, 0u) << "silent means no window at all";
  EXPECT_TRUE(StateOf(dir / L"f.bin") == before);

  shredder.SetOnCheckForUserCancel([](TShredder*, bool& cancel) { cancel = true; });
  EXPECT_EQ(shredder.OverwriteAllFileSlacks(drive, true), srUserCancel);
}

