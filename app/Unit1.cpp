#include "app/Unit1.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>

#include "app/Confirmation.h"
#include "app/Settings.h"
#include "app/ShellEntries.h"
#include "app/SingleInstance.h"
#include "app/WindowPlacement.h"
#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "brisan_version.h"
#include "engine/EngineSupport.h"
#include "engine/ShredMethods.h"
#include "gui/PopupMenu.h"
#include "run/ListRun.h"
#include "run/ShredRun.h"
#include "ui/FileList_U.h"
#include "ui/ProgressWindows.h"
#include "ui/TaskbarProgress.h"
#include "util/ItemPath.h"


namespace {

// The entry chosen when the window opens: US DoD 5220.22-M (E) 3x.
constexpr int DefaultMethodIndex = WindowIndexOf(smUSDOD_E);
constexpr int LastMethodIndex = WindowMethodCount() - 1;

// What the window remembers: the method's entry in the list, and "Show progress".
constexpr TSetting MethodSetting{L"Method", DefaultMethodIndex, LastMethodIndex};
constexpr TSetting ShowProgressSetting{L"ShowProgress", 0, 1};
constexpr TSetting VerifySetting{L"Verify", 0, 1};

const TFormLayout MainLayout = {
    L"Brisan " BRISAN_VERSION_SHORT, 614, 570, bsSizeable, true,
    {
        // The list grows with the window; the controls keep their distances to the edges nearest them.
        {MakeControl<TVelPathListBox>, L"lst1", nullptr, 3, 40, 561, 385, L"", 5, lfMultiSelect | lfAnchorAll},
        {MakeControl<TButton>, L"btn3", nullptr, 216, 8, 75, 25, L"&Break", 3, lfHidden},
        {MakeControl<TButton>, L"btn5", nullptr, 456, 14, 89, 25, L"Remove from list", 7, lfAnchorRightTop},
        // As wide as the window less its margins, so that the status line is cut to the room it has.
        {MakeControl<TVelPathLabel>, L"lbl1", nullptr, 19, 432, 576, 13, L"", -1,
         lfNoAutoSize | lfAnchorLeftRightBottom},
        {MakeControl<TButton>, L"btn1", nullptr, 16, 464, 75, 25, L"&Shredder", 0, lfAnchorLeftBottom},
        {MakeControl<TComboBox>, L"cbb1", nullptr, 112, 464, 177, 21, L"", 1, lfAnchorLeftBottom},
        {MakeControl<TButton>, L"btn2", nullptr, 304, 464, 75, 25, L"&Close", 2, lfAnchorLeftBottom},
        {MakeControl<TButton>, L"btn4", nullptr, 448, 464, 75, 25, L"&About", 6, lfAnchorRightBottom},
        {MakeControl<TCheckBox>, L"chk1", nullptr, 16, 504, 97, 17, L"Show progress", 4, lfAnchorLeftBottom},
        {MakeControl<TButton>, L"btnAddFiles", nullptr, 16, 14, 84, 25, L"Add &files\u2026", 8, 0},
        {MakeControl<TButton>, L"btnAddFolder", nullptr, 108, 14, 92, 25, L"Add f&older\u2026", 9, 0},
        {MakeControl<TCheckBox>, L"chk2", nullptr, 128, 504, 97, 17, L"Verify", 10, lfAnchorLeftBottom},
    },
};

std::vector<std::wstring> Joined(std::vector<std::wstring> first, const std::vector<std::wstring>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Asks with the system's save dialog, over the active window, where the record goes.
std::wstring AskForRecordFile() {
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring suggested = L"record.jsonl";
  std::copy(suggested.begin(), suggested.end(), file.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = GetActiveWindow();
  dialog.lpstrFilter = L"JSON lines (*.jsonl)\0*.jsonl\0All files (*.*)\0*.*\0";
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrDefExt = L"jsonl";
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  return GetSaveFileNameW(&dialog) ? std::wstring(file.data()) : std::wstring();
}

}  // namespace

const TFormLayout& MainWindowLayout() { return MainLayout; }

int SwitchIndex(const std::wstring& argument) { return WindowIndexOfSwitch(VelAsciiUpper(argument)); }

std::vector<std::wstring> CommandLineArguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(argv[i]);
  LocalFree(argv);
  return arguments;
}

TForm1::TForm1(TComponent* owner, std::vector<std::wstring> arguments)
    : TForm(owner), FArguments(std::move(arguments)) {
  BuildLayout(MainLayout);
  lst1 = Find<TVelPathListBox>(L"lst1");
  btn3 = Find<TButton>(L"btn3");
  btn5 = Find<TButton>(L"btn5");
  lbl1 = Find<TVelPathLabel>(L"lbl1");
  btn1 = Find<TButton>(L"btn1");
  cbb1 = Find<TComboBox>(L"cbb1");
  btn2 = Find<TButton>(L"btn2");
  btn4 = Find<TButton>(L"btn4");
  chk1 = Find<TCheckBox>(L"chk1");
  btnAddFiles = Find<TButton>(L"btnAddFiles");
  btnAddFolder = Find<TButton>(L"btnAddFolder");
  chk2 = Find<TCheckBox>(L"chk2");
  RestoreWindowPlacement(*this);
  for (const TShredMethodName& name : ShredMethodNames())
    if (name.WindowTitle) cbb1->Add(name.WindowTitle);
  // What the user chose last time; a switch on the command line still wins (FormCreate).
  cbb1->SetItemIndex(static_cast<int>(ReadSetting(MethodSetting)));
  chk1->SetChecked(ReadSetting(ShowProgressSetting) != 0);
  chk2->SetChecked(ReadSetting(VerifySetting) != 0);

  DropFileTarget1 = new TDropFileTarget(this);
  DropFileTarget1->SetName(L"DropFileTarget1");
  DropFileTarget1->SetDragTypes(dtCopy | dtLink);
  DropFileTarget1->SetOptimizedMove(true);
  ShredderObj = new TShredder(this);
  ShredderObj->SetName(L"ShredderObj");
  ShredderObj->SetIntSegmentLength(1048576);
  // The run's progress windows stay above this window and hand the activation back to it. One that
  // opens while the question on closing waits for its answer does not cover the question.
  TProgressDisplay display = VelProgressWindows(Handle());
  display.Show = [this, show = std::move(display.Show)](TProgressKind kind, const std::wstring& title, int64_t max) {
    std::unique_ptr<IShredProgress> progress = show(kind, title, max);
    if (FStopQuestion && FStopQuestion->Open()) FStopQuestion->Ask();
    return progress;
  };
  ShredderObj->SetDisplay(std::move(display));

  btn1->SetOnClick([this] { btn1Click(); });
  btn2->SetOnClick([this] { btn2Click(); });
  btn3->SetOnClick([this] { btn3Click(); });
  btn4->SetOnClick([this] { btn4Click(); });
  btn5->SetOnClick([this] { btn5Click(); });
  btnAddFiles->SetOnClick([this] { btnAddFilesClick(); });
  btnAddFolder->SetOnClick([this] { btnAddFolderClick(); });
  cbb1->SetOnChange([this] { WriteSetting(MethodSetting, static_cast<DWORD>(cbb1->ItemIndex())); });
  chk1->SetOnClick([this] { WriteSetting(ShowProgressSetting, chk1->Checked() ? 1 : 0); });
  chk2->SetOnClick([this] { WriteSetting(VerifySetting, chk2->Checked() ? 1 : 0); });
  lst1->SetOnKeyDown([this](WORD key) { return ListKeyDown(key); });
  lst1->SetOnContextMenu([this](POINT at) { ListContextMenu(at); });
  DropFileTarget1->SetOnDrop([this] { DropFileTarget1Drop(); });
  SetOnCreate([this] { FormCreate(); });
  SetOnCloseQuery([this](bool& canClose) { FormCloseQuery(canClose); });
  ChooseRecordFile = AskForRecordFile;
  DoCreate();
}

TForm1::~TForm1() {
  // The registration holds the drop target until it is revoked, which needs the list's window.
  DropFileTarget1->Unregister();
}

void TForm1::FormCreate() {
  beenden = false;
  DropFileTarget1->Register(lst1);
  TakeArguments(FArguments);
}

void TForm1::TakeArguments(const std::vector<std::wstring>& arguments) {
  std::vector<std::wstring> names;
  for (const std::wstring& argument : arguments) {
    const int index = SwitchIndex(argument);
    if (index >= 0) cbb1->SetItemIndex(index);
    else names.push_back(argument);
  }
  AddItems(names);
}

bool TForm1::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_COPYDATA)
    if (auto arguments = HandedOverArguments(*reinterpret_cast<const COPYDATASTRUCT*>(lParam))) {
      // Another process's current folder is not this one's: a name that leans on one is not listed.
      std::erase_if(*arguments, [this](const std::wstring& argument) {
        if (SwitchIndex(argument) >= 0 || ItemIsFullPath(argument)) return false;
        FRefusedHandOvers.push_back(argument + L" - " + RelativeHandOverText);
        lbl1->SetCaption(argument + L" - " + RelativeHandOverText);
        return true;
      });
      TakeArguments(*arguments);
      result = TRUE;
      return true;
    }
  return TForm::WndProc(msg, wParam, lParam, result);
}

