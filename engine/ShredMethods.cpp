#include "engine/ShredMethods.h"

namespace {

const TShredMethodName Names[] = {
    {smZeros, L"zeros", L"Zeros"},
    {smOnes, L"ones", nullptr},
    {smPseudorandom, L"random", L"Pseudorandom data"},
    {smRCMP, L"rcmp", L"RCMP (DSX)"},
    {smUSDOD_E, L"dod", L"US DoD 5220.22-M (E) 3x"},
    {smUSDOD_ECE, L"dod7", L"US DoD 5220.22-M (ECE) 7x"},
    {smGutmann, L"gutmann", L"Gutmann (35 pass)"},
};

}  // namespace

std::span<const TShredMethodName> ShredMethodNames() { return Names; }

std::optional<TShredMethod> MethodOfCliName(const std::wstring& name) {
  for (const TShredMethodName& n : Names)
    if (name == n.CliName) return n.Method;
  return std::nullopt;
}

std::optional<TShredMethod> MethodOfWindowIndex(int index) {
  for (const TShredMethodName& n : Names)
    if (n.WindowTitle && index-- == 0) return n.Method;
  return std::nullopt;
}
