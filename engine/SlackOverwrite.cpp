// The file-slack overwrite, file by file, and its walks over a folder's tree and a drive.
#include "engine/SlackOverwrite.h"

#include <windows.h>

#include <memory>

#include "base/Exception.h"
#include "base/Handles.h"
#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "engine/EngineSupport.h"
#include "util/ItemPath.h"
#include "util/VelFileIterator_U.h"

using namespace ShredderSupport;

namespace {

// Puts the file's last-access and last-write times back when it goes, however the overwrite ends.
class TFileTimesKeeper {
public:
  explicit TFileTimesKeeper(HANDLE file) : FFile(file) {
    FKnown = GetFileTime(file, nullptr, &FLastAccess, &FLastWrite);
  }
  ~TFileTimesKeeper() {
    if (FKnown) SetFileTime(FFile, nullptr, &FLastAccess, &FLastWrite);
  }
  TFileTimesKeeper(const TFileTimesKeeper&) = delete;
  TFileTimesKeeper& operator=(const TFileTimesKeeper&) = delete;

private:
  HANDLE FFile;
  FILETIME FLastAccess{};
  FILETIME FLastWrite{};
  bool FKnown = false;
};

// Sets the file's attributes to archive only while it lives, and back to the given ones afterwards.
// A file that has archive alone (most have) is left as it is: each change is a round trip to the
// system, twice for every file.
class TWritableAttributes {
public:
  TWritableAttributes(const std::wstring& path, DWORD original)
      : FPath(path), FOriginal(original), FSet(original != FILE_ATTRIBUTE_ARCHIVE),
        FChanged(!FSet || SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE)) {}
  ~TWritableAttributes() {
    if (FSet && FChanged) SetFileAttributesW(FPath.c_str(), FOriginal);
  }
  TWritableAttributes(const TWritableAttributes&) = delete;
  TWritableAttributes& operator=(const TWritableAttributes&) = delete;
  bool Changed() const { return FChanged; }

private:
  std::wstring FPath;
  DWORD FOriginal;
  bool FSet;
  bool FChanged;
};

// The root, with its trailing backslash, of the drive of a path's long form.
std::wstring DriveRootOf(const std::wstring& longForm) { return longForm.substr(0, ItemRootLength(longForm)) + L"\\"; }

}  // namespace

bool TSlackOverwrite::OverwriteSlackOf(const std::wstring& filename, uint32_t clusterSize) {
  const TFileHandle file(CreateFileW(filename.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!file) {
    FOutcome.NoteFailure(L"Cannot open %1 to overwrite its slack space", filename, GetLastError());
    return false;
  }
  // Declared after the handle, so the times are put back before it closes.
  const TFileTimesKeeper times(file.Get());
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) {
    FOutcome.NoteFailure(L"Cannot read the size of %1", filename, GetLastError());
    return false;
  }
  TShredBlock block(clusterSize);
  const int64_t remainder = size.QuadPart % clusterSize;
  const DWORD slackLength = remainder != 0 ? static_cast<DWORD>(clusterSize - remainder) : 0;

  bool ok = true;
  const int32_t passCount = FContext.PassCount();
  for (int32_t pass = 1; pass <= passCount && ok; ++pass) {
    // Only the slack's part of the block is filled; the random sequence goes on as for a whole block.
    if (!FContext.GenerateOverwriteData(pass, block, slackLength)) {
      FOutcome.NoteFailure(L"No pass data to overwrite the slack space of %1 with", filename);
      ok = false;
    } else if (slackLength != 0) {  // a file that fills its last cluster has no slack to write
      DWORD written = 0;
      if (!SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN) ||
          !WriteFile(file.Get(), block.data(), slackLength, &written, nullptr) || written != slackLength) {
        FOutcome.NoteFailure(L"Cannot write the slack space of %1", filename, GetLastError());
        ok = false;
      } else if (!FlushFileBuffers(file.Get())) {
        // Write-through is not honoured everywhere: the flush makes the pass reach the disk.
        FOutcome.NoteFailure(L"Cannot flush %1 to the disk", filename, GetLastError());
        ok = false;
      }
    }
  }
  // Also after a failed pass: whatever a pass appended goes again.
  if (!SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get())) {
    FOutcome.NoteFailure(L"Cannot cut %1 back to its length", filename, GetLastError());
    ok = false;
  }
  return ok;
}

