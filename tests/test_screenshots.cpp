// Pictures of the windows as the user sees them: the main window at 96, 144 and 192 dpi (and on the
// small work areas of 800 x 600 at 144 dpi and 1024 x 768 at 192 dpi), the question before a run, a run
// with its overall progress, the progress dialog in the middle of a run (as the engine shows it, and
// with status line and marquee bar), the report dialog (a list of names, and the wrapped lines of a run
// with a cancelled item) and a message box. scripts/screenshots runs this program and names the folder
// for the PNG files; the pictures are for a person to look at, the test only checks that something was
// drawn.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/Confirmation.h"
#include "app/Settings.h"
#include "app/Unit1.h"
#include "base/Handles.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"
#include "run/ShredRun.h"
#include "ui/FileList_U.h"
#include "ui/VelDialogs.h"
#include "ui/VelProgressDlg.h"

using namespace testing_support;

namespace {

// ---- A minimal PNG writer: 8-bit RGB, the image data in stored (uncompressed) deflate blocks.

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBigEndian(out, Crc32(body.data(), body.size()));
}

// rgb: rows from the top, three bytes per pixel.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> raw;  // each row behind a filter byte 0 (none)
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + y * width * 3, rgb.begin() + (y + 1) * width * 3);
  }
  std::vector<uint8_t> zlib = {0x78, 0x01};
  for (size_t pos = 0; pos < raw.size();) {
    const size_t length = std::min<size_t>(65535, raw.size() - pos);
    zlib.push_back(pos + length == raw.size() ? 1 : 0);  // the last block is marked final
    zlib.insert(zlib.end(), {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                             static_cast<uint8_t>(~length), static_cast<uint8_t>(~length >> 8)});
    zlib.insert(zlib.end(), raw.begin() + pos, raw.begin() + pos + length);
    pos += length;
  }
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(zlib, (b << 16) | a);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});
  return png;
}

// ---- Capture

// The folder that scripts/screenshots names (in Windows form); empty when the test runs elsewhere.
std::wstring ScreenshotFolder() {
  wchar_t unixPath[MAX_PATH], path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"BRISAN_SCREENSHOTS", unixPath, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  // A Unix path is reached through Z:, which Wine maps to the root of the file system.
  if (unixPath[0] != L'/') return unixPath;
  swprintf(path, MAX_PATH, L"Z:%ls", unixPath);
  for (wchar_t* c = path; *c; ++c)
    if (*c == L'/') *c = L'\\';
  return path;
}

