// An overwritten item whose deletion step the system refused is never called gone: the step's renames
// and removals go through the shredder's TFileIo, which here refuses them from a chosen one on. The
// file is overwritten all the same, the engine, the run and its record say that it failed and where it
// is, and it is there under that name, which nothing else removes. On real files of the scratch drive.
#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/VelGeneral.h"
#include "engine/FileIo.h"
#include "engine/Shredder.h"
#include "run/RunRecord.h"
#include "run/ShredRun.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {

// What a file of the tests holds, and what must not be found in whatever is left of it.
const std::string Marker = "BRISAN-REFUSED-MARKER";

// The name that the deletion step left the file under, as the case expects it.
enum class TLeftName {
  Gone,       // the removal went through: nothing is left
  Own,        // its own name: every rename was refused
  Random,     // the random name of its shape, where the move to the long name was refused
  Long,       // the long name of a's, where the move to a one-letter name was refused
  OneLetter,  // "a", the end of the renames
};

struct TRefusalCase {
  const char* Label;
  int FirstRefusedMove;  // the deletion step's renames are refused from this one on (from 1; 0: none)
  bool RefuseRemovals;
  TLeftName Left;
};

const TRefusalCase Cases[] = {
    {"every rename and the removal refused", 1, true, TLeftName::Own},
    {"the move to the long name and the removal refused", 2, true, TLeftName::Random},
    {"the move to a one-letter name and the removal refused", 3, true, TLeftName::Long},
    {"only the removal refused", 0, true, TLeftName::OneLetter},
    {"every rename refused, not the removal", 1, false, TLeftName::Gone},
};

// The system's own calls but for the deletion step's refused ones, which fail with "access denied";
// the writes of every pass are noted.
class TRefusingIo {
public:
  explicit TRefusingIo(const TRefusalCase& refusals) : FRefusals(refusals) {}

  TFileIo Io() {
    TFileIo io;
    io.Move = [this, system = io.Move](HANDLE item, const std::wstring& from, const std::wstring& to) {
      ++FMoves;
      if (FRefusals.FirstRefusedMove > 0 && FMoves >= FRefusals.FirstRefusedMove) return Refused();
      return system(item, from, to);
    };
    io.Remove = [this, system = io.Remove](HANDLE item) { return FRefusals.RefuseRemovals ? Refused() : system(item); };
    io.Write = [this, system = io.Write](void* file, bool unbuffered, int64_t offset, const uint8_t* data,
                                         uint32_t count, uint32_t& written) {
      const unsigned long error = system(file, unbuffered, offset, data, count, written);
      if (error == ERROR_SUCCESS) Written.emplace_back(offset, offset + written);
      return error;
    };
    return io;
  }
  // Whether the writes covered the first length bytes.
  bool WroteTheFirst(int64_t length) const {
    std::vector<std::pair<int64_t, int64_t>> spans = Written;
    std::sort(spans.begin(), spans.end());
    int64_t covered = 0;
    for (const auto& [from, to] : spans)
      if (from <= covered) covered = std::max(covered, to);
    return covered >= length;
  }

  std::vector<std::pair<int64_t, int64_t>> Written;  // [from, to) of each write

private:
  static bool Refused() {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }

  TRefusalCase FRefusals;
  int FMoves = 0;
};

// A file of the marker, a few clusters long, in the folder.
int64_t MakeMarkedFile(const std::wstring& path) {
  std::string text;
  while (text.size() < 3 * 4096 + 100) text += Marker + "\r\n";
  WriteFileText(path, text);
  return static_cast<int64_t>(text.size());
}

bool ConsistsOf(const std::wstring& name, const std::wstring& characters) {
  return !name.empty() && name.find_first_not_of(characters) == std::wstring::npos;
}

