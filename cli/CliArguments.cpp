#include "cli/CliArguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <utility>

#include "base/VelGeneral.h"
#include "engine/ShredMethods.h"
#include "util/ItemPath.h"

const wchar_t CliHelpText[] =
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
    L"                       failed or was cancelled is kept under its name. An item named again\n"
    L"                       in another form is shredded once.\n"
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
    L"  --quiet      no progress line on the console\n"
    L"  --hard-links shred files that have other names (hard links) too, which leaves those names\n"
    L"               empty; without it such files are refused, untouched\n"
    L"  --verify     read the last pass of every file (free-space filler, device) back and compare\n"
    L"               it with what was written; a difference fails the item, which is kept\n"
    L"  --report F   shred: write a record to the file F, one JSON object per line for each item,\n"
    L"               flushed as the run goes; an existing record is added to, never replaced\n"
    L"  --strict     shred: refuse, untouched, items with a warning (compressed, sparse, encrypted or\n"
    L"               offline files, solid-state and network drives), which are otherwise shredded\n"
    L"               with the warning\n"
    L"  --no-name-sweep  leave out the name sweep (below)\n"
    L"  --help       show this text\n"
    L"  --version    show the version\n"
    L"\n"
    L"One line is printed per item (done, failed with the reason, or cancelled), a line for each of its\n"
    L"warnings, then a summary. With --verify, a shredded item's line says whether its read-back came\n"
    L"from the drive or from the system's cache.\n"
    L"After shred, free-space and drive-slack, every folder that held a destroyed item (for free-space\n"
    L"and drive-slack the drive's root) is swept: empty files of long meaningless names are made there\n"
    L"and deleted, so that the file system's unused index room and freed file records lose the names\n"
    L"of what was destroyed. The summary then says \"names swept in N folders\"; a folder that cannot\n"
    L"be swept is a warning with the reason, not a failure. free-space also sweeps every folder of the\n"
    L"drive that it can open, while the drive is full, for the names of files deleted there; a folder\n"
    L"that cannot be opened is named in a warning, and the command then exits 1. --no-name-sweep\n"
    L"leaves that out too.\n"
    L"Ctrl+C cancels at the engine's next check; no further item is started.\n"
    L"\n"
    L"Exit status: 0 everything was done, 1 something failed, 2 usage error, 3 cancelled.\n";

namespace {

// CLI11 is shown the option names as they are and every other argument as a stand-in for its
// place in the list. So it never splits an item or a value the way it would split its own options
// ("--method=dod", "-hx"), and what reaches the engine is the argument itself, whatever UTF-16 it
// holds, not a round trip through UTF-8.
const wchar_t* const OptionNames[] = {L"--",       L"--method", L"--passes", L"--progress", L"--yes",
                                      L"--hard-links", L"--quiet", L"--verify", L"--strict", L"--report",
                                      L"--no-name-sweep", L"--help", L"-h", L"--version"};
constexpr char StandInMark = '\x01';

// Takes the arguments in the order they were given, as CLI11 hands them over: the options through
// their callbacks as it meets them, the others (items, unknown options, "--" and all after it) in
// its list of what it left over. The first error ends the reading; a help asked for before it wins.
class TArgumentReader {
 public:
  explicit TArgumentReader(const std::vector<std::wstring>& args) : FArgs(args) {}

  // The arguments as CLI11 is to see them, last first.
  std::vector<std::string> CliTokens() const {
    std::vector<std::string> tokens;
    for (size_t i = FArgs.size(); i-- > 0;) {
      const std::wstring& arg = FArgs[i];
      const bool isOption = std::find(std::begin(OptionNames), std::end(OptionNames), arg) != std::end(OptionNames);
      tokens.push_back(isOption ? std::string(arg.begin(), arg.end()) : StandInMark + std::to_string(i));
    }
    return tokens;
  }

  // Takes what CLI11 left over since the last call; `leftOver` is all it left over so far.
  void TakeLeftOver(const std::vector<std::string>& leftOver) {
    for (; FLeftOverTaken < leftOver.size(); ++FLeftOverTaken) TakeLoose(ArgumentOf(leftOver[FLeftOverTaken]));
  }

  void TakeMethod(const std::string& token) {
    if (FError) return;
    const std::wstring value = ArgumentOf(token);
    const auto method = MethodOfCliName(value);
    if (!method) return Fail(L"unknown method: " + value);
    FOptions.Method = *method;
  }

  void TakePasses(const std::string& token) {
    if (FError) return;
    const std::wstring value = ArgumentOf(token);
    wchar_t* end = nullptr;
    const long passes = std::wcstol(value.c_str(), &end, 10);
    if (value.empty() || *end != 0 || passes < 1 || passes > 1000) return Fail(L"--passes needs a number from 1 to 1000");
    FOptions.Passes = static_cast<int32_t>(passes);
  }

  void TakeReport(const std::string& token) {
    if (FError) return;
    const std::wstring value = ArgumentOf(token);
    if (value.empty()) return Fail(L"--report needs a file name");
    FOptions.Report = value;
  }

