// The item overwrite: every pass of the method over a file's contents (up to the end of its last
// cluster) or over a whole device, through one guarded open; the last pass read back where asked
// (Verify.h); and for an item that goes, the deletion step (DeletionStep.h), handed the open file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/Progress.h"
#include "engine/OperationContext.h"
#include "engine/ShredOutcome.h"

class TItemOverwrite {
public:
  explicit TItemOverwrite(const TOperationContext& context) : FContext(context) {}

  // Overwrites the item (only the settings' segment where quickShred asks so) under the name it is
  // handled as (its \\?\ form, or its short form, or a device's name), then, unless overwriteOnly,
  // deletes it (see TShredder::OverwriteItem); the name sweep takes the last name of its \\?\ form.
  // progressDlg: the caller's progress, whose Cancel also stops it. srError when the deletion step left
  // the item, with its reason and the name it is there under.
  TShredOutcome Run(const TItemPath& item, const std::wstring& handledAs, bool quickShred, bool silent,
                    IShredProgress* progressDlg, bool overwriteOnly);
  // Whether Run's passes (and their read-back) went through, whatever the deletion step did.
  bool Overwritten() const { return FOverwritten; }

private:
  // The open item and the region that each pass writes.
  struct TOverwriteTarget;
  // The passes of one item overwrite and the read-back of the last. Throws the user's cancel.
  TShredResult OverwriteContents(const std::wstring& itemname, TOverwriteTarget& target, IShredProgress* ownDlg,
                                 IShredProgress* progressDlg);
  // Opens the item for the passes (forDeletion: with the right to delete it too, where the system gives
  // it): refuses a disguised link and a file with other names (unless asked), reads the size, rounds it
  // up to whole clusters and sets the region; false when it failed. A link is left unopened. Where the
  // region and the blocks are whole sectors, the handle bypasses the system's cache.
  bool OpenForOverwrite(const std::wstring& itemname, bool quickShred, bool forDeletion, TOverwriteTarget& target);
  // Writes one pass over the region block by block and flushes it; false when it failed. beforeBlock
  // is called with the bytes written so far before every block (it may throw the user's cancel).
  bool OverwritePass(const std::wstring& itemname, TOverwriteTarget& target, int32_t pass, TShredBlock& block,
                     const std::function<void(int64_t done)>& beforeBlock);
  // Writes data at the offset through FileIo's Write; where the system refuses to write the item without
  // its cache, opens the same file again with it and writes through that. 0, or the system's error.
  unsigned long WriteAt(const std::wstring& itemname, TOverwriteTarget& target, int64_t offset, const uint8_t* data,
                        uint32_t count, uint32_t& written);

  const TOperationContext& FContext;
  TShredOutcome FOutcome;
  bool FOverwritten = false;
};
