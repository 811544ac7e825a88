// The item overwrite: what each pass writes where, the events, cancellation from its three sources,
// the results of failures, and the small helpers (devices, cluster sizes).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "base/Exception.h"
#include "base/Handles.h"
#include "support/LinkSupport.h"
#include "support/OverwriteRecorder.h"
#include "support/AlignmentSupport.h"
#include "support/TestSupport.h"

using namespace testing_support;

TEST(DeviceNames, AreToldByTheirMarker) {
  EXPECT_TRUE(IsDevice(L"\\\\.\\C:"));
  EXPECT_TRUE(IsDevice(L"x\\\\.\\y"));
  EXPECT_FALSE(IsDevice(L"C:\\x"));
  EXPECT_FALSE(IsDevice(L"\\\\?\\C:\\x"));
  EXPECT_EQ(GetDeviceDriveLetter(L"\\\\.\\E:"), L'E');
  EXPECT_EQ(GetDeviceDriveLetter(L"C:\\x"), L'\0');
  EXPECT_EQ(GetDeviceDriveLetter(L"\\\\.\\"), L'\0');
}

TEST(DeviceNames, APersonMayNameOnlyWholeDrivesAndDisks) {
  for (const wchar_t* name : {L"\\\\.\\E:", L"\\\\.\\e:", L"\\\\.\\PhysicalDrive0", L"\\\\.\\physicaldrive12"})
    EXPECT_TRUE(IsDeviceName(name)) << name;
  for (const wchar_t* name : {L"\\\\.\\E:\\", L"\\\\.\\E", L"\\\\.\\EE:", L"\\\\.\\PhysicalDrive", L"\\\\.\\PhysicalDrive1x",
                              L"x\\\\.\\E:", L"\\\\?\\E:", L"E:", L"\\\\.\\3:", L""})
    EXPECT_FALSE(IsDeviceName(name)) << name;
}

// The files named here are never created, so the answer comes from the drive alone. The test needs
// a scratch drive with clusters of 4096 bytes. A size of 1 stands for "no drive known": rounding
// up to a multiple of 1 leaves a file's length as it is. S:relative counts among these, because no
// separator follows its colon.
TEST(GetClusterSize, AsksTheDriveOnlyForPathsThatStartWithOne) {
  const std::wstring root = ScratchRoot();
  EXPECT_EQ(GetClusterSize(root + L"some\\file.txt"), 4096u);
  EXPECT_EQ(GetClusterSize(root.substr(0, 2) + L"/some/file.txt"), 4096u);
  EXPECT_EQ(GetClusterSize(L"\\\\?\\" + root + L"f"), 4096u);  // the form every item is handled in
  for (const wchar_t* path : {L"\\\\server\\share\\f", L"\\\\.\\S:", L"\\\\?\\UNC\\server\\share\\f", L"relative\\f",
                              L"S:relative", L""})
    EXPECT_EQ(GetClusterSize(path), 1u) << path;
}

// The length written is the size rounded up to whole clusters: 1, 4095 and 4096 bytes become 4096,
// and 5000 becomes 8192. Exact multiples and 0 stay as they are.
TEST(OverwriteItem, EachPassWritesTheFileUpToTheEndOfItsLastCluster) {
  struct Case {
    int64_t size, written;
  };
  ScratchDir dir;
  for (const Case c : {Case{1, Cluster}, Case{4095, Cluster}, Case{4096, Cluster}, Case{5000, 2 * Cluster},
                       Case{8192, 8192}, Case{0, 0}}) {
    const std::wstring path = dir / (L"f" + std::to_wstring(c.size));
    WriteFileBytes(path, Bytes(static_cast<size_t>(c.size), 0xA5));
    StrictShredder shredder;
    shredder.SetIntMethod(smOnes);
    shredder.SetIntPasses(2);
    Recorder recorder;
    recorder.Attach(shredder, false);
    // The first flag is false for the whole item and not a segment, the second is true for no
    // progress display, and the last is true to keep the file, so that its bytes can be read back
    // below.
    EXPECT_EQ(shredder.OverwriteItem(path, false, true, nullptr, true), srSuccess) << c.size;
    // Comparing whole vectors checks the length too: the file stays as long as its last cluster.
    // Both passes write 0xFF, so the contents cannot tell one pass from two; the recorder's count
    // does that.
    EXPECT_EQ(ReadFileBytes(path), Bytes(static_cast<size_t>(c.written), 0xFF)) << c.size;
    // An empty file still goes through every pass: its events and its cancellation checks.
    ASSERT_EQ(recorder.passes.size(), 2u) << c.size;
    EXPECT_EQ(recorder.passes[1].item, path);
    EXPECT_EQ(recorder.passes[1].number, 2);
    EXPECT_EQ(recorder.passes[1].total, 2);
  }
}

