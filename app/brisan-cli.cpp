// brisan-cli: the shredding engine for scripts and for machines without a display.
#include <windows.h>

#include <atomic>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "app/CliOutput.h"
#include "app/ShredRun.h"
#include "base/Exception.h"
#include "engine/ShredMethods.h"
#include "gui/Forms.h"
#include "util/ItemPath.h"
#include "util/SystemLibrary.h"
#include "util/VelGeneral.h"

namespace {

enum TExitCode { ecAllDone = 0, ecFailed = 1, ecUsage = 2, ecCancelled = 3 };

const wchar_t HelpText[] =
    L"Usage: brisan-cli [OPTIONS] COMMAND ARGUMENTS\n"
    L"\n"
    L"Commands:\n"
    L"  shred ITEM...        shred files and folders: the slack space of every file is overwritten,\n"
    L"                       then its contents in every pass of the method (each pass flushed to the\n"
    L"                       disk); the file is renamed, emptied, stamped 1 January 1980 and deleted.\n"
    L"                       Folders go with everything in them, hidden and system files included,\n"
    L"                       deepest first. Links are removed as links; what they point to stays.\n"
    L"                       Drive, volume and share roots, the Windows folder and files with other\n"
    L"                       names (hard links) are refused untouched; an item whose overwrite\n"
    L"                       failed is kept.\n"
    L"  slack FILE...        overwrite only the slack space behind the end of each file; the files\n"
    L"                       keep their contents, length, attributes and last-write time.\n"
    L"  free-space DRIVE     overwrite the free space of a drive (C, C: or C:\\) with filler files,\n"
    L"                       in two rounds until the drive refuses; each is overwritten with the\n"
    L"                       method and removed again. One run per drive at a time.\n"
    L"  drive-slack DRIVE    overwrite the slack space of every file on a drive and list the files\n"
    L"                       that could not be treated (hidden and system folders are not entered).\n"
    L"  device \\\\.\\X:        overwrite a whole volume with the method. Asks first.\n"
    L"  registry KEY         overwrite every value of a registry key tree, then delete the tree;\n"
    L"                       KEY begins with HKCR\\, HKCU\\, HKLM\\, HKU\\, HKCC\\ or HKDD\\. Asks first.\n"
    L"\n"
    L"Options:\n"
    L"  --method M   zeros, ones, random (the default), rcmp (3 passes), dod (3 passes),\n"
    L"               dod7 (7 passes) or gutmann (35 passes)\n"
    L"  --passes N   number of passes of zeros, ones and random (default 1)\n"
    L"  --progress   show progress windows\n"
    L"  --yes        do not ask before destroying a volume or a key tree\n"
    L"  --hard-links shred files that have other names (hard links) too, which leaves those names\n"
    L"               empty; without it such files are refused, untouched\n"
    L"  --help       show this text\n"
    L"\n"
    L"One line is printed per item (done, failed with the reason, or cancelled), then a summary.\n"
    L"Ctrl+C cancels at the engine's next check; no further item is started.\n"
    L"\n"
    L"Exit status: 0 everything was done, 1 something failed, 2 usage error, 3 cancelled.\n";

std::atomic<bool> ConsoleCancel{false};

BOOL WINAPI OnConsoleCtrl(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
    ConsoleCancel = true;
    return TRUE;
  }
  return FALSE;
}

struct TOptions {
  TShredMethod Method = smPseudorandom;
  int32_t Passes = 1;
  bool Progress = false;
  bool Yes = false;
  bool HardLinks = false;
  std::wstring Command;
  std::vector<std::wstring> Items;
};

// The upper-case letter of "C", "C:" or "C:\\"; 0 for anything else.
wchar_t DriveLetterOf(const std::wstring& text) {
  if (text.empty() || text.size() > 3) return 0;
  const wchar_t letter = VelAsciiUpper(text[0]);
  if (letter < L'A' || letter > L'Z') return 0;
  if (text.size() >= 2 && text[1] != L':') return 0;
  if (text.size() == 3 && text[2] != L'\\') return 0;
  return letter;
}