bool TSlackOverwrite::OverwriteJournaledSlackOf(const std::wstring& filename, DWORD attributes,
                                                TSlackJournal& journal) {
  const uint32_t clusterSize = FContext.SlackClusterSizeOf(filename);
  TSlackEntry was;
  bool changes = false;
  {
    // Closed before the passes, which open the file sharing nothing.
    const TFileHandle query(CreateFileW(filename.c_str(), GENERIC_READ, ShareEverything, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (query) was = SlackEntryOf(query.Get(), filename, clusterSize);
    // A file that fills its last cluster and has archive alone is not changed at all.
    changes = was.SlackEnd != was.Length || attributes != FILE_ATTRIBUTE_ARCHIVE;
    if (!was.Identity.Known || (changes && !TailCheckOf(query.Get(), was.Length, was.TailCheck))) {
      FOutcome.NoteFailure(L"Cannot read the size of %1", filename, GetLastError());
      return false;
    }
  }
  if (changes && !journal.Record(was)) {
    const DWORD error = GetLastError();
    if (journal.Folder().empty())
      FOutcome.NoteFailure(L"Cannot create a temporary folder in %1", journal.Root(), error);
    else
      FOutcome.NoteFailure(L"Cannot write the slack journal in %1", journal.Folder(), error);
    return false;
  }
  bool ok = false;
  {
    const TWritableAttributes writable(filename, attributes);
    if (!writable.Changed())
      FOutcome.NoteFailure(L"Cannot change the attributes of %1", filename, GetLastError());
    else
      ok = OverwriteSlackOf(filename, clusterSize);
  }  // the attributes are back before the entry goes
  if (changes) journal.Clear();
  return ok;
}

bool TSlackOverwrite::OverwriteFileOf(const std::wstring& given) {
  FOutcome.Reason.clear();
  const std::wstring filename = ItemLongForm(given);
  const DWORD attributes = GetFileAttributesW(filename.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    FOutcome.NoteFailure(L"Cannot read the attributes of %1", filename, GetLastError());
    return false;
  }
  switch (LinkKindOf(filename)) {
    case TLinkKind::Link:  // a link has no slack of its own, and its target is not the item
      return true;
    case TLinkKind::Disguised:
      FOutcome.NoteFailure(DisguisedLinkText, filename);
      return false;
    case TLinkKind::None: break;
  }
  try {
    // The walk's journal, where the file lies on its drive; otherwise one of its own for this file.
    const std::wstring root = DriveRootOf(filename);
    if (FJournal && SameName(FJournal->Root(), root)) return OverwriteJournaledSlackOf(filename, attributes, *FJournal);
    FOutcome.Warnings = FinishCrashedSlackRuns(root);
    TSlackJournal journal(root);
    return OverwriteJournaledSlackOf(filename, attributes, journal);
  } catch (const std::exception& e) {  // a host's data handler that threw, or no memory for the block
    FOutcome.NoteFailure(L"Cannot overwrite the slack space of %1", filename, ExceptionText(e));
    return false;
  } catch (...) {
    FOutcome.NoteFailure(L"Cannot overwrite the slack space of %1", filename);
    return false;
  }
}

TShredOutcome TSlackOverwrite::OverwriteFile(const std::wstring& given) {
  FOutcome = {};
  FOutcome.Result = OverwriteFileOf(given) ? srSuccess : srError;
  return FOutcome;
}

int32_t CountFilesInTree(const std::wstring& dir) {
  TVelFileIterator files(dir, {.RecurseSubDirs = true});
  return files.Count();
}

TShredOutcome TSlackOverwrite::OverwriteTree(const std::wstring& dir, IShredProgress* progressDlg) {
  FOutcome = {};
  // One journal for the whole walk, made after what a crashed run left on the drive was put back.
  const std::wstring root = DriveRootOf(ItemLongForm(dir));
  FOutcome.Warnings = FinishCrashedSlackRuns(root);
  TSlackJournal journal(root);
  FJournal = &journal;
  struct TWalkEnd {
    TSlackJournal*& Journal;
    ~TWalkEnd() { Journal = nullptr; }
  } const walkEnd{FJournal};
  bool cancel = false;
  int64_t done = 0;
  TVelFileIterator files(dir, {.RecurseSubDirs = true});
  for (std::wstring name = files.Next(); !name.empty(); name = files.Next()) {
    if (!journal.Folder().empty() && ItemIsWithin(ItemLongForm(name), journal.Folder())) continue;  // the walk's own
    // A file that went meanwhile keeps its long name, so that the report can still say which it was.
    const std::wstring shortName = ShortPathOrSelf(name);
    if (!OverwriteFileOf(shortName)) FOutcome.Failed.push_back(shortName);
    if (progressDlg) progressDlg->SetProgressPosition(++done);  // the display catches up with it
    else FContext.Pump();  // what the position update does where something is shown
    try {
      FContext.CheckForUserCancel(nullptr, progressDlg, cancel);
    } catch (const EUserCancel&) {
      FOutcome.Result = srUserCancel;
      return FOutcome;
    }
  }
  for (const TVelRefusedEntry& entry : files.Refused())
    FOutcome.Warnings.push_back(UnholdableNameWarning(entry.Folder, entry.Name));
  FOutcome.Result = srSuccess;
  return FOutcome;
}

TShredOutcome TSlackOverwrite::OverwriteDrive(wchar_t driveLetter, bool silent) {
  const wchar_t letter = VelAsciiUpper(driveLetter);
  const std::wstring root = VelDriveRoot(letter);
  FOutcome = {};
  try {
    // Silent means nothing shown: no count of the drive's files either. The count comes before the
    // progress shows, so nothing is on the screen while the drive is counted.
    const std::unique_ptr<IShredProgress> progressDlg =
        silent ? nullptr
               : FContext.ShowProgress(silent, TProgressKind::DriveSlack,
                                       VelFillPlaceholders(VelTranslateText(L"Shredding file slack on drive %1:"),
                                                           {std::wstring(1, letter)}),
                                       CountFilesInTree(root));
    OverwriteTree(root, progressDlg.get());
    if (progressDlg && !FOutcome.Failed.empty())
      FContext.ShowList(VelTranslateText(L"The following files could not have their slack space shredded:"),
                        FOutcome.Failed);
  } catch (const EUserCancel&) {
    FOutcome.Result = srUserCancel;
  } catch (const std::exception& e) {
    // Only a host's cancel handler can throw here; its cancel is a cancel, anything else an error.
    FOutcome.NoteFailure(L"Cannot overwrite the slack space on %1", root, ExceptionText(e));
    FOutcome.Result = srError;
  } catch (...) {
    FOutcome.NoteFailure(L"Cannot overwrite the slack space on %1", root);
    FOutcome.Result = srError;
  }
  return FOutcome;
}
