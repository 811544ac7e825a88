// The report dialog: a title line over a list of file names, shown modally after an operation to
// list what failed. The caller makes lbFiles visible, sets the title and the names, shows the dialog
// modally and destroys it.
#pragma once

#include <functional>
#include <string>

#include "gui/Controls.h"
#include "ui/VelForms.h"

class TFileList_F : public TVelForm {
public:
  explicit TFileList_F(TComponent* owner = nullptr);

  TButton* pbOK;
  TButton* pbCopy;
  TButton* pbSave;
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

  // The report as text: the title, then the names (or the text box's text), one a line.
  std::wstring ReportText();
  // Puts the report on the clipboard; false when the clipboard could not be had.
  bool CopyReport();
  // Writes the report to a file as UTF-8 with Windows line ends; false when it could not be written.
  bool SaveReport(const std::wstring& path);
  // Where "Save..." asks for the file: the system's save dialog unless a test sets another.
  void SetSavePicker(std::function<std::wstring(HWND owner)> picker) { FPickSaveFile = std::move(picker); }

private:
  void pbSaveClick();
  std::function<std::wstring(HWND)> FPickSaveFile;
};

// The report's layout table.
const TFormLayout& ReportLayout();
