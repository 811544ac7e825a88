// The main window: the list of items to shred, the method, the run and its Break button.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/StopQuestion.h"
#include "run/RunRecord.h"
#include "engine/Shredder.h"
#include "gui/DropTarget.h"
#include "gui/FileDialogs.h"
#include "gui/Forms.h"
#include "ui/VelStdCtrls.h"

class TForm1 : public TForm {
public:
  // arguments: the command line without the program's own path.
  TForm1(TComponent* owner, std::vector<std::wstring> arguments);
  ~TForm1() override;

  TVelPathListBox* lst1;
  TButton* btn3;
  TButton* btn5;
  TVelPathLabel* lbl1;
  TButton* btn1;
  TComboBox* cbb1;
  TButton* btn2;
  TButton* btn4;
  TCheckBox* chk1;
  TButton* btnAddFiles;
  TButton* btnAddFolder;
  TCheckBox* chk2;  // Verify
  TDropFileTarget* DropFileTarget1;
  TShredder* ShredderObj;

  bool Beenden() const { return beenden; }

  void FormCreate();
  void DropFileTarget1Drop();
  void btn1Click();
  void btn2Click();
  void btn3Click();
  void btn4Click();
  void btn5Click();
  void btnAddFilesClick();
  void btnAddFolderClick();

  // Takes arguments as the command line gives them: a switch chooses the method, the rest are items.
  void TakeArguments(const std::vector<std::wstring>& arguments);
  // Appends the items that the list does not hold yet (by their full form, letters without case), in
  // their order, and each of them once; empty names name nothing.
  void AddItems(const std::vector<std::wstring>& names);
  // Where "Add files..." and "Add folder..." get their items: the system's dialog unless a test sets
  // another.
  using TItemPicker = std::function<std::vector<std::wstring>(HWND owner, TPickKind kind)>;
  void SetItemPicker(TItemPicker picker) { FPickItems = std::move(picker); }

  // The text of the about box.
  static std::wstring AboutText();

  // Asks where to save the record of a run; empty when the user chose nothing. Replaceable, so that a
  // test can answer.
  std::function<std::wstring()> ChooseRecordFile;

protected:
  // Takes the arguments that another start of the program hands over (brisan /ADD).
  bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  class TRunView;  // what the window shows of a run

  // Enables the controls that may not act while a run works through the list.
  void GuardRun(bool running);
  void FormCloseQuery(bool& canClose);
  // Shows a run's report: the title, a line for each item, and "Save record..." for the record of the
  // whole run.
  void ShowReport(const std::wstring& title, const std::vector<std::wstring>& lines,
                  const std::vector<TRecordEntry>& record);
  // The report of a run that the user stopped: what was shredded, and what was left and why.
  void ReportStop(const std::vector<std::wstring>& shredded, const std::vector<std::wstring>& failed,
                  const std::vector<std::wstring>& unstarted, const std::vector<std::wstring>& warned,
                  const std::vector<TRecordEntry>& record);
  // Writes the run's record where the user chooses; says so when it cannot.
  void SaveRecord(const std::vector<TRecordEntry>& record);
  bool ListKeyDown(WORD key);
  void ListContextMenu(POINT at);

  std::vector<std::wstring> FArguments;
  // Handed-over names that were not listed, with why, for the next run's report.
  std::vector<std::wstring> FRefusedHandOvers;
  TItemPicker FPickItems = PickItems;
  bool beenden = false;
  bool FRunning = false;
  bool FCloseAfterRun = false;  // the user chose to stop the run and close
  // Asked when the window is closed during a run; made by the first such close, gone with the run.
  std::unique_ptr<TStopQuestion> FStopQuestion;
};

// Why a name that another program handed over (brisan /ADD) was not listed: it leaned on a current folder.
inline constexpr wchar_t RelativeHandOverText[] = L"not listed: it was handed over without its full path";

// The main window's layout table.
const TFormLayout& MainWindowLayout();

// The combo index that a command-line switch selects, or -1 when the argument is no switch.
int SwitchIndex(const std::wstring& argument);

// The arguments of the process's command line, split by the system's rules, without the program.
std::vector<std::wstring> CommandLineArguments();
