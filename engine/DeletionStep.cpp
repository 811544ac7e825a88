// The deletion step: what an overwritten file or an emptied folder goes through before it is gone, so
// that neither the directory entry's name nor the file's length and dates tell what it was.
#include "engine/DeletionStep.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "base/Handles.h"
#include "base/Text.h"
#include "base/VelGeneral.h"
#include "engine/EngineSupport.h"
#include "engine/Removal.h"
#include "util/ItemPath.h"
#include "util/VelFileIterator_U.h"

using namespace ShredderSupport;

namespace {

// 1 January 1980, 00:00:00, the earliest DOS date: date word (day 1, month 1, year 0) high, time 0 low.
constexpr uint32_t StampDosDateTime = ((1u << 5) | 1u) << 16;

// The item passes through this name on its way to a one-letter name, so that the directory entries
// that held its old long name are written over.
const std::wstring LongName = std::wstring(245, L'a') + L".aaa";
constexpr size_t LongPathLimit = 260;
constexpr size_t LongPathCut = 259;  // the first 258 characters and the last one
// A random name is given up after this many taken names.
constexpr int RandomNameAttempts = 5;

// The folder part of a name with its trailing delimiter; empty for a bare name.
std::wstring FolderOf(const std::wstring& name) {
  const size_t delimiter = name.find_last_of(L"\\:");
  return delimiter == std::wstring::npos ? std::wstring() : name.substr(0, delimiter + 1);
}

// What Wine's host form of a path begins with.
constexpr wchar_t HostPrefix[] = L"\\\\?\\unix";

}  // namespace

std::wstring WineHostFormOf(const std::wstring& folder) {
  using TUnixNameOf = char*(CDECL*)(const wchar_t*);
  static const auto unixNameOf = reinterpret_cast<TUnixNameOf>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixNameOf || folder.empty()) return {};
  const auto release = [](char* name) { HeapFree(GetProcessHeap(), 0, name); };
  const std::unique_ptr<char, decltype(release)> unixName(unixNameOf(folder.c_str()), release);
  if (!unixName) return {};
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, unixName.get(), -1, nullptr, 0);
  if (length <= 1) return {};
  std::wstring hostPath(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, unixName.get(), -1, hostPath.data(), length);
  hostPath.pop_back();  // the terminator
  // A backslash in a host name would read as a delimiter.
  if (hostPath.front() != L'/' || hostPath.find(L'\\') != std::wstring::npos) return {};
  if (hostPath.back() != L'/') hostPath += L'/';
  return HostPrefix + hostPath;
}

namespace {

// A folder in which the names that the deletion step gives are looked up as they are written. Wine
// looks up a name that does not exist by reading the whole folder for it in any case, which, a few
// times for each file, cost more than the file's overwrite in a folder of thousands; in the host form
// of a path it looks the name up as written. Those names are the step's own, so no other case of them
// is meant. Elsewhere (Windows), and for a path too long for the host form, the path as it is.
class TExactFolder {
public:
  TExactFolder(std::wstring folder, std::wstring hostForm) : FFolder(std::move(folder)), FHostForm(std::move(hostForm)) {}

  // The path of the name in the folder, in the host form where Wine takes a path that long.
  std::wstring PathOf(const std::wstring& name) const {
    if (FHostForm.empty()) return FFolder + name;
    std::wstring path = FHostForm + name;
    if (path.size() <= CharacterLimit && Utf8Of(path).size() <= ByteLimit) return path;
    // Wine takes each piece of a path between backslashes up to 255 bytes, and looks a piece up as
    // written as long as a slash in it keeps it from being any entry's name. So a longer one is cut
    // in two before the folder's own name: the folder's parent, and the folder with the name.
    const size_t cut = FHostForm.find_last_of(L'/', FHostForm.size() - 2);
    if (cut == std::wstring::npos || cut < std::size(HostPrefix)) return FFolder + name;  // no parent piece
    std::wstring head = FHostForm.substr(0, cut), tail = FHostForm.substr(cut + 1) + name;
    if (head.size() > CharacterLimit || Utf8Of(head).size() > ByteLimit || Utf8Of(tail).size() > PieceLimit)
      return FFolder + name;
    return head + L'\\' + tail;
  }

private:
  // Wine refuses a host path from about 256 bytes or 260 characters on; the first piece, with the
  // prefix, is kept within these.
  static constexpr size_t CharacterLimit = 250, ByteLimit = 240;
  static constexpr size_t PieceLimit = 255;