// Parses the arguments; an error message when they make no sense.
std::wstring ParseArguments(const std::vector<std::wstring>& args, TOptions& options, bool& help) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    if (!optionsEnded && arg == L"--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == L"--help" || arg == L"-h" || arg == L"/?")) {
      help = true;
    } else if (!optionsEnded && arg == L"--progress") {
      options.Progress = true;
    } else if (!optionsEnded && arg == L"--yes") {
      options.Yes = true;
    } else if (!optionsEnded && arg == L"--hard-links") {
      options.HardLinks = true;
    } else if (!optionsEnded && (arg == L"--method" || arg == L"--passes")) {
      if (i + 1 >= args.size()) return arg + L" needs a value";
      const std::wstring& value = args[++i];
      if (arg == L"--method") {
        const auto method = MethodOfCliName(value);
        if (!method) return L"unknown method: " + value;
        options.Method = *method;
      } else {
        wchar_t* end = nullptr;
        const long passes = std::wcstol(value.c_str(), &end, 10);
        if (value.empty() || *end != 0 || passes < 1 || passes > 1000) return L"--passes needs a number from 1 to 1000";
        options.Passes = static_cast<int32_t>(passes);
      }
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == L'-' && arg[1] == L'-') {
      return L"unknown option: " + arg;
    } else if (options.Command.empty()) {
      options.Command = arg;
    } else {
      options.Items.push_back(arg);
    }
  }
  if (help) return {};
  if (options.Command.empty()) return L"no command given";
  const std::wstring& command = options.Command;
  if (command == L"shred" || command == L"slack") {
    if (options.Items.empty()) return L"no item given";
    for (const std::wstring& item : options.Items)
      if (item.empty()) return L"an item is empty (\"\")";
    return {};
  }
  if (command != L"free-space" && command != L"drive-slack" && command != L"device" && command != L"registry")
    return L"unknown command: " + command;
  if (options.Items.size() != 1) return command + L" takes exactly one argument";
  const std::wstring& target = options.Items[0];
  if ((command == L"free-space" || command == L"drive-slack") && !DriveLetterOf(target))
    return L"not a drive: " + target + L" (write C, C: or C:\\)";
  if (command == L"device" && !IsDeviceName(target))
    return L"not a device name: " + target + L" (write \\\\.\\X: or \\\\.\\PhysicalDriveN)";
  return {};
}

