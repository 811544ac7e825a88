// The command-line program's progress line: what it says of an operation at a point in time.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "base/Handles.h"
#include "cli/ConsoleProgress.h"

namespace {

constexpr int64_t MB = 1000000;

TEST(ProgressLine, SaysWhatHowFarHowFastAndHowLongItWillStillTake) {
  struct TCase {
    const wchar_t* Title;
    TProgressKind Kind;
    int64_t Done;
    int64_t Total;
    double Seconds;
    size_t Width;
    const wchar_t* Line;
  };
  const std::wstring longName = L"Shredding (Gutmann pass 12/35) C:\\Users\\someone\\Documents\\a very long folder name\\report.docx";
  const TCase cases[] = {
      {L"Shredding (Zeros pass 1/3) C:\\a.bin", TProgressKind::Item, 42 * MB, 100 * MB, 2.0, 79,
       L"Shredding (Zeros pass 1/3) C:\\a.bin  42%  21.0 MB/s  0:03 left"},
      // Nothing done yet: no rate and no estimate.
      {L"Shredding free space on drive D:", TProgressKind::FreeSpace, 0, 500 * MB, 0.0, 79,
       L"Shredding free space on drive D:  0%"},
      // Done: no time left; past the end (a drive that took more than it said) stays at 100%.
      {L"x", TProgressKind::Item, 10 * MB, 10 * MB, 4.0, 79, L"x  100%  2.5 MB/s"},
      {L"x", TProgressKind::FreeSpace, 12 * MB, 10 * MB, 4.0, 79, L"x  100%  3.0 MB/s"},
      // Files, not bytes; hours.
      {L"Shredding file slack on drive C:", TProgressKind::DriveSlack, 100, 360100, 10.0, 79,
       L"Shredding file slack on drive C:  0%  10 files/s  10:00:00 left"},
      // No range known: only the rate.
      {L"y", TProgressKind::Item, 3 * MB, 0, 1.0, 79, L"y  3.0 MB/s"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Done << " of " << c.Total);
    EXPECT_EQ(ProgressLineText(c.Title, c.Kind, c.Done, c.Total, c.Seconds, c.Width), c.Line);
  }
  // A title too long for the line loses its middle, so that both what is done and the file show.
  const std::wstring cut = ProgressLineText(longName, TProgressKind::Item, 50 * MB, 100 * MB, 5.0, 79);
  EXPECT_EQ(cut.size(), 79u);
  EXPECT_EQ(cut, L"Shredding (Gutmann pass ...g folder name\\report.docx  50%  10.0 MB/s  0:05 left");
}

// Every title the line is given is drawn, however soon after the last drawing it comes: the steps of
// a run that go faster than the line is redrawn (the folders of a free-space run's name part) are
// still each named.
TEST(ProgressLine, DrawsEachNewTitleAtOnce) {
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 1 << 16));
  const TFileHandle reader(read), writer(write);
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_ERROR_HANDLE, writer.Get());
  {
    const std::unique_ptr<IShredProgress> line = ConsoleProgressLine().Show(TProgressKind::FreeSpace, L"start", 10);
    for (int k = 1; k <= 3; ++k) {
      line->SetProgressTitle(L"folder " + std::to_wstring(k));
      line->SetProgressPosition(k);
    }
  }
  SetStdHandle(STD_ERROR_HANDLE, error);
  std::string drawn(1 << 16, '\0');
  DWORD count = 0;
  ASSERT_TRUE(ReadFile(reader.Get(), drawn.data(), static_cast<DWORD>(drawn.size()), &count, nullptr));
  drawn.resize(count);
  for (const char* title : {"start", "folder 1", "folder 2", "folder 3"}) {
    SCOPED_TRACE(title);
    EXPECT_NE(drawn.find(title), std::string::npos) << drawn;
  }
}

}  // namespace