// Copies the window's rectangle of the screen, frame included, into a PNG file. Returns the number
// of distinct colours in the picture (1: nothing drawn).
size_t SaveWindowPicture(HWND wnd, const std::wstring& name) {
  RECT r{};
  GetWindowRect(wnd, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  TGdiObject bitmap(CreateCompatibleBitmap(screen, width, height));
  const HGDIOBJ old = SelectObject(memory, bitmap.Get());
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  const int stride = (width * 3 + 3) & ~3;
  std::vector<uint8_t> bgr(static_cast<size_t>(stride) * height);
  GetDIBits(memory, static_cast<HBITMAP>(bitmap.Get()), 0, height, bgr.data(), &info, DIB_RGB_COLORS);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  std::vector<uint8_t> rgb;
  std::set<uint32_t> colours;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &bgr[static_cast<size_t>(y) * stride + x * 3];
      rgb.insert(rgb.end(), {p[2], p[1], p[0]});
      colours.insert(p[0] | p[1] << 8 | p[2] << 16);
    }
  const std::vector<uint8_t> png = EncodePng(width, height, rgb);
  const TFileHandle file(CreateFileW((ScreenshotFolder() + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  WriteFile(file.Get(), png.data(), static_cast<DWORD>(png.size()), &written, nullptr);
  return colours.size();
}

// Lets the window paint and the display catch up before the picture is taken.
void Settle() {
  for (int i = 0; i < 10; ++i) {
    Application().ProcessMessages();
    Sleep(30);
  }
}

class Screenshots : public ::testing::Test {
protected:
  void SetUp() override {
    // The pictures only look like Windows in the prefix that the script prepares for them.
    ASSERT_FALSE(ScreenshotFolder().empty()) << "scripts/screenshots takes the pictures and names their folder";
    InitApplication();
    RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey);  // the window as on a first start
  }
};

// Photographs the next shown window with this caption, then answers it with the command.
class TPhotographer {
public:
  TPhotographer(std::wstring caption, std::wstring file, WPARAM answer)
      : FThread([this, caption = std::move(caption), file = std::move(file), answer] {
          for (int i = 0; i < 300; ++i) {
            if (HWND wnd = FindWindowW(nullptr, caption.c_str()); wnd && IsWindowVisible(wnd)) {
              Sleep(300);
              FColours = SaveWindowPicture(wnd, file);
              PostMessageW(wnd, WM_COMMAND, answer, 0);
              return;
            }
            Sleep(30);
          }
        }) {}
  ~TPhotographer() { Join(); }
  TPhotographer(const TPhotographer&) = delete;
  TPhotographer& operator=(const TPhotographer&) = delete;
  size_t Join() {
    if (FThread.joinable()) FThread.join();
    return FColours;
  }

private:
  std::atomic<size_t> FColours{0};
  std::thread FThread;
};

const std::vector<std::wstring> MainWindowItems = {
    L"C:\\Users\\me\\Documents\\Quarterly figures 2024.xlsx", L"C:\\Users\\me\\Documents\\Old mail",
    L"C:\\Users\\me\\\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b\\\u043e\u0442\u0447\u0451\u0442.doc",
    L"C:\\Users\\me\\Desktop\\passwords.txt"};

// The normal run takes the picture at 96 dpi and starts itself again at 144 and 192 dpi for the others.
TEST_F(Screenshots, MainWindowAt96To192Dpi) {
  const DWORD dpi = DpiOfThisRun();
  TForm1 form(nullptr, MainWindowItems);
  form.ShowForm();
  Settle();
  EXPECT_GT(SaveWindowPicture(form.Handle(), dpi ? L"main_" + std::to_wstring(dpi) + L"dpi.png" : L"main.png"), 4u);
  if (dpi == 0) {
    for (DWORD other : {144, 192}) {
      EXPECT_EQ(RunSelfAtDpi(other, L"Screenshots.MainWindowAt96To192Dpi"), 0u);
    }
  }
}

// The window on a work area smaller than its layout: 800 x 600 at 144 dpi, 1024 x 768 at 192 dpi (a
// stand-in for the monitor's). The normal run starts itself again at each.
TEST_F(Screenshots, MainWindowOnASmallWorkArea) {
  const DWORD dpi = DpiOfThisRun();
  if (dpi == 0) {
    for (DWORD other : {144, 192}) {
      EXPECT_EQ(RunSelfAtDpi(other, L"Screenshots.MainWindowOnASmallWorkArea"), 0u);
    }
    return;
  }
  const RECT work = dpi == 144 ? RECT{0, 0, 800, 600} : RECT{0, 0, 1024, 768};
  OverrideWorkArea(work);
  TForm1 form(nullptr, MainWindowItems);
  form.ShowForm();
  Settle();
  EXPECT_GT(SaveWindowPicture(form.Handle(), L"main_" + std::to_wstring(dpi) + L"dpi_" + std::to_wstring(work.right) +
                                                 L"x" + std::to_wstring(work.bottom) + L".png"),
            4u);
  OverrideWorkArea(std::nullopt);
}

TEST_F(Screenshots, TheQuestionBeforeARun) {
  std::vector<std::wstring> items = MainWindowItems;
  for (int i = 1; i <= 3; ++i) items.push_back(L"C:\\Users\\me\\Pictures\\holiday" + std::to_wstring(i) + L".jpg");
  TForm1 form(nullptr, items);
  form.ShowForm();
  Settle();
  TPhotographer photographer(ConfirmationTitle, L"confirmation.png", IDCANCEL);
  form.btn1->Click();
  EXPECT_GT(photographer.Join(), 4u);
}

// At 96 dpi, and started again at 192 dpi: the status line and the progress window's title cut to
// their widths.
TEST_F(Screenshots, ARunWithItsOverallProgress) {
  const DWORD dpi = DpiOfThisRun();
  if (dpi == 0) {
    EXPECT_EQ(RunSelfAtDpi(192, L"Screenshots.ARunWithItsOverallProgress"), 0u);
  }
  ScratchDir dir;
  std::vector<std::wstring> items;
  const std::wstring folder = dir / L"A folder whose long name leaves the status line too little room";
  MakeDir(folder);
  for (const wchar_t* name : {L"first.bin", L"second report - part two.bin", L"third.bin"}) {
    items.push_back(folder + L"\\" + name);
    WriteFileBytes(items.back(), std::vector<uint8_t>(3 << 20, 'x'));
  }
  TForm1 form(nullptr, items);
  form.cbb1->SetItemIndex(0);
  form.chk1->SetChecked(true);
  form.ShowForm();
  size_t colours = 0;
  int passes = 0;
  form.ShredderObj->SetOnStartingFileOverwritePass([&](TShredder*, const std::wstring&, int32_t, int32_t) {
    if (++passes != 2) return;
    Settle();
    colours = SaveWindowPicture(form.Handle(), dpi ? L"run_" + std::to_wstring(dpi) + L"dpi.png" : L"run.png");
    SaveWindowPicture(GetActiveWindow(), dpi ? L"run_progress_" + std::to_wstring(dpi) + L"dpi.png"
                                             : L"run_progress.png");
  });
  TModalCloser confirm(ConfirmationTitle, IDOK);
  TModalCloser done(L"Information", IDOK);
  form.btn1->Click();
  EXPECT_GT(colours, 4u);
}

TEST_F(Screenshots, ProgressDialogInTheMiddleOfARun) {
  double now = 45000.5;
  TVelProgressDialog dialog;
  dialog.SetClock([&] { return now; });
  dialog.SetShowTimeRemaining(true);
  dialog.SetProgressTitle(L"Shredding (US DoD 5220.22-M (E) pass 2/3) S:\\Reports\\Quarterly figures 2024.xlsx");
  dialog.Seti64Max(734003200);
  dialog.Seti64Min(0);
  dialog.Seti64Position(0);
  dialog.ShowForm();
  now += 40.0 / 86400;
  dialog.Seti64Position(308281344);  // 42 %, so about 55 seconds remain
  Settle();
  EXPECT_GT(SaveWindowPicture(dialog.Handle(), L"progress.png"), 4u);
}

TEST_F(Screenshots, ProgressDialogWithStatusLineAndMarquee) {
  TVelProgressDialog dialog;
  dialog.SetTitle(L"Shredding free space on drive S:");
  dialog.SetShowStatusText(true);
  dialog.SetStatusText(L"Creating filler file S:\\~STUfree4711.tmp\\~STUtmp.12 while the drive still has room "
                       L"for more of them, which takes a while");
  dialog.SetIndeterminate(true);
  dialog.SetIndeterminateRunning(true);
  dialog.ShowForm();
  Settle();
  EXPECT_GT(SaveWindowPicture(dialog.Handle(), L"progress_status.png"), 4u);
}

TEST_F(Screenshots, ReportDialog) {
  TFileList_F report;
  report.lbFiles->Show();
  report.lblTitle->SetCaption(L"The following files could not have their slack space shredded:");
  for (const wchar_t* name : {L"C:\\windows\\win.ini", L"C:\\windows\\system.ini", L"C:\\windows\\system32"})
    report.lbFiles->Add(name);
  report.ShowForm();
  Settle();
  EXPECT_GT(SaveWindowPicture(report.Handle(), L"report.png"), 4u);
}

// The report of a run with a cancelled item: each line wrapped to the report's width.
TEST_F(Screenshots, ReportOfARunWithACancelledItem) {
  TFileList_F report;
  report.lblTitle->SetCaption(L"The following items could not be shredded:");
  const std::wstring cancelled = std::wstring(L" - cancelled: ") + CancelledItemText;
  report.reReport->SetCaption(
      L"C:\\Users\\me\\Documents\\Quarterly figures 2024 - the version for the board.xlsx" + cancelled + L"\r\n" +
      L"C:\\Users\\me\\\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b\\\u043e\u0442\u0447\u0451\u0442.doc - Access is denied.\r\n" +
      L"C:\\Users\\me\\Desktop\\passwords.txt" + cancelled + L"\r\n");
  report.reReport->Show();
  report.pbSaveRecord->Show();
  report.ShowForm();
  Settle();
  EXPECT_GT(SaveWindowPicture(report.Handle(), L"report_cancelled.png"), 4u);
}

TEST_F(Screenshots, InformationBox) {
  TPhotographer photographer(L"Information", L"messagebox.png", IDOK);
  VelInformationBox(L"Operation cancelled by user");
  EXPECT_GT(photographer.Join(), 4u);
}

}  // namespace