// Whether the name is the one that the case expects the file to be left under; handledAs is the last
// name of the form that the engine handled the file under (its short name, where it has one).
bool IsLeftName(TLeftName left, const std::wstring& name, const std::wstring& own, const std::wstring& handledAs) {
  switch (left) {
    case TLeftName::Gone: return false;
    case TLeftName::Own: return name == own;
    case TLeftName::Random:
      return name.size() == handledAs.size() && name.find(L'.') == handledAs.rfind(L'.') &&
             ConsistsOf(name, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ.") && name != handledAs;
    case TLeftName::Long: return name.size() > 200 && ConsistsOf(name, L"a.");
    case TLeftName::OneLetter: return name == L"a";
  }
  return false;
}

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// What the deletion step leaves of a file that it could not remove: no marker, no length, and the
// earliest DOS date.
void ExpectNothingOfItsDataIn(const std::wstring& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), Marker.begin(), Marker.end()), bytes.end());
  EXPECT_EQ(bytes.size(), 0u);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  SYSTEMTIME written{};
  EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
              FileTimeToSystemTime(&data.ftLastWriteTime, &written));
  EXPECT_LE(written.wYear, 1980);
}

// The last name of the path's short form, under which the engine handles the file.
std::wstring ShortNameOf(const std::wstring& path) {
  const std::wstring shortPath = VelToShortPath(path);
  return shortPath.substr(shortPath.rfind(L'\\') + 1);
}

// What is left of a file whose deletion step was refused: under the outcome's name and no other, in
// its folder, emptied and stamped, with none of its data. Returns the name it is left under.
std::wstring CheckLeftFile(const TRefusalCase& c, const std::wstring& folder, const std::wstring& own,
                           const std::wstring& handledAs, const TShredOutcome& outcome) {
  const std::vector<std::wstring> entries = EntriesOf(folder);
  if (c.Left == TLeftName::Gone) {
    EXPECT_EQ(outcome.Result, srSuccess) << Narrow(outcome.Reason);
    EXPECT_EQ(outcome.Place, TItemPlace::Gone);
    EXPECT_EQ(outcome.LeftAs, L"");
    EXPECT_EQ(entries, std::vector<std::wstring>{});
    return {};
  }
  EXPECT_EQ(outcome.Result, srError);
  EXPECT_EQ(outcome.Place, c.Left == TLeftName::Own ? TItemPlace::OwnName : TItemPlace::OtherName);
  EXPECT_EQ(entries.size(), 1u);
  if (entries.size() != 1) return {};
  const std::wstring left = folder + L"\\" + entries[0];
  EXPECT_TRUE(IsLeftName(c.Left, entries[0], own, handledAs)) << Narrow(entries[0]);
  EXPECT_EQ(outcome.LeftAs, left);
  EXPECT_NE(outcome.Reason.find(left), std::wstring::npos) << Narrow(outcome.Reason);
  EXPECT_TRUE(FileExists(outcome.LeftAs));
  ExpectNothingOfItsDataIn(left);
  return entries[0];
}

// A scratch folder with a marked file, in a folder of its own where one is named, and a shredder of one
// pass of zeros whose deletion step meets the case's refusals.
struct TRefusedShred {
  explicit TRefusedShred(const TRefusalCase& c, const std::wstring& subfolder = {})
      : Folder(subfolder.empty() ? Dir.Path() : Dir / subfolder), File(Folder + L"\\" + Own), Refusing(c) {
    if (!subfolder.empty()) MakeDir(Folder);
    Length = MakeMarkedFile(File);
    HandledAs = ShortNameOf(File);
    Shredder.SetIntMethod(smZeros);
    Shredder.SetFileIo(Refusing.Io());
  }
  // The name sweep of the folder makes and removes files of its own, never the one left.
  void SweepKeeps(const std::wstring& left) {
    Shredder.SweepNames();
    EXPECT_EQ(EntriesOf(Folder), left.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{left});
  }

