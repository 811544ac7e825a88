// The failure texts of an operation's outcome, and the guard of its steps.
#include "engine/ShredOutcome.h"

#include <exception>

#include "base/Exception.h"
#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "engine/EngineSupport.h"
#include "util/ItemPath.h"

void TShredOutcome::NoteFailure(const std::wstring& text, const std::wstring& path, const std::wstring& why) {
  Reason = VelFillPlaceholders(VelTranslateText(text), {ItemShownForm(path)});
  if (!why.empty()) Reason += L": " + why;
}

void TShredOutcome::NoteFailure(const std::wstring& text, const std::wstring& path, unsigned long error) {
  NoteFailure(text, path, ShredderSupport::SystemErrorText(error));
}

void TShredOutcome::Stays(const std::wstring& path) {
  Place = TItemPlace::OwnName;
  LeftAs = ItemDisplayForm(path);
}

TShredResult TShredOutcome::Take(const TShredOutcome& step) {
  Reason = step.Reason;
  Place = step.Place;
  LeftAs = step.LeftAs;
  Counts += step.Counts;
  Registry += step.Registry;
  Warnings.insert(Warnings.end(), step.Warnings.begin(), step.Warnings.end());
  Failed.insert(Failed.end(), step.Failed.begin(), step.Failed.end());
  if (step.LastOverwrite != 0) LastOverwrite = step.LastOverwrite;
  if (step.Reserve != 0) Reserve = step.Reserve;
  return step.Result;
}

TShredResult TShredOutcome::Guarded(const std::function<TShredResult()>& step, const std::wstring& failureText,
                                    const std::wstring& path) {
  try {
    return step();
  } catch (const EUserCancel& e) {
    Reason = e.Message();
    return srUserCancel;
  } catch (const std::exception& e) {
    // Anything else (a host's handler that threw, no memory for a block) left the work unfinished:
    // that is an error, not a cancel.
    NoteFailure(failureText, path, ExceptionText(e));
  } catch (...) {
    NoteFailure(failureText, path);
  }
  return srError;
}
