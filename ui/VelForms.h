// The base of the library's windows: each new window passes through the translation hook.
#pragma once

#include "gui/Forms.h"

class TVelForm : public TForm {
public:
  using TForm::TForm;

  // The framework's creation step (OnCreate), then the translation of the finished window.
  void DoCreate() override;
};
