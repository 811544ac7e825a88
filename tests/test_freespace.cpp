// Free-space overwrite on a scratch folder that stands in for a drive root (support/FreeSpaceTest.h).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/VelGeneral.h"
#include "engine/FreeSpace.h"
#include "engine/Removal.h"
#include "engine/Shredder.h"
#include "support/FreeSpaceTest.h"
#include "support/TestSupport.h"

using testing_support::BytesIn;
using testing_support::DirExists;
using testing_support::EntriesOf;
using testing_support::FileExists;
using testing_support::FreeSpaceDialogTitle;
using testing_support::FreeSpaceTest;
using testing_support::MiB;
using testing_support::MakeDir;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::SizeOf;
using testing_support::WriteFileText;

namespace {

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }
std::wstring NameOf(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

TEST_F(FreeSpaceTest, FillerSizeFollowsTheFreeSpace) {
  struct TCase {
    int64_t FreeSpace;
    bool Smart;
    int32_t MaxFileSize;
    int64_t Filler;
  };
  // A tenth of the free space, at least 5 MiB and at most the largest size; or the largest size.
  const TCase cases[] = {
      {30 * MiB, true, 50 * MiB, 5 * MiB},
      {100 * MiB, true, 50 * MiB, 10 * MiB},
      {2048 * MiB, true, 50 * MiB, 50 * MiB},
      {2048 * MiB, false, MiB, MiB},
      {30 * MiB, true, 3 * MiB, 3 * MiB},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FreeSpace);
    FPasses.clear();
    FreeSpaceIs(c.FreeSpace);
    FShredder.SetIntFreeSpcSmartFileSize(c.Smart);
    FShredder.SetIntFreeSpcFileSize(c.MaxFileSize);
    // The first filler is complete when its overwrite starts; stop there.
    CancelWhen([this] { return !FPasses.empty(); });
    EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L'S', true), srUserCancel);
    ASSERT_EQ(FPasses.size(), 1u);
    EXPECT_EQ(FPasses[0].Size, c.Filler);
    EXPECT_EQ(NameOf(FPasses[0].Name), L"~STUtmp.1");
    EXPECT_EQ(FolderOf(FolderOf(FPasses[0].Name)) + L"\\", FRoot);
    EXPECT_TRUE(IsFreeSpaceFolderName(NameOf(FolderOf(FPasses[0].Name)))) << NameOf(FolderOf(FPasses[0].Name));
    EXPECT_TRUE(EntriesOf(FDrive.Path()).empty());
  }
}

TEST_F(FreeSpaceTest, FillsTheDriveOverwritesEveryFillerAndRemovesThemAll) {
  FBudget = 3 * MiB + MiB / 2;
  FShredder.SetIntMethod(smOnes);
  FShredder.SetIntFreeSpcSmartFileSize(false);
  FShredder.SetIntFreeSpcFileSize(MiB);
  FShredder.SetIntFreeSpcFileCreationBlkSize(256 * 1024);
  HCURSOR cursorBefore = GetCursor();
  FOnPass = [&](const std::wstring& item) {
    // Silent: no window anywhere and the cursor as it was.
    EXPECT_EQ(FindWindowW(nullptr, FreeSpaceDialogTitle), nullptr);
    EXPECT_EQ(GetCursor(), cursorBefore);
    // The filler made before this one in the same round is overwritten in full with the method's data.
    if (FPasses.size() < 2 || FPasses.size() == 5) return;
    const std::vector<uint8_t> previous = ReadFileBytes(FPasses[FPasses.size() - 2].Name);
    EXPECT_EQ(previous, std::vector<uint8_t>(MiB, 0xFF)) << "filler before " << NameOf(item).c_str();
  };

  EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L's', true), srSuccess);
  EXPECT_EQ(FShredder.FailureReason(), L"");
  EXPECT_EQ(FShredder.FreeSpaceReserve(), 0);

  // Two rounds: 1 MiB fillers while more than 1 MiB is free, then one that goes on until the drive
  // refuses; then a single filler that takes everything.
  const int64_t sizes[] = {MiB, MiB, MiB, MiB / 2, 3 * MiB + MiB / 2};
  ASSERT_EQ(FPasses.size(), std::size(sizes));
  for (size_t i = 0; i < FPasses.size(); ++i) {
    EXPECT_EQ(NameOf(FPasses[i].Name), L"~STUtmp." + std::to_wstring(i + 1));
    EXPECT_EQ(FolderOf(FPasses[i].Name), FolderOf(FPasses[0].Name));
    EXPECT_EQ(FPasses[i].Size, sizes[i]);
  }
  EXPECT_EQ(FLettersAsked, L"S");
  // Once the last filler is overwritten, the full drive is given a tree of folders and files, breadth
  // first, until it refuses one.
  const wchar_t* const records[] = {L"~STUrec",         L"~STUrec\\f0",     L"~STUrec\\f1",
                                    L"~STUrec\\d0",     L"~STUrec\\d1",     L"~STUrec\\d0\\f0",
                                    L"~STUrec\\d0\\f1", L"~STUrec\\d0\\d0"};
  ASSERT_EQ(FRecordsAsked.size(), std::size(records));
  for (size_t i = 0; i < FRecordsAsked.size(); ++i) {
    EXPECT_EQ(FRecordsAsked[i].Name, FolderOf(FPasses[0].Name) + L"\\" + records[i]);
    EXPECT_EQ(FRecordsAsked[i].PassesBefore, FPasses.size());
  }
  EXPECT_TRUE(EntriesOf(FDrive.Path()).empty());
}