  static inline const std::wstring Own = L"Quarterly report.txt";
  ScratchDir Dir;
  const std::wstring Folder, File;
  int64_t Length = 0;
  std::wstring HandledAs;  // the file's short name, under which the engine handles it
  TRefusingIo Refusing;
  TShredder Shredder;
};

TEST(RefusedRemoval, AFileThatTheDeletionStepLeftIsOverwrittenReportedFailedAndFoundWhereTheOutcomeSays) {
  for (const TRefusalCase& c : Cases) {
    SCOPED_TRACE(c.Label);
    TRefusedShred t(c);
    t.Shredder.DestroyFileOrDir(t.File, false, true, false);
    const TShredOutcome outcome = t.Shredder.Outcome();
    EXPECT_TRUE(t.Refusing.WroteTheFirst(t.Length));
    EXPECT_GE(outcome.Counts.BytesWritten, t.Length);
    EXPECT_EQ(t.Shredder.LastIntShredResult(), c.Left == TLeftName::Gone ? srSuccess : srError);
    t.SweepKeeps(CheckLeftFile(c, t.Folder, t.Own, t.HandledAs, outcome));
  }
}

TEST(RefusedRemoval, TheRunAndItsRecordSayTheSameAsTheEngine) {
  for (const TRefusalCase& c : Cases) {
    SCOPED_TRACE(c.Label);
    TRefusedShred t(c);
    const uint64_t start = UtcNow();
    const TItemOutcome outcome = ShredItem(t.Shredder, t.File, true);
    const TRecordEntry entry = ShredRecordEntry(t.File, outcome, t.Shredder, start);
    EXPECT_TRUE(t.Refusing.WroteTheFirst(t.Length));
    const std::wstring left = CheckLeftFile(c, t.Folder, t.Own, t.HandledAs, outcome);
    EXPECT_EQ(entry.Result, c.Left == TLeftName::Gone ? L"shredded" : L"failed");
    EXPECT_EQ(entry.Reason, outcome.Reason);
    EXPECT_EQ(entry.LeftAs, outcome.LeftAs);
    // The line says it as the entry does.
    const nlohmann::json line = nlohmann::json::parse(RecordLine(entry));
    EXPECT_EQ(line["result"], Narrow(entry.Result));
    EXPECT_EQ(line["left_as"], left.empty() ? "" : Narrow(t.Folder + L"\\" + left));
    t.SweepKeeps(left);
  }
}

TEST(RefusedRemoval, AFolderWithAFileThatTheDeletionStepLeftStaysUnderItsOwnName) {
  for (const TRefusalCase& c : Cases) {
    SCOPED_TRACE(c.Label);
    TRefusedShred t(c, L"Old reports");
    const std::wstring& folder = t.Folder;
    const TShredResult result = t.Shredder.DestroyFileOrDir(folder, false, true, false);
    const TShredOutcome& outcome = t.Shredder.Outcome();
    EXPECT_TRUE(t.Refusing.WroteTheFirst(t.Length));
    if (c.Left == TLeftName::Gone) {
      EXPECT_EQ(result, srSuccess) << Narrow(outcome.Reason);
      EXPECT_EQ(outcome.Place, TItemPlace::Gone);
      EXPECT_EQ(EntriesOf(t.Dir.Path()), std::vector<std::wstring>{});
      continue;
    }
    EXPECT_EQ(result, srError);
    EXPECT_EQ(outcome.Place, TItemPlace::OwnName);
    EXPECT_EQ(outcome.LeftAs, folder);
    EXPECT_EQ(EntriesOf(t.Dir.Path()), std::vector<std::wstring>{L"Old reports"});
    // The reason names the file in it, under the name it is there under.
    const std::vector<std::wstring> inside = EntriesOf(folder);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_NE(outcome.Reason.find(folder + L"\\" + inside[0]), std::wstring::npos) << Narrow(outcome.Reason);
    ExpectNothingOfItsDataIn(folder + L"\\" + inside[0]);
    t.SweepKeeps(inside[0]);
  }
}

}  // namespace
