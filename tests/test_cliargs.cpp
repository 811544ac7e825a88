// What brisan-cli makes of its arguments: the command, items and options, or the usage error.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "cli/CliArguments.h"

namespace {

// The options of a command line that asks for `command` on `items`, changed by `set`.
TCliOptions Gives(const std::wstring& command, std::vector<std::wstring> items,
                  const std::function<void(TCliOptions&)>& set = {}) {
  // Starts from default-constructed options, so whatever a row does not set is expected at
  // TCliOptions' own default. DefaultsForACommand relies on this: it names only the command and
  // the item.
  TCliOptions options;
  options.Command = command;
  options.Items = std::move(items);
  // Runs last, so a row's lambda has the final say over every field. The check matters because
  // rows without a lambda pass an empty std::function, and calling that would throw
  // std::bad_function_call.
  if (set) set(options);
  return options;
}

// The options of a command line that asks for help, the version, or both.
TCliOptions GivesHelp(bool help = true, bool version = false) {
  // Command and Items stay at their defaults even for rows whose arguments contain a command,
  // since the test compares only the two flags in these cases.
  TCliOptions options;
  options.Help = help;
  options.Version = version;
  return options;
}

// The false has to be spelled out: GivesHelp asks for help by default, and Version alone must be
// expected without it.
TCliOptions GivesVersion() { return GivesHelp(false, true); }

struct TCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores only; GoogleTest refuses other names when it registers the
  // tests.
  const char* Name;
  std::vector<std::wstring> Args;
  // The alternative held decides which branch of the test runs. A bare wide literal in a row
  // becomes the error text, and a call of Gives or GivesHelp becomes the options.
  std::variant<TCliOptions, std::wstring> Expected;  // the options, or the text of the usage error
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TCase.
// Without it, a failing row would be shown as the raw bytes of the struct.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

// Must stay above Cases: both are initialised at run time in the order they are defined, and the
// rows copy this string.
const std::wstring PassesError = L"--passes needs a number from 1 to 1000";

// Args begins with the first real argument, without the program's name. Several rows fix the
// reading order from left to right: "--passes 0 --method fast" gives the passes error, "--method
// fast --bogus" the method error, and "--bogus --help" the unknown option rather than the help.
const TCase Cases[] = {
    {"Nothing", {}, L"no command given"},
    {"OnlyOptions", {L"--yes", L"--progress"}, L"no command given"},
    {"DefaultsForACommand", {L"shred", L"a"}, Gives(L"shred", {L"a"})},
    {"EveryOption",
     {L"--method", L"dod", L"--passes", L"7", L"--progress", L"--yes", L"--hard-links", L"--quiet", L"--no-name-sweep",
      L"shred", L"a", L"b"},
     Gives(L"shred", {L"a", L"b"}, [](TCliOptions& o) {
       o.Method = smUSDOD_E;
       o.Passes = 7;
       // The five switches given in this row; Verify, Strict and Report are left to the row after
       // it.
       o.Progress = o.Yes = o.HardLinks = o.Quiet = o.NoNameSweep = true;
     })},
    {"VerifyReportStrict", {L"--verify", L"--report", L"S:\\rec.jsonl", L"--strict", L"shred", L"a"},
     Gives(L"shred", {L"a"}, [](TCliOptions& o) {
       o.Verify = o.Strict = true;
       // The path is taken as the value of --report, so Items holds only "a".
       o.Report = L"S:\\rec.jsonl";
     })},
    {"VerifyGoesWithEveryCommand", {L"--verify", L"device", L"\\\\.\\Q:"},
     Gives(L"device", {L"\\\\.\\Q:"}, [](TCliOptions& o) { o.Verify = true; })},
    {"ReportAmongTheItems", {L"--report", L"S:\\d\\R.jsonl", L"shred", L"a", L"s:\\D"},
     L"the record S:\\d\\R.jsonl would be shredded with s:\\D"},
    {"ReportBesideTheItems", {L"--report", L"S:\\d2", L"shred", L"S:\\d"},
     Gives(L"shred", {L"S:\\d"}, [](TCliOptions& o) { o.Report = L"S:\\d2"; })},
    {"ReportWithoutValue", {L"shred", L"a", L"--report"}, L"--report needs a value"},
    {"ReportEmpty", {L"--report", L"", L"shred", L"a"}, L"--report needs a file name"},
    {"ReportOnlyWithShred", {L"--report", L"r", L"slack", L"a"}, L"--report and --strict go with shred only"},
    {"StrictOnlyWithShred", {L"--strict", L"free-space", L"C:"}, L"--report and --strict go with shred only"},
    {"MethodOnes", {L"--method", L"ones", L"slack", L"f"}, Gives(L"slack", {L"f"}, [](TCliOptions& o) { o.Method = smOnes; })},
    {"MethodGutmann", {L"--method", L"gutmann", L"shred", L"a"},
     Gives(L"shred", {L"a"}, [](TCliOptions& o) { o.Method = smGutmann; })},
    {"OptionsBetweenAndAfterItems", {L"shred", L"a", L"--yes", L"b", L"--passes", L"3"},
     Gives(L"shred", {L"a", L"b"}, [](TCliOptions& o) {
       o.Yes = true;
       // The 3 belongs to --passes and must not turn up as a third item after "a" and "b".
       o.Passes = 3;
     })},
    {"SingleDashArgumentsAreItems", {L"shred", L"-x", L"-", L"-hx", L"-5"}, Gives(L"shred", {L"-x", L"-", L"-hx", L"-5"})},
    {"DoubleDashEndsOptions", {L"shred", L"--", L"--yes", L"-h", L"/?", L"--", L"--method"},
     Gives(L"shred", {L"--yes", L"-h", L"/?", L"--", L"--method"})},
    {"CommandAfterDoubleDash", {L"--yes", L"--", L"--odd", L"x"}, L"unknown command: --odd"},
    {"ItemsKeepTheirUtf16", {L"shred", L"caf\u00e9 \xD800 \U0001F600"}, Gives(L"shred", {L"caf\u00e9 \xD800 \U0001F600"})},
    {"EmptyFirstArgumentGivesWay", {L"", L"shred", L"a"}, Gives(L"shred", {L"a"})},
    {"EmptyItem", {L"shred", L"a", L""}, L"an item is empty (\"\")"},
    {"HelpShort", {L"-h"}, GivesHelp()},
    {"HelpLong", {L"--help"}, GivesHelp()},
    {"HelpSlash", {L"/?"}, GivesHelp()},
    {"HelpOutrunsLaterErrors", {L"shred", L"--help", L"--bogus", L"--method"}, GivesHelp()},
    {"EarlierErrorOutrunsHelp", {L"--bogus", L"--help"}, L"unknown option: --bogus"},
    {"EarlierBadValueOutrunsHelp", {L"--passes", L"0", L"/?"}, PassesError},
    {"Version", {L"--version"}, GivesVersion()},
    {"VersionAmongItemsAndLaterErrors", {L"shred", L"a", L"--version", L"--bogus", L"--passes"}, GivesVersion()},
    {"EarlierErrorOutrunsVersion", {L"--bogus", L"--version"}, L"unknown option: --bogus"},
    {"VersionAndHelp", {L"--version", L"-h"}, GivesHelp(true, true)},
    {"VersionAfterDoubleDashIsAnItem", {L"shred", L"--", L"--version"}, Gives(L"shred", {L"--version"})},
    {"MethodWithoutValue", {L"shred", L"a", L"--method"}, L"--method needs a value"},
    {"PassesWithoutValue", {L"shred", L"a", L"--passes"}, L"--passes needs a value"},
    {"OptionTakenAsValue", {L"--method", L"--yes", L"shred", L"a"}, L"unknown method: --yes"},
    {"UnknownOption", {L"shred", L"a", L"--fast"}, L"unknown option: --fast"},
    {"ValueJoinedWithEquals", {L"--method=dod", L"shred", L"a"}, L"unknown option: --method=dod"},
    {"TripleDash", {L"---", L"shred", L"a"}, L"unknown option: ---"},
    {"UnknownMethod", {L"--method", L"fast", L"shred", L"a"}, L"unknown method: fast"},
    {"MethodNamesAreLowerCase", {L"--method", L"DOD", L"shred", L"a"}, L"unknown method: DOD"},
    {"PassesZero", {L"--passes", L"0", L"shred", L"a"}, PassesError},
    {"PassesAboveLimit", {L"--passes", L"1001", L"shred", L"a"}, PassesError},
    {"PassesAtLimit", {L"--passes", L"1000", L"shred", L"a"}, Gives(L"shred", {L"a"}, [](TCliOptions& o) { o.Passes = 1000; })},
    {"PassesNotANumber", {L"--passes", L"many", L"shred", L"a"}, PassesError},
    {"PassesWithTrailingText", {L"--passes", L"3x", L"shred", L"a"}, PassesError},
    {"PassesEmpty", {L"--passes", L"", L"shred", L"a"}, PassesError},
    {"FirstBadValueIsReported", {L"--passes", L"0", L"--method", L"fast", L"shred", L"a"}, PassesError},
    {"UnknownOptionBeforeABadValueIsReported", {L"--bogus", L"--passes", L"0", L"shred", L"a"}, L"unknown option: --bogus"},
    {"BadValueBeforeAnUnknownOptionIsReported", {L"--method", L"fast", L"--bogus", L"shred", L"a"}, L"unknown method: fast"},
    {"RepeatedOptionsTakeTheLast", {L"--method", L"zeros", L"--passes", L"2", L"--yes", L"--method", L"rcmp", L"--passes", L"5", L"--yes", L"shred", L"a"},
     Gives(L"shred", {L"a"}, [](TCliOptions& o) {
       o.Method = smRCMP;
       // The later 5 replaces the earlier 2, as rcmp replaces zeros, while the second --yes leaves
       // the switch on instead of toggling it.
       o.Passes = 5;
       o.Yes = true;
     })},
    {"RepeatedOptionStopsAtABadValue", {L"--method", L"bogus", L"--method", L"dod", L"shred", L"a"}, L"unknown method: bogus"},
    {"NoItem", {L"shred"}, L"no item given"},
    {"UnknownCommand", {L"erase", L"a"}, L"unknown command: erase"},
    {"OneArgumentCommandWithNone", {L"registry"}, L"registry takes exactly one argument"},
    {"OneArgumentCommandWithTwo", {L"device", L"\\\\.\\Q:", L"x"}, L"device takes exactly one argument"},
    {"FreeSpaceOnAFolder", {L"free-space", L"C:\\Windows"}, L"not a drive: C:\\Windows (write C, C: or C:\\)"},
    {"DriveSlackOnADrive", {L"drive-slack", L"c:\\"}, Gives(L"drive-slack", {L"c:\\"})},
    {"DeviceOnAFile", {L"device", L"C:\\x"}, L"not a device name: C:\\x (write \\\\.\\X: or \\\\.\\PhysicalDriveN)"},
    {"DeviceOnAVolume", {L"--yes", L"device", L"\\\\.\\Q:"}, Gives(L"device", {L"\\\\.\\Q:"}, [](TCliOptions& o) { o.Yes = true; })},
};

// Ties references to the fields, so that two option sets compare element by element without
// copies. The parameter must stay a reference, or the tuple would refer to a dead copy. A field
// added to TCliOptions has to be added here too, otherwise a difference in it passes unnoticed.
auto Fields(const TCliOptions& o) {
  return std::tie(o.Command, o.Items, o.Method, o.Passes, o.Progress, o.Yes, o.HardLinks, o.Quiet, o.Verify, o.Strict,
                  o.Report, o.NoNameSweep, o.Help, o.Version);
}

// Holds no state of its own; it makes each row a separate test, so a fatal assertion ends that row
// and the others still run.
class CliArguments : public testing::TestWithParam<TCase> {};

TEST_P(CliArguments, GiveTheOptionsOrTheUsageError) {
  const TCase& c = GetParam();
  // Kept in a local because the pointers taken from it below point into it.
  const TCliArguments got = ParseCliArguments(c.Args);
  if (const auto* error = std::get_if<std::wstring>(&c.Expected)) {
    const auto* usage = std::get_if<TCliUsageError>(&got);
    // Has to be fatal, as the next line dereferences the pointer, which is null when the parser
    // accepted the arguments.
    ASSERT_NE(usage, nullptr) << "no usage error; expected " << testing::PrintToString(*error);
    EXPECT_EQ(usage->Text, *error);
    // Without this return, the std::get for the expected options further down would throw, because
    // the row holds a text.
    return;
  }
  const auto* options = std::get_if<TCliOptions>(&got);
  // The message is evaluated only when the assertion fails, so std::get does not throw for a
  // result that does hold options.
  ASSERT_NE(options, nullptr) << "usage error: " << testing::PrintToString(std::get<TCliUsageError>(got).Text);
  const TCliOptions& expected = std::get<TCliOptions>(c.Expected);
  // For "shred a --version --bogus --passes" only the pair (false, true) is compared, so the
  // command and item read before --version may be in the result or not.
  if (expected.Help || expected.Version)  // nothing else counts then
    EXPECT_EQ(std::pair(options->Help, options->Version), std::pair(expected.Help, expected.Version));
  else
    EXPECT_EQ(Fields(*options), Fields(expected));
}

// Names each test after its row, such as
// Table/CliArguments.GiveTheOptionsOrTheUsageError/PassesZero, so that a filter can pick one row
// and inserting a row does not rename the others, as the default index would.
INSTANTIATE_TEST_SUITE_P(Table, CliArguments, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

}  // namespace
