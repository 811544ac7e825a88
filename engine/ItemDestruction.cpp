// The destruction of what the user listed: a file, or a folder tree deepest first.
#include "engine/ItemDestruction.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "engine/EngineSupport.h"
#include "engine/DeletionStep.h"
#include "engine/ItemOverwrite.h"
#include "engine/Streams.h"
#include "util/ItemPath.h"
#include "util/VelDirIterator_U.h"
#include "util/VelFileIterator_U.h"

using namespace ShredderSupport;

TShredResult HandToProgram(TShredOutcome& outcome, const std::wstring& commandTemplate, const std::wstring& argument) {
  // Other programs get the path as a person writes it; a short name is unambiguous in that form too.
  const std::wstring commandLine = FillCommandTemplate(commandTemplate, ItemDisplayForm(argument));
  const DWORD error = StartProgram(commandLine);
  if (error == ERROR_SUCCESS) return srSuccess;
  // The program did not run, so the item was not shredded: that is a failure, not a hand-over.
  outcome.NoteFailure(L"Cannot start %1", commandLine, error);
  return srError;
}

TShredOutcome TItemDestruction::Run(const TItemPath& item, bool quickShred, bool silent, bool overwriteOnly) {
  FOutcome = {};
  FOutcome.Result = Destroy(item, quickShred, silent, overwriteOnly);
  return FOutcome;
}

TShredOutcome TItemDestruction::RunOnFolder(const TItemPath& folder, bool silent) {
  FOutcome = {};
  FOutcome.Result = DestroyDir(folder, silent);
  return FOutcome;
}

TShredResult TItemDestruction::Destroy(const TItemPath& item, bool quickShred, bool silent, bool overwriteOnly) {
  FOutcome.Reason.clear();
  FOutcome.Place = TItemPlace::Untouched;
  FOutcome.LeftAs.clear();
  FOverwritten = false;
  const std::wstring& itemname = item.Long;
  const DWORD attributes = GetFileAttributesW(itemname.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) {
      FOutcome.Reason = VelTranslateText(NoSuchItemText);
    } else {
      FOutcome.NoteFailure(L"Cannot read the attributes of %1", itemname, error);
      FOutcome.Stays(item);
    }
    return srError;
  }
  const bool isFile = !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  constexpr DWORD InTheWay = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  // A plain file is asked whether it is a link, and how many names it has, by the handle of its
  // overwrite, before anything is written; attributes to clear and a program to hand it to need the
  // answers first.
  const bool checkFirst = !isFile || (attributes & (InTheWay | FILE_ATTRIBUTE_REPARSE_POINT)) || !FContext.Settings().FileDirUseInt;
  // A link's attributes are left as they are: on some systems changing them changes the target's.
  DWORD names = 0;
  bool cleared = false;
  if (checkFirst && LinkKindOf(itemname, &names) == TLinkKind::None) {
    // So are those of a file with other names, which is left alone as a whole. The check above counts
    // them only where it opened the file (not for a reparse point that stands for no other name).
    if (isFile && names == 0) names = NameCountOf(itemname);
    if (isFile && names > 1 && !FContext.Settings().ShredHardLinks) {
      FOutcome.Reason = TShredder::HardLinksReason(itemname, names - 1);
      FOutcome.Stays(item);
      return srError;
    }
    // Only when there is something to clear: each change is a round trip to the system.
    if (attributes & InTheWay) cleared = SetFileAttributesW(itemname.c_str(), attributes & ~InTheWay);
  }
  const TShredResult result = DestroyClearedItem(item, isFile, quickShred, silent, overwriteOnly);
  // An item that is still there, whatever kept it, is left with the attributes it had.
  if (cleared && result != srSuccess) {
    const std::wstring left = isFile && FOutcome.Place == TItemPlace::OtherName ? ItemLongForm(FOutcome.LeftAs) : itemname;
    if (GetFileAttributesW(left.c_str()) != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(left.c_str(), attributes);
  }
  return result;
}

TShredResult TItemDestruction::DestroyClearedItem(const TItemPath& item, bool isFile, bool quickShred, bool silent,
                                                 bool overwriteOnly) {
  if (!isFile) return DestroyDir(item, silent);
  // From here on the file is handled under its short name; what a person is told names it by its long one.
  const std::wstring file = FContext.ShortFormOf(item.Long);
  if (!FContext.Settings().FileDirUseInt) {
    // The program is not waited for: when it starts, the item is still where it was.
    FOutcome.Stays(item);
    return HandToProgram(FOutcome, FContext.Settings().ExtFileExe, file);
  }
  // The named streams first: a file whose streams were not all overwritten is kept, as it is when its
  // main stream was not.
  if (const TShredResult streams = OverwriteStreams(item.Long, silent); streams != srSuccess) return streams;
  return Overwrite(item, file, quickShred, silent, overwriteOnly);
}

