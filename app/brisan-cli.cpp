// brisan-cli: the shredding engine for scripts and for machines without a display.
#include <windows.h>

#include <atomic>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "app/CliOutput.h"
#include "app/ShredRun.h"
#include "gui/Forms.h"
#include "util/SystemLibrary.h"

namespace {

enum TExitCode { ecAllDone = 0, ecFailed = 1, ecUsage = 2, ecCancelled = 3 };

const wchar_t HelpText[] =
    L"Usage: brisan-cli [OPTIONS] shred ITEM...\n"
    L"       brisan-cli [OPTIONS] slack FILE...\n"
    L"\n"
    L"Shreds files and folders: the slack space of every file is overwritten, then its contents in\n"
    L"every pass of the method (each pass flushed to the disk); the file is renamed, emptied, stamped\n"
    L"1 January 1980 and deleted. Folders are shredded with everything in them, hidden and system\n"
    L"files included, and removed deepest first. Links to folders are removed as links; what they\n"
    L"point to is not touched.\n"
    L"\n"
    L"slack overwrites only the slack space behind the end of each file; the files keep their\n"
    L"contents, length, attributes and last-write time.\n"
    L"\n"
    L"Options:\n"
    L"  --method M   zeros, ones, random (the default), rcmp (3 passes), dod (3 passes),\n"
    L"               dod7 (7 passes) or gutmann (35 passes)\n"
    L"  --passes N   number of passes of zeros, ones and random (default 1)\n"
    L"  --progress   show a progress window for every file\n"
    L"  --help       show this text\n"
    L"\n"
    L"One line is printed per item (shredded, failed with the reason, or cancelled), then a summary.\n"
    L"Ctrl+C cancels at the next block written; the item being shredded is cancelled and no further\n"
    L"item is started.\n"
    L"\n"
    L"Exit status: 0 every item was shredded, 1 an item failed, 2 usage error, 3 cancelled.\n";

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
  std::wstring Command;
  std::vector<std::wstring> Items;
};

std::optional<TShredMethod> MethodNamed(const std::wstring& name) {
  struct TName {
    const wchar_t* Text;
    TShredMethod Method;
  };
  static const TName Names[] = {{L"zeros", smZeros},   {L"ones", smOnes},       {L"random", smPseudorandom},
                                {L"rcmp", smRCMP},     {L"dod", smUSDOD_E},     {L"dod7", smUSDOD_ECE},
                                {L"gutmann", smGutmann}};
  for (const TName& n : Names)
    if (name == n.Text) return n.Method;
  return std::nullopt;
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
    } else if (!optionsEnded && (arg == L"--method" || arg == L"--passes")) {
      if (i + 1 >= args.size()) return arg + L" needs a value";
      const std::wstring& value = args[++i];
      if (arg == L"--method") {
        const auto method = MethodNamed(value);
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
  if (options.Command != L"shred" && options.Command != L"slack") return L"unknown command: " + options.Command;
  if (options.Items.empty()) return L"no item given";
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
    if (!Exists(item)) {
      ++failed;
      PrintLine(L"failed: " + item + L" (no such file or folder)");
      continue;
    }
    const TShredResult result = ShredItem(shredder, item, !options.Progress);
    const bool stillThere = Exists(item);
    if (result == srUserCancel) {
      ++cancelled;
      PrintLine(L"cancelled: " + item);
    } else if (result == srSuccess && !stillThere) {
      ++shredded;
      PrintLine(L"shredded: " + item);
    } else {
      ++failed;
      const std::wstring reason =
          result == srSuccess ? L"still present after shredding" : ReasonOf(shredder, L"could not be shredded");
      PrintLine(L"failed: " + item + L" (" + reason + L")");
    }
  }
  PrintLine(std::to_wstring(shredded) + L" shredded, " + std::to_wstring(failed) + L" failed, " +
            std::to_wstring(cancelled) + L" cancelled" + (skipped ? L", " + std::to_wstring(skipped) + L" skipped" : L""));
  if (cancelled || skipped) return ecCancelled;
  return failed ? ecFailed : ecAllDone;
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
  shredder.SetOnCheckForUserCancel([](TShredder*, bool& userCancelled) { userCancelled = userCancelled || ConsoleCancel; });
  return options.Command == L"slack" ? Slack(shredder, options) : Shred(shredder, options);
}