void TForm1::AddItems(const std::vector<std::wstring>& names) {
  // Two names of one item (another case, a relative form, "\\?\", a short name, another drive letter)
  // are one entry.
  TItemSet listed;
  for (const std::wstring& item : lst1->Items()) listed.Add(item);
  std::vector<std::wstring> added;
  for (const std::wstring& name : names)
    if (!name.empty() && listed.Add(name).empty()) added.push_back(name);
  lst1->AddMany(added);
}

void TForm1::DropFileTarget1Drop() { AddItems(DropFileTarget1->Files()); }

void TForm1::btnAddFilesClick() { AddItems(FPickItems(Handle(), TPickKind::Files)); }

void TForm1::btnAddFolderClick() { AddItems(FPickItems(Handle(), TPickKind::Folder)); }

bool TForm1::ListKeyDown(WORD key) {
  if (key == VK_DELETE) {
    btn5->Click();  // does nothing during a run, as the button is disabled then
    return true;
  }
  if (key == 'A' && GetKeyState(VK_CONTROL) < 0) {
    lst1->SelectAll();
    return true;
  }
  return false;
}

void TForm1::ListContextMenu(POINT at) {
  ShowPopupMenu(lst1->Handle(), at,
                {{L"Add &files\u2026", btnAddFiles->Enabled(), [this] { btnAddFiles->Click(); }},
                 {L"Add f&older\u2026", btnAddFolder->Enabled(), [this] { btnAddFolder->Click(); }},
                 {},
                 {L"&Remove from list\tDel", btn5->Enabled() && lst1->SelectedCount() > 0, [this] { btn5->Click(); }},
                 {L"Select &all\tCtrl+A", lst1->Count() > 0, [this] { lst1->SelectAll(); }}});
}

