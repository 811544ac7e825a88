// Fill rate of the pass-data generator for the default 1 MiB block, per method and per kind of
// pass, plus the raw rate of the pseudorandom generator (bulk fill against one draw at a time).
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "util/Random.h"

#include "BenchSupport.h"

namespace {

constexpr size_t BlockSize = 1048576;
constexpr double MinSeconds = 0.5;

// Runs fillOnce (which fills one block) until MinSeconds have passed; returns MB/s (10^6 bytes).
double Rate(const std::function<void()>& fillOnce) {
  fillOnce();  // warm the block into the cache
  long blocks = 0;
  const double start = Now();
  double elapsed = 0;
  do {
    for (int i = 0; i < 16; ++i) fillOnce();
    blocks += 16;
    elapsed = Now() - start;
  } while (elapsed < MinSeconds);
  return static_cast<double>(blocks) * BlockSize / elapsed / 1e6;
}

void Print(const char* name, double mbPerSecond) { std::printf("  %-44s %9.0f MB/s\n", name, mbPerSecond); }

// The rate of a method over all of its passes, in turn, as a run over a file would ask for them.
double MethodRate(TShredMethod method) {
  TShredder shredder;
  shredder.SetIntMethod(method);
  const int32_t passes = shredder.PassCount();
  TShredBlock block(BlockSize);
  int32_t pass = 0;
  return Rate([&] { shredder.GenerateOverwriteData(pass++ % passes + 1, block); });
}

double PassRate(TShredMethod method, int32_t pass) {
  TShredder shredder;
  shredder.SetIntMethod(method);
  TShredBlock block(BlockSize);
  return Rate([&] { shredder.GenerateOverwriteData(pass, block); });
}

}  // namespace

int main() {
  std::printf("GenerateOverwriteData, %u-byte block, one core\n\n", static_cast<unsigned>(BlockSize));

  std::printf("Per method (all of its passes in turn):\n");
  for (int m = 0; m < ShredMethodCount; ++m) {
    const auto method = static_cast<TShredMethod>(m);
    const std::string title = [&] {
      const std::wstring wide = ShredMethodTitle(method);
      return std::string(wide.begin(), wide.end());
    }();
    Print(title.c_str(), MethodRate(method));
  }

  std::printf("\nPer kind of pass:\n");
  Print("pseudorandom (Pseudorandom data, pass 1)", PassRate(smPseudorandom, 1));
  Print("zeros (Zeros, pass 1)", PassRate(smZeros, 1));
  Print("0x7F (DoD ECE, pass 4)", PassRate(smUSDOD_ECE, 4));
  Print("3-byte pattern (Gutmann, pass 7)", PassRate(smGutmann, 7));
  Print("18-character stamp (RCMP, pass 3)", PassRate(smRCMP, 3));

  std::printf("\nPseudorandom generator:\n");
  std::vector<uint8_t> bytes(BlockSize);
  Print("Random::FillBytes (interleaved chains)", Rate([&] { Random::FillBytes(bytes.data(), bytes.size()); }));
  Print("Random::Next(256), one draw at a time", Rate([&] {
          for (uint8_t& b : bytes) b = static_cast<uint8_t>(Random::Next(256));
        }));
  return 0;
}
