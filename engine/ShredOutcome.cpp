// The failure texts of an operation's outcome.
#include "engine/ShredOutcome.h"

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
  return step.Result;
}
