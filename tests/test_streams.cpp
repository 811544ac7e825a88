// The named streams of files and folders, shredded with them, on an NTFS drive that the streams test
// (streams.sh) mounts and names in BRISAN_STREAMS_DRIVE, holding what it planted. Wine cannot list a
// file's streams, so the lister names what the drive holds; the script then scans the raw image.
// Run by that script alone: without the drive every case skips.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "run/ShredRun.h"
#include "support/TestSupport.h"
#include "util/ItemPath.h"

using namespace testing_support;

namespace {

// The drive's root ("N:\"), or empty when the script named none.
std::wstring StreamsDrive() {
  const wchar_t* drive = _wgetenv(L"BRISAN_STREAMS_DRIVE");
  return drive && *drive ? std::wstring(drive) + L"\\" : std::wstring();
}

// The streams that streams.sh planted, by the path of their file or folder below the drive's root.
const std::map<std::wstring, std::vector<std::wstring>> Planted = {
    {L"resident.txt", {L":Zone.Identifier"}},
    {L"large.bin", {L":payload"}},
    {L"folder", {L":folderstream"}},
    {L"folder\\inner.txt", {L":Zone.Identifier"}},
    {L"three.txt", {L":one", L":two", L":empty"}},
    {L"kept.bin", {L":first", L":second"}},
};

class Streams : public ::testing::Test {
protected:
  void SetUp() override {
    FRoot = StreamsDrive();
    if (FRoot.empty()) GTEST_SKIP() << "no drive with streams (run by streams.sh)";
    FShredder.SetIntMethod(smZeros);
    TFileIo io;
    io.NamedStreams = [this](const std::wstring& path) -> std::optional<std::vector<std::wstring>> {
      const std::wstring shown = ItemDisplayForm(path);
      for (const auto& [name, streams] : Planted)
        if (_wcsicmp(shown.c_str(), (FRoot + name).c_str()) == 0) return streams;
      return std::vector<std::wstring>{};
    };
    FShredder.SetFileIo(io);
  }
  std::wstring FRoot;
  TShredder FShredder;
};

TEST_F(Streams, EveryStreamOfAFileAndOfAFolderGoesWithIt) {
  for (const wchar_t* item : {L"resident.txt", L"large.bin", L"three.txt", L"folder"}) {
    SCOPED_TRACE(item);
    const TItemOutcome outcome = ShredItem(FShredder, FRoot + item, true);
    EXPECT_EQ(outcome.Result, srSuccess) << outcome.Reason;
    const int64_t streams = std::wstring(item) == L"folder" ? 2 : static_cast<int64_t>(Planted.at(item).size());
    EXPECT_EQ(outcome.Counts.Streams, streams);
    EXPECT_EQ(GetFileAttributesW((FRoot + item).c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST_F(Streams, ACancelInAStreamKeepsTheFileAndItsOtherStreams) {
  const std::wstring file = FRoot + L"kept.bin";
  const std::vector<uint8_t> second = ReadFileBytes(file + L":second");
  ASSERT_FALSE(second.empty());
  FShredder.SetIntFileBufferSize(65536);
  int blocks = 0;
  FShredder.SetOnCheckForUserCancel([&](TShredder*, bool& cancel) { cancel = ++blocks > 2; });
  const TItemOutcome outcome = ShredItem(FShredder, file, true);
  EXPECT_EQ(outcome.Result, srUserCancel);
  EXPECT_EQ(outcome.LeftAs, ItemDisplayForm(ItemLongForm(file)));
  EXPECT_EQ(ReadFileBytes(file + L":second"), second);
  EXPECT_GT(SizeOf(file), 0);
}

}  // namespace
