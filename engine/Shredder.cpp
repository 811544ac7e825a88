// The engine's settings, the data that each pass of each method writes, the caches of an operation,
// and the operations, which are classes of their own, handed on.
#include "engine/Shredder.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "engine/DeletionStep.h"
#include "engine/DeviceDestruction.h"
#include "engine/EngineSupport.h"
#include "engine/ItemDestruction.h"
#include "engine/ItemOverwrite.h"
#include "engine/OperationContext.h"
#include "engine/RegKeyDestruction.h"
#include "engine/ShredMethods.h"
#include "engine/SlackOverwrite.h"
#include "util/ItemPath.h"
#include "util/Random.h"

using namespace ShredderSupport;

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

namespace {
// What every device name starts with (\\.\); the drive letter of \\.\X: follows it.
constexpr std::wstring_view DevicePrefix = L"\\\\.\\";
}  // namespace

bool IsDevice(const std::wstring& name) { return name.find(DevicePrefix) != std::wstring::npos; }

bool IsDeviceName(const std::wstring& name) {
  if (name.rfind(DevicePrefix, 0) != 0) return false;
  const std::wstring rest = name.substr(DevicePrefix.size());
  const wchar_t letter = rest.empty() ? 0 : VelAsciiUpper(rest[0]);
  if (rest.size() == 2 && letter >= L'A' && letter <= L'Z' && rest[1] == L':') return true;
  const std::wstring drive = L"PhysicalDrive";
  if (rest.size() <= drive.size() || CompareStringOrdinal(rest.c_str(), static_cast<int>(drive.size()), drive.c_str(),
                                                          static_cast<int>(drive.size()), TRUE) != CSTR_EQUAL)
    return false;
  return rest.find_first_not_of(L"0123456789", drive.size()) == std::wstring::npos;
}

wchar_t GetDeviceDriveLetter(const std::wstring& name) {
  return IsDevice(name) && name.size() > DevicePrefix.size() ? name[DevicePrefix.size()] : L'\0';
}

namespace {

// The drive letter of a path that starts with its drive (C:\ or C:/, also after \\?\), upper case; the
// character 0 for any other path, which says nothing about the drive to ask.
wchar_t DriveLetterOf(const std::wstring& path) {
  const std::wstring shown = ItemDisplayForm(path);
  if (shown.size() < 3 || shown[1] != L':' || (shown[2] != L'\\' && shown[2] != L'/')) return L'\0';
  return VelAsciiUpper(shown[0]);
}

uint32_t ClusterSizeOfDrive(wchar_t letter) {
  if (letter == L'\0') return 1;
  const std::wstring root = VelDriveRoot(letter);
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) return 1;
  const uint32_t clusterSize = sectorsPerCluster * bytesPerSector;
  return clusterSize != 0 ? clusterSize : 1;
}

}  // namespace

uint32_t GetClusterSize(const std::wstring& path) { return ClusterSizeOfDrive(DriveLetterOf(path)); }

TShredder::TOperationScope::TOperationScope(TShredder& shredder)
    : FShredder(shredder), FOutermost(++shredder.FOperationDepth == 1) {
  if (FOutermost) FShredder.FOutcome = {};
}

TShredResult TShredder::TOperationScope::Ends(TShredResult result) {
  if (FOutermost) FShredder.FOutcome.Result = result;
  return result;
}

bool TShredder::TOperationScope::Ends(bool succeeded) {
  Ends(succeeded ? srSuccess : srError);
  return succeeded;
}

TShredder::TOperationScope::~TOperationScope() {
  if (--FShredder.FOperationDepth == 0) {
    FShredder.FTotals += FShredder.FOutcome.Counts;
    FShredder.FClusterSizes.clear();
    FShredder.FShortFolders.clear();
    FShredder.FFolderPaths.clear();
    FShredder.FHostForms.clear();
  }
}

uint32_t TShredder::ClusterSizeOf(const std::wstring& path) {
  const wchar_t letter = DriveLetterOf(path);
  // Outside an operation nothing is kept, so every answer is fresh.
  if (FOperationDepth == 0 || letter == L'\0') return ClusterSizeOfDrive(letter);
  const auto known = FClusterSizes.find(letter);
  if (known != FClusterSizes.end()) return known->second;
  return FClusterSizes[letter] = ClusterSizeOfDrive(letter);
}

uint32_t TShredder::SlackClusterSizeOf(const std::wstring& path) {
  // Where the drive cannot say how large its clusters are (network paths), the slack is reckoned
  // against 128 KiB, larger than any common cluster.
  constexpr uint32_t FallbackClusterSize = 131072;
  const uint32_t clusterSize = ClusterSizeOf(path);
  return clusterSize == 1 ? FallbackClusterSize : clusterSize;
}

namespace {

// The short form of the path where it leads back to the path itself, else the path. Some systems
// (Wine) make short names from a hash of the long name, which two names of a folder can share; the
// short name then opens whichever of them comes first.
std::wstring ShortFormIfUnique(const std::wstring& path) {
  const std::wstring shortPath = ShortPathOrSelf(path);
  return shortPath == path || SameName(VelToLongPath(shortPath), path) ? shortPath : path;
}

}  // namespace