// If the prefix hid the drive, the cluster size would count as 1 and the file would stay at 5000
// bytes instead of growing to 8192.
TEST(OverwriteItem, ThePrefixedFormOfAPathStillReachesTheEndOfItsLastCluster) {
  // The \\?\ form that every item is handled in still names its drive, whose clusters count.
  ScratchDir dir;
  const std::wstring path = dir / L"f.bin";
  WriteFileBytes(path, Bytes(5000, 0xA5));
  StrictShredder shredder;
  shredder.SetIntMethod(smZeros);
  EXPECT_EQ(shredder.OverwriteItem(L"\\\\?\\" + path, false, true, nullptr, true), srSuccess);
  EXPECT_EQ(ReadFileBytes(path), Bytes(2 * Cluster, 0x00));
}

TEST(OverwriteItem, HostDataIsAskedForBeforeEveryBlock) {
  // 2.5 blocks: every pass writes two whole blocks and a half one, each with fresh host data.
  ScratchDir dir;
  const std::wstring path = dir / L"f.bin";
  const size_t block = 64 * 1024;
  // 65536 * 5 / 2 is 163840 bytes, exactly 40 clusters of 4096, so the rounding to whole clusters
  // adds nothing to the half block.
  WriteFileBytes(path, Bytes(block * 5 / 2, 0xA5));
  StrictShredder shredder;
  shredder.SetIntMethod(smUSDOD_E);
  shredder.SetIntFileBufferSize(static_cast<int32_t>(block));
  Recorder recorder;
  recorder.Attach(shredder, true);
  EXPECT_EQ(shredder.OverwriteItem(path, false, true, nullptr, true), srSuccess);
  // Each request carries 65535, one less than the block size, and the half block at the end of a
  // pass asks for just as much as a whole one.
  EXPECT_EQ(recorder.dataRequests, std::vector<uint32_t>(9, block - 1));  // 3 passes of 3 blocks
  // With true given to Attach the recorder supplies the data, and each byte ends up as the number
  // of the pass that last wrote it: 3 after three passes.
  EXPECT_EQ(ReadFileBytes(path), Bytes(block * 5 / 2, 3));
}

// A segment is cut at the end of the file and is not rounded up to clusters: 100000 bytes from
// 4096 end at 16384, and 10 bytes from 4096 end at 4106. A segment that starts beyond the end
// writes nothing and is still a success. The file never grows, as the comparison of all its bytes
// shows.
TEST(OverwriteItem, AQuickShredWritesOnlyTheSegment) {
  struct Case {
    int64_t offset, length;
    size_t firstWritten, lastWritten;  // the bytes [first, last) become 0x00
  };
  ScratchDir dir;
  const size_t size = 4 * Cluster;
  for (const Case c : {Case{0, Cluster, 0, Cluster}, Case{Cluster, 100000, Cluster, size},
                       Case{Cluster, 10, Cluster, Cluster + 10}, Case{8 * Cluster, Cluster, 0, 0}}) {
    const std::wstring path = dir / L"f.bin";
    WriteFileBytes(path, Bytes(size, 0xA5));
    StrictShredder shredder;
    shredder.SetIntMethod(smZeros);
    shredder.SetIntSegmentOffset(c.offset);
    shredder.SetIntSegmentLength(c.length);
    EXPECT_EQ(shredder.OverwriteItem(path, true, true, nullptr, true), srSuccess);
    std::vector<uint8_t> expected = Bytes(size, 0xA5);
    std::fill(expected.begin() + c.firstWritten, expected.begin() + c.lastWritten, 0x00);
    EXPECT_EQ(ReadFileBytes(path), expected) << c.offset << " " << c.length;
  }
}