// What the window shows of a run: the item under way in the status line and on the taskbar button
// (red once an item has failed), and, for the report, what the run did with its items.
class TForm1::TRunView : public IRunObserver {
public:
  TRunView(TForm1& form, size_t count) : FForm(form), FCount(count), FTaskbar(form.Handle()) {}

  std::vector<std::wstring> Shredded;
  std::vector<std::wstring> Failed;       // item and reason
  std::vector<std::wstring> FailedItems;  // what stays listed for another try
  std::vector<std::wstring> Unstarted;    // what a stop left out
  std::vector<std::wstring> Warned;       // item and warning, and the name sweep's warnings
  std::vector<TRecordEntry> Record;       // every item of the run, for the report's "Save record..."

  bool StopAsked() override { return FForm.FCloseAfterRun; }
  void ItemStarting(size_t index, const std::wstring& item) override {
    FForm.lbl1->SetPathCaption(VelFillPlaceholders(L"Item %1 of %2 - Wipe file/folder: ",
                                                   {static_cast<int64_t>(index + 1), static_cast<int64_t>(FCount)}),
                               item);
    FForm.lbl1->Repaint();
    FTaskbar.SetProgress(index, FCount);
  }
  void ItemDone(const TRunItem& done) override {
    if (done.Turn == TItemTurn::NotStarted) {
      Unstarted.push_back(done.Item);
      return;
    }
    Record.push_back(done.Entry);
    if (!Add(done.Item, done.Outcome)) FTaskbar.SetError();
  }
  void ItemWarning(const std::wstring& item, const std::wstring& text) override {
    Warned.push_back(item + L" - warning: " + VelTranslateText(text));
  }
  void ItemsDone() override {
    FTaskbar.SetProgress(FCount - Unstarted.size(), FCount);
    // A run that ended while the question on closing was open leaves nothing to stop: the question
    // goes, and the window stays with the run's report, as the user did not say yes.
    FForm.FStopQuestion.reset();
  }
  void NamesSwept(const TShredder::TNameSweepResult& sweep) override {
    for (const std::wstring& warning : sweep.Warnings) Warned.push_back(L"warning: " + warning);
  }

private:
  // Notes what became of the item; false when it was not shredded.
  bool Add(const std::wstring& item, const TItemOutcome& outcome) {
    if (outcome.Result == srSuccess) {
      Shredded.push_back(item);
      return true;
    }
    std::wstring line = outcome.Reason.empty() ? item : item + L" - " + outcome.Reason;
    if (outcome.Result == srUserCancel) line = item + L" - cancelled: " + CancelledItemText;
    if (outcome.Place == TItemPlace::OtherName) line += L" (left as " + outcome.LeftAs + L")";
    Failed.push_back(line);
    // The item stays for another try (a cancelled one too), under the name it now has; one that is
    // gone has nothing left to try again.
    if (outcome.Place == TItemPlace::OtherName) FailedItems.push_back(outcome.LeftAs);
    else if (outcome.Place != TItemPlace::Gone) FailedItems.push_back(item);
    return false;
  }

