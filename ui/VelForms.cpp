#include "ui/VelForms.h"

#include "ui/Veli18n.h"

void TVelForm::DoCreate() {
  TForm::DoCreate();
  VelTranslateComponent(*this);
}
