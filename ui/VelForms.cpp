/*
 * Translates a window after its creation step, so OnCreate's changes are already in place.
 */
#include "ui/VelForms.h"

#include "base/Veli18n.h"

void TVelForm::DoCreate() {
  TForm::DoCreate();
  VelTranslateComponent(*this);
}
