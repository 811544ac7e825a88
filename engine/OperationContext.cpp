// The check of the user's cancel that every operation of the shredder makes, and the guard of its steps.
#include "engine/OperationContext.h"

#include "base/Exception.h"

void CheckForUserCancel(TShredder& shredder, IShredProgress* ownDlg, IShredProgress* progressDlg,
                        bool& userCancelled) {
  bool cancel = (ownDlg && ownDlg->CancelAsked()) || (progressDlg && progressDlg->CancelAsked());
  if (!cancel && shredder.OnCheckForUserCancel()) {
    shredder.OnCheckForUserCancel()(&shredder, userCancelled);
    cancel = userCancelled;
  }
  if (cancel) throw EUserCancel();
}

TShredResult GuardedStep(TShredOutcome& outcome, const std::function<TShredResult()>& step,
                         const std::wstring& failureText, const std::wstring& path) {
  try {
    return step();
  } catch (const EUserCancel& e) {
    outcome.Reason = e.Message();
    return srUserCancel;
  } catch (const std::exception& e) {
    // Anything else (a host's handler that threw, no memory for a block) left the work unfinished:
    // that is an error, not a cancel.
    outcome.NoteFailure(failureText, path, ExceptionText(e));
  } catch (...) {
    outcome.NoteFailure(failureText, path);
  }
  return srError;
}
