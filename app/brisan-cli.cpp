// brisan-cli: the shredding engine for scripts and for machines without a display.
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/SystemLibrary.h"
#include "base/VelGeneral.h"
#include "brisan_version.h"
#include "cli/CliArguments.h"
#include "cli/CliOutput.h"
#include "cli/ConsoleProgress.h"
#include "engine/EngineSupport.h"
#include "gui/Forms.h"
#include "run/ListRun.h"
#include "run/RunRecord.h"
#include "run/ShredRun.h"
#include "ui/ProgressWindows.h"

namespace {

enum TExitCode { ecAllDone = 0, ecFailed = 1, ecUsage = 2, ecCancelled = 3 };

std::atomic<bool> ConsoleCancel{false};

BOOL WINAPI OnConsoleCtrl(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
    ConsoleCancel = true;
    return TRUE;
  }
  return FALSE;
}

// Whether an operation shows nothing: neither the progress windows that were asked for nor the
// progress line, which a terminal gets unless it is turned off.
bool Silent(const TCliOptions& options) { return !options.Progress && (options.Quiet || !ErrorIsTerminal()); }

bool Exists(const std::wstring& item) { return GetFileAttributesW(item.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Why the last operation failed, in the engine's words where it has some.
std::wstring ReasonOf(const TShredder& shredder, const std::wstring& fallback) {
  const std::wstring& reason = shredder.Outcome().Reason;
  return reason.empty() ? fallback : reason;
}

// What the engine left alone that looked like a run's leftovers, or could not put back after a crash.
void PrintWarnings(const TShredder& shredder) {
  for (const std::wstring& warning : shredder.Outcome().Warnings) PrintLine(L"warning: " + warning);
}

int Slack(TShredder& shredder, const TCliOptions& options) {
  int treated = 0, failed = 0;
  for (const std::wstring& file : options.Items) {
    const bool overwritten = shredder.OverwriteFileSlack(file);
    PrintWarnings(shredder);
    if (overwritten) {
      ++treated;
      PrintLine(L"slack overwritten: " + file);
    } else {
      ++failed;
      PrintLine(L"failed: " + file + L" (" +
                (Exists(file) ? ReasonOf(shredder, L"the slack could not be overwritten") : L"no such file") + L")");
    }
  }
  PrintLine(std::to_wstring(treated) + L" treated, " + std::to_wstring(failed) + L" failed");
  return failed ? ecFailed : ecAllDone;
}

// Says how the name sweep went: a folder that could not be swept is a warning, not a failure of the
// command; so are the folders that a free-space run could not open to sweep the deleted files' names,
// which are named.
void PrintSweep(const TShredder::TNameSweepResult& sweep) {
  for (const std::wstring& warning : sweep.Warnings) PrintLine(L"warning: " + warning);
  if (!sweep.Unreached.empty()) {
    std::wstring folders;
    for (const std::wstring& folder : sweep.Unreached) folders += (folders.empty() ? L"" : L", ") + folder;
    PrintLine(L"warning: " + std::to_wstring(sweep.Unreached.size()) +
              L" folders could not be opened, and the names of files deleted there were not swept: " + folders);
  }
  PrintLine(L"names swept in " + std::to_wstring(sweep.Swept) + L" folders");
}

// Sweeps the names out of the folders that the command noted, and says how that went. False when a
// free-space run could not open every folder of the drive to sweep the deleted files' names.
bool SweepNames(TShredder& shredder) {
  if (!shredder.NameSweep()) return true;
  const TShredder::TNameSweepResult sweep = shredder.SweepNames();
  PrintSweep(sweep);
  return sweep.Unreached.empty();
}

// Notes the root of the drive ("X:") for the name sweep after a command on the whole drive.
void NoteRootToSweep(TShredder& shredder, const std::wstring& drive) { shredder.NoteFolderToSweep(drive + L"\\", 0); }

// What the line of a shredded item adds: how it was verified, and the other names it left empty.
std::wstring ShreddedNotes(const TItemOutcome& outcome) {
  std::vector<std::wstring> notes;
  if (outcome.Verified())
    notes.push_back(outcome.ReadBackFrom() == L"drive" ? L"verified from the drive" : L"verified (from the cache)");
  const TOverwriteCounts& counts = outcome.Counts;
  if (counts.OtherNamesEmptied) notes.push_back(std::to_wstring(counts.OtherNamesEmptied) + L" other name(s) emptied");
  if (counts.Streams) notes.push_back(std::to_wstring(counts.Streams) + L" named stream(s) overwritten");
  std::wstring text;
  for (const std::wstring& note : notes) text += (text.empty() ? L" (" : L"; ") + note;
  return text.empty() ? text : text + L")";
}

// What a shred run shows on the console: a line for each item and its warnings, the counts, the name
// sweep; and the record, when one was asked for, with a line per item written as the run goes.
class TConsoleRun : public IRunObserver {
public:
  explicit TConsoleRun(TRecordFile* record) : FRecord(record) {}

  bool StopAsked() override { return ConsoleCancel; }
  void ItemStarting(size_t, const std::wstring&) override {}
  void ItemDone(const TRunItem& done) override {
    const std::wstring& item = done.Item;
    const TItemOutcome& outcome = done.Outcome;
    switch (done.Turn) {
      case TItemTurn::SameAsEarlier:
        PrintLine(item + L" is " + outcome.Reason);
        return;
      case TItemTurn::WithEarlier:
        ++FShredded;
        PrintLine(L"shredded: " + item + L" (" + outcome.Reason + L")");
        break;
      case TItemTurn::NotStarted:
        ++FSkipped;
        PrintLine(L"skipped: " + item);
        break;
      case TItemTurn::Shredded: {
        // Where the item is still there under another name (the deletion step renames it first), say so.
        const std::wstring leftAs = outcome.Place == TItemPlace::OtherName ? L"; left as " + outcome.LeftAs : L"";
        if (outcome.Result == srUserCancel) {
          ++FCancelled;
          PrintLine(L"cancelled: " + item + L" (" + CancelledItemText + leftAs + L")");
        } else if (outcome.Result == srSuccess) {
          ++FShredded;
          PrintLine(L"shredded: " + item + ShreddedNotes(outcome));
        } else {
          ++FFailed;
          PrintLine(L"failed: " + item + L" (" + outcome.Reason + leftAs + L")");
        }
        break;
      }
    }
    if (FRecord && !FRecord->Write(done.Entry) && !FRecordFailed) {
      FRecordFailed = true;
      PrintError(L"brisan-cli: the record cannot be written: " + ShredderSupport::SystemErrorText(GetLastError()));
    }
  }
  void ItemWarning(const std::wstring& item, const std::wstring& text) override {
    PrintLine(L"warning: " + item + L": " + text);
  }
  void ItemsDone() override {
    PrintLine(std::to_wstring(FShredded) + L" shredded, " + std::to_wstring(FFailed) + L" failed, " +
              std::to_wstring(FCancelled) + L" cancelled" +
              (FSkipped ? L", " + std::to_wstring(FSkipped) + L" skipped" : L""));
  }
  void NamesSwept(const TShredder::TNameSweepResult& sweep) override { PrintSweep(sweep); }

  int ExitCode() const {
    if (FCancelled || FSkipped) return ecCancelled;
    return FFailed || FRecordFailed ? ecFailed : ecAllDone;
  }

private:
  TRecordFile* FRecord;
  bool FRecordFailed = false;
  int FShredded = 0, FFailed = 0, FCancelled = 0, FSkipped = 0;
};

int Shred(TShredder& shredder, const TCliOptions& options, TRecordFile* recordFile) {
  TConsoleRun console(recordFile);
  RunList(shredder, options.Items, {.Silent = Silent(options), .Strict = options.Strict, .TellRepeatedItems = true},
          console);
  return console.ExitCode();
}

// Prints the outcome of the last operation, on one target, and gives the exit code for it.
int Report(const TShredder& shredder, const std::wstring& done, const std::wstring& target) {
  const TShredResult result = shredder.Outcome().Result;
  if (result == srSuccess) {
    PrintLine(done + L": " + target);
    return ecAllDone;
  }
  if (result == srUserCancel) {
    PrintLine(L"cancelled: " + target);
    return ecCancelled;
  }
  PrintLine(L"failed: " + target + L" (" + ReasonOf(shredder, L"unknown reason") + L")");
  return ecFailed;
}

// The drive named by the command's argument, as "X:"; says so and gives empty when there is none.
std::wstring ExistingDrive(const TCliOptions& options) {
  const wchar_t letter = DriveLetterOf(options.Items[0]);
  const std::wstring root = VelDriveRoot(letter);
  const UINT type = GetDriveTypeW(root.c_str());
  if (type != DRIVE_NO_ROOT_DIR && type != DRIVE_UNKNOWN) return root.substr(0, 2);
  PrintLine(L"failed: " + root.substr(0, 2) + L" (no such drive)");
  return {};
}

int FreeSpace(TShredder& shredder, const TCliOptions& options) {
  const std::wstring drive = ExistingDrive(options);
  if (drive.empty()) return ecFailed;
  shredder.OverwriteDriveFreeSpace(drive[0], Silent(options));
  const int64_t reserve = shredder.FreeSpaceReserve();
  const int code = Report(shredder, L"free space overwritten",
                          reserve > 0 ? drive + L" (" + TShredder::FreeSpaceReserveText(reserve) + L")" : drive);
  PrintWarnings(shredder);
  NoteRootToSweep(shredder, drive);
  if (!SweepNames(shredder) && code == ecAllDone) {
    PrintLine(L"failed: " + drive + L" (not every folder could be reached to sweep the deleted files' names)");
    return ecFailed;
  }
  return code;
}

int DriveSlack(TShredder& shredder, const TCliOptions& options) {
  const std::wstring drive = ExistingDrive(options);
  if (drive.empty()) return ecFailed;
  const std::wstring root = drive + L"\\";
  std::vector<std::wstring> failedFiles;
  const TShredResult result = shredder.OverwriteDirFileSlacks(root, nullptr, failedFiles);
  PrintWarnings(shredder);
  for (const std::wstring& file : failedFiles) PrintLine(L"failed: " + (file.empty() ? L"(a file that vanished)" : file));
  PrintLine(std::to_wstring(failedFiles.size()) + L" files of " + root + L" could not have their slack overwritten");
  NoteRootToSweep(shredder, drive);
  SweepNames(shredder);
  if (result == srUserCancel) {
    PrintLine(L"cancelled: " + root);
    return ecCancelled;
  }
  return failedFiles.empty() ? ecAllDone : ecFailed;
}

// Asks on the console whether to go on; only "yes" goes on.
bool Confirmed(const std::wstring& question) {
  Print(question + L" Type yes to go on: ");
  char line[16] = {};
  DWORD read = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), line, sizeof(line) - 1, &read, nullptr)) return false;
  const std::string answer(line, read);
  return answer == "yes" || answer.rfind("yes\r", 0) == 0 || answer.rfind("yes\n", 0) == 0;
}