TShredResult TItemDestruction::OverwriteStreams(const std::wstring& itemname, bool silent) {
  const std::optional<std::vector<std::wstring>> names = FContext.FileIo().NamedStreams(itemname);
  if (!names || names->empty()) return srSuccess;
  // A link's streams are those of what it leads to.
  if (LinkKindOf(itemname) != TLinkKind::None) return srSuccess;
  for (const std::wstring& name : *names) {
    if (!IsStreamName(name)) {
      FOutcome.Reason =
          VelFillPlaceholders(VelTranslateText(L"%1 was said to have a stream \"%2\", which is no stream's name; it was left alone"),
                              {ItemShownForm(itemname), name});
      FOutcome.Stays(itemname);
      return srError;
    }
    const TItemPath stream = TItemPath::Of(itemname + name);
    const TShredResult result = Overwrite(stream, stream.Long, ShredWholeItem, silent, KeepAfterOverwrite);
    if (result != srSuccess) {
      FOutcome.Stays(itemname);
      return result;
    }
    ++FOutcome.Counts.Streams;
  }
  return srSuccess;
}

TShredResult TItemDestruction::DestroyFilesOfTree(const std::wstring& folder, bool silent, std::vector<std::wstring>& keeping,
                                            std::wstring& keptReason) {
  // Every file of the tree, also those in hidden and system subfolders, which would otherwise be
  // deleted with their folder without being overwritten. Links are not entered.
  TVelFileIterator files(folder, {.RecurseSubDirs = true, .IncludeHiddenDirs = true});
  for (std::wstring file = files.Next(); !file.empty(); file = files.Next()) {
    const TShredResult result = Destroy(TItemPath::Of(file), ShredWholeItem, silent, DeleteAfterOverwrite);
    // A file that was overwritten but that the deletion step left keeps its folder: the folder's own
    // deletion step meets it again, and fails with it.
    if (result == srSuccess || (result == srError && FOverwritten)) continue;
    // A link that cannot be told from what it leads to is left alone, and the rest of the tree goes on.
    if (result != srError || LinkKindOf(file) != TLinkKind::Disguised) return result;
    if (keeping.empty()) keptReason = FOutcome.Reason;
    keeping.push_back(file);
  }
  // So is an entry whose name would lead elsewhere once joined to its folder, which keeps that folder.
  for (const TVelRefusedEntry& entry : files.Refused()) {
    FOutcome.Warnings.push_back(UnholdableNameWarning(entry.Folder, entry.Name));
    if (keeping.empty()) keptReason = FOutcome.Warnings.back();
    keeping.push_back(entry.Folder);
  }
  return srSuccess;
}

TShredResult TItemDestruction::DestroyDir(const TItemPath& item, bool silent) {
  FOutcome.Reason.clear();
  const std::wstring& folder = item.Long;
  // A folder that is a link is removed as one; what it leads to is not the user's folder.
  if (LinkKindOf(folder) != TLinkKind::None) return Delete(folder);

  const bool externalDirs = !FContext.Settings().FileDirUseInt && !FContext.Settings().ExtDirExe.empty();
  // Where the folder's own deletion step does not run, the folder is still where it was (a program that
  // it is handed to is not waited for).
  FOutcome.Stays(item);
  if (externalDirs && !FContext.Settings().ExtShredFilesThenDir)
    return HandToProgram(FOutcome, FContext.Settings().ExtDirExe, ShortPathOrSelf(folder));

  // Links and entries left alone keep the folders that hold them, under their own names; the reason
  // names the first of them.
  std::vector<std::wstring> keeping;
  std::wstring keptReason;
  TShredResult result = DestroyFilesOfTree(folder, silent, keeping, keptReason);
  // A file that could not be destroyed keeps the whole tree where it is.
  if (result != srSuccess) {
    FOutcome.Stays(item);
    return result;
  }

  // The folders, deepest first and the start folder last, hidden and system ones too (each may have
  // named streams of its own). Links are not returned; the removal of their parent deals with them.
  TVelDirIterator dirs;
  dirs.SetDirectory(folder);
  dirs.SetReverseFormat(true);
  dirs.SetIncludeHiddenDirs(true);
  dirs.SetIncludeStartDir(true);
  dirs.Reset();
  for (std::wstring dir = dirs.Next(); !dir.empty(); dir = dirs.Next()) {
    if (std::any_of(keeping.begin(), keeping.end(), [&](const std::wstring& kept) { return ItemIsWithin(kept, dir); })) {
      result = srError;
      FOutcome.Reason = keptReason;
      FOutcome.Stays(dir);
    } else if (externalDirs) {
      FOutcome.Stays(dir);
      if (HandToProgram(FOutcome, FContext.Settings().ExtDirExe, ShortPathOrSelf(dir)) != srSuccess) result = srError;
    } else if (result = OverwriteStreams(dir, silent); result == srSuccess) {
      // The walk goes on after a failure; the start folder, last, decides the result.
      result = Delete(dir);
    } else if (result == srUserCancel) {
      FOutcome.Stays(item);
      return result;
    } else {
      // A folder whose streams were not overwritten stays, and so do the folders above it.
      if (keeping.empty()) keptReason = FOutcome.Reason;
      keeping.push_back(dir);
    }
  }
  return result;
}

TShredResult TItemDestruction::Overwrite(const TItemPath& item, const std::wstring& handledAs, bool quickShred,
                                         bool silent, bool overwriteOnly) {
  TItemOverwrite overwrite(FContext);
  const TShredResult result =
      FOutcome.Take(overwrite.Run(item, handledAs, quickShred, silent, nullptr, overwriteOnly));
  FOverwritten = overwrite.Overwritten();
  return result;
}

TShredResult TItemDestruction::Delete(const std::wstring& name) {
  return FOutcome.Take(TDeletionStep(FContext).Run(name));
}
