#include "ui/VelProgressDlg.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <limits>

#include "base/Handles.h"
#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "gui/WindowDC.h"
#include "ui/VelDialogs.h"
#include "ui/VelStdCtrls.h"

namespace {

constexpr int64_t MsPerDay = 86400000;

const TFormLayout ProgressLayout = {
    L"Progress", 383, 101, bsToolWindow, false,
    {
        {MakeControl<TPanel>, L"pnlStatusText", nullptr, 0, 0, 383, 29, L"pnlStatusText", -1, lfAlignTop},
        {MakeControl<TVelTruncatingLabel>, L"lblStatus", L"pnlStatusText", 5, 8, 40, 13, L"lblStatus", -1, 0},
        {MakeControl<TPanel>, L"pnlProgressBar", nullptr, 0, 29, 383, 72, L"pnlProgressBar", -1, lfAlignClient},
        {MakeControl<TPanel>, L"pnlProgressBarPlaceholder", L"pnlProgressBar", 5, 10, 371, 21,
         L"pnlProgressBarPlaceholder", -1, lfAnchorLeftRightBottom},
        {MakeControl<TProgressBar>, L"pgbOverall", L"pnlProgressBarPlaceholder", 0, 0, 371, 21, L"", -1, 0},
        {MakeControl<TVelProgressBarIndeterminate>, L"pgbIndeterminate", L"pnlProgressBarPlaceholder", 0, 0, 371,
         21, L"", -1, lfHidden},
        {MakeControl<TLabel>, L"lblEstTimeRemainText", L"pnlProgressBar", 12, 40, 119, 13,
         L"Estimated time remaining:", -1, 0},
        {MakeControl<TLabel>, L"lblEstTimeRemaining", L"pnlProgressBar", 140, 40, 98, 13, L"lblEstTimeRemaining",
         -1, 0},
        {MakeControl<TButton>, L"pbCancel", L"pnlProgressBar", 301, 37, 75, 25, L"&Cancel", 0,
         lfAnchorLeftRightBottom | lfDefault | lfCancel},
    },
};

const wchar_t UnknownText[] = L"<unknown>";
// Between the estimate's caption and the estimate, as the layout has them.
constexpr int EstimateGap = 9;

// (position - min) * 100 / (max - min), truncated toward zero, for a range that is not empty. A
// quotient beyond 32 bits saturates, so a position far beyond the range still fills the bar and one
// far below still empties it.
int32_t PercentOf(int64_t position, int64_t min, int64_t max) {
  int64_t offset, scaled, range;
  long double quotient;
  if (!__builtin_sub_overflow(position, min, &offset) && !__builtin_mul_overflow(offset, 100, &scaled) &&
      !__builtin_sub_overflow(max, min, &range))
    quotient = static_cast<long double>(scaled / range);
  else  // only for ranges beyond any size on a disk; the long double keeps all 64 bits
    quotient = std::trunc((static_cast<long double>(position) - min) * 100 / (static_cast<long double>(max) - min));
  return static_cast<int32_t>(std::clamp<long double>(quotient, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}

}  // namespace

double VelNow() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  FILETIME stamp;  // the local time counted as 100 ns since 1601, only to get a day count
  SystemTimeToFileTime(&local, &stamp);
  const int64_t ms = static_cast<int64_t>((static_cast<uint64_t>(stamp.dwHighDateTime) << 32) | stamp.dwLowDateTime) /
                     10000;
  constexpr int64_t DaysFrom1601To1899 = 109205;  // 1 January 1601 to 30 December 1899
  return static_cast<double>(ms - DaysFrom1601To1899 * MsPerDay) / MsPerDay;
}

std::wstring VelTimeRemainingText(double elapsedDays, int64_t done, int64_t remaining) {
  if (done == 0) return UnknownText;
  const double estimate = elapsedDays / static_cast<double>(done) * static_cast<double>(remaining);
  if (!(estimate >= 0 && estimate < 65536)) return UnknownText;  // NaN included
  const int64_t days = static_cast<int64_t>(estimate);
  // The parts below a day come from the estimate rounded to the millisecond (ties to even), so
  // 59.9996 seconds reads as one minute.
  const int64_t withinDay = static_cast<int64_t>(std::nearbyint(estimate * MsPerDay)) % MsPerDay;
  const int64_t hours = withinDay / 3600000;
  const int64_t minutes = withinDay / 60000 % 60;
  const int64_t seconds = withinDay % 60000 / 1000;
  if (days > 0) return VelFillPlaceholders(VelTranslateText(L"%1 days, %2 hours"), {days, hours});
  if (hours > 0) return VelFillPlaceholders(VelTranslateText(L"%1 hours, %2 minutes"), {hours, minutes});
  if (minutes > 0) return VelFillPlaceholders(VelTranslateText(L"%1 minutes, %2 seconds"), {minutes, seconds});
  return VelFillPlaceholders(VelTranslateText(L"%1 seconds"), {seconds});
}

size_t VelTitlePathStart(const std::wstring& title) {
  for (size_t i = 0; i + 1 < title.size(); ++i) {
    if (title[i] == L'\\' && title[i + 1] == L'\\') return i;
    if (i + 2 < title.size() && iswalpha(title[i]) && title[i + 1] == L':' && title[i + 2] == L'\\') return i;
  }
  return std::wstring::npos;
}

std::wstring VelProgressCaption(const std::wstring& title, int room,
                                const std::function<int(const std::wstring&)>& width) {
  const size_t pathStart = VelTitlePathStart(title);
  if (pathStart == std::wstring::npos) return title;
  const std::wstring path = title.substr(pathStart);
  // A folder named with a backslash at its end keeps it with its name.
  const size_t last = path.size() > 1 ? path.rfind(L'\\', path.size() - 2) : std::wstring::npos;
  if (last == std::wstring::npos) return title;
  const std::wstring name = path.substr(last + 1);
  // The folder without its closing backslash, but for a drive's root ("C:\").
  const bool root = last > 0 && path[last - 1] == L':';
  const std::wstring folder = path.substr(0, root ? last + 1 : last);
  std::wstring operation = title.substr(0, pathStart);
  while (!operation.empty() && operation.back() == L' ') operation.pop_back();
  const std::wstring tail = L") - " + operation;
  const std::wstring shown =
      VelFitPath(name + L" (", folder, room, [&](const std::wstring& text) { return width(text + tail); }) + tail;
  // Where not even the folder's root fits, the folder is left out; what does not fit then is cut at
  // its end by the system, the name first being kept.
  return width(shown) <= room ? shown : name + L" - " + operation;
}

TVelProgressDialog::TVelProgressDialog(TComponent* owner) : TVelForm(owner) {
  BuildLayout(ProgressLayout);
  pnlStatusText = Find<TPanel>(L"pnlStatusText");
  lblStatus = Find<TVelTruncatingLabel>(L"lblStatus");
  pnlProgressBar = Find<TPanel>(L"pnlProgressBar");
  pnlProgressBarPlaceholder = Find<TPanel>(L"pnlProgressBarPlaceholder");
  pgbOverall = Find<TProgressBar>(L"pgbOverall");
  pgbIndeterminate = Find<TVelProgressBarIndeterminate>(L"pgbIndeterminate");
  lblEstTimeRemainText = Find<TLabel>(L"lblEstTimeRemainText");
  lblEstTimeRemaining = Find<TLabel>(L"lblEstTimeRemaining");
  pbCancel = Find<TButton>(L"pbCancel");
  pgbIndeterminate->SetMarquee(false);  // as the layout assigns it

  VelClearPanel(*pnlProgressBarPlaceholder);
  pgbOverall->SetAlign(alClient);
  pgbIndeterminate->Hide();
  pgbIndeterminate->SetAlign(alClient);
  fCancelSetsModalResult = false;

  pbCancel->SetOnClick([this] { pbCancelClick(); });
  SetOnCreate([this] { FormCreate(); });
  SetOnShow([this] { FormShow(); });
  // Closing the window (Alt+F4) is asking to stop, as Esc and Cancel are: the window stays until the
  // operation ends, so that Cancel can still be reached.
  SetOnCloseQuery([this](bool& canClose) {
    canClose = false;
    pbCancel->Click();
  });
  DoCreate();
  // The layout centred the dialog at its full height; the creation hid the status line.
  CentreOnScreen();
}

void TVelProgressDialog::FormCreate() {
  pbCancel->SetEnabled(true);
  Cancel = false;
  for (TPanel* panel : {pnlStatusText, pnlProgressBar}) {
    panel->SetCaption(L"");
    panel->SetBevelInner(bvNone);
    panel->SetBevelOuter(bvNone);
  }
  lblStatus->SetCaption(L"");
  lblStatus->SetAutoSize(false);
  lblStatus->SetWidth(pnlStatusText->Width() - 2 * lblStatus->Left());
  // Through the setter, so that the dialog loses the status line's height: it starts without one.
  fShowStatusText = true;
  SetShowStatusText(false);
  SetStatusText(L"");
  lblEstTimeRemaining->SetCaption(UnknownText);
  // The estimate stands right of its caption, which a wider font makes longer than the layout's.
  const int estimateLeft = lblEstTimeRemainText->Left() + lblEstTimeRemainText->Width() + ScaledX(EstimateGap);
  if (estimateLeft > lblEstTimeRemaining->Left())
    lblEstTimeRemaining->SetBounds(estimateLeft, lblEstTimeRemaining->Top(), lblEstTimeRemaining->Width(),
                                   lblEstTimeRemaining->Height());
  lblEstTimeRemainText->Hide();
  lblEstTimeRemaining->Hide();
}

void TVelProgressDialog::FormShow() { fStartTime = FClock(); }

void TVelProgressDialog::SetProgressTitle(const std::wstring& title) {
  std::wstring shown = title;
  const size_t pathStart = VelTitlePathStart(title);
  if (pathStart != std::wstring::npos) {
    const std::wstring longPath = VelToLongPath(title.substr(pathStart));
    if (!longPath.empty()) shown = title.substr(0, pathStart) + longPath;
  }
  // The caption of a tool window: its small caption font, the width inside the frame less a margin.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  const TGdiObject font(CreateFontIndirectW(&metrics.lfSmCaptionFont));
  const TWindowDC dc(Handle(), font.Get());
  const auto width = [&dc](const std::wstring& text) { return dc.TextWidth(text); };
  RECT window{};
  GetWindowRect(Handle(), &window);
  const int room = (window.right - window.left) - 2 * GetSystemMetrics(SM_CXFRAME) - ScaledX(8);
  SetTitle(VelProgressCaption(shown, room, width));
}

void TVelProgressDialog::pbCancelClick() {
  Cancel = true;
  pbCancel->SetEnabled(false);
  if (fConfirmCancel) VelInformationBox(VelTranslateText(L"Operation cancelled by user"));
  if (fCancelSetsModalResult) SetModalResult(mrCancel);
}

void TVelProgressDialog::SetShowStatusText(bool value) {
  if (value != fShowStatusText) {
    if (value) {
      SetHeight(Height() + pnlStatusText->Height());
      pnlStatusText->Show();
    } else {
      SetHeight(Height() - pnlStatusText->Height());
      pnlStatusText->Hide();
    }
  }
  fShowStatusText = value;
}

void TVelProgressDialog::SetShowTimeRemaining(bool value) {
  fShowTimeRemaining = value;
  lblEstTimeRemainText->SetVisible(value);
  lblEstTimeRemaining->SetVisible(value);
}

void TVelProgressDialog::SetIndeterminate(bool value) {
  pgbIndeterminate->SetVisible(value);
  pgbOverall->SetVisible(!pgbIndeterminate->Visible());
}

void TVelProgressDialog::SetPosition(int32_t value) {
  const int32_t min = pgbOverall->Min(), max = pgbOverall->Max();
  pgbOverall->SetPosition(value > max ? max : value < min ? min : value);
  if (fShowTimeRemaining) UpdateEstimate();
  // What changed (the bar, the estimate) is painted at once. Invalidating the whole dialog as well
  // would draw the same pixels again at many times the cost, and this runs once per written block.
  Update();
  Application().ProcessMessages();
}

void TVelProgressDialog::SetInversePosition(int32_t value) { SetPosition(pgbOverall->Max() - value); }

void TVelProgressDialog::IncPosition() { SetPosition(pgbOverall->Position() + 1); }

void TVelProgressDialog::UpdateEstimate() {
  const double now = FClock();
  // In the millisecond of the showing nothing has been measured yet: the label keeps its text.
  if (now == fStartTime) return;
  const int64_t min = pgbOverall->Min();
  const int64_t done = pgbOverall->Position() - min;
  const int64_t remaining = (pgbOverall->Max() - min) - done;
  const std::wstring text = VelTimeRemainingText(now - fStartTime, done, remaining);
  // Setting the same caption again would only measure and redraw the label for nothing.
  if (text != lblEstTimeRemaining->Caption()) lblEstTimeRemaining->SetCaption(text);
}

void TVelProgressDialog::Rescale() {
  pgbOverall->SetMin(0);
  pgbOverall->SetMax(100);
  // An empty range has no percentage: the bar keeps its position until a real maximum is set.
  if (i64MaxValue == 0 || i64MaxValue == i64MinValue) return;
  SetPosition(PercentOf(i64PositionValue, i64MinValue, i64MaxValue));
}

void TVelProgressDialog::Seti64Min(int64_t value) {
  i64MinValue = value;
  Rescale();
}

void TVelProgressDialog::Seti64Max(int64_t value) {
  i64MaxValue = value;
  Rescale();
}

void TVelProgressDialog::Seti64Position(int64_t value) {
  i64PositionValue = value;
  Rescale();
}

void TVelProgressDialog::Seti64InversePosition(int64_t value) {
  i64PositionValue = i64MaxValue - value;
  Rescale();
}

void TVelProgressDialog::SetProgressBounds(int64_t min, int64_t max) {
  // A new range is new work: the time it takes is measured from here, not from the showing.
  fStartTime = FClock();
  Seti64Min(min);
  Seti64Max(max);
}

void TVelProgressDialog::i64IncPosition() {
  ++i64PositionValue;
  Rescale();
}
