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
#include "run/RunRecord.h"
#include "run/ShredRun.h"
#include "ui/ProgressWindows.h"
#include "util/ItemPath.h"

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

// The record of a shred run, when one was asked for: one line per item, written as the run goes.
class TShredRecord {
public:
  TShredRecord(TRecordFile* file, const TShredder& shredder) : FFile(file), FShredder(shredder) {}

  void Add(const std::wstring& item, const TItemOutcome& outcome, uint64_t start) {
    if (FFile && !FFile->Write(ShredRecordEntry(item, outcome, FShredder, start)) && !FFailed) {
      FFailed = true;
      PrintError(L"brisan-cli: the record cannot be written: " + ShredderSupport::SystemErrorText(GetLastError()));
    }
  }
  bool Failed() const { return FFailed; }

private:
  TRecordFile* FFile;
  const TShredder& FShredder;
  bool FFailed = false;
};

// Sweeps the names out of the folders that the command noted, and says how that went: a folder that
// could not be swept is a warning, not a failure of the command.
void SweepNames(TShredder& shredder) {
  if (!shredder.NameSweep()) return;
  const TShredder::TNameSweepResult sweep = shredder.SweepNames();
  for (const std::wstring& warning : sweep.Warnings) PrintLine(L"warning: " + warning);
  PrintLine(L"names swept in " + std::to_wstring(sweep.Swept) + L" folders");
}

// Notes the root of the drive ("X:") for the name sweep after a command on the whole drive.
void NoteRootToSweep(TShredder& shredder, const std::wstring& drive) { shredder.NoteFolderToSweep(drive + L"\\", 0); }

bool IsFolder(const std::wstring& item) {
  const DWORD attributes = GetFileAttributesW(ItemLongForm(item).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An item that names the same file or folder as an earlier one: which, and the line that says so.
struct TSameItem {
  int Earlier = -1;  // -1 for the first name of each
  std::wstring Line;
};

// For each item, the earlier one that it names too. Told before anything is shredded: afterwards
// another name would lead nowhere.
std::vector<TSameItem> SameItems(const std::vector<std::wstring>& items) {
  TItemSet given;
  std::vector<TSameItem> same;
  for (const std::wstring& item : items) {
    const std::wstring earlier = given.Add(item);
    if (earlier.empty()) {
      same.emplace_back();
      continue;
    }
    const auto at = std::find(items.begin(), items.end(), earlier);
    same.push_back({static_cast<int>(at - items.begin()),
                    item + L" is the same " + (IsFolder(item) ? L"folder" : L"file") + L" as " + earlier});
  }
  return same;
}

// What the line of a shredded item adds: how it was verified, and the other names it left empty.
std::wstring ShreddedNotes(const TItemOutcome& outcome) {
  std::vector<std::wstring> notes;
  if (outcome.Verified) notes.push_back(outcome.ReadBack == L"drive" ? L"verified from the drive" : L"verified (from the cache)");
  if (outcome.OtherNamesEmptied) notes.push_back(std::to_wstring(outcome.OtherNamesEmptied) + L" other name(s) emptied");
  if (outcome.Streams) notes.push_back(std::to_wstring(outcome.Streams) + L" named stream(s) overwritten");
  std::wstring text;
  for (const std::wstring& note : notes) text += (text.empty() ? L" (" : L"; ") + note;
  return text.empty() ? text : text + L")";
}

// For each item, the earlier item that it is or lies inside (-1 for none), asked before anything is
// destroyed: once that item is shredded, this one is gone with it.
std::vector<int> EarlierItemsHolding(const std::vector<std::wstring>& items) {
  const TItemIdentities identities = IdentitiesOf(items);
  std::vector<int> holding;
  for (size_t i = 0; i < items.size(); ++i) holding.push_back(i == 0 ? -1 : ItemHolding(items[i], identities, i));
  return holding;
}

int Shred(TShredder& shredder, const TCliOptions& options, TRecordFile* recordFile) {
  int shredded = 0, failed = 0, cancelled = 0, skipped = 0;
  TShredRecord record(recordFile, shredder);
  TItemWarnings warnings;
  const std::vector<TSameItem> sameItem = SameItems(options.Items);
  const std::vector<int> holding = EarlierItemsHolding(options.Items);
  std::vector<bool> done(options.Items.size(), false);
  for (size_t i = 0; i < options.Items.size(); ++i) {
    const std::wstring& item = options.Items[i];
    if (sameItem[i].Earlier >= 0) {
      // An identity is a claim: the same file is gone once the earlier name was shredded. One that
      // still answers is another file, which is shredded as an item of its own. (Where the earlier
      // one failed, the run has failed already, and the item is said to be the same.)
      const bool earlierDone = done[static_cast<size_t>(sameItem[i].Earlier)];
      if (!earlierDone || !Exists(item)) {
        PrintLine(sameItem[i].Line);
        done[i] = earlierDone;
        continue;
      }
      PrintLine(L"warning: " + item + L": it answered as the same item as " +
                options.Items[static_cast<size_t>(sameItem[i].Earlier)] +
                L" but is still there after it; shredded as an item of its own");
    }
    const uint64_t start = UtcNow();
    if (holding[i] >= 0 && done[static_cast<size_t>(holding[i])] && !Exists(item)) {
      ++shredded;
      TItemOutcome gone;
      gone.Result = srSuccess;
      gone.Reason = L"destroyed with " + options.Items[static_cast<size_t>(holding[i])];
      PrintLine(L"shredded: " + item + L" (" + gone.Reason + L")");
      record.Add(item, gone, start);
      done[i] = true;
      continue;
    }
    if (ConsoleCancel) {
      ++skipped;
      PrintLine(L"skipped: " + item);
      TItemOutcome notStarted;
      notStarted.Result = srUserCancel;
      notStarted.Reason = L"not started: the run was cancelled";
      if (Exists(item)) notStarted.LeftAs = ItemDisplayForm(ItemLongForm(item));
      record.Add(item, notStarted, start);
      continue;
    }
    const TItemOutcome outcome = ShredItem(shredder, item, Silent(options), {&warnings, options.Strict});
    done[i] = outcome.Result == srSuccess;
    // Where the item is still there under another name (the deletion step renames it first), say so.
    const bool renamed = !outcome.LeftAs.empty() && outcome.LeftAs != ItemDisplayForm(ItemLongForm(item));
    const std::wstring leftAs = renamed ? L"; left as " + outcome.LeftAs : L"";
    if (outcome.Result == srUserCancel) {
      ++cancelled;
      PrintLine(L"cancelled: " + item + L" (" + CancelledItemText + leftAs + L")");
    } else if (outcome.Result == srSuccess) {
      ++shredded;
      PrintLine(L"shredded: " + item + ShreddedNotes(outcome));
    } else {
      ++failed;
      PrintLine(L"failed: " + item + L" (" + outcome.Reason + leftAs + L")");
    }
    for (const TItemWarning& warning : outcome.Warnings) PrintLine(L"warning: " + item + L": " + warning.Text);
    record.Add(item, outcome, start);
  }
  PrintLine(std::to_wstring(shredded) + L" shredded, " + std::to_wstring(failed) + L" failed, " +
            std::to_wstring(cancelled) + L" cancelled" + (skipped ? L", " + std::to_wstring(skipped) + L" skipped" : L""));
  SweepNames(shredder);
  if (cancelled || skipped) return ecCancelled;
  return failed || record.Failed() ? ecFailed : ecAllDone;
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
  SweepNames(shredder);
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
