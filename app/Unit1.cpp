#include "app/Unit1.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "app/ShredRun.h"
#include "engine/ShredMethods.h"
#include "ui/FileList_U.h"
#include "ui/Veli18n.h"
#include "util/ItemPath.h"
#include "util/VelGeneral.h"


namespace {

// The entry chosen when the window opens: US DoD 5220.22-M (E) 3x.
constexpr int DefaultMethodIndex = 3;

const TFormLayout MainLayout = {
    L"Brisan 1.1", 614, 570, bsSingle, true, -11,
    {
        {MakeControl<TListBox>, L"lst1", nullptr, 3, 40, 561, 385, L"", 5, lfMultiSelect},
        {MakeControl<TButton>, L"btn3", nullptr, 216, 8, 75, 25, L"&Break", 3, lfHidden},
        {MakeControl<TButton>, L"btn5", nullptr, 456, 14, 89, 25, L"Remove from list", 7, 0},
        {MakeControl<TLabel>, L"lbl1", nullptr, 19, 432, 0, 13, L"", -1, 0},
        {MakeControl<TButton>, L"btn1", nullptr, 16, 464, 75, 25, L"&Shredder", 0, 0},
        {MakeControl<TComboBox>, L"cbb1", nullptr, 112, 464, 177, 21, L"", 1, 0},
        {MakeControl<TButton>, L"btn2", nullptr, 304, 464, 75, 25, L"&Close", 2, 0},
        {MakeControl<TButton>, L"btn4", nullptr, 448, 464, 75, 25, L"&About", 6, 0},
        {MakeControl<TCheckBox>, L"chk1", nullptr, 16, 504, 97, 17, L"Show progress", 4, 0},
    },
};

}  // namespace

int SwitchIndex(const std::wstring& argument) {
  struct TSwitch {
    const wchar_t* Text;
    int Index;
  };
  static const TSwitch Switches[] = {{L"/RCMP", 2}, {L"/ZERO", 0}, {L"/PSEUDO", 1},
                                     {L"/DOD", 3},  {L"/DOD1", 4}, {L"/GUT", 5}};
  const std::wstring upper = VelAsciiUpper(argument);
  for (const TSwitch& s : Switches)
    if (upper == s.Text) return s.Index;
  return -1;
}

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
  lst1 = Find<TListBox>(L"lst1");
  btn3 = Find<TButton>(L"btn3");
  btn5 = Find<TButton>(L"btn5");
  lbl1 = Find<TLabel>(L"lbl1");
  btn1 = Find<TButton>(L"btn1");
  cbb1 = Find<TComboBox>(L"cbb1");
  btn2 = Find<TButton>(L"btn2");
  btn4 = Find<TButton>(L"btn4");
  chk1 = Find<TCheckBox>(L"chk1");
  for (const TShredMethodName& name : ShredMethodNames())
    if (name.WindowTitle) cbb1->Add(name.WindowTitle);
  cbb1->SetItemIndex(DefaultMethodIndex);

  DropFileTarget1 = new TDropFileTarget(this);
  DropFileTarget1->SetName(L"DropFileTarget1");
  DropFileTarget1->SetDragTypes(dtCopy | dtLink);
  DropFileTarget1->SetOptimizedMove(true);
  ShredderObj = new TShredder(this);
  ShredderObj->SetName(L"ShredderObj");
  ShredderObj->SetIntSegmentLength(1048576);

  btn1->SetOnClick([this] { btn1Click(); });
  btn2->SetOnClick([this] { btn2Click(); });
  btn3->SetOnClick([this] { btn3Click(); });
  btn4->SetOnClick([this] { btn4Click(); });
  btn5->SetOnClick([this] { btn5Click(); });
  DropFileTarget1->SetOnDrop([this] { DropFileTarget1Drop(); });
  SetOnCreate([this] { FormCreate(); });
  SetOnCloseQuery([this](bool& canClose) { FormCloseQuery(canClose); });
  DoCreate();
}

TForm1::~TForm1() {
  // The registration holds the drop target until it is revoked, which needs the list's window.
  DropFileTarget1->Unregister();
}

void TForm1::FormCreate() {
  beenden = false;
  DropFileTarget1->Register(lst1);
  for (const std::wstring& argument : FArguments) {
    const int index = SwitchIndex(argument);
    if (index >= 0) cbb1->SetItemIndex(index);
    else if (!argument.empty()) lst1->Add(argument);  // an empty name names nothing
  }
}

