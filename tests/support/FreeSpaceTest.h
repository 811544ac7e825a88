// The free-space tests' stand-in drive: a scratch folder as the drive root, whose free space is a
// figure the test gives (the host disk's real one must not be filled): a constant, or a small budget
// less what the run has written so far; the drive refuses the writes that make fillers once the
// figure is used up.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/VelGeneral.h"
#include "engine/FreeSpace.h"
#include "engine/Shredder.h"
#include "support/TestSupport.h"

namespace testing_support {

inline constexpr int64_t MiB = 1048576;
inline constexpr wchar_t FreeSpaceDialogTitle[] = L"Shredding free space on drive S:";

// Bytes of all files below a folder but the owner marks of the run's folders: the figures of these
// tests are the fillers' room.
inline int64_t BytesIn(const std::wstring& folder) {
  int64_t total = 0;
  VelForEachFound(folder + L"\\*", [&](const WIN32_FIND_DATAW& found) {
    if (std::wstring(found.cFileName) == ShredderSupport::OwnerMarkName) return;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      total += BytesIn(folder + L"\\" + found.cFileName);
    else
      total += (static_cast<int64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  });
  return total;
}

struct TPassSeen {
  std::wstring Name;
  int64_t Size;
  int32_t Pass;
};

class FreeSpaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    FShredder.SetIntMethod(smZeros);
    FShredder.SetIntPasses(1);
    Root(FDrive.Path() + L"\\");
    FShredder.SetOnStartingFileOverwritePass([this](TShredder*, const std::wstring& item, int32_t pass, int32_t) {
      FPasses.push_back({item, SizeOf(item), pass});
      if (FOnPass) FOnPass(item);
    });
  }
  // The drive's root is this folder whatever letter is asked for. Its free space is the figure that
  // the function gives when the root is set, less what the run has written since (a figure below 0
  // stays: free space that cannot be read); without a function, the budget less what lies below the
  // root. Writes that make fillers are refused beyond the budget, or beyond the figure.
  void Root(const std::wstring& root, std::function<int64_t()> freeSpace = {}) {
    FRoot = root;
    const int64_t baseline = BytesIn(FDrive.Path());
    const int64_t figure = freeSpace ? freeSpace() : -1;
    TFileIo seams = FShredder.FileIo();
    seams.WriteFiller = [this, freeSpace, baseline, figure](HANDLE file, const void* data, DWORD count, DWORD* written) {
      const int64_t room = freeSpace ? figure - (BytesIn(FDrive.Path()) - baseline) : FBudget - BytesIn(FDrive.Path());
      const DWORD taken = static_cast<DWORD>(std::clamp<int64_t>(room, 0, count));
      if (!WriteFile(file, data, taken, written, nullptr)) return FALSE;
      if (taken == count) return TRUE;
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    };
    seams.HeldInReserve = [this](const std::wstring&) { return FReserve; };
    // The drive takes FRecordRoom entries of the record tree, then refuses.
    seams.MakeRecord = [this](const std::wstring& name, bool folder) {
      FRecordsAsked.push_back({name, FPasses.size()});
      if (FRecordsAsked.size() > FRecordRoom) return false;
      if (folder) return CreateDirectoryW(name.c_str(), nullptr) != FALSE;
      WriteFileText(name, "record");
      return true;
    };
    seams.DriveRoot = [this](wchar_t letter) {
      FLettersAsked += letter;
      return FRoot;
    };
    seams.FreeSpace = [this, freeSpace, baseline, figure](const std::wstring& root) -> int64_t {
      EXPECT_EQ(root, FRoot);
      if (!freeSpace) return FBudget - BytesIn(FDrive.Path());
      return figure < 0 ? figure : figure - (BytesIn(FDrive.Path()) - baseline);
    };
    FSeams = std::move(seams);
    FShredder.SetFileIo(FSeams);
  }
  void FreeSpaceIs(int64_t figure) {
    Root(FDrive.Path() + L"\\", [figure] { return figure; });
  }

  void CancelWhen(std::function<bool()> condition) {
    FShredder.SetOnCheckForUserCancel([condition](TShredder*, bool& cancel) {
      if (condition()) cancel = true;
    });
  }

  ScratchDir FDrive;
  std::wstring FRoot;
  TFileIo FSeams;  // those that Root set
  int64_t FBudget = 0;
  int64_t FReserve = 0;
  size_t FRecordRoom = 7;
  struct TRecordAsked {
    std::wstring Name;
    size_t PassesBefore;  // filler passes seen when it was asked for
  };
  std::vector<TRecordAsked> FRecordsAsked;
  std::wstring FLettersAsked;
  TShredder FShredder;
  std::vector<TPassSeen> FPasses;
  std::function<void(const std::wstring& item)> FOnPass;
};

}  // namespace testing_support
