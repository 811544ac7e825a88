// The destruction of a listed file or folder: a file's named streams and contents are overwritten
// (ItemOverwrite.h) and it goes through the deletion step (DeletionStep.h); a folder's files are
// destroyed so, and then its folders, deepest first, each with its named streams overwritten. Or the
// item is handed to the external program that the settings name.
#pragma once

#include <string>
#include <vector>

#include "engine/OperationContext.h"
#include "engine/ShredOutcome.h"

class TItemDestruction {
public:
  explicit TItemDestruction(const TOperationContext& context) : FContext(context) {}

  // Destroys a file or a folder tree (see TShredder::DestroyFileOrDir). An item whose overwrite
  // failed is kept where it is.
  TShredOutcome Run(const TItemPath& item, bool quickShred, bool silent, bool overwriteOnly);
  // Destroys a folder tree (see TShredder::DestroyDir).
  TShredOutcome RunOnFolder(const TItemPath& folder, bool silent);

private:
  // Run's step, also for each file of a tree.
  TShredResult Destroy(const TItemPath& item, bool quickShred, bool silent, bool overwriteOnly);
  // Destroy once the item is checked and its attributes are out of the way.
  TShredResult DestroyClearedItem(const TItemPath& item, bool isFile, bool quickShred, bool silent, bool overwriteOnly);
  TShredResult DestroyDir(const TItemPath& folder, bool silent);
  // Destroys every file of the folder's tree; a failure ends the walk and is the result, except that
  // links that cannot be told from what they lead to, and entries whose names Windows cannot hold (with
  // a warning each), are left alone and the walk goes on. What keeps folders is noted in `keeping` (the
  // link, or the folder of the entry), with the first one's reason.
  TShredResult DestroyFilesOfTree(const std::wstring& folder, bool silent, std::vector<std::wstring>& keeping,
                                  std::wstring& keptReason);
  // Overwrites each named stream of the file or folder in full with every pass, as an item that stays
  // (the file's deletion takes them with it); the first result that is not a success ends it. Streams
  // that cannot be listed are not looked for (the run warns of them); a stream's name that is none,
  // or a link, fails the item.
  TShredResult OverwriteStreams(const std::wstring& itemname, bool silent);
  // The item overwrite (see TItemOverwrite::Run) and the deletion step (of a \\?\ form) as steps of
  // the destruction, whose outcome takes theirs in.
  TShredResult Overwrite(const TItemPath& item, const std::wstring& handledAs, bool quickShred, bool silent,
                         bool overwriteOnly);
  TShredResult Delete(const std::wstring& name);

  const TOperationContext& FContext;
  TShredOutcome FOutcome;
  bool FOverwritten = false;  // whether the passes of the item that Destroy treats went through
};

// Starts an external shredding program for one item (the template's "%s" its path as a person writes
// it); srError, with the reason in the outcome, when it could not be started.
TShredResult HandToProgram(TShredOutcome& outcome, const std::wstring& commandTemplate, const std::wstring& argument);