TEST(OverwriteItem, ACancelInTheSecondOfThreePassesStopsAtTheNextBlock) {
  for (const bool overwriteOnly : {true, false}) {
    ScratchDir dir;
    const std::wstring path = dir / L"f.bin";
    WriteFileBytes(path, Bytes(3 * Cluster, 0xA5));
    StrictShredder shredder;
    shredder.SetIntMethod(smRCMP);
    // With a block of one cluster each pass has three blocks, so the cancellation can fall between
    // two blocks of the same pass.
    shredder.SetIntFileBufferSize(static_cast<int32_t>(Cluster));
    Recorder recorder;
    recorder.Attach(shredder, true);
    // Cancelled once the second pass has written its first block.
    recorder.cancelWhen = [&] { return recorder.CurrentPass() == 2 && recorder.blocksInPass == 1; };
    EXPECT_EQ(shredder.OverwriteItem(path, false, true, nullptr, overwriteOnly), srUserCancel);
    EXPECT_EQ(shredder.LastIntShredResult(), srUserCancel);
    EXPECT_EQ(shredder.FailureReason(), L"User cancelled");
    EXPECT_EQ(recorder.passes.size(), 2u);
    // 3 + 1 requests: a fifth would mean that the cancellation was noticed only after data for the
    // next block had been fetched.
    EXPECT_EQ(recorder.dataRequests.size(), 4u) << "three blocks of pass 1, one of pass 2";
    // Either way the file stays under its name, as far as the passes got, to be shredded again.
    std::vector<uint8_t> expected = Bytes(3 * Cluster, 1);
    // Pass 1 filled all three clusters with 1 and pass 2 reached only the first, so the clusters
    // read 2, 1, 1.
    std::fill_n(expected.begin(), Cluster, 2);
    EXPECT_EQ(ReadFileBytes(path), expected) << overwriteOnly;
  }
}

TEST(OverwriteItem, FailuresAreErrorsAndKeepTheItem) {
  // Each case fails the overwrite in its own way; the deletion step removes the file all the same.
  struct Case {
    const char* what;
    std::function<void(TShredder&)> setUp;
    // Tells how far each failure lets the overwrite get. A case that fails before the first write
    // has 0 and leaves every byte at 0xA5.
    size_t overwritten;  // leading bytes written before the failure
  };
  const std::vector<Case> cases = {
      {"a host's data handler that clears generatedOK",
       [](TShredder& s) {
         // The handler is asked even for a method with a fixed pattern such as smZeros, and its
         // refusal comes before the block is written.
         s.SetOnOverwriteDataReq([](TShredder*, int32_t, uint32_t, bool& ok, TShredBlock&) { ok = false; });
       },
       0},
      {"a handler that throws",
       [](TShredder& s) {
         // Passes count from 1. Throwing at the start of pass 2 leaves pass 1 complete, hence a
         // whole cluster of zeros in this case.
         s.SetOnStartingFileOverwritePass([](TShredder*, const std::wstring&, int32_t pass, int32_t) {
           if (pass == 2) throw std::runtime_error("handler failed");
         });
       },
       Cluster},
      {"a handler that throws the program's own error",
       [](TShredder& s) {
         // The check for cancellation runs before the first block, so nothing is written yet. Both
         // this error type and std::runtime_error have to end as srError with a reason, and
         // neither may escape from OverwriteItem.
         s.SetOnCheckForUserCancel([](TShredder*, bool&) { throw Exception(L"handler failed"); });
       },
       0},
      {"a block size of 0", [](TShredder& s) { s.SetIntFileBufferSize(0); }, 0},
  };
  // The item keeps its name and place either way: deleted after a failed overwrite, it would vanish
  // from view while its data stays on the disk.
  for (const Case& c : cases) {
    for (const bool overwriteOnly : {true, false}) {
      ScratchDir dir;
      const std::wstring path = dir / L"f.bin";
      WriteFileBytes(path, Bytes(Cluster, 0xA5));
      StrictShredder shredder;
      shredder.SetIntMethod(smZeros);
      shredder.SetIntPasses(2);
      // Applied after the common settings, so that a case can replace them, and before the
      // overwrite starts.
      c.setUp(shredder);
      EXPECT_EQ(shredder.OverwriteItem(path, false, true, nullptr, overwriteOnly), srError) << c.what;
      EXPECT_FALSE(shredder.FailureReason().empty()) << c.what;
      std::vector<uint8_t> expected = Bytes(Cluster, 0xA5);
      std::fill_n(expected.begin(), c.overwritten, 0x00);
      // Reading the file under its old name also proves that it is still there, with overwriteOnly
      // false as well.
      EXPECT_EQ(ReadFileBytes(path), expected) << c.what;
    }
  }
}