TEST_F(FreeSpaceTest, UnreadableFreeSpaceStillFillsUntilTheDriveRefuses) {
  // Nothing to go on: each round's one filler runs into the refusal, here at once.
  FreeSpaceIs(-1);
  EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L'S', true), srSuccess);
  ASSERT_EQ(FPasses.size(), 2u);
  EXPECT_EQ(NameOf(FPasses[0].Name), L"~STUtmp.1");
  EXPECT_EQ(FPasses[0].Size, 0);
  EXPECT_EQ(NameOf(FPasses[1].Name), L"~STUtmp.2");
  EXPECT_TRUE(EntriesOf(FDrive.Path()).empty());
}

TEST_F(FreeSpaceTest, TheLastFillerRunsIntoTheRefusalAndEndsOnAWholeCluster) {
  // The drive takes 2 MiB and 5,000 bytes: the filler takes them in ever smaller writes, and is then
  // cut back to whole clusters, which its passes fill.
  FShredder.SetIntFreeSpcSmartFileSize(false);
  FShredder.SetIntFreeSpcFileSize(static_cast<int32_t>(4 * MiB));
  Root(FDrive.Path() + L"\\", [] { return int64_t{2 * MiB + 5000}; });
  FReserve = 3 * MiB + MiB / 5;
  EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L'S', true), srSuccess);
  // The second round is one filler that does the same.
  ASSERT_EQ(FPasses.size(), 2u);
  EXPECT_EQ(FPasses[0].Size, 2 * MiB + 4096);
  EXPECT_EQ(FPasses[1].Size, 2 * MiB + 4096);
  EXPECT_EQ(FShredder.FreeSpaceReserve(), 3 * MiB + MiB / 5);
  EXPECT_EQ(TShredder::FreeSpaceReserveText(FShredder.FreeSpaceReserve()),
            L"3.2 MiB held in reserve by the file system could not be overwritten");
  EXPECT_EQ(TShredder::FreeSpaceReserveText(1), L"0.1 MiB held in reserve by the file system could not be overwritten");
  EXPECT_EQ(TShredder::FreeSpaceReserveText(MiB), L"1 MiB held in reserve by the file system could not be overwritten");
  EXPECT_TRUE(EntriesOf(FDrive.Path()).empty());
}

TEST_F(FreeSpaceTest, AFillerThatReachesTheLargestFileSizeIsFollowedByAnother) {
  // A file system whose files cannot pass 1 MiB (as FAT32's cannot pass 4 GiB): a filler that
  // reaches it is refused while the drive has room left, which the next filler takes.
  constexpr int64_t Largest = MiB;
  FBudget = 2 * MiB + MiB / 2;
  FShredder.SetIntFreeSpcSmartFileSize(false);
  FShredder.SetIntFreeSpcFileSize(static_cast<int32_t>(8 * MiB));
  TFileIo seams = FSeams;
  seams.WriteFiller = [write = seams.WriteFiller, Largest](HANDLE file, const void* data, DWORD count, DWORD* written) {
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    if (size.QuadPart + count <= Largest) return write(file, data, count, written);
    *written = 0;
    SetLastError(ERROR_FILE_TOO_LARGE);
    return FALSE;
  };
  FShredder.SetFileIo(seams);
  EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L'S', true), srSuccess) << FShredder.FailureReason().c_str();
  // Each round fills the drive with three fillers, the last of them what the others left.
  const int64_t sizes[] = {MiB, MiB, MiB / 2, MiB, MiB, MiB / 2};
  ASSERT_EQ(FPasses.size(), std::size(sizes));
  for (size_t i = 0; i < FPasses.size(); ++i) EXPECT_EQ(FPasses[i].Size, sizes[i]) << i;
  EXPECT_TRUE(EntriesOf(FDrive.Path()).empty());
}

