// The record of a run: each line is a JSON object that a parser reads back with every field, paths
// with lone surrogates included; results are named as the run saw them; the file is checked when it
// is made and holds one complete line per item.
#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "run/RunRecord.h"
#include "brisan_version.h"
#include "base/Text.h"
#include "engine/EngineSupport.h"
#include "support/TestSupport.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// Packs the two 32-bit halves of a FILETIME into one count of 100 ns ticks since 1601. The high
// half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t FileTimeOf(const SYSTEMTIME& time) {
  FILETIME file{};
  EXPECT_TRUE(SystemTimeToFileTime(&time, &file));
  return (uint64_t{file.dwHighDateTime} << 32) | file.dwLowDateTime;
}

// Shared by the tests, which change single fields of their copy. The values are picked to be
// awkward: spaces, an accented letter, and an emoji that takes two UTF-16 units on Windows.
TRecordEntry SampleEntry() {
  TRecordEntry entry;
  entry.Given = L"S:\\a b\\caf\u00e9 \U0001F600.txt";
  entry.Normalised = L"\\\\?\\S:\\a b\\caf\u00e9 \U0001F600.txt";
  entry.Operation = L"shred";
  entry.Method = L"dod";
  entry.Passes = 3;
  // 12884901888, too large for 32 bits, so a count narrowed on its way to the line would not
  // compare equal.
  entry.BytesWritten = int64_t{3} << 32;
  entry.Streams = 2;
  entry.Verified = true;
  entry.Result = L"shredded";
  entry.Warnings = {{L"network", L"on a network drive"}};
  // SYSTEMTIME order: the third value is the day of the week, which SystemTimeToFileTime ignores,
  // and the last is milliseconds.
  entry.Start = FileTimeOf({2026, 12, 0, 13, 5, 38, 56, 123});
  entry.End = FileTimeOf({2026, 12, 0, 13, 5, 39, 1, 7});
  return entry;
}

}  // namespace

TEST(RunRecord, ALineReadsBackWithEveryField) {
  const std::string line = RecordLine(SampleEntry());
  // One entry must stay one line, or readers that split the file at line ends would cut an object
  // in two.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // The object is const, so operator[] requires the key to exist; keys that should be absent are
  // tested with contains instead.
  const json object = json::parse(line);
  EXPECT_EQ(object["path"], Utf8Of(L"S:\\a b\\caf\u00e9 \U0001F600.txt"));
  EXPECT_EQ(object["normalised"], Utf8Of(L"\\\\?\\S:\\a b\\caf\u00e9 \U0001F600.txt"));
  EXPECT_FALSE(object.contains("path_utf16")) << "a surrogate pair is a character like any other";
  EXPECT_EQ(object["operation"], "shred");
  EXPECT_EQ(object["method"], "dod");
  EXPECT_EQ(object["passes"], 3);
  EXPECT_EQ(object["bytes_written"], int64_t{3} << 32);
  EXPECT_EQ(object["streams"], 2);
  EXPECT_EQ(object["verified"], true);
  EXPECT_EQ(object["result"], "shredded");
  EXPECT_EQ(object["reason"], "");
  EXPECT_EQ(object["left_as"], "");
  // Compared as parsed JSON, so neither spacing nor key order matters.
  EXPECT_EQ(object["warnings"], json::parse(R"([{"code":"network","text":"on a network drive"}])"));
  EXPECT_EQ(object["start"], "2026-12-13T05:38:56.123Z");
  // Milliseconds are padded to three digits: 7 becomes 007.
  EXPECT_EQ(object["end"], "2026-12-13T05:39:01.007Z");
  EXPECT_EQ(object["version"], BRISAN_VERSION);
}

