// Read-back verification of the last pass: it passes on real files for every method, leaves the random
// sequence alone, and a region that reads back otherwise (a flipped byte, a failing or short read) fails
// the item, which stays. Under Wine the read may come from the system's cache, so a difference on the
// disk is stood in for by a reader that changes what it hands over.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "engine/Shredder.h"
#include "support/AlignmentSupport.h"
#include "support/TestSupport.h"
#include "util/Random.h"

using namespace testing_support;

namespace {

constexpr int64_t Cluster = 4096;  // S: under Wine
constexpr int32_t Block = 64 * 1024;
// Three whole blocks and part of a fourth, so that the comparison wraps around the block.
constexpr size_t FileSize = 3 * Block + 5000;
constexpr int64_t Region = 3 * Block + 2 * Cluster;

// An engine that verifies, with small blocks.
TShredder& Verifying(TShredder& shredder, TShredMethod method) {
  shredder.SetIntMethod(method);
  shredder.SetIntFileBufferSize(Block);
  shredder.SetVerify(true);
  return shredder;
}

// The shredder with its regions read back by the reader, its other calls as they were.
TShredder& ReadingBack(TShredder& shredder, TReadBack reader) {
  TFileIo io = shredder.FileIo();
  io.ReadBack = std::move(reader);
  shredder.SetFileIo(io);
  return shredder;
}

// A reader that reads for real and then changes the byte at the given position of the region.
TReadBack Flipping(int64_t position) {
  return [position](const TReadBackFile& file, int64_t offset, int64_t length, const TReadBackSink& take) {
    int64_t handed = 0;
    return ReadBackRegion(file, offset, length, [&](const uint8_t* data, size_t count) {
      std::vector<uint8_t> copy(data, data + count);
      if (position >= handed && position < handed + static_cast<int64_t>(count)) copy[position - handed] ^= 0x01;
      handed += static_cast<int64_t>(count);
      return take(copy.data(), copy.size());
    });
  };
}

class Verify : public testing::Test {
protected:
  // The test's file, written afresh with FileSize bytes of 0xA5.
  const std::wstring& FreshFile() {
    WriteFileBytes(FPath, Bytes(FileSize, 0xA5));
    return FPath;
  }
  ScratchDir dir;

private:
  std::wstring FPath = dir / L"f.bin";
};

}  // namespace

TEST_F(Verify, IsOffByDefault) { EXPECT_FALSE(TShredder().Verify()); }

TEST_F(Verify, PassesOnRealFilesForEveryMethod) {
  for (int m = 0; m < ShredMethodCount; ++m) {
    const std::wstring& path = FreshFile();
    StrictShredder shredder;
    Verifying(shredder, TShredMethod(m)).SetIntPasses(2);
    EXPECT_EQ(shredder.OverwriteItem(path, ShredWholeItem, ShowNothing, nullptr, DeleteAfterOverwrite), srSuccess)
        << m << ": " << std::string(shredder.FailureReason().begin(), shredder.FailureReason().end());
    EXPECT_FALSE(FileExists(path)) << m;
    EXPECT_EQ(shredder.OverwritesVerified(), 1) << m;
    EXPECT_EQ(shredder.OverwritesUnverified(), 0) << m;
    EXPECT_EQ(shredder.BytesOverwritten(), shredder.PassCount() * Region) << m;
  }
}

TEST_F(Verify, ReadsBackASegmentThatStartsAndEndsOffTheSectors) {
  const std::wstring& path = FreshFile();
  StrictShredder shredder;
  Verifying(shredder, smPseudorandom);
  shredder.SetIntSegmentOffset(100);
  shredder.SetIntSegmentLength(Block + 333);
  EXPECT_EQ(shredder.OverwriteItem(path, true, ShowNothing, nullptr, KeepAfterOverwrite), srSuccess);
  EXPECT_EQ(shredder.OverwritesVerified(), 1);
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  EXPECT_EQ(bytes[99], 0xA5);
  EXPECT_EQ(bytes[100 + Block + 333], 0xA5);
}

TEST_F(Verify, LeavesTheRandomSequenceAsWithoutIt) {
  // Names, later passes and later items draw from the one sequence: reading back must not move it.
  uint32_t after[2] = {};
  for (const bool verify : {false, true}) {
    const std::wstring& path = FreshFile();
    StrictShredder shredder;
    Verifying(shredder, smGutmann).SetVerify(verify);
    Random::SetSeed(0x5EED1234);
    EXPECT_EQ(shredder.OverwriteItem(path, ShredWholeItem, ShowNothing, nullptr, KeepAfterOverwrite), srSuccess);
    after[verify] = Random::Seed();
  }
  EXPECT_EQ(after[0], after[1]);
}

TEST_F(Verify, ADifferenceFailsTheItemWhichStaysWithTheOffsetOfTheFirstDifferingByte) {
  for (const int64_t position : {int64_t{0}, int64_t{Block + 7}, Region - 1}) {
    for (const TShredMethod method : {smZeros, smPseudorandom, smRCMP}) {
      const std::wstring& path = FreshFile();
      StrictShredder shredder;
      ReadingBack(Verifying(shredder, method), Flipping(position));
      EXPECT_EQ(shredder.DestroyFileOrDir(path, ShredWholeItem, ShowNothing, DeleteAfterOverwrite), srError);
      EXPECT_NE(shredder.FailureReason().find(L"first differing byte is at offset " + std::to_wstring(position)),
                std::wstring::npos)
          << position;
      EXPECT_TRUE(FileExists(path)) << "neither renamed nor deleted";
      EXPECT_EQ(SizeOf(path), Region) << "the overwrite itself went through";
      EXPECT_EQ(shredder.OverwritesVerified(), 0);
    }
  }
}