  TForm1& FForm;
  size_t FCount;
  TTaskbarProgress FTaskbar;
};

void TForm1::btn1Click() {
  // The engine lets the message loop run, so a second click could arrive in the middle of a run.
  if (FRunning) return;
  // The items of this run; what is dropped on the list meanwhile waits for the next one.
  const std::vector<std::wstring> items = lst1->Items();
  // The method of this run, read once and named in the question: a switch that another program
  // hands over while the question or the run is open is shown, and applies to the next run.
  if (const auto method = MethodOfWindowIndex(cbb1->ItemIndex())) ShredderObj->SetIntMethod(*method);
  const TShredMethodName* method = ShredMethodRow(ShredderObj->IntMethod());
  const std::wstring methodTitle = method && method->WindowTitle ? method->WindowTitle : ShredMethodTitle(ShredderObj->IntMethod());
  // Nothing that cannot be undone happens without the user's yes; an empty list destroys nothing.
  if (!items.empty() && !ConfirmShredding(Handle(), items, methodTitle, ShredderObj->PassCount())) return;
  // Whatever ends the run, an exception from the engine included, leaves the window usable.
  struct TRunGuard {
    TForm1& Form;
    explicit TRunGuard(TForm1& form) : Form(form) { Form.GuardRun(true); }
    ~TRunGuard() { Form.GuardRun(false); }
    TRunGuard(const TRunGuard&) = delete;
    TRunGuard& operator=(const TRunGuard&) = delete;
  } guard(*this);
  btn3->Show();
  ShredderObj->SetVerify(chk2->Checked());

  TRunView run(*this, items.size());
  // What was handed over and not listed since the last run is reported with this one.
  run.Failed = std::move(FRefusedHandOvers);
  FRefusedHandOvers.clear();
  RunList(*ShredderObj, items, {.Silent = !chk1->Checked()}, run);
  // Keys pressed during the run are handled while the window still holds its dialog keys, not by
  // the window that comes back after it.
  Application().ProcessMessages();

  if (beenden) {
    Application().Terminate();
  } else if (FCloseAfterRun) {
    ReportStop(run.Shredded, run.Failed, run.Unstarted, run.Warned, run.Record);
  } else {
    if (!run.Failed.empty() || !run.Warned.empty())
      ShowReport(run.Warned.empty() ? L"The following items could not be shredded:"
                                    : L"The following items could not be shredded, or have warnings:",
                 Joined(run.Failed, run.Warned), run.Record);
    // A report of what failed or was cancelled is the run's last word; the message would contradict it.
    if (run.Failed.empty()) MessageBoxW(Handle(), L"The operation completed.", L"Information", MB_OK | MB_ICONINFORMATION);
  }

  // The shredded items leave the list; those that failed, that a stop left out or that were
  // dropped during the run stay for another try.
  std::vector<std::wstring> remaining = Joined(run.FailedItems, run.Unstarted);
  const std::vector<std::wstring> current = lst1->Items();
  remaining.insert(remaining.end(), current.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), current.size())),
                   current.end());
  lst1->Clear();
  for (const std::wstring& item : remaining) lst1->Add(item);
  lbl1->SetCaption(L"");
  btn3->Hide();
  if (FCloseAfterRun) {
    GuardRun(false);
    Close();
  }
}

