#include "cli/ConsoleProgress.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/CliOutput.h"

namespace {

// At most ten drawings a second.
constexpr ULONGLONG RedrawMilliseconds = 100;
// The width of the line: what fits an 80-column terminal without wrapping.
constexpr size_t LineWidth = 79;
const wchar_t Ellipsis[] = L"...";

std::wstring Rate(TProgressKind kind, double perSecond) {
  wchar_t text[32];
  if (kind == TProgressKind::DriveSlack) {
    swprintf(text, std::size(text), L"%.0f files/s", perSecond);
  } else {
    swprintf(text, std::size(text), L"%.1f MB/s", perSecond / 1e6);
  }
  return text;
}

std::wstring Duration(double seconds) {
  const int64_t whole = static_cast<int64_t>(std::ceil(seconds));
  wchar_t text[32];
  if (whole >= 3600) {
    swprintf(text, std::size(text), L"%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
             static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
  } else {
    swprintf(text, std::size(text), L"%lld:%02lld", static_cast<long long>(whole / 60),
             static_cast<long long>(whole % 60));
  }
  return text;
}

class TProgressLine : public IShredProgress {
public:
  explicit TProgressLine(TProgressKind kind) : FKind(kind) {}
  ~TProgressLine() override {
    if (FDrawnLength > 0) PrintErrorText(L"\r" + std::wstring(FDrawnLength, L' ') + L"\r");
  }
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  // Shown with the next position, which follows a new title (a pass starts at 0); a title that
  // changed is drawn whenever the last drawing was, so that no step of a run goes unnamed.
  void SetProgressTitle(const std::wstring& title) override {
    FTitleChanged = FTitleChanged || title != FTitle;
    FTitle = title;
  }
  void SetProgressBounds(int64_t min, int64_t max) override {
    FMin = min;
    FMax = max;
    Restart();
  }
  void SetProgressPosition(int64_t position) override {
    // A position that goes back starts another pass: its rate is measured afresh.
    if (position < FPosition) Restart();
    FPosition = position;
    Draw();
  }
  bool CancelAsked() const override { return false; }  // Ctrl+C reaches the engine through its own check

private:
  void Restart() {
    FStart = GetTickCount64();
    FStartPosition = FPosition = FMin;
  }
  void Draw() {
    const ULONGLONG now = GetTickCount64();
    if (FDrawnLength > 0 && !FTitleChanged && now - FLastDraw < RedrawMilliseconds) return;
    FLastDraw = now;
    FTitleChanged = false;
    const double seconds = static_cast<double>(now - FStart) / 1000.0;
    const std::wstring text = ProgressLineText(FTitle, FKind, FPosition - FStartPosition, FMax - FStartPosition,
                                               seconds, LineWidth);
    // Spaces wipe what a longer line before left.
    const size_t padding = FDrawnLength > text.size() ? FDrawnLength - text.size() : 0;
    PrintErrorText(L"\r" + text + std::wstring(padding, L' '));
    FDrawnLength = text.size();
  }

  TProgressKind FKind;
  std::wstring FTitle;
  int64_t FMin = 0;
  int64_t FMax = 0;
  int64_t FPosition = 0;
  int64_t FStartPosition = 0;
  ULONGLONG FStart = GetTickCount64();
  ULONGLONG FLastDraw = 0;
  size_t FDrawnLength = 0;
  bool FTitleChanged = false;
};

}  // namespace

std::wstring ProgressLineText(const std::wstring& title, TProgressKind kind, int64_t done, int64_t total,
                              double seconds, size_t width) {
  std::wstring figures;
  if (total > 0) {
    const int64_t percent = std::clamp<int64_t>(done * 100 / total, 0, 100);
    figures += L"  " + std::to_wstring(percent) + L"%";
  }
  if (done > 0 && seconds > 0) {
    const double perSecond = static_cast<double>(done) / seconds;
    figures += L"  " + Rate(kind, perSecond);
    if (total > done) figures += L"  " + Duration(static_cast<double>(total - done) / perSecond) + L" left";
  }
  if (figures.size() >= width) return figures.substr(0, width);
  const size_t room = width - figures.size();
  std::wstring shown = title;
  if (shown.size() > room) {
    // The start says what is done and the end which file: the middle goes.
    const size_t ellipsis = wcslen(Ellipsis);
    if (room <= ellipsis) {
      shown = shown.substr(0, room);
    } else {
      const size_t head = (room - ellipsis) / 2;
      const size_t tail = room - ellipsis - head;
      shown = shown.substr(0, head) + Ellipsis + shown.substr(shown.size() - tail);
    }
  }
  return shown + figures;
}

bool ErrorIsTerminal() {
  // A console answers for its mode; other character devices (NUL, /dev/null under Wine) do not, and
  // a line drawn there for every file is seen by nobody.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return error && error != INVALID_HANDLE_VALUE && GetFileType(error) == FILE_TYPE_CHAR && GetConsoleMode(error, &mode);
}

TProgressDisplay ConsoleProgressLine() {
  TProgressDisplay display;
  display.Show = [](TProgressKind kind, const std::wstring& title, int64_t max) -> std::unique_ptr<IShredProgress> {
    auto line = std::make_unique<TProgressLine>(kind);
    line->SetProgressBounds(0, max);
    line->SetProgressTitle(title);
    line->SetProgressPosition(0);
    return line;
  };
  display.ShowError = [](const std::wstring& text) { PrintError(text); };
  // No Pump: the line is no window, and a console process has no messages to catch up with. Each
  // look at the message queue is a round trip to the system (Wine's server) for every file.
  return display;
}
