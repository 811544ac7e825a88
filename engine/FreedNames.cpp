// The sweep of a free-space run: while the run holds the drive full, every folder of the drive gets
// sweep files until it has no freed name slot left, for the names of files deleted long before.
#include "engine/FreedNames.h"

#include <algorithm>

#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "engine/EngineSupport.h"
#include "engine/NameSweep.h"
#include "engine/OperationContext.h"
#include "engine/SweepFiles.h"
#include "util/ItemPath.h"

using namespace ShredderSupport;

namespace {

// The lengths of the files that fill a folder's freed slots on a full drive, round by round (0: a file
// of a single FAT slot). A new name goes into the first run of free slots that is long enough for it,
// so one round of single slots fills every freed slot of a FAT folder. Elsewhere (exFAT) a name takes
// a file entry, a stream entry and one entry for each 15 characters: names of 1, 2 and 3 such entries
// (of 12, 30 and 45 characters), the longest first, fill the runs that one length alone would leave a
// piece of at their end.
std::vector<std::vector<size_t>> FreedSlotRounds(TFolderFormat format) {
  if (format == TFolderFormat::Fat) return {{0}};
  return {{0}, {30, 0}, {45, 30, 0}};
}

// What bounds the files of each length that a folder of a full drive is given: the folder itself. A
// FAT folder holds at most 65,536 directory slots (an exFAT folder is held to as many); elsewhere a
// folder gets at most two for each of its entries and 16 more (an entry's freed neighbours in the
// index, and the room of a block that holds few). A full drive refuses the next file well before either.
constexpr int64_t MostFatSlots = 65536;
constexpr int64_t FreedFilesPerEntry = 2;
constexpr int64_t FreedFilesAtLeast = 16;

// Makes sweep files of each length in turn in the folder, each until the folder refuses one for want
// of room or `most` are made, and keeps them open in `files`. False with the error when the folder
// refused one for another reason.
bool FillFreedSlots(const std::wstring& folder, const std::vector<size_t>& lengths, int64_t most,
                    std::vector<TFileHandle>& files, DWORD& error) {
  for (const size_t length : lengths) {
    for (int64_t made = 0, attempts = 0; made < most;) {
      TFileHandle file = MakeSweepFile(folder + (length == 0 ? SlotFileName() : NameSweepFileName({}, length)), error);
      if (!file) {
        if (error == ERROR_FILE_EXISTS && ++attempts < NameAttempts) continue;
        if (RefusedForRoom(error)) break;
        return false;
      }
      files.push_back(std::move(file));
      ++made;
      attempts = 0;
    }
  }
  return true;
}

// The folders of the drive below its root (with their trailing backslashes), the root first, that a
// sweep of freed names goes through: hidden and system folders too, never a link or what it leads to,
// nor `skip` (a run's own folder) and the sweep's holding folders. Those that cannot be opened to be
// listed go to `unreached`.
std::vector<std::wstring> FoldersOfDrive(const std::wstring& root, const std::wstring& skip,
                                         std::vector<std::wstring>& unreached) {
  std::vector<std::wstring> folders, pending{root};
  while (!pending.empty()) {
    const std::wstring folder = std::move(pending.back());
    pending.pop_back();
    const TFileHandle listing(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!listing) {
      unreached.push_back(folder);
      continue;
    }
    folders.push_back(folder);
    const size_t below = pending.size();
    VelForEachFound(folder + L"*", [&](const WIN32_FIND_DATAW& found) {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsNameSweepFolderName(found.cFileName)) return;
      const std::wstring path = folder + found.cFileName;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || LinkKindOf(path) != TLinkKind::None ||
          SameName(path + L'\\', skip))
        return;
      pending.push_back(path + L'\\');
    });
    std::reverse(pending.begin() + static_cast<ptrdiff_t>(below), pending.end());  // in the listing's order
  }
  return folders;
}

}  // namespace

bool FillFreedNames(const TOperationContext& context, const std::wstring& folder, TFolderFormat format, size_t entries,
                    std::vector<TFileHandle>& files, DWORD& error) {
  const bool slots = format != TFolderFormat::Index;
  const int64_t most = slots ? MostFatSlots : FreedFilesPerEntry * static_cast<int64_t>(entries) + FreedFilesAtLeast;
  for (const std::vector<size_t>& round : FreedSlotRounds(format)) {
    const bool filled = FillFreedSlots(folder, round, most, files, error);
    files.clear();
    if (!filled) return false;
    context.Pump();
  }
  return true;
}

void TNameSweep::SweepFreedNames(const TOperationContext& context, const std::wstring& root, const std::wstring& skip,
                                 IShredProgress* dialog, const std::wstring& title, bool& userCancelled) {
  if (!FOn) return;
  std::vector<std::wstring> unreached;
  const std::vector<std::wstring> folders = FoldersOfDrive(SweepKey(root), SweepKey(skip), unreached);
  const int64_t total = static_cast<int64_t>(folders.size());
  if (dialog) dialog->SetProgressBounds(0, total);
  for (int64_t k = 0; k < total; ++k) {
    if (dialog) {
      dialog->SetProgressTitle(title + L" - " +
                               VelFillPlaceholders(VelTranslateText(L"names: folder %1 of %2"), {k + 1, total}));
      dialog->SetProgressPosition(k);
    }
    if (SweepFolder(context, folders[static_cast<size_t>(k)], 0, 0, {}, FSweptBeforeRemoval.Warnings, true))
      ++FSweptBeforeRemoval.Swept;
    context.Pump();
    // A cancel stops the run once the folder that it came in is done (every file of the sweep went
    // with it), also after the last folder: nothing after this part asks again before the run ends.
    context.CheckForUserCancel(nullptr, dialog, userCancelled);
  }
  if (dialog) dialog->SetProgressPosition(total);
  for (std::wstring& folder : unreached) FSweptBeforeRemoval.Unreached.push_back(ItemDisplayForm(folder));
}