TEST(OverwriteItem, AFileHeldOpenElsewhereIsAnErrorAndKeepsItsContents) {
  ScratchDir dir;
  const std::wstring path = dir / L"locked.bin";
  WriteFileBytes(path, Bytes(100, 0xA5));
  // Share mode 0 refuses every other opening of the file for as long as this handle lives.
  TFileHandle holder(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);
  StrictShredder shredder;
  Recorder recorder;
  recorder.Attach(shredder, false);
  EXPECT_EQ(shredder.OverwriteItem(path, false, true, nullptr, false), srError);
  // The handle has to go before the file is read back, or ReadFileBytes would be locked out as
  // well.
  holder.Reset();
  EXPECT_TRUE(recorder.passes.empty());
  EXPECT_EQ(ReadFileBytes(path), Bytes(100, 0xA5)) << "neither written nor emptied by the deletion step";
  EXPECT_NE(shredder.FailureReason().find(L"locked.bin"), std::wstring::npos);
}

// The item was to be deleted, yet a file that is already gone does not count as a success.
TEST(OverwriteItem, AMissingFileIsAnError) {
  ScratchDir dir;
  StrictShredder shredder;
  EXPECT_EQ(shredder.OverwriteItem(dir / L"missing.bin", false, true, nullptr, false), srError);
}

// Zero passes are a valid setting and end in success, unlike a block size of 0, which is an error.
TEST(OverwriteItem, NoPassesWriteNothingAndTheFileIsStillDeleted) {
  ScratchDir dir;
  const std::wstring path = dir / L"f.bin";
  WriteFileBytes(path, Bytes(10, 0xA5));
  StrictShredder shredder;
  shredder.SetIntMethod(smZeros);
  shredder.SetIntPasses(0);
  Recorder recorder;
  recorder.Attach(shredder, false);
  EXPECT_EQ(shredder.OverwriteItem(path, false, true, nullptr, false), srSuccess);
  EXPECT_TRUE(recorder.passes.empty());
  EXPECT_FALSE(FileExists(path));
}

TEST(OverwriteItem, ASilentOverwriteMakesNoWindowAtAll) {
  ScratchDir dir;
  const std::wstring path = dir / L"f.bin";
  WriteFileBytes(path, Bytes(10, 0xA5));
  StrictShredder shredder;
  Recorder recorder;
  recorder.Attach(shredder, false);
  // Starts at 1 so that the test fails if no pass ever starts and the count is never taken. It is
  // taken during a pass because a window could be gone again by the time OverwriteItem returns.
  size_t windows = 1;
  recorder.onPassStart = [&] { windows = WindowsCaptioned(L"").size(); };
  EXPECT_EQ(shredder.OverwriteItem(path, false, true, nullptr, false), srSuccess);
  EXPECT_EQ(windows, 0u);
}

