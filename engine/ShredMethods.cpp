/*
 * Answers lookups by walking the methods' table row by row, and flattens its pass counts into an
 * array indexed by method.
 */
#include "engine/ShredMethods.h"

#include "base/Exception.h"

namespace {

constexpr std::array<int32_t, ShredMethodCount> PassesByMethod() {
  std::array<int32_t, ShredMethodCount> passes{};
  for (const TShredMethodName& row : ShredMethodRows) passes[row.Method] = row.Passes;
  return passes;
}

}  // namespace

// Built from constants alone, so it is filled before any dynamic initializer can read it.
const std::array<int32_t, ShredMethodCount> ShredMethodPasses = PassesByMethod();

std::wstring ShredMethodTitle(TShredMethod method) {
  const TShredMethodName* row = ShredMethodRow(method);
  return row ? LoadResString(row->TitleId) : std::wstring();
}

std::optional<TShredMethod> MethodOfCliName(const std::wstring& name) {
  for (const TShredMethodName& row : ShredMethodRows)
    if (name == row.CliName) return row.Method;
  return std::nullopt;
}

std::optional<TShredMethod> MethodOfWindowIndex(int index) {
  // Only titled rows use up the index: 1 passes zeros, skips ones and stops at smPseudorandom.
  for (const TShredMethodName& row : ShredMethodRows)
    if (row.WindowTitle && index-- == 0) return row.Method;
  return std::nullopt;
}

int WindowIndexOfSwitch(const std::wstring& upperSwitch) {
  // The result is a list position, not the method's value: /PSEUDO gives 1, though smPseudorandom
  // is 2.
  for (const TShredMethodName& row : ShredMethodRows)
    if (row.WindowSwitch && upperSwitch == row.WindowSwitch) return WindowIndexOf(row.Method);
  return -1;
}
