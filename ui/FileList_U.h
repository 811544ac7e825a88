// The report dialog: a title line over a list of file names, shown modally after an operation to
// list what failed. The caller makes lbFiles visible, sets the title and the names, shows the dialog
// modally and destroys it.
#pragma once

#include "gui/Controls.h"
#include "ui/VelForms.h"

class TFileList_F : public TVelForm {
public:
  explicit TFileList_F(TComponent* owner = nullptr);

  TButton* pbOK;
  // Saves a record of what the report is about; hidden until a report has one to save.
  TButton* pbSaveRecord;
  TLabel* lblTitle;
  TPanel* pnlPlaceholder;
  TListBox* lbFiles;
  // A read-only text box for reports of free text (the shred run's failures); hidden until a report
  // shows it in place of the list.
  TMemo* reReport;

  // Each showing: the list (or the text box) fills the panel, and every name takes its long form.
  void FormShow();
};