TEST(RunRecord, LoneSurrogatesBecomeReplacementCharactersWithTheExactCodeUnitsBeside) {
  TRecordEntry entry = SampleEntry();
  // A high surrogate with no low one after it; the escape ends at y, which is no hex digit.
  entry.Given = L"S:\\x\xD800y";
  entry.LeftAs = L"\xDC01";
  const json object = json::parse(RecordLine(entry));
  EXPECT_EQ(object["path"], "S:\\x\xEF\xBF\xBDy");
  // Four hex digits for each UTF-16 unit: 0053 is S, 003A the colon, 005C the backslash, 0078 x,
  // then D800 as it was, and 0079 y.
  EXPECT_EQ(object["path_utf16"], "0053003A005C0078D8000079");
  EXPECT_EQ(object["left_as"], "\xEF\xBF\xBD");
  EXPECT_EQ(object["left_as_utf16"], "DC01");
  // The extra key is decided for each field: this path holds only a proper pair.
  EXPECT_FALSE(object.contains("normalised_utf16"));
}

TEST(RunRecord, ResultsAreNamedAsTheRunSawThemWithTheShreddersMethod) {
  struct Case {
    TShredResult result;
    bool touched;
    std::wstring reason;
    std::wstring named;
  };
  // An error on an untouched item is refused, except where the reason is that no such item exists,
  // which counts as failed.
  for (const Case& c : {Case{srSuccess, true, L"", L"shredded"}, Case{srUserCancel, true, L"User cancelled", L"cancelled"},
                        Case{srError, true, L"Cannot write", L"failed"},
                        Case{srError, false, ShredderSupport::NoSuchItemText, L"failed"},
                        Case{srError, false, L"C:\\ is the root of a drive", L"refused"}}) {
    TItemOutcome outcome;
    outcome.Result = c.result;
    outcome.Place = c.touched ? TItemPlace::OwnName : TItemPlace::Untouched;
    outcome.Reason = c.reason;
    TShredder shredder;
    shredder.SetIntMethod(smUSDOD_ECE);
    const uint64_t start = UtcNow();
    const TRecordEntry entry = ShredRecordEntry(L"S:\\x", outcome, shredder, start);
    EXPECT_EQ(entry.Result, c.named) << std::string(c.reason.begin(), c.reason.end());
    EXPECT_EQ(entry.Reason, c.reason);
    EXPECT_EQ(entry.Normalised, L"\\\\?\\S:\\x");
    // No shredding ran here, so the method and its passes come from the shredder's setting.
    EXPECT_EQ(entry.Method, L"dod7");
    EXPECT_EQ(entry.Passes, 7);
    EXPECT_EQ(entry.Start, start);
    EXPECT_GE(entry.End, start);
  }
}

TEST(RunRecord, TheFileIsCheckedWhenMadeAndHoldsOneLinePerEntry) {
  ScratchDir dir;
  TRecordFile missing;
  // Create returns the error text, and an empty string means success.
  EXPECT_FALSE(missing.Create(dir / L"no such folder\\record.jsonl").empty());
  EXPECT_FALSE(missing.Create(dir.Path()).empty()) << "a folder is no record file";

  const std::wstring path = dir / L"record.jsonl";
  // A record is a log: an older one is added to, and the check leaves nothing behind.
  WriteFileText(path, "{\"result\":\"older\"}\n");
  TRecordFile record;
  ASSERT_EQ(record.Create(path), L"");
  // The older line is 18 characters and its line end, so Create has neither truncated nor extended
  // the file.
  EXPECT_EQ(SizeOf(path), 19);
  TRecordEntry second = SampleEntry();
  second.Result = L"failed";
  ASSERT_TRUE(record.Write(SampleEntry()));
  ASSERT_TRUE(record.Write(second));
  // Flushed as written, so the lines are there while the file is still open.
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> results;
  // A partial or blank line would make parse throw and fail the test; the final line end yields no
  // extra line.
  for (std::string line; std::getline(lines, line);) results.push_back(json::parse(line)["result"]);
  EXPECT_EQ(results, (std::vector<std::string>{"older", "shredded", "failed"}));
}
