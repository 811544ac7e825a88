/*
 * Shows the system's save and open dialogs and turns the chosen shell items into file system paths
 * through PathOf. COM must be initialized on the calling thread. A failure to create or show the
 * dialog gives the same empty result as a cancel.
 */
#include "gui/FileDialogs.h"

#include <shobjidl.h>

#include "base/ComPtr.h"

namespace {

std::wstring PathOf(IShellItem* item) {
  std::wstring path;
  PWSTR name = nullptr;
  // The shell allocates the name and the caller must free it; an item without a file system path
  // leaves the result empty.
  if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) && name) {
    path = name;
    CoTaskMemFree(name);
  }
  return path;
}

}  // namespace

std::wstring PickSaveFile(HWND owner, const std::wstring& suggestedName) {
  TComPtr<IFileSaveDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                              reinterpret_cast<void**>(dialog.Put()))))
    return {};
  const COMDLG_FILTERSPEC types[] = {{L"Text files", L"*.txt"}, {L"All files", L"*.*"}};
  dialog->SetFileTypes(2, types);
  // Appended when the user types no extension: "list" is saved as "list.txt".
  dialog->SetDefaultExtension(L"txt");
  dialog->SetFileName(suggestedName.c_str());
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Added to the options read before, so that the dialog's own defaults stay in force.
  dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_OVERWRITEPROMPT | FOS_NOCHANGEDIR);
  TComPtr<IShellItem> chosen;
  if (FAILED(dialog->Show(owner)) || FAILED(dialog->GetResult(chosen.Put()))) return {};
  return PathOf(chosen.Get());
}

std::vector<std::wstring> PickItems(HWND owner, TPickKind kind) {
  std::vector<std::wstring> paths;
  TComPtr<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(dialog.Put()))))
    return paths;
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Only what has a path can be shredded: no libraries, no virtual folders.
  options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
  // A folder is picked singly; only files may be chosen several at once, and they must exist.
  options |= kind == TPickKind::Folder ? FOS_PICKFOLDERS : FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST;
  dialog->SetOptions(options);
  dialog->SetTitle(kind == TPickKind::Folder ? L"Add folder" : L"Add files");
  if (FAILED(dialog->Show(owner))) return paths;  // cancelled, too

  TComPtr<IShellItemArray> chosen;
  if (FAILED(dialog->GetResults(chosen.Put()))) return paths;
  DWORD count = 0;
  chosen->GetCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    TComPtr<IShellItem> item;
    // An item that cannot be fetched or has no path is skipped, so the result may be shorter than
    // the selection.
    if (SUCCEEDED(chosen->GetItemAt(i, item.Put()))) {
      const std::wstring path = PathOf(item.Get());
      if (!path.empty()) paths.push_back(path);
    }
  }
  return paths;
}
