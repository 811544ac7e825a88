// The engine's settings, the data that each pass of each method writes, and the operations that are
// classes of their own, handed on.
#include "engine/Shredder.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "engine/DeviceDestruction.h"
#include "engine/OperationContext.h"
#include "engine/RegKeyDestruction.h"
#include "engine/ShredMethods.h"
#include "engine/SlackOverwrite.h"
#include "util/Random.h"

namespace {

constexpr int32_t FirstGutmannPatternPass = 5;
constexpr int32_t LastGutmannPatternPass = 31;

// Gutmann's fixed passes 5 to 31, in order.
constexpr TGutmannPattern GutmannPatterns[LastGutmannPatternPass - FirstGutmannPatternPass + 1] = {
    {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0x92, 0x49, 0x24}, {0x49, 0x24, 0x92}, {0x24, 0x92, 0x49},
    {0x00, 0x00, 0x00}, {0x11, 0x11, 0x11}, {0x22, 0x22, 0x22}, {0x33, 0x33, 0x33}, {0x44, 0x44, 0x44},
    {0x55, 0x55, 0x55}, {0x66, 0x66, 0x66}, {0x77, 0x77, 0x77}, {0x88, 0x88, 0x88}, {0x99, 0x99, 0x99},
    {0xAA, 0xAA, 0xAA}, {0xBB, 0xBB, 0xBB}, {0xCC, 0xCC, 0xCC}, {0xDD, 0xDD, 0xDD}, {0xEE, 0xEE, 0xEE},
    {0xFF, 0xFF, 0xFF}, {0x92, 0x49, 0x24}, {0x49, 0x24, 0x92}, {0x24, 0x92, 0x49}, {0x6D, 0xB6, 0xDB},
    {0xB6, 0xDB, 0x6D}, {0xDB, 0x6D, 0xB6},
};

bool IsGutmannPatternPass(int32_t passNumber) {
  return passNumber >= FirstGutmannPatternPass && passNumber <= LastGutmannPatternPass;
}

// Lays a pattern of `period` bytes across data from index 0, cut off after count bytes. The
// pattern is written once and the written part then copied onto its own end, doubling each
// time; every copy starts at a multiple of the period, so the phase holds throughout.
void LayPattern(uint8_t* data, size_t count, const uint8_t* pattern, size_t period) {
  if (count == 0) return;  // an empty block may have no storage at all
  size_t laid = std::min(count, period);
  std::memcpy(data, pattern, laid);
  while (laid < count) {
    const size_t chunk = std::min(laid, count - laid);
    std::memcpy(data + laid, data, chunk);
    laid += chunk;
  }
}

void FillByte(uint8_t* data, size_t count, uint8_t value) {
  if (count != 0) std::memset(data, value, count);  // an empty block may have no storage at all
}

void AppendPadded(std::wstring& text, int value, size_t digits) {
  const std::wstring number = std::to_wstring(value);
  if (number.size() < digits) text.append(digits - number.size(), L'0');
  text += number;
}

// The first character of the user's decimal separator, as the regional settings give it now.
wchar_t UserDecimalSeparator() {
  constexpr int SeparatorLength = 8;  // the system allows up to three characters and the terminator
  wchar_t separator[SeparatorLength] = {};
  return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, SeparatorLength) > 1 ? separator[0] : L'.';
}

}  // namespace

TGutmannPattern GutmannPattern(int32_t passNumber) {
  // Passes outside 5..31 are random and have no pattern.
  return IsGutmannPatternPass(passNumber) ? GutmannPatterns[passNumber - FirstGutmannPatternPass]
                                          : TGutmannPattern{};
}

std::wstring RcmpStamp(int year, int month, int day, int hour, int minute, int second, wchar_t decimalSeparator) {
  // 1.4 printed with two decimals in the user's notation, then yyyymmddhhnnss.
  std::wstring text = L"1";
  text += decimalSeparator;
  text += L"40";
  constexpr size_t YearDigits = 4, PartDigits = 2;
  AppendPadded(text, year, YearDigits);
  for (const int part : {month, day, hour, minute, second}) AppendPadded(text, part, PartDigits);
  return text;
}

TShredder::TShredder(TComponent* owner) : TComponent(owner) {}

std::unique_ptr<IShredProgress> TShredder::ShowProgress(bool silent, TProgressKind kind, const std::wstring& title,
                                                        int64_t max) {
  // A silent operation has no window at all, so it also runs where there is no display.
  if (silent || !FDisplay.Show) return nullptr;
  return FDisplay.Show(kind, title, max);
}

void TShredder::Pump() {
  if (FDisplay.Pump) FDisplay.Pump();
}

void TShredder::DestroyRegKey(const std::wstring& key) {
  TOperationScope operation(*this);
  const TOperationContext context(*this);
  TRegKeyDestruction destruction(context);
  // What the destruction did is kept also when the registry refused a write and it threw.
  const auto take = [this](const TShredOutcome& done) {
    FOutcome.Reason = done.Reason;
    FOutcome.Registry += done.Registry;
  };
  try {
    const TShredOutcome done = destruction.Run(key);
    take(done);
    operation.Ends(done.Result);
  } catch (...) {
    take(destruction.Done());
    throw;
  }
}