bool Exists(const std::wstring& item) { return GetFileAttributesW(item.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Why the last operation failed, in the engine's words where it has some.
std::wstring ReasonOf(const TShredder& shredder, const std::wstring& fallback) {
  return shredder.FailureReason().empty() ? fallback : shredder.FailureReason();
}

int Slack(TShredder& shredder, const TOptions& options) {
  int treated = 0, failed = 0;
  for (const std::wstring& file : options.Items) {
    if (shredder.OverwriteFileSlack(file)) {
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

int Shred(TShredder& shredder, const TOptions& options) {
  int shredded = 0, failed = 0, cancelled = 0, skipped = 0;
  for (const std::wstring& item : options.Items) {
    if (ConsoleCancel) {
      ++skipped;
      PrintLine(L"skipped: " + item);
      continue;
    }
    const TItemOutcome outcome = ShredItem(shredder, item, !options.Progress);
    // Where the item is still there under another name (the deletion step renames it first), say so.
    const bool renamed = !outcome.LeftAs.empty() && outcome.LeftAs != ItemDisplayForm(ItemLongForm(item));
    const std::wstring leftAs = renamed ? L"; left as " + outcome.LeftAs : L"";
    if (outcome.Result == srUserCancel) {
      ++cancelled;
      PrintLine(L"cancelled: " + item +
                (outcome.LeftAs.empty() ? L" (partly overwritten, then deleted)" : L" (partly overwritten" + leftAs + L")"));
    } else if (outcome.Result == srSuccess) {
      ++shredded;
      PrintLine(L"shredded: " + item +
                (outcome.OtherNamesEmptied ? L" (" + std::to_wstring(outcome.OtherNamesEmptied) +
                                                 L" other name(s) emptied)"
                                           : L""));
    } else {
      ++failed;
      PrintLine(L"failed: " + item + L" (" + outcome.Reason + leftAs + L")");
    }
  }
  PrintLine(std::to_wstring(shredded) + L" shredded, " + std::to_wstring(failed) + L" failed, " +
            std::to_wstring(cancelled) + L" cancelled" + (skipped ? L", " + std::to_wstring(skipped) + L" skipped" : L""));
  if (cancelled || skipped) return ecCancelled;
  return failed ? ecFailed : ecAllDone;
}

// Prints the outcome of an operation on one target and gives the exit code for it.
int Report(const TShredder& shredder, TShredResult result, const std::wstring& done, const std::wstring& target) {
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
std::wstring ExistingDrive(const TOptions& options) {
  const wchar_t letter = DriveLetterOf(options.Items[0]);
  const std::wstring root = VelDriveRoot(letter);
  const UINT type = GetDriveTypeW(root.c_str());
  if (type != DRIVE_NO_ROOT_DIR && type != DRIVE_UNKNOWN) return root.substr(0, 2);
  PrintLine(L"failed: " + root.substr(0, 2) + L" (no such drive)");
  return {};
}

int FreeSpace(TShredder& shredder, const TOptions& options) {
  const std::wstring drive = ExistingDrive(options);
  if (drive.empty()) return ecFailed;
  const TShredResult result = shredder.OverwriteDriveFreeSpace(drive[0], !options.Progress);
  const int64_t reserve = shredder.FreeSpaceReserve();
  return Report(shredder, result, L"free space overwritten",
                reserve > 0 ? drive + L" (" + TShredder::FreeSpaceReserveText(reserve) + L")" : drive);
}

int DriveSlack(TShredder& shredder, const TOptions& options) {
  const std::wstring drive = ExistingDrive(options);
  if (drive.empty()) return ecFailed;
  const std::wstring root = drive + L"\\";
  std::vector<std::wstring> failedFiles;
  const TShredResult result = shredder.OverwriteDirFileSlacks(root, nullptr, failedFiles);
  for (const std::wstring& file : failedFiles) PrintLine(L"failed: " + (file.empty() ? L"(a file that vanished)" : file));
  PrintLine(std::to_wstring(failedFiles.size()) + L" files of " + root + L" could not have their slack overwritten");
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

int Device(TShredder& shredder, const TOptions& options) {
  const std::wstring& device = options.Items[0];
  if (!options.Yes && !Confirmed(L"Everything on " + device + L" will be overwritten.")) {
    PrintLine(L"cancelled: " + device);
    return ecCancelled;
  }
  shredder.DestroyDevice(device, false, !options.Progress);
  return Report(shredder, shredder.LastIntShredResult(), L"overwritten", device);
}

int Registry(TShredder& shredder, const TOptions& options) {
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
  return Report(shredder, shredder.FailureReason().empty() ? srSuccess : srError, L"destroyed", key);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  RestrictDllSearchToSystemFolder();
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  TOptions options;
  bool help = false;
  const std::wstring error = ParseArguments(args, options, help);
  if (help) {
    Print(HelpText);
    return ecAllDone;
  }
  if (!error.empty()) {
    PrintError(L"brisan-cli: " + error + L"\nTry 'brisan-cli --help'.");
    return ecUsage;
  }

  SetConsoleCtrlHandler(&OnConsoleCtrl, TRUE);
  Application().Initialize();
  TShredder shredder(nullptr);
  shredder.SetIntMethod(options.Method);
  shredder.SetIntPasses(options.Passes);
  shredder.SetShredHardLinks(options.HardLinks);
  shredder.SetOnCheckForUserCancel([](TShredder*, bool& userCancelled) { userCancelled = userCancelled || ConsoleCancel; });
  const std::wstring& command = options.Command;
  if (command == L"slack") return Slack(shredder, options);
  if (command == L"free-space") return FreeSpace(shredder, options);
  if (command == L"drive-slack") return DriveSlack(shredder, options);
  if (command == L"device") return Device(shredder, options);
  if (command == L"registry") return Registry(shredder, options);
  return Shred(shredder, options);
}
