// Message boxes: the system's task dialog where the common controls offer it, the GUI layer's
// standard message dialog otherwise.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>

#include "gui/Dialogs.h"

// The TaskDialog export of COMCTL32.
using TVelTaskDialogFunc = HRESULT(WINAPI*)(HWND owner, HINSTANCE instance, PCWSTR windowTitle,
                                            PCWSTR mainInstruction, PCWSTR content,
                                            TASKDIALOG_COMMON_BUTTON_FLAGS buttons, PCWSTR icon, int* button);

// Shows the text with the icon and title of its kind and the buttons of the set; waits for the answer.
// On the task-dialog path the result is the system's button identifier (IDOK, IDCANCEL, IDRETRY,
// IDYES, IDNO, IDCLOSE; 0 when the dialog failed), Ignore, All, NoToAll, YesToAll and Help are dropped
// and Abort becomes a Close button. Otherwise it is the standard dialog's modal result. OK, Cancel,
// Retry, Yes and No give the same numbers on both paths. No help file is attached: the help context
// has no effect on either path.
int VelMessageBox(const std::wstring& text, TMsgDlgType kind, TMsgDlgButtons buttons, int32_t helpContext);
// The information kind with only an OK button.
int VelInformationBox(const std::wstring& text);

// Calls the task dialog without owner: an empty title becomes the application's title. Returns the
// pressed button, 0 when there is none (no task dialog, or it failed).
int VelTaskDialog(const std::wstring& title, const std::wstring& mainInstruction, const std::wstring& content,
                  TASKDIALOG_COMMON_BUTTON_FLAGS buttons, PCWSTR icon);
// Loads COMCTL32 from the system folder and finds its task dialog; true when it is there. The
// library is held until VelUnloadTaskDialog, which each message box calls once it is closed.
bool VelLoadTaskDialog();
void VelUnloadTaskDialog();
// Whether the library is held now (only while a message box is up).
bool VelTaskDialogLoaded();

// On the systems whose version code is Vista's, the task dialog wraps the text itself: single line
// breaks become spaces (without doubling a space beside them), an empty line between paragraphs
// stays one empty line. Elsewhere the text is returned unchanged.
std::wstring VelReflowMessageText(const std::wstring& text);

// Where the message boxes take the task dialog from and what they ask about the system; tests set
// them to capture the calls and to choose the system. Empty members mean the real thing.
struct TVelDialogSeams {
  // Given the export found in the loaded library (may be null), the entry to use; null: none.
  std::function<TVelTaskDialogFunc(TVelTaskDialogFunc found)> TaskDialogEntry;
  std::function<bool()> OsIsVista;
};
void VelSetDialogSeams(TVelDialogSeams seams);