std::wstring TShredder::ShortFormOf(const std::wstring& path) {
  const size_t cut = path.rfind(L'\\');
  if (FOperationDepth == 0 || cut == std::wstring::npos || cut <= ItemRootLength(path)) return ShortFormIfUnique(path);
  const std::wstring folder = path.substr(0, cut);
  auto known = FShortFolders.find(folder);
  if (known == FShortFolders.end()) known = FShortFolders.emplace(folder, ShortFormIfUnique(folder)).first;
  std::wstring name = path.substr(cut + 1);
  if (!VelIsShortName(name)) {
    const std::wstring shortName = VelShortElementName(path);
    if (!shortName.empty() && SameName(VelLongElementName(folder + L"\\" + shortName), name)) name = shortName;
  }
  return known->second + L"\\" + name;
}

std::wstring TShredder::HostFormOfFolder(const std::wstring& folder) {
  // Outside an operation nothing is kept, so every answer is fresh.
  if (FOperationDepth == 0) return WineHostFormOf(folder);
  const auto known = FHostForms.find(folder);
  if (known != FHostForms.end()) return known->second;
  return FHostForms[folder] = WineHostFormOf(folder);
}

std::wstring TShredder::DisguisedLinkReason(const std::wstring& path) {
  return VelFillPlaceholders(VelTranslateText(DisguisedLinkText), {ItemShownForm(path)});
}

std::wstring TShredder::HardLinksReason(const std::wstring& path, int64_t otherNames) {
  return VelFillPlaceholders(VelTranslateText(HardLinksText), {ItemShownForm(path), otherNames});
}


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
  try {
    operation.Ends(TakeOutcome(destruction.Run(key)));
  } catch (...) {
    TakeOutcome(destruction.Done());
    throw;
  }
}

TShredResult TShredder::RunOperation(const std::function<TShredOutcome(const TOperationContext&)>& run) {
  TOperationScope operation(*this);
  const TOperationContext context(*this);
  return operation.Ends(TakeOutcome(run(context)));
}

TShredResult TShredder::DestroyFileOrDir(const std::wstring& itemname, bool quickShred, bool silent,
                                         bool overwriteOnly) {
  return DestroyFileOrDir(TItemPath::Of(itemname), quickShred, silent, overwriteOnly);
}

TShredResult TShredder::DestroyFileOrDir(const TItemPath& item, bool quickShred, bool silent, bool overwriteOnly) {
  return RunOperation([&](const TOperationContext& context) {
    return TItemDestruction(context).Run(item, quickShred, silent, overwriteOnly);
  });
}

TShredResult TShredder::DestroyDir(const std::wstring& folder, bool silent) {
  return RunOperation([&](const TOperationContext& context) {
    return TItemDestruction(context).RunOnFolder(TItemPath::Of(folder), silent);
  });
}

TShredResult TShredder::OverwriteItem(const std::wstring& itemname, bool quickShred, bool silent,
                                      IShredProgress* progressDlg, bool overwriteOnly, const std::wstring& longForm) {
  const TItemPath item = TItemPath::Of(longForm.empty() ? itemname : longForm);
  const std::wstring handledAs = longForm.empty() ? item.Long : ItemLongForm(itemname);
  return RunOperation([&](const TOperationContext& context) {
    return TItemOverwrite(context).Run(item, handledAs, quickShred, silent, progressDlg, overwriteOnly);
  });
}

TShredResult TShredder::DeleteFileOrDir(const std::wstring& name, const std::wstring& longForm) {
  return RunOperation(
      [&](const TOperationContext& context) { return TDeletionStep(context).Run(ItemLongForm(name), longForm); });
}

std::wstring TShredder::GenerateRandomName(const std::wstring& folder, const std::wstring& name) {
  return ::GenerateRandomName(folder, name);
}

bool TShredder::OverwriteFileSlack(const std::wstring& filename) {
  return RunOperation([&](const TOperationContext& context) { return TSlackOverwrite(context).OverwriteFile(filename); }) ==
         srSuccess;
}

bool TShredder::DestroyDevice(const std::wstring& itemname, bool quickShred, bool silent) {
  return RunOperation([&](const TOperationContext& context) {
           return TDeviceDestruction(context).Run(itemname, quickShred, silent);
         }) == srSuccess;
}

int32_t TShredder::CountFilesInDir(const std::wstring& dir) { return CountFilesInTree(dir); }

TShredResult TShredder::OverwriteDirFileSlacks(const std::wstring& dir, IShredProgress* progressDlg,
                                               std::vector<std::wstring>& failedList) {
  TOperationScope operation(*this);
  const TOperationContext context(*this);
  TSlackOverwrite slack(context);
  // The files that could not be treated go to the list also when a host's cancel handler threw.
  const auto take = [&](const TShredOutcome& done) {
    failedList.insert(failedList.end(), done.Failed.begin(), done.Failed.end());
    return TakeOutcome(done);
  };
  try {
    return operation.Ends(take(slack.OverwriteTree(dir, progressDlg)));
  } catch (...) {  // a host's cancel handler that threw
    take(slack.Done());
    throw;
  }
}

TShredResult TShredder::OverwriteAllFileSlacks(wchar_t driveLetter, bool silent) {
  return RunOperation(
      [&](const TOperationContext& context) { return TSlackOverwrite(context).OverwriteDrive(driveLetter, silent); });
}

TShredResult TShredder::TakeOutcome(const TShredOutcome& done) {
  if (done.LastOverwrite != 0) FLastIntShredResult = done.LastOverwrite;
  return FOutcome.Take(done);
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