int Device(TShredder& shredder, const TCliOptions& options) {
  const std::wstring& device = options.Items[0];
  if (!options.Yes && !Confirmed(L"Everything on " + device + L" will be overwritten.")) {
    PrintLine(L"cancelled: " + device);
    return ecCancelled;
  }
  shredder.DestroyDevice(device, ShredWholeItem, Silent(options));
  return Report(shredder, L"overwritten", device);
}

int Registry(TShredder& shredder, const TCliOptions& options) {
  const std::wstring& key = options.Items[0];
  if (!options.Yes && !Confirmed(L"The key " + key + L" and everything below it will be destroyed.")) {
    PrintLine(L"cancelled: " + key);
    return ecCancelled;
  }
  try {
    shredder.DestroyRegKey(key);
  } catch (const Exception& e) {
    PrintLine(L"failed: " + key + L" (" + e.Message() + L")");
    return ecFailed;
  }
  const int code = Report(shredder, L"destroyed", key);
  const TRegistryCounts& counts = shredder.Outcome().Registry;
  PrintLine(std::to_wstring(counts.Keys) + L" keys and " + std::to_wstring(counts.Values) + L" values overwritten, " +
            std::to_wstring(counts.Links) + L" links removed as links");
  return code;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  RestrictDllSearchToSystemFolder();
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  const TCliArguments parsed = ParseCliArguments(args);
  if (const auto* error = std::get_if<TCliUsageError>(&parsed)) {
    PrintError(L"brisan-cli: " + error->Text + L"\nTry 'brisan-cli --help'.");
    return ecUsage;
  }
  const TCliOptions& options = std::get<TCliOptions>(parsed);
  if (options.Help) {
    Print(CliHelpText);
    return ecAllDone;
  }
  if (options.Version) {
    PrintLine(L"brisan-cli " BRISAN_VERSION);
    return ecAllDone;
  }
  // A record that cannot be written is known before anything is destroyed.
  TRecordFile recordFile;
  if (!options.Report.empty()) {
    const int item = ItemHolding(options.Report, IdentitiesOf(options.Items), options.Items.size());
    if (item >= 0) {
      PrintError(L"brisan-cli: the record " + options.Report + L" would be shredded with " +
                 options.Items[static_cast<size_t>(item)]);
      return ecUsage;
    }
    if (const std::wstring error = recordFile.Create(options.Report); !error.empty()) {
      PrintError(L"brisan-cli: cannot write the record " + options.Report + L": " + error);
      return ecUsage;
    }
  }

  SetConsoleCtrlHandler(&OnConsoleCtrl, TRUE);
  TShredder shredder(nullptr);
  shredder.SetIntMethod(options.Method);
  shredder.SetIntPasses(options.Passes);
  shredder.SetShredHardLinks(options.HardLinks);
  shredder.SetVerify(options.Verify);
  shredder.SetNameSweep(!options.NoNameSweep);
  // Only --progress shows windows; without them there is nothing to show or to pump messages for.
  if (options.Progress) {
    Application().Initialize();  // the common controls and OLE of the progress windows
    shredder.SetDisplay(VelProgressWindows());
  } else if (!Silent(options)) {
    shredder.SetDisplay(ConsoleProgressLine());
  }
  shredder.SetOnCheckForUserCancel([](TShredder*, bool& userCancelled) { userCancelled = userCancelled || ConsoleCancel; });
  const std::wstring& command = options.Command;
  if (command == L"slack") return Slack(shredder, options);
  if (command == L"free-space") return FreeSpace(shredder, options);
  if (command == L"drive-slack") return DriveSlack(shredder, options);
  if (command == L"device") return Device(shredder, options);
  if (command == L"registry") return Registry(shredder, options);
  return Shred(shredder, options, options.Report.empty() ? nullptr : &recordFile);
}
