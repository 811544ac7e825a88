// Free-space overwrite: the drive is filled with temporary files, each overwritten with the
// method's passes, and all of them are removed again, so that what deleted files left in the free
// space is gone.
#include "engine/FreeSpace.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineSupport.h"
#include "engine/Shredder.h"
#include "gui/Exception.h"
#include "gui/Forms.h"
#include "gui/Handles.h"
#include "resources/resource.h"
#include "ui/VelDialogs.h"
#include "ui/VelProgressDlg.h"
#include "ui/Veli18n.h"
#include "util/Random.h"
#include "util/VelGeneral.h"

namespace {

const wchar_t FolderPrefix[] = L"~STUfree";
const wchar_t FolderSuffix[] = L".tmp";
constexpr int64_t SmallestSmartFileSize = 5242880;
// How often a new folder number is drawn when the folder already exists (another run's).
constexpr int FolderAttempts = 100;

TFreeSpaceSeams Seams;

std::wstring DriveRoot(wchar_t driveLetter) {
  if (Seams.DriveRoot) return Seams.DriveRoot(driveLetter);
  return {driveLetter, L':', L'\\'};
}

int64_t FreeSpace(const std::wstring& root) {
  if (Seams.FreeSpace) return Seams.FreeSpace(root);
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(available.QuadPart);
}

wchar_t UpperLetter(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// Removes the folders that runs ended by a crash left in the root: their filler files would keep
// the drive full.
void RemoveLeftoverFolders(TShredder& shredder, const std::wstring& root) {
  std::vector<std::wstring> leftovers;
  VelForEachFound(root + FolderPrefix + L"*" + FolderSuffix, [&](const WIN32_FIND_DATAW& found) {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsFreeSpaceFolderName(found.cFileName))
      leftovers.push_back(root + found.cFileName);
  });
  for (const std::wstring& folder : leftovers) shredder.DeleteFileOrDir(folder);
}

// A new temporary folder in the root; empty when none can be made (the system's error is then the
// last one). A folder that exists already belongs to another run and is left to it.
std::wstring CreateFreeSpaceFolder(const std::wstring& root) {
  for (int attempt = 0; attempt < FolderAttempts; ++attempt) {
    const std::wstring folder = root + FolderPrefix + std::to_wstring(Random::Next(10000)) + FolderSuffix;
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return {};
}

// The mouse cursor of a starting application over every window of the program for as long as it
// lives, then the one before.
class TBusyCursor {
public:
  TBusyCursor() : FKeptScreenCursor(ScreenCursor()), FKeptCursor(GetCursor()) {
    SetScreenCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
  }
  ~TBusyCursor() {
    SetScreenCursor(FKeptScreenCursor);
    SetCursor(FKeptCursor);
  }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
  HCURSOR FKeptScreenCursor;
  HCURSOR FKeptCursor;
};

}  // namespace

std::wstring GetFreeSpaceFileName(const std::wstring& folder, int32_t n) {
  return folder + L"\\~STUtmp." + std::to_wstring(n);
}

bool IsFreeSpaceFolderName(const std::wstring& name) {
  const size_t prefix = wcslen(FolderPrefix);
  const size_t suffix = wcslen(FolderSuffix);
  if (name.size() <= prefix + suffix || !name.starts_with(FolderPrefix) || !name.ends_with(FolderSuffix)) return false;
  const std::wstring number = name.substr(prefix, name.size() - prefix - suffix);
  return number.size() <= 4 && (number == L"0" || number[0] != L'0') &&
         std::all_of(number.begin(), number.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

int64_t FreeSpaceFillerSize(int64_t freeSpace, bool smartFileSize, int32_t maxFileSize) {
  if (!smartFileSize) return maxFileSize;
  return std::min<int64_t>(maxFileSize, std::max(freeSpace / 10, SmallestSmartFileSize));
}

void SetFreeSpaceSeams(TFreeSpaceSeams seams) { Seams = std::move(seams); }

TShredResult TShredder::CreateFreeSpaceFile(const std::wstring& fileName, TShredFreeSpaceBlockObj& blankBlockObj,
                                             int64_t size, TVelProgressDialog* progressDlg) {
  const TShredFreeSpaceBlock& blank = blankBlockObj.BLANK_FREESPACE_BLOCK;
  // With no bytes to write, a filler would claim nothing however often it were written.
  if (blank.empty() && size > 0) {
    NoteFailure(L"No blank block to create %1 with", fileName);
    return srError;
  }
  const TFileHandle file(CreateFileW(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!file) {
    NoteFailure(L"Cannot create %1", fileName, GetLastError());
    return srError;
  }
  const int64_t blockSize = std::min<int64_t>(FIntFreeSpcFileCreationBlkSize, static_cast<int64_t>(blank.size()));
  int64_t written = 0;
  DWORD lastCount = 1;
  // A write that takes nothing means the drive is full: the file ends there, without an error.
  while (written < size && lastCount > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min(size - written, blockSize));
    if (!WriteFile(file.Get(), blank.data(), chunk, &lastCount, nullptr)) lastCount = 0;
    written += lastCount;
    Application().ProcessMessages();
    // A cancel ends the file, so the flag is always clear when it is handed over.
    bool userCancelled = false;
    CheckForUserCancel(nullptr, progressDlg, userCancelled);
  }
  return srSuccess;
}

TShredResult TShredder::OverwriteDriveFreeSpace(wchar_t driveLetter, bool silent) {
  FFailureReason.clear();
  if (!FFreeUseInt) {
    // The letter goes to the program as it was given.
    if (HandToProgram(FExtFreeSpaceExe, std::wstring(1, driveLetter)) == srSuccess) return srSuccess;
    VelMessageBox(VelTranslateText(L"Error running external (3rd party) free space shredder"), mtError,
                  MsgDlgButtons({mbOK}), 0);
    return srError;
  }

  const wchar_t letter = UpperLetter(driveLetter);
  const std::wstring root = DriveRoot(letter);
  RemoveLeftoverFolders(*this, root);
  FFailureReason.clear();  // a leftover that would not go is no failure of this run
  const std::wstring folder = CreateFreeSpaceFolder(root);
  if (folder.empty()) {  // a drive that is missing or read-only
    NoteFailure(L"Cannot create a temporary folder in %1", root, GetLastError());
    return srError;
  }

  bool failed = false;
  bool cancelled = false;
  bool userCancelled = false;  // handed to every OnCheckForUserCancel of the run
  {
    // A silent run makes no window at all, so it also runs where there is no display.
    std::unique_ptr<TVelProgressDialog> dialog;
    std::unique_ptr<TBusyCursor> busyCursor;
    try {
      TShredFreeSpaceBlockObj blankBlock;
      blankBlock.BLANK_FREESPACE_BLOCK.assign(std::max(FIntFreeSpcFileCreationBlkSize, 0), 0);
      int64_t freeSpace = FreeSpace(root);
      if (!silent) {
        dialog = std::make_unique<TVelProgressDialog>();
        dialog->SetShowTimeRemaining(true);
        dialog->SetTitle(
            VelFillPlaceholders(VelTranslateText(L"Shredding free space on drive %1:"), {std::wstring(1, letter)}));
        dialog->Seti64Max(freeSpace);
        dialog->Seti64Min(0);
        dialog->Seti64Position(0);
        busyCursor = std::make_unique<TBusyCursor>();
        dialog->ShowForm();
      }

      // Creates filler n and overwrites it in place; false when either step failed.
      const auto fillAndOverwrite = [&](int32_t n, int64_t size) {
        const std::wstring name = GetFreeSpaceFileName(folder, n);
        if (CreateFreeSpaceFile(name, blankBlock, size, dialog.get()) == srError) return false;
        CheckForUserCancel(nullptr, dialog.get(), userCancelled);
        const TShredResult overwritten = OverwriteItem(name, false, true, dialog.get(), true);
        if (overwritten == srUserCancel) throw Exception(LoadResString(IDS_USER_CANCELLED));
        if (overwritten == srError) return false;
        CheckForUserCancel(nullptr, dialog.get(), userCancelled);
        return true;
      };

      const int64_t fillerSize = FreeSpaceFillerSize(freeSpace, FIntFreeSpcSmartFileSize, FIntFreeSpcFileSize);
      int32_t n = 0;
      while (fillerSize > 0 && freeSpace > fillerSize) {
        if (!fillAndOverwrite(++n, fillerSize)) {
          failed = true;
          break;
        }
        const int64_t before = freeSpace;
        freeSpace = FreeSpace(root);
        if (dialog) dialog->Seti64InversePosition(freeSpace);
        Application().ProcessMessages();
        CheckForUserCancel(nullptr, dialog.get(), userCancelled);
        // A drive that reports room it does not take (quotas, compression) would keep the loop
        // going for ever; the last filler takes whatever is left.
        if (freeSpace >= before) break;
      }
      // The last filler takes the rest of the drive.
      if (!failed && !fillAndOverwrite(n + 1, freeSpace)) failed = true;
    } catch (const std::exception& e) {
      const std::wstring message = ShredderSupport::ExceptionText(e);
      if (message == LoadResString(IDS_USER_CANCELLED)) {
        cancelled = true;
        FFailureReason = message;
      } else {
        // Anything else (a host's handler that threw, no memory for the blank block) left the
        // free space unfinished: that is an error, not a cancel.
        failed = true;
        NoteFailure(L"Cannot overwrite the free space of %1", root, message);
      }
    }
    // The filler files fill the drive: they go whatever happened, and where they cannot, the drive
    // is left full, which is a failure whatever the run came to.
    const std::wstring runReason = FFailureReason;
    if (DeleteFileOrDir(folder) != srSuccess) {
      failed = true;
    } else {
      FFailureReason = runReason;
    }
  }
  if (failed) return srError;
  return cancelled ? srUserCancel : srSuccess;
}
