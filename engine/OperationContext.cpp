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