TEST_F(FreeSpaceTest, ADriveThatTakesNothingOfTheRoomItReportsIsNotCalledOverwritten) {
  // Room is reported (a quota, say, that the free space does not show) but every write is refused.
  FBudget = 3 * MiB;
  TFileIo seams = FSeams;
  seams.WriteFiller = [](HANDLE, const void*, DWORD, DWORD* written) {
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  };
  FShredder.SetFileIo(seams);
  EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L'S', true), srError);
  EXPECT_TRUE(FShredder.FailureReason().ends_with(L"its free space could not be filled"))
      << FShredder.FailureReason().c_str();
  EXPECT_TRUE(EntriesOf(FDrive.Path()).empty());
}

TEST_F(FreeSpaceTest, ASecondRunOnTheDriveFailsAtOnceAndTouchesNothing) {
  // A live run's folder: its lock is held open without sharing.
  const std::wstring live = FDrive / L"~STUfree42.tmp";
  MakeDir(live);
  ASSERT_TRUE(ShredderSupport::WriteOwnerMark(live));
  WriteFileText(live + L"\\~STUtmp.1", std::string(5000, '\0'));
  const HANDLE lock = CreateFileW((live + L"\\~STUlock").c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                  CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  FreeSpaceIs(10 * MiB);
  EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L's', true), srError);
  EXPECT_EQ(FShredder.FailureReason(), L"another free-space run is using drive S:");
  EXPECT_TRUE(FPasses.empty());
  EXPECT_EQ(EntriesOf(FDrive.Path()), std::vector<std::wstring>{L"~STUfree42.tmp"});
  EXPECT_EQ(ReadFileBytes(live + L"\\~STUtmp.1").size(), 5000u);
  // Once that run has ended (its lock gone with its handle, as when its process dies), its folder
  // is a leftover that the next run removes, whatever names its fillers had been given.
  CloseHandle(lock);
  MoveFileW((live + L"\\~STUtmp.1").c_str(), (live + L"\\QXWZRTY.PLM").c_str());
  EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L's', true), srSuccess);
  EXPECT_TRUE(EntriesOf(FDrive.Path()).empty());
}

TEST_F(FreeSpaceTest, ACancelWhileTheRecordTreeGrowsRemovesItWithTheFillers) {
  FBudget = 3 * MiB;
  FShredder.SetIntFreeSpcSmartFileSize(false);
  FShredder.SetIntFreeSpcFileSize(MiB);
  FRecordRoom = 100000;
  CancelWhen([this] { return !FRecordsAsked.empty(); });
  EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L's', true), srUserCancel);
  // The first look at the cancel comes once the top folder holds its entries.
  EXPECT_EQ(FRecordsAsked.size(), 5u);
  EXPECT_TRUE(EntriesOf(FDrive.Path()).empty());
}

TEST_F(FreeSpaceTest, FailuresEndTheRunWithAnErrorAndTheFolderRemoved) {
  struct TCase {
    const char* What;
    std::function<void()> Arrange;
    const wchar_t* Reason;  // the start of FailureReason
  };
  const std::vector<TCase> cases = {
      {"the drive cannot take a folder",
       [&] { Root(FDrive.Path() + L"\\missing\\", [] { return int64_t{100 * MiB}; }); },
       L"Cannot create a temporary folder in "},
      {"the overwrite of a filler fails",
       [&] {
         FShredder.SetOnOverwriteDataReq([](TShredder*, int32_t, uint32_t, bool& ok, TShredBlock&) { ok = false; });
       },
       L"No pass data to overwrite "},
      {"a handler throws",
       [&] { FShredder.SetOnCheckForUserCancel([](TShredder*, bool&) { throw Exception(L"handler broke"); }); },
       L"Cannot overwrite the free space of "},
      // Only the cancel's own type is a cancel, whatever the text says.
      {"a handler throws the cancel's text",
       [&] { FShredder.SetOnCheckForUserCancel([](TShredder*, bool&) { throw Exception(L"User cancelled"); }); },
       L"Cannot overwrite the free space of "},
      {"a handler throws what is no exception",
       [&] { FShredder.SetOnCheckForUserCancel([](TShredder*, bool&) { throw 42; }); },
       L"Cannot overwrite the free space of "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FreeSpaceIs(12 * MiB);
    FShredder.SetOnOverwriteDataReq({});
    FShredder.SetOnCheckForUserCancel({});
    c.Arrange();
    EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L'S', true), srError);
    EXPECT_TRUE(FShredder.FailureReason().starts_with(c.Reason)) << FShredder.FailureReason().c_str();
    EXPECT_TRUE(EntriesOf(FDrive.Path()).empty());
  }
}