  void TakeFlag(bool& field) {
    if (!FError) field = true;
  }

  // The last argument is an option that wants a value.
  void TakeMissingValue() {
    if (!FError) Fail(FArgs.back() + L" needs a value");
  }

  TCliOptions& Options() { return FOptions; }
  const std::optional<std::wstring>& Error() const { return FError; }

 private:
  const std::vector<std::wstring>& FArgs;
  TCliOptions FOptions;
  std::optional<std::wstring> FError;
  bool FOptionsEnded = false;
  size_t FLeftOverTaken = 0;

  std::wstring ArgumentOf(const std::string& token) const {
    if (token.empty() || token[0] != StandInMark) return std::wstring(token.begin(), token.end());
    return FArgs[std::stoul(token.substr(1))];
  }

  void Fail(const std::wstring& text) { FError = text; }

  void TakeLoose(const std::wstring& arg) {
    if (FError) return;
    if (!FOptionsEnded && arg == L"--") {
      FOptionsEnded = true;
    } else if (!FOptionsEnded && arg == L"/?") {
      FOptions.Help = true;
    } else if (!FOptionsEnded && arg.starts_with(L"--")) {
      Fail(L"unknown option: " + arg);
    } else if (FOptions.Command.empty()) {
      // An empty first argument gives way to the next one.
      FOptions.Command = arg;
    } else {
      FOptions.Items.push_back(arg);
    }
  }
};

// What makes no sense in the command and its arguments; empty when they do.
std::wstring CommandError(const TCliOptions& options) {
  if (options.Command.empty()) return L"no command given";
  const std::wstring& command = options.Command;
  if (command != L"shred" && (!options.Report.empty() || options.Strict))
    return L"--report and --strict go with shred only";
  if (command == L"shred" || command == L"slack") {
    if (options.Items.empty()) return L"no item given";
    for (const std::wstring& item : options.Items)
      if (item.empty()) return L"an item is empty (\"\")";
    // A record among the items would be emptied by its own run before the item's data is overwritten.
    for (const std::wstring& item : options.Items)
      if (!options.Report.empty() && ItemIsWithin(ItemLongForm(options.Report), ItemLongForm(item)))
        return L"the record " + options.Report + L" would be shredded with " + item;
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

}  // namespace

wchar_t DriveLetterOf(const std::wstring& text) {
  if (text.empty() || text.size() > 3) return 0;
  const wchar_t letter = VelAsciiUpper(text[0]);
  if (letter < L'A' || letter > L'Z') return 0;
  if (text.size() >= 2 && text[1] != L':') return 0;
  if (text.size() == 3 && text[2] != L'\\') return 0;
  return letter;
}

TCliArguments ParseCliArguments(const std::vector<std::wstring>& args) {
  TArgumentReader reader(args);
  TCliOptions& options = reader.Options();
  CLI::App app;
  app.set_help_flag();  // help is an option like the others here, and CLI11 prints nothing
  app.allow_extras();
  // Each option is taken as CLI11 meets it, after what it left over before it.
  const auto inOrder = [&](auto take) {
    return [&app, &reader, take](const auto& value) {
      reader.TakeLeftOver(app.remaining());
      take(value);
    };
  };
  app.add_option_function<std::string>("--method", inOrder([&](const std::string& t) { reader.TakeMethod(t); }))
      ->trigger_on_parse();
  app.add_option_function<std::string>("--passes", inOrder([&](const std::string& t) { reader.TakePasses(t); }))
      ->trigger_on_parse();
  app.add_option_function<std::string>("--report", inOrder([&](const std::string& t) { reader.TakeReport(t); }))
      ->trigger_on_parse();
  for (const auto& [name, field] : {std::pair<const char*, bool*>{"--progress", &options.Progress},
                                    {"--yes", &options.Yes},
                                    {"--hard-links", &options.HardLinks},
                                    {"--quiet", &options.Quiet},
                                    {"--verify", &options.Verify},
                                    {"--strict", &options.Strict},
                                    {"--no-name-sweep", &options.NoNameSweep},
                                    {"-h,--help", &options.Help},
                                    {"--version", &options.Version}})
    app.add_flag_function(name, inOrder([&reader, field](int64_t) { reader.TakeFlag(*field); }))->trigger_on_parse();

  std::vector<std::string> tokens = reader.CliTokens();
  try {
    app.parse(tokens);
  } catch (const CLI::ArgumentMismatch&) {
    // Thrown only when the arguments ran out before the value of the last one.
    reader.TakeLeftOver(app.remaining());
    reader.TakeMissingValue();
  }
  reader.TakeLeftOver(app.remaining());

  if (options.Help || options.Version) return options;
  if (reader.Error()) return TCliUsageError{*reader.Error()};
  if (std::wstring error = CommandError(options); !error.empty()) return TCliUsageError{std::move(error)};
  return options;
}
