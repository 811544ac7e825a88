// Cost of one position update of a shown progress dialog (clamp, estimate, repaint, message
// dispatch), as the engine makes it once per written block, next to the time of writing one 1 MiB
// block write-through here.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "gui/Forms.h"
#include "base/Handles.h"
#include "ui/VelProgressDlg.h"

#include "BenchSupport.h"

namespace {

constexpr int Updates = 100000;
constexpr int64_t MiB = 1048576;

// Microseconds per call of update(i) over count calls on a freshly shown dialog.
double PerUpdate(int count, bool showTimeRemaining, const std::function<void(TVelProgressDialog&, int)>& update) {
  TVelProgressDialog dialog;
  dialog.SetShowTimeRemaining(showTimeRemaining);
  dialog.SetTitle(L"Shredding (Pseudorandom data pass 1/1) S:\\bench.bin");
  dialog.Seti64Max(Updates * MiB);
  dialog.Seti64Min(0);
  dialog.Seti64Position(0);
  dialog.ShowForm();
  Application().ProcessMessages();
  const double start = Now();
  for (int i = 1; i <= count; ++i) update(dialog, i);
  return (Now() - start) / count * 1e6;
}

// Microseconds per 1 MiB block written write-through (and flushed at the end, as a pass is).
double PerBlockWrite(int blocks) {
  const wchar_t* name = L"bench_progress.tmp";
  std::vector<char> block(MiB, 'x');
  double elapsed;
  {
    TFileHandle file(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!file.Valid()) return -1;
    const double start = Now();
    for (int i = 0; i < blocks; ++i) {
      DWORD written = 0;
      WriteFile(file.Get(), block.data(), MiB, &written, nullptr);
    }
    FlushFileBuffers(file.Get());
    elapsed = Now() - start;
  }
  DeleteFileW(name);
  return elapsed / blocks * 1e6;
}

void Print(const char* what, double value, const char* unit = "us") {
  std::printf("  %-58s %8.1f %s\n", what, value, unit);
  std::fflush(stdout);
}

}  // namespace

int main() {
  Application().Initialize();
  std::printf("TVelProgressDialog position updates on a shown dialog\n\n");
  // The engine's use: 100,000 blocks of one file, so the bar moves only at each whole percent.
  const double engine =
      PerUpdate(Updates, true, [](TVelProgressDialog& d, int i) { d.Seti64Position(i * MiB); });
  Print("i64Position, estimate shown, 100,000 updates (the engine)", engine);
  Print("i64Position, estimate hidden, 100,000 updates",
        PerUpdate(Updates, false, [](TVelProgressDialog& d, int i) { d.Seti64Position(i * MiB); }));
  Print("i64IncPosition, 100,000 updates (a slack walk, per file)",
        PerUpdate(Updates, true, [](TVelProgressDialog& d, int) { d.i64IncPosition(); }));
  // The dearest case: every update moves the bar, which then has to be drawn.
  Print("Position, every update moves the bar, 2,000 updates",
        PerUpdate(2000, true, [](TVelProgressDialog& d, int i) { d.SetPosition(i % 100); }));
  const double write = PerBlockWrite(64);
  Print("one 1 MiB block written write-through (64 blocks)", write);
  Print("engine update / block write", write > 0 ? engine / write * 100 : 0.0, "%");
  std::printf("\n  target: under 200 us per update in the engine's use\n");
  return 0;
}