TEST(FreeSpace, ADriveLetterThatNamesNoDriveIsAnError) {
  TShredder shredder;
  EXPECT_EQ(shredder.OverwriteDriveFreeSpace(L'q', true), srError);
  EXPECT_TRUE(shredder.FailureReason().starts_with(L"Cannot create a temporary folder in Q:\\"))
      << shredder.FailureReason().c_str();
}

TEST_F(FreeSpaceTest, LeftoversOfCrashedRunsGoBeforeTheRunStarts) {
  const std::wstring root = FDrive.Path() + L"\\";
  for (const wchar_t* leftover : {L"~STUfree123.tmp", L"~STUfree0.tmp", L"~STUfree9999.tmp"}) {
    MakeDir(root + leftover);
    ASSERT_TRUE(ShredderSupport::WriteOwnerMark(root + leftover));
    WriteFileText(root + leftover + L"\\~STUtmp.1", std::string(10000, '\0'));
  }
  // One crashed while it made its record tree.
  MakeDir(root + L"~STUfree123.tmp\\~STUrec");
  MakeDir(root + L"~STUfree123.tmp\\~STUrec\\d0");
  WriteFileText(root + L"~STUfree123.tmp\\~STUrec\\d0\\f0", "record");
  // Names of other shapes are the user's, and so is a folder of a run's name without a run's mark.
  for (const wchar_t* kept : {L"~STUfreeX.tmp", L"~STUfree0123.tmp", L"~STUfree12345.tmp", L"~STUfree.tmp",
                              L"~STUfree12.tmp.bak", L"~STUfree5.tmp"}) {
    MakeDir(root + kept);
    WriteFileText(root + kept + L"\\keep.txt", "mine");
  }
  WriteFileText(root + L"~STUfree7.tmp", "a file, not a run's folder");
  FreeSpaceIs(0);

  FOnPass = [&](const std::wstring&) {
    for (const wchar_t* leftover : {L"~STUfree123.tmp", L"~STUfree0.tmp", L"~STUfree9999.tmp"})
      EXPECT_FALSE(DirExists(root + leftover)) << leftover;
  };
  EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L'S', true), srSuccess);
  ASSERT_EQ(FPasses.size(), 2u);
  for (const wchar_t* kept : {L"~STUfreeX.tmp", L"~STUfree0123.tmp", L"~STUfree12345.tmp", L"~STUfree.tmp",
                              L"~STUfree12.tmp.bak", L"~STUfree5.tmp"})
    EXPECT_EQ(ReadFileBytes(root + kept + L"\\keep.txt"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'})) << kept;
  EXPECT_TRUE(FileExists(root + L"~STUfree7.tmp"));
  EXPECT_EQ(EntriesOf(FDrive.Path()).size(), 7u);
  // What has a run's name but no run's mark is named in a warning.
  const std::vector<std::wstring>& alone = FShredder.LeftAlone();
  ASSERT_EQ(alone.size(), 2u);
  EXPECT_TRUE(std::any_of(alone.begin(), alone.end(), [](const std::wstring& w) { return w.find(L"\\~STUfree5.tmp ") != std::wstring::npos; }));
  EXPECT_TRUE(std::any_of(alone.begin(), alone.end(), [](const std::wstring& w) { return w.find(L"\\~STUfree7.tmp ") != std::wstring::npos; }));
}

TEST_F(FreeSpaceTest, AnExternalProgramGetsTheLetterAsGiven) {
  // What the display was asked to show as errors.
  std::vector<std::wstring> messagesShown;
  TProgressDisplay display;
  display.ShowError = [&](const std::wstring& text) { messagesShown.push_back(text); };
  FShredder.SetDisplay(display);
  FShredder.SetFreeUseInt(false);

  const std::wstring out = FDrive / L"out.txt";
  FShredder.SetExtFreeSpaceExe(L"cmd.exe /c echo %s>\"" + out + L"\"");
  EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L'q', false), srSuccess);
  // The program runs on its own; give it a few seconds to write.
  for (int i = 0; i < 100 && (!FileExists(out) || ReadFileBytes(out).size() < 3); ++i) Sleep(100);
  EXPECT_EQ(ReadFileBytes(out), (std::vector<uint8_t>{'q', '\r', '\n'}));
  EXPECT_TRUE(messagesShown.empty());

  // A program that cannot start is the one error that the engine shows, silent or not.
  FShredder.SetExtFreeSpaceExe(FDrive / L"no such program.exe %s");
  EXPECT_EQ(FShredder.OverwriteDriveFreeSpace(L'q', true), srError);
  EXPECT_EQ(messagesShown, (std::vector<std::wstring>{L"Error running external (3rd party) free space shredder"}));
  EXPECT_TRUE(FPasses.empty());
  EXPECT_TRUE(FLettersAsked.empty()) << "the internal run was started";
}

}  // namespace