  std::wstring FFolder;
  std::wstring FHostForm;
};

// The long name in the folder, cut as a path of the usual form would be cut to stay within 260
// characters (the \\?\ prefix does not count), so the names are the same whichever form the folder has.
std::wstring LongPathIn(const std::wstring& folder) {
  std::wstring path = folder + LongName;
  const size_t shown = ItemDisplayForm(path).size();
  if (shown > LongPathLimit) path.erase(path.size() - shown + LongPathCut - 1, shown - LongPathCut);
  return path;
}

// After a move that failed: whether a file of the target's name was in the way, so that another
// name may be tried. Folders never count as taken; a folder in the way, or any other refusal, ends
// the search.
bool TakenByAFile(const std::wstring& target) {
  const DWORD error = GetLastError();
  if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
  const DWORD attributes = GetFileAttributesW(target.c_str());  // a name that exists: no folder scan
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// How a name was found when tried.
enum class TNameTry { Taken, Free, Refused };

// Random names of the name's shape, tried in turn until one is free; the empty name when none was
// (after RandomNameAttempts taken names, or a refusal).
template <class TryName>
std::wstring FirstFreeRandomName(const std::wstring& name, TryName tryName) {
  std::wstring candidate = name;
  for (int attempt = 0; attempt < RandomNameAttempts; ++attempt) {
    // Every character but the last full stop becomes a random capital; each attempt starts from the
    // previous one's letters.
    bool dotSeen = false;
    for (size_t i = candidate.size(); i-- > 0;) {
      if (!dotSeen && candidate[i] == L'.')
        dotSeen = true;
      else
        candidate[i] = RandomCapital();
    }
    const TNameTry found = tryName(candidate);
    if (found == TNameTry::Free) return candidate;
    if (found == TNameTry::Refused) break;
  }
  return {};
}

// Cuts the open file to no length and stamps it with the earliest DOS date.
void EmptyAndStamp(HANDLE file) {
  const LARGE_INTEGER start{};
  SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  VelSetFileTimesFromDos(file, StampDosDateTime);
}

}  // namespace

std::wstring GenerateRandomName(const std::wstring& folder, const std::wstring& name) {
  // Only files count: a folder of the same name makes the later move fail, which is harmless.
  return FirstFreeRandomName(name, [&](const std::wstring& candidate) {
    return VelFileExists(folder + candidate) ? TNameTry::Taken : TNameTry::Free;
  });
}

TShredOutcome TDeletionStep::Run(const std::wstring& name, const std::wstring& longForm) {
  FOutcome = {};
  FOutcome.Result = Delete(name, longForm);
  return FOutcome;
}

TShredResult TDeletionStep::Delete(const std::wstring& name, const std::wstring& longForm) {
  FOutcome.Reason.clear();
  FOutcome.LeftAs.clear();
  FLeftAt.clear();
  return Placed(name, DeleteNamed(name, longForm));
}

TShredResult TDeletionStep::Placed(const std::wstring& name, TShredResult result) {
  FOutcome.Place = result == srSuccess                    ? TItemPlace::Gone
                   : FLeftAt.empty() || FLeftAt == name ? TItemPlace::OwnName
                                                        : TItemPlace::OtherName;
  return result;
}

void TDeletionStep::LeftAt(const std::wstring& path) {
  FLeftAt = path;
  FOutcome.LeftAs = ItemDisplayForm(path);
}

TShredResult TDeletionStep::DeleteNamed(const std::wstring& name, const std::wstring& longForm) {
  try {
    switch (LinkKindOf(name)) {
      case TLinkKind::Link: {
        // Neither renamed nor walked: a rename or a walk would reach whatever the link leads to.
        const TRemoval removal = RemoveEntry(name, {}, FContext.FileIo().Remove);
        if (removal.Outcome != TRemovalOutcome::CannotTell)
          return RemovalResultOf(removal, L"Cannot remove the link %1", name);
        // The system opens what the link leads to when asked for the link (Wine).
        LeftAt(name);
        FOutcome.NoteFailure(L"The link %1 cannot be removed without touching what it leads to; it was left alone", name);
        return srError;
      }
      case TLinkKind::Disguised:
        LeftAt(name);
        FOutcome.NoteFailure(DisguisedLinkText, name);
        return srError;
      case TLinkKind::None: break;
    }

    const std::wstring current = WipeName(name, longForm, nullptr);
    const DWORD attributes = GetFileAttributesW(current.c_str());
    // Attributes that cannot be read count as a folder: the walk of a missing folder is empty and
    // its removal fails, which is the error a missing item deserves.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return DeleteFolderKeepingItsName(current, name);
    return EmptyStampAndDelete(current);
  } catch (const std::exception& e) {
    FOutcome.NoteFailure(L"Cannot delete %1", name, ExceptionText(e));
    LeftAt(name);
    return srError;
  }
}

// Each move is its own check that its new name is free: a name that does not exist yet is looked up
// by some systems (Wine) by reading the whole folder, so a look before each move would double the
// cost of every file in a large folder. The names tried, and their order, are those that a look first
// would give; so the item's own name counts as taken, as a look would find the item itself. Failed
// renames are no errors: the item goes on under the name it has.
std::wstring TDeletionStep::WipeName(const std::wstring& name, const std::wstring& longForm, HANDLE open) {
  const auto move = [&](const std::wstring& from, const std::wstring& to) {
    return FContext.FileIo().Move(open, from, to);
  };
  const std::wstring folder = FolderOf(name);
  const std::wstring own = name.substr(folder.size());
  // The sweep takes the name that the entry holds: a short name is the system's answer for it, which
  // a FAT folder keeps in one slot beside the long name's, and which sorts elsewhere in an index.
  FContext.NoteNameToSweep(folder, longForm.empty() ? own : longForm.substr(FolderOf(longForm).size()));
  // The names below are the step's own: each is moved to, and looked for, as it is written.
  const TExactFolder exact(folder, FContext.HostFormOfFolder(folder));
  const std::wstring randomName = FirstFreeRandomName(own, [&](const std::wstring& candidate) {
    if (SameName(candidate, own)) return TNameTry::Taken;
    const std::wstring to = exact.PathOf(candidate);
    if (move(name, to)) return TNameTry::Free;
    return TakenByAFile(to) ? TNameTry::Taken : TNameTry::Refused;
  });
  const std::wstring namedOwn = randomName.empty() ? own : randomName;
  const std::wstring named = randomName.empty() ? name : exact.PathOf(randomName);
  const std::wstring longOwn = LongPathIn(folder).substr(folder.size());
  const std::wstring longPath = exact.PathOf(longOwn);
  if (!move(named, longPath)) return folder + namedOwn;
  // On to the first one-letter name that no file has; with all 26 taken, back to where it came from.
  for (wchar_t letter = L'a'; letter <= L'z'; ++letter) {
    const std::wstring oneLetter = exact.PathOf(std::wstring(1, letter));
    if (SameName(namedOwn, std::wstring(1, letter))) continue;
    if (move(longPath, oneLetter)) return folder + letter;
    if (!TakenByAFile(oneLetter)) return folder + longOwn;
  }
  return move(longPath, named) ? folder + namedOwn : folder + longOwn;
}

TShredOutcome TDeletionStep::RunOnOpenFile(const std::wstring& name, const std::wstring& longForm, TFileHandle file) {
  FOutcome = {};
  FOutcome.Result = Placed(name, DeleteOpenFile(name, longForm, std::move(file)));
  return FOutcome;
}

TShredResult TDeletionStep::DeleteOpenFile(const std::wstring& name, const std::wstring& longForm, TFileHandle file) {
  std::wstring current = name;
  try {
    current = WipeName(name, longForm, file.Get());
    EmptyAndStamp(file.Get());
    const bool accepted = FContext.FileIo().Remove(file.Get());
    const DWORD error = GetLastError();
    file.Reset();  // the file goes when its last handle closes
    SetLastError(error);
    return RemovalResult(accepted, L"Cannot delete %1", current, current != name);
  } catch (const std::exception& e) {
    FOutcome.NoteFailure(L"Cannot delete %1", current, ExceptionText(e));
    LeftAt(current);
    return srError;
  }
}

TShredResult TDeletionStep::DeleteFolderKeepingItsName(const std::wstring& folder, const std::wstring& name) {
  const TShredResult result = DeleteFolderWithEntries(folder);
  // A folder that stays (something in it was left alone) is found again under its own name, not under
  // a meaningless one; the reason still names what kept it.
  if (result == srError && folder != name && FContext.FileIo().Move(nullptr, folder, name)) {
    LeftAt(name);
    const std::wstring renamed = ItemDisplayForm(folder) + L"\\";
    if (const size_t at = FOutcome.Reason.find(renamed); at != std::wstring::npos)
      FOutcome.Reason.replace(at, renamed.size(), FOutcome.LeftAs + L"\\");
  }
  return result;
}

TShredResult TDeletionStep::DeleteFolderWithEntries(const std::wstring& folder) {
  TVelFileIterator entries(folder, {.IncludeDirNames = true});
  for (std::wstring entry = entries.Next(); !entry.empty(); entry = entries.Next()) {
    const TShredResult result = Delete(entry);
    if (result != srSuccess) {
      LeftAt(folder);  // the folder stays with what is left in it
      return result;
    }
  }
  // An entry whose name would lead elsewhere once joined to the folder stays, and the folder with it.
  if (const std::vector<TVelRefusedEntry> refused = entries.Refused(); !refused.empty()) {
    for (const TVelRefusedEntry& entry : refused)
      FOutcome.Warnings.push_back(UnholdableNameWarning(entry.Folder, entry.Name));
    FOutcome.Reason = FOutcome.Warnings.back();
    LeftAt(folder);
    return srError;
  }
  FContext.SweepBeforeRemoval(folder);
  return RemovalResultOf(RemoveEntry(folder, {}, FContext.FileIo().Remove), L"Cannot remove the folder %1", folder);
}

TShredResult TDeletionStep::EmptyStampAndDelete(const std::wstring& file) {
  const TRemovalRules rules{.OtherNames = FContext.Settings().ShredHardLinks};
  TRemoval removal;
  {
    // Opened alone to be emptied; where another program holds the file it is still removed, as far as
    // that program shares its deletion, without being emptied.
    TFileHandle entry = OpenEntry(file, GENERIC_READ | GENERIC_WRITE, 0);
    const bool alone = static_cast<bool>(entry);
    if (!alone) entry = OpenEntry(file, 0, ShareEverything);
    if (!entry) return RemovalResult(false, L"Cannot delete %1", file);
    removal = CheckEntry(entry.Get(), file, rules);
    if (alone && removal.Outcome == TRemovalOutcome::Removed && !removal.Link) EmptyAndStamp(entry.Get());
    removal = RemoveCheckedEntry(entry.Get(), removal, rules, FContext.FileIo().Remove);
  }  // the entry goes when its handle closes
  return RemovalResultOf(removal, L"Cannot delete %1", file);
}

TShredResult TDeletionStep::RemovalResultOf(const TRemoval& removal, const std::wstring& failureText,
                                        const std::wstring& path) {
  switch (removal.Outcome) {
    case TRemovalOutcome::Removed: return StillThere(path);
    case TRemovalOutcome::CannotTell: FOutcome.NoteFailure(DisguisedLinkText, path); break;
    case TRemovalOutcome::OtherNames: FOutcome.Reason = TShredder::HardLinksReason(path, removal.Names - 1); break;
    case TRemovalOutcome::Failed:
    case TRemovalOutcome::NotOwned: FOutcome.NoteFailure(failureText, path, removal.Error); break;
  }
  LeftAt(path);
  return srError;
}

TShredResult TDeletionStep::RemovalResult(bool accepted, const std::wstring& failureText, const std::wstring& path,
                                      bool ownName) {
  if (!accepted) {
    FOutcome.NoteFailure(failureText, path, GetLastError());
    LeftAt(path);
    return srError;
  }
  return StillThere(path, ownName);
}

TShredResult TDeletionStep::StillThere(const std::wstring& path, bool ownName) {
  // A deletion that the system accepted while another program holds the file (with delete sharing)
  // only happens when that program lets go; until then the item is there, under this name.
  // A name waiting for deletion answers "access denied", not "not found".
  std::wstring lookup = path;
  if (ownName) {
    const std::wstring folder = FolderOf(path);
    lookup = TExactFolder(folder, FContext.HostFormOfFolder(folder)).PathOf(path.substr(folder.size()));
  }
  if (EntryGone(lookup)) return srSuccess;
  FOutcome.NoteFailure(L"%1 is still there after its deletion (another program may hold it open)", path);
  LeftAt(path);
  return srError;
}

size_t ShredderSupport::LongNameLength(const std::wstring& folder) {
  const std::wstring longPath = LongPathIn(folder);
  return longPath.size() > folder.size() ? longPath.size() - folder.size() : 0;
}