void TForm1::DropFileTarget1Drop() {
  for (const std::wstring& name : DropFileTarget1->Files())
    if (!name.empty()) lst1->Add(name);
}

void TForm1::btn1Click() {
  // The engine lets the message loop run, so a second click could arrive in the middle of a run.
  if (FRunning) return;
  // Whatever ends the run, an exception from the engine included, leaves the window usable.
  struct TRunGuard {
    TForm1& Form;
    explicit TRunGuard(TForm1& form) : Form(form) { Form.GuardRun(true); }
    ~TRunGuard() { Form.GuardRun(false); }
    TRunGuard(const TRunGuard&) = delete;
    TRunGuard& operator=(const TRunGuard&) = delete;
  } guard(*this);
  btn3->Show();
  const int index = cbb1->ItemIndex();
  if (const auto method = MethodOfWindowIndex(index)) ShredderObj->SetIntMethod(*method);

  // The items of this run; what is dropped on the list meanwhile waits for the next one.
  const std::vector<std::wstring> items = lst1->Items();
  std::vector<std::wstring> failed;  // item and reason, for the report
  std::vector<std::wstring> failedItems;
  size_t done = 0;
  for (; done < items.size() && !FCloseAfterRun; ++done) {
    const std::wstring& item = items[done];
    lbl1->SetCaption(L"Wipe file/folder: " + ShortenForDisplay(item, 100));
    lbl1->Repaint();
    const TItemOutcome outcome = ShredItem(*ShredderObj, item, !chk1->Checked());
    if (outcome.Result != srSuccess) {
      std::wstring line = outcome.Reason.empty() ? item : item + L" - " + outcome.Reason;
      if (outcome.Result == srUserCancel)
        line = item + (outcome.LeftAs.empty() ? L" - cancelled: partly overwritten, then deleted"
                                              : L" - cancelled: partly overwritten");
      const bool atOwnName = outcome.LeftAs == ItemDisplayForm(ItemLongForm(item));
      if (!outcome.LeftAs.empty() && !atOwnName) line += L" (left as " + outcome.LeftAs + L")";
      failed.push_back(line);
      // The item stays for another try, under the name it now has; one that is gone (a cancel
      // deletes what it overwrote) has nothing left to try again.
      if (!outcome.Touched || atOwnName) failedItems.push_back(item);
      else if (!outcome.LeftAs.empty()) failedItems.push_back(outcome.LeftAs);
    }
  }

  // The folders that held the items lose the names of what was destroyed in them.
  ShredderObj->SweepNames();

  if (beenden) {
    Application().Terminate();
  } else if (!FCloseAfterRun) {
    if (!failed.empty()) ReportFailures(failed);
    MessageBoxW(nullptr, L"The operation completed.", L"Information", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
  }

  // The shredded items leave the list; those that failed, that a stop left out or that were
  // dropped during the run stay for another try.
  std::vector<std::wstring> remaining = failedItems;
  remaining.insert(remaining.end(), items.begin() + static_cast<std::ptrdiff_t>(done), items.end());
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
  btn1->SetEnabled(!running);
  btn5->SetEnabled(!running);
  btn4->SetEnabled(!running);
}

void TForm1::FormCloseQuery(bool& canClose) {
  // Closing during a run stops it after the current item; the window closes when it has stopped.
  if (FRunning) {
    FCloseAfterRun = true;
    canClose = false;
  }
}

void TForm1::ReportFailures(const std::vector<std::wstring>& lines) {
  // The lines name the item and why it failed, so they go to the text box: the list would turn
  // each line into the long form of a path, which a missing item does not have.
  TFileList_F report(nullptr);
  report.lblTitle->SetCaption(VelTranslateText(L"The following items could not be shredded:"));
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\r\n";
  report.reReport->SetCaption(text);
  report.reReport->Show();
  report.ShowModal();
}

void TForm1::btn2Click() { Close(); }

void TForm1::btn3Click() { beenden = true; }

std::wstring TForm1::AboutText() {
  return L"Brisan 1.1 is freeware.\n\r"
         L"This wiper delete file very highly secure.\n\r"
         L"Homepage: https://brisan-shredder.net\n\r"
         L"E-MAIL: on my site";
}

void TForm1::btn4Click() { MessageBoxW(Handle(), AboutText().c_str(), L"Information", MB_OK | MB_ICONINFORMATION); }

void TForm1::btn5Click() { lst1->DeleteSelected(); }
