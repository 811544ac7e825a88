// The one table of shredding methods. Each row holds all that is known of a method: the name the
// command line takes, the window's switch and the entry of its method list, the string that titles
// the method's passes, how many passes it makes and what they write. The engine, the window, the
// command line and the record all read it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/Shredder.h"
#include "resources/resource.h"

// The generator's fillers, in the one form that the table holds: each writes the first `used` bytes of
// the block with what pass passNumber (1-based) of its method writes.
struct TShredFillers {
  using TFiller = void (*)(TShredder& shredder, TShredBlock& block, size_t used, int32_t passNumber);
  static void Zeros(TShredder& shredder, TShredBlock& block, size_t used, int32_t) { shredder.FillZeros(block, used); }
  static void Ones(TShredder& shredder, TShredBlock& block, size_t used, int32_t) { shredder.FillOnes(block, used); }
  static void Pseudorandom(TShredder& shredder, TShredBlock& block, size_t used, int32_t) {
    shredder.FillPseudorandom(block, used);
  }
  static void RCMP(TShredder& shredder, TShredBlock& block, size_t used, int32_t passNumber) {
    shredder.FillRCMP(block, used, passNumber);
  }
  static void DoD(TShredder& shredder, TShredBlock& block, size_t used, int32_t passNumber) {
    shredder.FillDoD(block, used, passNumber);
  }
  static void Gutmann(TShredder& shredder, TShredBlock& block, size_t used, int32_t passNumber) {
    shredder.FillGutmann(block, used, passNumber);
  }
};

struct TShredMethodName {
  TShredMethod Method;
  const wchar_t* CliName;
  const wchar_t* WindowSwitch;  // nullptr: no switch selects it
  const wchar_t* WindowTitle;   // nullptr: the window does not offer the method
  int TitleId;                  // the string table's title of its passes
  int32_t Passes;               // negative: as many as IntPasses
  TShredFillers::TFiller Filler;
};

// Every method, in the order of the window's list (the methods it does not offer in between).
inline constexpr TShredMethodName ShredMethodRows[] = {
    {smZeros, L"zeros", L"/ZERO", L"Zeros", IDS_METHOD_FIRST + smZeros, -1, TShredFillers::Zeros},
    {smOnes, L"ones", nullptr, nullptr, IDS_METHOD_FIRST + smOnes, -1, TShredFillers::Ones},
    {smPseudorandom, L"random", L"/PSEUDO", L"Pseudorandom data", IDS_METHOD_FIRST + smPseudorandom, -1,
     TShredFillers::Pseudorandom},
    {smRCMP, L"rcmp", L"/RCMP", L"RCMP (DSX)", IDS_METHOD_FIRST + smRCMP, 3, TShredFillers::RCMP},
    {smUSDOD_E, L"dod", L"/DOD", L"US DoD 5220.22-M (E) 3x", IDS_METHOD_FIRST + smUSDOD_E, 3, TShredFillers::DoD},
    {smUSDOD_ECE, L"dod7", L"/DOD1", L"US DoD 5220.22-M (ECE) 7x", IDS_METHOD_FIRST + smUSDOD_ECE, 7,
     TShredFillers::DoD},
    {smGutmann, L"gutmann", L"/GUT", L"Gutmann (35 pass)", IDS_METHOD_FIRST + smGutmann, 35, TShredFillers::Gutmann},
};
static_assert(std::size(ShredMethodRows) == ShredMethodCount, "one row for each method");

// The row of the method: rows stand in the order of the methods' values.
constexpr const TShredMethodName* ShredMethodRow(TShredMethod method) {
  return method < ShredMethodCount ? &ShredMethodRows[method] : nullptr;
}
static_assert([] {
  for (int m = 0; m < ShredMethodCount; ++m)
    if (ShredMethodRows[m].Method != m) return false;
  return true;
}(), "rows in the order of the methods' values");

inline std::span<const TShredMethodName> ShredMethodNames() { return ShredMethodRows; }

// The entry of the window's list that offers the method; -1 where the window does not.
constexpr int WindowIndexOf(TShredMethod method) {
  int index = 0;
  for (const TShredMethodName& row : ShredMethodRows) {
    if (!row.WindowTitle) continue;
    if (row.Method == method) return index;
    ++index;
  }
  return -1;
}

// How many methods the window's list offers.
constexpr int WindowMethodCount() {
  int count = 0;
  for (const TShredMethodName& row : ShredMethodRows) count += row.WindowTitle ? 1 : 0;
  return count;
}

// The method that the command line calls `name`; none for an unknown name.
std::optional<TShredMethod> MethodOfCliName(const std::wstring& name);

// The method behind entry `index` of the window's list; none outside the list.
std::optional<TShredMethod> MethodOfWindowIndex(int index);

// The entry of the window's list that the switch (in capitals) selects; -1 for none.
int WindowIndexOfSwitch(const std::wstring& upperSwitch);