TEST_F(Verify, AReadThatFailsOrEndsEarlyFailsTheItem) {
  struct Case {
    const char* what;
    TReadBack reader;
    std::wstring reason;
  };
  const std::vector<Case> cases = {
      {"a failing read", [](const TReadBackFile&, int64_t, int64_t, const TReadBackSink&) { return ERROR_CRC; },
       L"Cannot read "},
      {"a read that hands over less than the region",
       [](const TReadBackFile& file, int64_t offset, int64_t length, const TReadBackSink& take) {
         return ReadBackRegion(file, offset, length - 1, take);
       },
       L"Cannot read "},
  };
  for (const Case& c : cases) {
    const std::wstring& path = FreshFile();
    StrictShredder shredder;
    ReadingBack(Verifying(shredder, smOnes), c.reader);
    EXPECT_EQ(shredder.DestroyFileOrDir(path, ShredWholeItem, ShowNothing, DeleteAfterOverwrite), srError) << c.what;
    EXPECT_EQ(shredder.FailureReason().rfind(c.reason, 0), 0u) << c.what;
    EXPECT_TRUE(FileExists(path)) << c.what;
  }
}

TEST_F(Verify, ACancelWhileReadingBackIsTheUsersCancel) {
  const std::wstring& path = FreshFile();
  StrictShredder shredder;
  Verifying(shredder, smZeros);
  bool reading = false;
  ReadingBack(shredder, [&](const TReadBackFile& file, int64_t offset, int64_t length, const TReadBackSink& take) {
    reading = true;
    return ReadBackRegion(file, offset, length, take);
  });
  shredder.SetOnCheckForUserCancel([&](TShredder*, bool& cancel) { cancel = reading; });
  EXPECT_EQ(shredder.OverwriteItem(path, ShredWholeItem, ShowNothing, nullptr, KeepAfterOverwrite), srUserCancel);
}

TEST_F(Verify, HostDataIsNotReadBackAndSaysSo) {
  const std::wstring& path = FreshFile();
  StrictShredder shredder;
  Verifying(shredder, smZeros);
  shredder.SetOnOverwriteDataReq([](TShredder*, int32_t, uint32_t, bool&, TShredBlock& block) {
    for (uint8_t& b : block) b = static_cast<uint8_t>(&b - block.data());
  });
  EXPECT_EQ(shredder.OverwriteItem(path, ShredWholeItem, ShowNothing, nullptr, KeepAfterOverwrite), srSuccess);
  EXPECT_EQ(shredder.OverwritesVerified(), 0);
  EXPECT_EQ(shredder.OverwritesUnverified(), 1);
}

TEST(ReadBackRegion, HandsOverExactlyTheRegionAndKeepsTheFilePosition) {
  ScratchDir dir;
  const std::wstring path = dir / L"f.bin";
  std::vector<uint8_t> bytes(3 * Cluster);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  WriteFileBytes(path, bytes);
  // Opened as the overwrite opens it (for writing, sharing nothing) or sharing reads, the file is read
  // through its own handle.
  for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}}) {
    const TFileHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_WRITE_THROUGH, nullptr));
    ASSERT_TRUE(file);
    LARGE_INTEGER position{};
    position.QuadPart = 123;
    ASSERT_TRUE(SetFilePointerEx(file.Get(), position, nullptr, FILE_BEGIN));
    std::vector<uint8_t> read;
    const auto collect = [&](const uint8_t* data, size_t count) {
      read.insert(read.end(), data, data + count);
      return true;
    };
    EXPECT_EQ(ReadBackRegion({file.Get(), 0, {}}, 5, 2 * Cluster + 10, collect), 0u) << share;
    EXPECT_EQ(read, std::vector<uint8_t>(bytes.begin() + 5, bytes.begin() + 5 + 2 * Cluster + 10)) << share;
    LARGE_INTEGER now{};
    ASSERT_TRUE(SetFilePointerEx(file.Get(), {}, &now, FILE_CURRENT));
    EXPECT_EQ(now.QuadPart, 123) << share;
    // A region beyond the end of the file was never written.
    read.clear();
    EXPECT_EQ(ReadBackRegion({file.Get(), 0, {}}, 2 * Cluster, 2 * Cluster, collect),
              static_cast<unsigned long>(ERROR_HANDLE_EOF))
        << share;
  }
}

TEST_F(Verify, SaysWhetherItReadTheDriveOrTheCache) {
  // A region of whole clusters is written and read past the cache; a segment off the clusters through it.
  for (const bool wholeClusters : {true, false}) {
    const std::wstring& path = FreshFile();
    const auto counts = std::make_shared<TBlockIoCounts>();
    TShredder shredder;
    Verifying(shredder, smPseudorandom).SetFileIo(StrictBlockIo(counts));
    shredder.SetIntSegmentOffset(wholeClusters ? Cluster : 100);
    shredder.SetIntSegmentLength(Block);
    EXPECT_EQ(shredder.OverwriteItem(path, true, ShowNothing, nullptr, KeepAfterOverwrite), srSuccess);
    EXPECT_EQ(shredder.OverwritesVerified(), 1);
    EXPECT_EQ(shredder.OverwritesVerifiedFromCache(), wholeClusters ? 0 : 1) << wholeClusters;
    EXPECT_EQ(counts->UnbufferedReads > 0, wholeClusters);
    EXPECT_EQ(counts->Refused, 0);
  }
}
