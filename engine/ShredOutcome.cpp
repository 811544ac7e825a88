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
