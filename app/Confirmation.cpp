#include "app/Confirmation.h"

#include <commctrl.h>

#include "base/SystemLibrary.h"
#include "base/VelGeneral.h"
#include "gui/Forms.h"
#include "ui/VelStdCtrls.h"

namespace {

// How many items the question names; the rest are counted.
constexpr size_t ItemsNamed = 5;
// The characters of an item that the question shows on its line: a longer path loses characters of
// its folders' middle, so that the drive and the name stay whole.
constexpr int ItemCharacters = 72;

// Wine's task dialog stands at its owner's top left corner from its second showing on: it is put
// centred on its owner once it is made.
HRESULT CALLBACK CentreOnOwner(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR owner) {
  if (notification == TDN_CREATED && owner) CentreWindowOn(dialog, reinterpret_cast<HWND>(owner));
  return S_OK;
}

using TTaskDialogIndirect = HRESULT(WINAPI*)(const TASKDIALOGCONFIG* config, int* button, int* radioButton,
                                             BOOL* verified);

}  // namespace

std::wstring ConfirmationQuestion(size_t count, const std::wstring& method, int32_t passes) {
  const std::wstring items = count == 1 ? L"1 item" : std::to_wstring(count) + L" items";
  const std::wstring them = count == 1 ? L"It cannot" : L"They cannot";
  const std::wstring inPasses = passes == 1 ? L"1 pass" : std::to_wstring(passes) + L" passes";
  return L"Permanently destroy " + items + L" with " + method + L", in " + inPasses + L"? " + them + L" be recovered.";
}

std::wstring ConfirmationItems(const std::vector<std::wstring>& items) {
  std::wstring text;
  const auto characters = [](const std::wstring& shown) { return static_cast<int>(shown.size()); };
  for (size_t i = 0; i < items.size() && i < ItemsNamed; ++i)
    text += (i ? L"\n" : L"") + VelFitPath(L"", items[i], ItemCharacters, characters);
  if (items.size() > ItemsNamed)
    text += VelFillPlaceholders(L"\n\u2026 and %1 more", {static_cast<int64_t>(items.size() - ItemsNamed)});
  return text;
}

bool ConfirmShredding(HWND owner, const std::vector<std::wstring>& items, const std::wstring& method, int32_t passes) {
  const std::wstring question = ConfirmationQuestion(items.size(), method, passes);
  const std::wstring named = ConfirmationItems(items);
  // By name, so that the manifest's activation context picks version 6 of the common controls.
  const TSystemLibrary library = LoadSystemLibrary(L"COMCTL32.DLL");
  if (const auto taskDialog =
          reinterpret_cast<TTaskDialogIndirect>(reinterpret_cast<void*>(library.Proc("TaskDialogIndirect")))) {
    // No mnemonic on Shred: a second press of the main window's Alt+S must not answer for the user.
    const TASKDIALOG_BUTTON buttons[] = {{IDOK, L"Shred"}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = ConfirmationTitle;
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszMainInstruction = question.c_str();
    config.pszContent = named.c_str();
    config.cButtons = 1;
    config.pButtons = buttons;
    config.nDefaultButton = IDCANCEL;
    config.pfCallback = CentreOnOwner;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(owner);
    int pressed = 0;
    if (SUCCEEDED(taskDialog(&config, &pressed, nullptr, nullptr))) return pressed == IDOK;
  }
  const std::wstring text = question + L"\n\n" + named;
  return MessageBoxW(owner, text.c_str(), ConfirmationTitle, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDOK;
}