void TForm1::GuardRun(bool running) {
  FRunning = running;
  if (!running) btn3->Hide();
  // After a run, however it ended, the question on closing asks about nothing.
  if (!running) FStopQuestion.reset();
  btn1->SetEnabled(!running);
  btn5->SetEnabled(!running);
  btn4->SetEnabled(!running);
  // Their dialogs would hold the run up for as long as they are open.
  btnAddFiles->SetEnabled(!running);
  btnAddFolder->SetEnabled(!running);
  // No key of this window acts during a run but Break's: Alt+C would be Close here, even while a
  // progress window shows its own "&Cancel".
  if (running) RestrictDialogKeys(btn3);
  else ReleaseDialogKeys();
}

void TForm1::FormCloseQuery(bool& canClose) {
  if (!FRunning) {
    SaveWindowPlacement(*this);
    return;
  }
  // During a run the window stays; the user says whether the run stops after the current item, and
  // is told afterwards what was shredded and what was left before the window closes. The run goes on
  // while the question waits. A second close while it is open brings it to the front; after its yes,
  // a close changes nothing.
  canClose = false;
  if (FCloseAfterRun) return;
  if (!FStopQuestion) FStopQuestion = std::make_unique<TStopQuestion>(Handle(), [this] { FCloseAfterRun = true; });
  FStopQuestion->Ask();
}

void TForm1::ReportStop(const std::vector<std::wstring>& shredded, const std::vector<std::wstring>& failed,
                        const std::vector<std::wstring>& unstarted, const std::vector<std::wstring>& warned,
                        const std::vector<TRecordEntry>& record) {
  std::vector<std::wstring> lines;
  for (const std::wstring& item : shredded) lines.push_back(VelTranslateText(L"Shredded: ") + item);
  for (const std::wstring& line : failed) lines.push_back(VelTranslateText(L"Left: ") + line);
  for (const std::wstring& item : unstarted)
    lines.push_back(VelTranslateText(L"Left: ") + item + VelTranslateText(L" - not started"));
  ShowReport(L"The run was stopped after the current item. What was shredded and what was left:",
             Joined(lines, warned), record);
}

void TForm1::ShowReport(const std::wstring& title, const std::vector<std::wstring>& lines,
                        const std::vector<TRecordEntry>& record) {
  // The lines name the item and why it failed, so they go to the text box: the list would turn
  // each line into the long form of a path, which a missing item does not have.
  TFileList_F report(nullptr);
  report.SetOwnerWindow(Handle());
  report.lblTitle->SetCaption(VelTranslateText(title));
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\r\n";
  report.reReport->SetCaption(text);
  report.reReport->Show();
  report.pbSaveRecord->Show();
  report.pbSaveRecord->SetOnClick([this, &record] { SaveRecord(record); });
  report.ShowModal();
}

void TForm1::SaveRecord(const std::vector<TRecordEntry>& record) {
  const std::wstring path = ChooseRecordFile();
  if (path.empty()) return;
  TRecordFile file;
  std::wstring error = file.Create(path);
  for (const TRecordEntry& entry : record)
    if (error.empty() && !file.Write(entry)) error = ShredderSupport::SystemErrorText(GetLastError());
  if (!error.empty())
    MessageBoxW(nullptr, (L"The record cannot be saved to " + path + L": " + error).c_str(), L"Error",
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

void TForm1::btn2Click() { Close(); }

void TForm1::btn3Click() { beenden = true; }

std::wstring TForm1::AboutText() {
  return L"Brisan " BRISAN_VERSION_SHORT L" is freeware.\n\r"
         L"This wiper delete file very highly secure.\n\r"
         L"Homepage: https://brisan-shredder.net\n\r"
         L"E-MAIL: on my site";
}

void TForm1::btn4Click() {
  const std::wstring text = AboutText() + L"\n\r\n\r" + ShellEntriesStatusText();
  MessageBoxW(Handle(), text.c_str(), L"Information", MB_OK | MB_ICONINFORMATION);
}

void TForm1::btn5Click() { lst1->DeleteSelected(); }