bool TShredder::OverwriteFileSlack(const std::wstring& filename) {
  TOperationScope operation(*this);
  const TOperationContext context(*this);
  TSlackOverwrite slack(context);
  return operation.Ends(TakeOutcome(slack.OverwriteFile(filename)) == srSuccess);
}

bool TShredder::DestroyDevice(const std::wstring& itemname, bool quickShred, bool silent) {
  TOperationScope operation(*this);
  const TOperationContext context(*this);
  const TShredOutcome done = TDeviceDestruction(context).Run(itemname, quickShred, silent);
  FLastIntShredResult = done.Result;
  return operation.Ends(TakeOutcome(done)) == srSuccess;
}

int32_t TShredder::CountFilesInDir(const std::wstring& dir) { return CountFilesInTree(dir); }

TShredResult TShredder::OverwriteDirFileSlacks(const std::wstring& dir, IShredProgress* progressDlg,
                                               std::vector<std::wstring>& failedList) {
  TOperationScope operation(*this);
  const TOperationContext context(*this);
  TSlackOverwrite slack(context);
  try {
    return operation.Ends(TakeOutcome(slack.OverwriteTree(dir, progressDlg, failedList)));
  } catch (...) {  // a host's cancel handler that threw
    TakeOutcome(slack.Done());
    throw;
  }
}

TShredResult TShredder::OverwriteAllFileSlacks(wchar_t driveLetter, bool silent) {
  TOperationScope operation(*this);
  const TOperationContext context(*this);
  TSlackOverwrite slack(context);
  return operation.Ends(TakeOutcome(slack.OverwriteDrive(driveLetter, silent)));
}

TShredResult TShredder::TakeOutcome(const TShredOutcome& done) {
  FOutcome.Reason = done.Reason;
  FOutcome.Warnings = done.Warnings;
  FOutcome.Reserve = done.Reserve;
  return done.Result;
}

int32_t PassCountOf(const TShredSettings& settings) {
  // A method outside the table has no count of its own, like the methods that repeat one pass.
  const int32_t fixed = settings.IntMethod < ShredMethodCount ? ShredMethodPasses[settings.IntMethod] : -1;
  return fixed < 0 ? settings.IntPasses : fixed;
}

int32_t TShredder::PassCount() const { return PassCountOf(FSettings); }

bool TShredder::GenerateOverwriteData(int32_t passNumber, TShredBlock& block) {
  return GenerateOverwriteData(passNumber, block, block.size());
}

bool TShredder::GenerateOverwriteData(int32_t passNumber, TShredBlock& block, size_t bytesUsed) {
  bool generatedOK = true;
  if (FOnOverwriteDataReq) {
    // The handler is told the block's highest index, not its length.
    FOnOverwriteDataReq(this, passNumber, static_cast<uint32_t>(block.size() - 1), generatedOK, block);
    return generatedOK;
  }
  const size_t used = std::min(bytesUsed, block.size());
  // A method the table does not know still writes every byte, and unpredictably.
  const TShredMethodName* row = ShredMethodRow(FSettings.IntMethod);
  (row ? row->Filler : TShredFillers::Pseudorandom)(*this, block, used, passNumber);
  return generatedOK;
}

void TShredder::FillZeros(TShredBlock& block, size_t used) { FillByte(block.data(), used, 0x00); }

void TShredder::FillOnes(TShredBlock& block, size_t used) { FillByte(block.data(), used, 0xFF); }

void TShredder::FillPseudorandom(TShredBlock& block, size_t used) {
  Random::FillBytes(block.data(), used);
  // The bytes the pass does not write are still drawn, as far as the sequence is concerned.
  Random::Skip(block.size() - used);
}

void TShredder::FillRCMP(TShredBlock& block, size_t used, int32_t passNumber) {
  switch (passNumber) {
    case 1: FillZeros(block, used); break;
    case 2: FillOnes(block, used); break;
    default: {
      // Made afresh on every call, so blocks written in different seconds carry different stamps.
      SYSTEMTIME now;
      GetLocalTime(&now);
      const std::wstring stamp =
          RcmpStamp(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, UserDecimalSeparator());
      // Each character is written as the low byte of its UTF-16 code unit.
      std::vector<uint8_t> pattern;
      for (const wchar_t c : stamp) pattern.push_back(static_cast<uint8_t>(c));
      LayPattern(block.data(), used, pattern.data(), pattern.size());
      break;
    }
  }
}

void TShredder::FillDoD(TShredBlock& block, size_t used, int32_t passNumber) {
  // The E method's three passes are the first three of the ECE method's seven; passes 5 to 7
  // repeat 1 to 3, and pass 4 is the one fixed byte 0x7F.
  switch (passNumber) {
    case 1:
    case 5: FillZeros(block, used); break;
    case 2:
    case 6: FillOnes(block, used); break;
    case 4: FillByte(block.data(), used, 0x7F); break;
    default: FillPseudorandom(block, used); break;
  }
}

void TShredder::FillGutmann(TShredBlock& block, size_t used, int32_t passNumber) {
  if (IsGutmannPatternPass(passNumber)) {
    const TGutmannPattern pattern = GutmannPattern(passNumber);
    LayPattern(block.data(), used, pattern.bytes, sizeof pattern.bytes);
  } else {
    FillPseudorandom(block, used);
  }
}