TEST(OverwriteItem, AFileLinkIsNotOverwrittenThroughTheLink) {
  ScratchDir dir;
  const std::wstring target = dir / L"target.bin";
  WriteFileBytes(target, Bytes(10, 0xA5));
  SymbolicLinks links(dir.Path());
  MAKE_LINK_OR_END(links, dir / L"link.bin", target, false);
  StrictShredder shredder;
  // The result is not asserted, since both outcomes below are accepted. What has to hold in either
  // case is that the target keeps its bytes.
  const TShredResult result = shredder.OverwriteItem(dir / L"link.bin", false, true, nullptr, false);
  EXPECT_EQ(ReadFileBytes(target), Bytes(10, 0xA5));
  // Windows shows the link as one: nothing to overwrite, and the link goes. Wine shows it as a plain
  // file, which cannot be told from its target by its attributes: it is refused and left alone.
  if (result == srError) EXPECT_NE(shredder.FailureReason().find(L"link.bin"), std::wstring::npos);
  else EXPECT_FALSE(FileExists(dir / L"link.bin"));
}

TEST(OverwriteItem, WholeClustersAreWrittenPastTheCacheInWholeSectorsAndTheRestThroughIt) {
  // Every other test here runs through the strict seam too; this one shows which way the writes went.
  struct Case {
    const char* what;
    bool quick;
    int64_t segmentOffset, segmentLength;
    int32_t blockSize;
    bool unbuffered;
  };
  ScratchDir dir;
  for (const Case c : {Case{"a whole file", false, 0, 0, 1 << 20, true},
                       Case{"a segment of whole clusters", true, Cluster, 2 * Cluster, 1 << 20, true},
                       Case{"a segment that starts inside a cluster", true, 100, Cluster, 1 << 20, false},
                       Case{"a segment that ends inside a cluster", true, 0, Cluster + 10, 1 << 20, false},
                       Case{"blocks that are not whole clusters", false, 0, 0, 5000, false}}) {
    const std::wstring path = dir / L"f.bin";
    WriteFileBytes(path, Bytes(3 * Cluster + 10, 0xA5));
    const auto counts = std::make_shared<TBlockIoCounts>();
    TShredder shredder;
    shredder.SetFileIo(StrictBlockIo(counts));
    shredder.SetIntMethod(smZeros);
    shredder.SetIntFileBufferSize(c.blockSize);
    shredder.SetIntSegmentOffset(c.segmentOffset);
    shredder.SetIntSegmentLength(c.segmentLength);
    EXPECT_EQ(shredder.OverwriteItem(path, c.quick, ShowNothing, nullptr, KeepAfterOverwrite), srSuccess) << c.what;
    EXPECT_EQ(counts->Refused, 0) << c.what;
    EXPECT_EQ(counts->UnbufferedWrites > 0, c.unbuffered) << c.what;
    EXPECT_EQ(counts->BufferedWrites > 0, !c.unbuffered) << c.what;
  }
}

TEST(OverwriteItem, WhereTheSystemRefusesWritesPastTheCacheTheSameFileIsWrittenThroughIt) {
  for (const bool overwriteOnly : {true, false}) {
    ScratchDir dir;
    const std::wstring path = dir / L"f.bin";
    WriteFileBytes(path, Bytes(2 * Cluster + 1, 0xA5));
    const auto counts = std::make_shared<TBlockIoCounts>();
    TShredder shredder;
    shredder.SetFileIo(StrictBlockIo(counts, true));
    shredder.SetIntMethod(smOnes);
    shredder.SetIntPasses(2);
    shredder.SetVerify(true);
    EXPECT_EQ(shredder.OverwriteItem(path, ShredWholeItem, ShowNothing, nullptr, overwriteOnly), srSuccess)
        << std::string(shredder.FailureReason().begin(), shredder.FailureReason().end());
    EXPECT_EQ(counts->Refused, 1) << "asked once, then opened again with the cache";
    EXPECT_EQ(counts->BufferedWrites, 2);
    EXPECT_EQ(counts->UnbufferedReads, 0);
    EXPECT_EQ(shredder.OverwritesVerifiedFromCache(), 1) << "the read-back says that it read the cache";
    if (overwriteOnly) EXPECT_EQ(ReadFileBytes(path), Bytes(3 * Cluster, 0xFF));
    else EXPECT_FALSE(FileExists(path)) << "the handle opened again may still delete it";
  }
}
