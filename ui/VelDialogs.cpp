#include "ui/VelDialogs.h"

#include "base/SystemLibrary.h"
#include "base/VelGeneral.h"
#include "gui/Forms.h"

namespace {

// Held only from VelLoadTaskDialog to VelUnloadTaskDialog, that is while one message box is up.
TSystemLibrary TaskDialogLibrary;
TVelTaskDialogFunc TaskDialogEntry = nullptr;
TVelDialogSeams Seams;

// Indexed by TMsgDlgType.
const wchar_t* const KindTitles[] = {L"Warning", L"Error", L"Information", L"Confirm", nullptr};
const PCWSTR KindIcons[] = {TD_WARNING_ICON, TD_ERROR_ICON, TD_INFORMATION_ICON, IDI_QUESTION, nullptr};

// The task dialog's common buttons for the GUI layer's button set; the others have no counterpart.
TASKDIALOG_COMMON_BUTTON_FLAGS CommonButtons(TMsgDlgButtons buttons) {
  struct TPair {
    TMsgDlgBtn Button;
    TASKDIALOG_COMMON_BUTTON_FLAGS Flag;
  };
  static const TPair Pairs[] = {{mbYes, TDCBF_YES_BUTTON},       {mbNo, TDCBF_NO_BUTTON},
                                {mbOK, TDCBF_OK_BUTTON},         {mbCancel, TDCBF_CANCEL_BUTTON},
                                {mbAbort, TDCBF_CLOSE_BUTTON},   {mbRetry, TDCBF_RETRY_BUTTON}};
  TASKDIALOG_COMMON_BUTTON_FLAGS flags = 0;
  for (const TPair& pair : Pairs)
    if (MsgDlgHas(buttons, pair.Button)) flags |= pair.Flag;
  return flags;
}

std::wstring ReplaceAll(const std::wstring& text, const std::wstring& from, const std::wstring& to) {
  std::wstring result;
  size_t start = 0;
  for (size_t found; (found = text.find(from, start)) != std::wstring::npos; start = found + from.size())
    result.append(text, start, found - start).append(to);
  return result.append(text, start, std::wstring::npos);
}

}  // namespace

void VelSetDialogSeams(TVelDialogSeams seams) { Seams = std::move(seams); }

bool VelLoadTaskDialog() {
  if (TaskDialogLibrary.Loaded()) return true;
  // By name, so that the manifest's activation context picks version 6, which has the task dialog.
  TSystemLibrary library = LoadSystemLibrary(L"COMCTL32.DLL");
  if (!library.Loaded()) return false;
  auto found = reinterpret_cast<TVelTaskDialogFunc>(reinterpret_cast<void*>(library.Proc("TaskDialog")));
  if (Seams.TaskDialogEntry) found = Seams.TaskDialogEntry(found);
  if (!found) return false;  // the library goes with `library`
  TaskDialogLibrary = std::move(library);
  TaskDialogEntry = found;
  return true;
}

void VelUnloadTaskDialog() {
  TaskDialogEntry = nullptr;
  TaskDialogLibrary = TSystemLibrary();
}

bool VelTaskDialogLoaded() { return TaskDialogLibrary.Loaded(); }

std::wstring VelReflowMessageText(const std::wstring& text) {
  if (!(Seams.OsIsVista ? Seams.OsIsVista() : VelOsIsVista())) return text;
  // Paragraph breaks are parked on a lone CR while the single breaks are joined.
  std::wstring result = ReplaceAll(text, L"\r\n\r\n", L"\r");
  result = ReplaceAll(result, L"\r\n ", L" ");
  result = ReplaceAll(result, L" \r\n", L" ");
  result = ReplaceAll(result, L"\r\n", L" ");
  return ReplaceAll(result, L"\r", L"\r\n\r\n");
}

int VelTaskDialog(const std::wstring& title, const std::wstring& mainInstruction, const std::wstring& content,
                  TASKDIALOG_COMMON_BUTTON_FLAGS buttons, PCWSTR icon) {
  VelLoadTaskDialog();
  const std::wstring text = VelReflowMessageText(content);
  const std::wstring windowTitle = title.empty() ? Application().Title() : title;
  int pressed = 0;
  // The result code says nothing that the pressed button (0 when none was stored) does not.
  if (TaskDialogEntry)
    TaskDialogEntry(nullptr, nullptr, windowTitle.c_str(), mainInstruction.c_str(), text.c_str(), buttons, icon,
                    &pressed);
  VelUnloadTaskDialog();
  return pressed;
}

int VelMessageBox(const std::wstring& text, TMsgDlgType kind, TMsgDlgButtons buttons, int32_t /*helpContext*/) {
  const bool haveTaskDialog = VelLoadTaskDialog();
  const std::wstring message = VelReflowMessageText(text);
  if (!haveTaskDialog) return MessageDlg(message, kind, buttons);
  const std::wstring title = KindTitles[kind] ? KindTitles[kind] : Application().Title();
  const int pressed = VelTaskDialog(title, L"", message, CommonButtons(buttons), KindIcons[kind]);
  VelUnloadTaskDialog();
  return pressed;
}

int VelInformationBox(const std::wstring& text) {
  return VelMessageBox(text, mtInformation, MsgDlgButtons({mbOK}), 0);
}
