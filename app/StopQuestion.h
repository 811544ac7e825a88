// The question asked when the main window is closed during a run: whether the run stops after the
// current item. It waits for its answer without holding the run up: the run goes on while it is open,
// and reads the answer before its next item.
#pragma once

#include <windows.h>

#include "gui/Forms.h"

class TStopQuestion : public TForm {
public:
  // owner: the window that it stays above; onYes: called when the user answers Yes. No, Esc and the
  // close box leave the run as it is.
  TStopQuestion(HWND owner, TNotifyEvent onYes);

  TLabel* lblQuestion;
  TButton* btnYes;
  TButton* btnNo;

  // Shows the question centred on its owner, or brings it back above the windows that opened since,
  // active with No (the default) focused.
  void Ask();
  // Whether it waits for an answer.
  bool Open();
};

// The question's text and title.
inline constexpr wchar_t StopQuestionText[] = L"A run is in progress. Stop after the current item?";
inline constexpr wchar_t StopQuestionTitle[] = L"Run in progress";
