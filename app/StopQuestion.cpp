#include "app/StopQuestion.h"

namespace {

const TFormLayout StopQuestionLayout = {
    StopQuestionTitle, 320, 79, bsSingle, true,
    {
        {MakeControl<TLabel>, L"lblQuestion", nullptr, 12, 14, 296, 13, StopQuestionText, -1, 0},
        {MakeControl<TButton>, L"btnYes", nullptr, 152, 42, 75, 25, L"&Yes", 0, 0},
        {MakeControl<TButton>, L"btnNo", nullptr, 233, 42, 75, 25, L"&No", 1, lfDefault | lfCancel},
    },
};

}  // namespace

TStopQuestion::TStopQuestion(HWND owner, TNotifyEvent onYes) : TForm(nullptr) {
  BuildLayout(StopQuestionLayout);
  lblQuestion = Find<TLabel>(L"lblQuestion");
  btnYes = Find<TButton>(L"btnYes");
  btnNo = Find<TButton>(L"btnNo");
  SetOwnerWindow(owner);
  btnYes->SetOnClick([this, onYes = std::move(onYes)] {
    Hide();
    onYes();
  });
  btnNo->SetOnClick([this] { Hide(); });
  DoCreate();
}

void TStopQuestion::Ask() {
  // Asked anew, it opens centred on the window it belongs to, wherever that stands now; asked again
  // while it is open, it stays where the user left it.
  if (!Open()) {
    if (const HWND owner = GetWindow(Handle(), GW_OWNER)) CentreWindowOn(Handle(), owner);
  }
  ShowForm();
  SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetActiveWindow(Handle());
  SetFocus(btnNo->Handle());
}

bool TStopQuestion::Open() { return IsWindowVisible(Handle()); }
