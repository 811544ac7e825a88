#include "run/ShredRun.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <vector>

#include "base/VelGeneral.h"
#include "engine/EngineSupport.h"
#include "util/ItemPath.h"

TItemIdentities IdentitiesOf(const std::vector<std::wstring>& items) {
  TItemIdentities identities;
  for (const std::wstring& item : items) identities.push_back(ShredderSupport::FileIdentityOf(ItemLongForm(item)));
  return identities;
}

int ItemHolding(const std::wstring& given, const TItemIdentities& identities, size_t count) {
  std::wstring path = ItemLongForm(given);
  const size_t root = ItemRootLength(path);
  // The path itself as it is given, which is how it is opened: the system may read it otherwise than
  // its \\?\ form (dropping a trailing dot).
  for (std::wstring asked = given;; asked = path) {
    const ShredderSupport::TFileIdentity identity = ShredderSupport::FileIdentityOf(asked);
    for (size_t i = 0; i < count; ++i)
      if (identity.SameFile(identities[i])) return static_cast<int>(i);
    const size_t cut = path.rfind(L'\\');
    if (cut == std::wstring::npos || cut < root || path.size() <= root + 1) return -1;
    path.resize(cut > root ? cut : cut + 1);  // the root keeps its backslash
  }
}

namespace {

// The folders without which the system or its programs do not run, in \\?\ form: the Windows folder
// first, then the system folder and the program folders.
std::vector<std::wstring> SystemFolders() {
  std::vector<std::wstring> folders;
  wchar_t folder[MAX_PATH + 1] = {};
  const auto add = [&](UINT length) {
    if (length > 0 && length <= MAX_PATH) folders.push_back(ItemLongForm(std::wstring(folder, length)));
  };
  add(GetWindowsDirectoryW(folder, MAX_PATH + 1));
  add(GetSystemDirectoryW(folder, MAX_PATH + 1));
  for (const int known : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86})
    if (SHGetFolderPathW(nullptr, known, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK) add(static_cast<UINT>(wcslen(folder)));
  return folders;
}

// Whether the item is the folder or one of the folders above it (the root aside), told by its text
// or by who it is: another drive letter of the same drive, a short name or another form of the path
// names the same folder.
bool IsOrHolds(const std::wstring& item, const ShredderSupport::TFileIdentity& itemIdentity, const std::wstring& folder) {
  if (ItemIsWithin(folder, item)) return true;
  if (!itemIdentity.Known) return false;
  const size_t root = ItemRootLength(folder);
  for (std::wstring above = folder; above.size() > root + 1; above.resize(above.rfind(L'\\'))) {
    if (itemIdentity.SameFile(ShredderSupport::FileIdentityOf(above))) return true;
  }
  return false;
}

constexpr wchar_t WholeDriveText[] =
    L"%1 is the root of a drive, volume or share: shredding it would destroy everything on it. Wipe its free "
    L"space (brisan-cli free-space) or the whole device (brisan-cli device) instead";

}  // namespace

std::wstring TItemSet::Add(const std::wstring& name) {
  const std::wstring longForm = ItemLongForm(name);
  // Where the item exists, who it is decides: two names that differ only in case are two files on a
  // file system that tells case apart. A volume without a serial number tells nothing: Wine gives 0
  // for every host file system behind Z:, where two files of two mounts can have the same index.
  if (const ShredderSupport::TFileIdentity identity = ShredderSupport::FileIdentityOf(longForm);
      identity.Known && identity.VolumeSerial != 0) {
    const auto [known, added] = FByIdentity.emplace(std::pair(identity.VolumeSerial, identity.Index), name);
    return added ? std::wstring() : known->second;
  }
  std::wstring text = longForm;
  CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  const auto [known, added] = FByText.emplace(text, name);
  return added ? std::wstring() : known->second;
}

std::wstring ItemRefusal(const std::wstring& longForm) {
  if (longForm.empty()) return L"no file or folder named";
  const std::wstring shown = ItemDisplayForm(longForm);
  if (IsDevice(longForm))
    return shown + L" is a device: overwrite it whole with brisan-cli device, not as a file or folder";
  const size_t root = ItemRootLength(longForm);
  if (root == 0 || longForm.size() <= root + 1) return VelFillPlaceholders(WholeDriveText, {shown});
  const std::vector<std::wstring> folders = SystemFolders();
  const ShredderSupport::TFileIdentity identity = ShredderSupport::FileIdentityOf(longForm);
  for (size_t i = 0; i < folders.size(); ++i) {
    if (!IsOrHolds(longForm, identity, folders[i])) continue;
    if (i == 0) return shown + L" is or holds the Windows folder, without which the system does not start; it was left alone";
    return shown + L" is or holds " + ItemDisplayForm(folders[i]) +
           L", without which the system or its programs do not run; it was left alone";
  }
  return {};
}

TItemOutcome ShredItem(TShredder& shredder, const std::wstring& given, bool silent, const TItemChecks& checks) {
  using namespace ShredderSupport;
  TItemOutcome outcome;
  // Its forms are made once here, and every step of the engine is handed them.
  const TItemPath path = TItemPath::Of(given);
  const std::wstring& item = path.Long;
  outcome.Reason = ItemRefusal(item);
  if (!outcome.Reason.empty()) return outcome;
  const DWORD attributes = GetFileAttributesW(item.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    outcome.Reason = NoSuchItemText;
    return outcome;
  }
  const bool isLink = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
  const bool isFolder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  const TFileIdentity identity = FileIdentityOf(item);
  if (!isFolder && !isLink) {
    // Refused before anything is touched: the engine would refuse it only when it opens it.
    if (LinkKindOf(item) == TLinkKind::Disguised) {
      outcome.Reason = TShredder::DisguisedLinkReason(item);
      return outcome;
    }
    if (identity.Links > 1 && !shredder.ShredHardLinks()) {
      outcome.Reason = TShredder::HardLinksReason(item, identity.Links - 1);
      return outcome;
    }
  }

  if (checks.Warnings) outcome.ItemWarnings = checks.Warnings->Of(item, attributes);
  if (checks.Strict && !outcome.ItemWarnings.empty()) {
    outcome.Reason = L"left alone (strict): overwriting it in place may not reach its data: " +
                     WarningsText(outcome.ItemWarnings);
    return outcome;
  }

  // Every file's slack is overwritten with its contents: each pass runs to the end of its last cluster.
  shredder.DestroyFileOrDir(path, ShredWholeItem, silent, DeleteAfterOverwrite);
  static_cast<TShredOutcome&>(outcome) = shredder.Outcome();
  // What the engine found in the item and left alone (a name that Windows cannot hold) is said too.
  for (const std::wstring& left : outcome.Warnings) outcome.ItemWarnings.push_back({L"left-alone", left});
  // A program that the item was handed to is not waited for: until the item is gone, it is not shredded.
  if (outcome.Result == srSuccess && outcome.Place != TItemPlace::Gone) {
    outcome.Result = srError;
    if (outcome.Reason.empty()) outcome.Reason = L"still present after shredding";
  }
  return outcome;
}
