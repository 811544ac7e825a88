#include "app/ShredRun.h"

#include <windows.h>

#include "gui/Forms.h"
#include "util/VelGeneral.h"

std::wstring ShortenForDisplay(const std::wstring& text, int maxLength) {
  const int length = static_cast<int>(text.size());
  if (length <= maxLength) return text;
  const int half = maxLength / 2 - 2;
  if (half <= 0) return L"...";
  return text.substr(0, half) + L"..." + text.substr(text.size() - (half + 1));
}

void OverwriteFolderSlacks(TShredder& shredder, const std::wstring& folder, const std::wstring& mask, bool recurse) {
  Application().ProcessMessages();
  std::wstring dir = folder;
  if (!dir.empty() && dir.back() != L'\\') dir += L'\\';

  VelForEachFound(dir + mask, [&](const WIN32_FIND_DATAW& entry) {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) shredder.OverwriteFileSlack(dir + entry.cFileName);
  });
  if (!recurse) return;
  VelForEachFound(dir + L"*.*", [&](const WIN32_FIND_DATAW& entry) {
    const DWORD attributes = entry.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      OverwriteFolderSlacks(shredder, dir + entry.cFileName, mask, true);
  });
}

TShredResult ShredItem(TShredder& shredder, const std::wstring& item, bool silent) {
  const DWORD attributes = GetFileAttributesW(item.c_str());
  const bool isLink = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  // A link is destroyed as a link: what lies behind it is not the user's choice.
  if (VelDirExists(item)) {
    if (!isLink) OverwriteFolderSlacks(shredder, item, L"*.*", true);
  } else if (!isLink) {
    shredder.OverwriteFileSlack(item);
  }
  const TShredResult result = shredder.DestroyFileOrDir(item, false, silent, false);
  // An overwrite whose deletion step failed still counts as a success for the engine; for the user
  // the item is not gone, and that is what a run reports.
  if (result == srSuccess && GetFileAttributesW(item.c_str()) != INVALID_FILE_ATTRIBUTES) return srError;
  return result;
}
