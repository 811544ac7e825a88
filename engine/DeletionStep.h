// The deletion step: what an overwritten file or an emptied folder goes through before it is gone, so
// that neither the directory entry's name nor the file's length and dates tell what it was. It renames
// the item to meaningless names, empties and stamps a file, deletes a folder's entries through the
// same step, and removes the item by its handle; it uses no other operation of the shredder.
#pragma once

#include <string>

#include "base/Handles.h"
#include "engine/OperationContext.h"
#include "engine/Removal.h"
#include "engine/ShredOutcome.h"

class TDeletionStep {
public:
  explicit TDeletionStep(const TOperationContext& context) : FContext(context) {}

  // The deletion step of a file or folder, named by its \\?\ form (see TShredder::DeleteFileOrDir):
  // srSuccess when it is gone, else srError with the reason and the name it is still there under.
  // longForm: where name is a short form of the item, its long form, whose last name is the one that
  // the sweep takes.
  TShredOutcome Run(const std::wstring& name, const std::wstring& longForm = {});
  // The same for a file that is still open from its overwrite, with the right to delete it: renamed,
  // emptied, stamped and deleted through that handle, so that no other file can take its name between
  // the steps.
  TShredOutcome RunOnOpenFile(const std::wstring& name, const std::wstring& longForm, TFileHandle file);

private:
  // Run's step, also for each entry of a folder; its result, with the reason and LeftAs in FOutcome.
  TShredResult Delete(const std::wstring& name, const std::wstring& longForm = {});
  TShredResult DeleteNamed(const std::wstring& name, const std::wstring& longForm);
  // Where the item of that name is after its step gave the result: gone after a success, else still
  // there under its own name or under the one it was left at; the result.
  TShredResult Placed(const std::wstring& name, TShredResult result);
  // Notes the path as the one the item is still there under.
  void LeftAt(const std::wstring& path);
  TShredResult DeleteOpenFile(const std::wstring& name, const std::wstring& longForm, TFileHandle file);
  // Renames the item to a random name of its length, then through a long name to a free one-letter
  // name, so that no directory entry keeps its old name; the name it ends under (failed renames leave it).
  // The name noted for the sweep is the last name of longForm where one is given (the item's long
  // form, where name is a short one). Each move goes through the item's handle where it is open, else
  // by its name (FileIo's Move).
  std::wstring WipeName(const std::wstring& name, const std::wstring& longForm, HANDLE open);
  // DeleteFolderWithEntries for a folder that the deletion step renamed from its name: a folder that
  // stays gets its name back.
  TShredResult DeleteFolderKeepingItsName(const std::wstring& folder, const std::wstring& name);
  // Deletes each entry of the folder through the deletion step, then the folder itself.
  TShredResult DeleteFolderWithEntries(const std::wstring& folder);
  // Cuts the file to no length, stamps it with the earliest DOS date and deletes it.
  TShredResult EmptyStampAndDelete(const std::wstring& file);
  // The result of a removal of the path: when the system refused it, the failure (the text with the
  // system's reason) and the item left under that name; else StillThere.
  TShredResult RemovalResult(bool accepted, const std::wstring& failureText, const std::wstring& path,
                             bool ownName = false);
  // The result of the guarded removal of the path (the text, "%1" the path, says what failed where the
  // system refused): when it was removed, StillThere; else the failure, with the item left under that name.
  TShredResult RemovalResultOf(const ShredderSupport::TRemoval& removal, const std::wstring& failureText,
                               const std::wstring& path);
  // srSuccess when the path names nothing after a deletion that the system accepted; else the
  // failure, with the item left under that name. A name that the deletion step gave (ownName) is
  // looked for as it is written, in no other case.
  TShredResult StillThere(const std::wstring& path, bool ownName = false);

  const TOperationContext& FContext;
  TShredOutcome FOutcome;
  std::wstring FLeftAt;  // the \\?\ form of the name in LeftAs
};

// A random name of the name's shape (every character but the last full stop a random capital) that no
// file in the folder (with its trailing backslash) has; empty after five taken names.
std::wstring GenerateRandomName(const std::wstring& folder, const std::wstring& name);

// Wine's own form of the folder's host path (\\?\unix/.../), in which a name is looked up as it is
// written; empty elsewhere (Windows) and for a folder that has none.
std::wstring WineHostFormOf(const std::wstring& folder);
