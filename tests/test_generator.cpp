/*
 * Checks the byte patterns that the engine lays into a block for each overwrite pass, along with
 * the engine's default settings, method titles and pass counts. Most tests go through Generate,
 * which fills a marked block with a new TShredder, and compare the result with a repeated pattern
 * or with an independent copy of the random sequence. That sequence has one state shared by all
 * engines, so tests of random data set the seed again before each fill they compare. The later
 * tests cover the clock-dependent RCMP stamp, data supplied by a host's handler, and fills that
 * use only part of a block.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "util/Random.h"

namespace {

constexpr uint8_t Sentinel = 0xA5;  // what a block holds before the generator touches it
// The value itself does not matter; setting it again before a fill makes the random passes
// repeatable.
constexpr uint32_t Seed = 0x5EED1234;

// The generator's data of one pass, written into a block of the given length.
TShredBlock Generate(TShredMethod method, int32_t pass, size_t length) {
  // IntPasses stays at its default, because the pass wanted is handed over directly. Bytes that
  // the generator skips keep the sentinel and show up in the comparison.
  TShredder shredder;
  shredder.SetIntMethod(method);
  TShredBlock block(length, Sentinel);
  shredder.GenerateOverwriteData(pass, block);
  return block;
}

// Expected data of a random pass: the serial draws of the generator from the given seed.
TShredBlock Draws(uint32_t seed, size_t count) {
  // Works out the sequence without calling Random, so a changed generator cannot agree with
  // itself. The state wraps modulo 2^32 and each byte is its top eight bits after the step: from
  // seed 0 the states are 1 and 0x08088406, which give the bytes 0x00 and 0x08.
  TShredBlock bytes(count);
  uint32_t state = seed;
  for (uint8_t& b : bytes) {
    state = state * 134775813u + 1u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

// True when byte i of the block is pattern[i mod pattern length] for every i.
::testing::AssertionResult LaidAcross(const TShredBlock& block, const std::vector<uint8_t>& pattern) {
  // An empty block passes without a look at the pattern; for any other block the pattern must not
  // be empty, as its length is the divisor. The casts to int make the message print numbers
  // instead of characters.
  for (size_t i = 0; i < block.size(); ++i)
    if (block[i] != pattern[i % pattern.size()])
      return ::testing::AssertionFailure() << "byte " << i << " is " << int(block[i]) << ", expected "
                                           << int(pattern[i % pattern.size()]);
  return ::testing::AssertionSuccess();
}

// Keeps the low byte of each character, which loses nothing for the digits and the '.' or ',' of a
// stamp.
std::vector<uint8_t> LowBytes(const std::wstring& text) {
  std::vector<uint8_t> bytes;
  for (const wchar_t c : text) bytes.push_back(static_cast<uint8_t>(c));
  return bytes;
}

std::wstring StampOf(const SYSTEMTIME& t, wchar_t separator) {
  return RcmpStamp(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, separator);
}

// Every (method, pass) that the engine can be asked for, with the methods' own pass counts.
std::vector<std::pair<TShredMethod, int32_t>> AllPasses() {
  std::vector<std::pair<TShredMethod, int32_t>> passes;
  // Methods without a count of their own have -1 in the table, so the floor of 2 gives them passes
  // 1 and 2, while Gutmann gets 1 to 35.
  for (int m = 0; m < ShredMethodCount; ++m)
    for (int32_t p = 1; p <= std::max(ShredMethodPasses[m], 2); ++p) passes.push_back({TShredMethod(m), p});
  return passes;
}

}  // namespace

TEST(ShredderSettings, DefaultsOfANewEngine) {
  TShredder shredder;
  EXPECT_TRUE(shredder.FileDirUseInt());
  EXPECT_TRUE(shredder.FreeUseInt());
  EXPECT_EQ(shredder.ExtFileExe(), L"");
  EXPECT_EQ(shredder.ExtDirExe(), L"");
  EXPECT_EQ(shredder.ExtFreeSpaceExe(), L"");
  EXPECT_FALSE(shredder.ExtShredFilesThenDir());
  EXPECT_EQ(shredder.IntSegmentOffset(), 0);
  EXPECT_EQ(shredder.IntSegmentLength(), 1048576);
  EXPECT_EQ(shredder.IntMethod(), smPseudorandom);
  EXPECT_EQ(shredder.IntPasses(), 1);
  EXPECT_EQ(shredder.IntFreeSpcFileSize(), 52428800);
  EXPECT_TRUE(shredder.IntFreeSpcSmartFileSize());
  EXPECT_EQ(shredder.IntFreeSpcFileCreationBlkSize(), 1048576);
  EXPECT_EQ(shredder.IntFileBufferSize(), 1048576);
  EXPECT_FALSE(shredder.OnOverwriteDataReq());
  EXPECT_FALSE(shredder.OnStartingFileOverwritePass());
  EXPECT_FALSE(shredder.OnCheckForUserCancel());
  EXPECT_EQ(shredder.LastIntShredResult(), 0);
}

TEST(ShredderSettings, EngineIsDestroyedByItsOwner) {
  auto* owner = new TComponent();
  // The owner holds the engine from construction on, so the test must not delete it as well.
  auto* shredder = new TShredder(owner);
  EXPECT_EQ(shredder->Owner(), owner);
  ASSERT_EQ(owner->Components().size(), 1u);
  delete owner;  // takes the shredder with it
}

TEST(ShredderSettings, MethodPassesAndTitles) {
  struct Row {
    TShredMethod method;
    int32_t passes;
    const wchar_t* title;
  };
  // A count of -1 marks a method that takes its number of passes from IntPasses.
  const Row rows[] = {
      {smZeros, -1, L"Zeros"},
      {smOnes, -1, L"Ones"},
      {smPseudorandom, -1, L"Pseudorandom data"},
      {smRCMP, 3, L"RCMP (DSX)"},
      {smUSDOD_E, 3, L"US DoD 5220.22-M (E)"},
      {smUSDOD_ECE, 7, L"US DoD 5220.22-M (ECE)"},
      {smGutmann, 35, L"Gutmann (35 pass)"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ShredMethodPasses[row.method], row.passes) << row.method;
    EXPECT_EQ(ShredMethodTitle(row.method), row.title) << row.method;
  }
}

TEST(ShredderSettings, PassCountIsTheMethodsOwnOrIntPasses) {
  struct Case {
    TShredMethod method;
    int32_t intPasses;
    int32_t expected;
  };
  // IntPasses comes back unchanged for methods without a count, even 0 or -3, and is ignored for
  // the rest: RCMP with 9 still makes 3 passes.
  const Case cases[] = {
      {smZeros, 4, 4},       {smOnes, 0, 0},         {smPseudorandom, -3, -3},
      {smRCMP, 9, 3},        {smUSDOD_E, 0, 3},      {smUSDOD_ECE, 1, 7},
      {smGutmann, 1, 35},
  };
  for (const Case& c : cases) {
    TShredder shredder;
    shredder.SetIntMethod(c.method);
    shredder.SetIntPasses(c.intPasses);
    EXPECT_EQ(shredder.PassCount(), c.expected) << c.method << " with IntPasses " << c.intPasses;
  }
}

TEST(Generator, FixedBytePasses) {
  struct Case {
    TShredMethod method;
    int32_t pass;
    uint8_t value;
  };
  // The second pass of zeros and the third of ones show that a repeated pass lays the same byte
  // again.
  const Case cases[] = {
      {smZeros, 1, 0x00},     {smZeros, 2, 0x00},     {smOnes, 1, 0xFF},      {smOnes, 3, 0xFF},
      {smRCMP, 1, 0x00},      {smRCMP, 2, 0xFF},      {smUSDOD_E, 1, 0x00},   {smUSDOD_E, 2, 0xFF},
      {smUSDOD_ECE, 1, 0x00}, {smUSDOD_ECE, 2, 0xFF}, {smUSDOD_ECE, 4, 0x7F}, {smUSDOD_ECE, 5, 0x00},
      {smUSDOD_ECE, 6, 0xFF},
  };
  for (const Case& c : cases) {
    const TShredBlock block = Generate(c.method, c.pass, 1001);
    EXPECT_TRUE(LaidAcross(block, {c.value})) << c.method << " pass " << c.pass;
  }
}

TEST(Generator, RandomPassesDrawTheSharedSequence) {
  const std::pair<TShredMethod, int32_t> cases[] = {
      {smPseudorandom, 1}, {smPseudorandom, 2}, {smUSDOD_E, 3}, {smUSDOD_ECE, 3}, {smUSDOD_ECE, 7},
      {smGutmann, 1},      {smGutmann, 4},      {smGutmann, 32}, {smGutmann, 35},
  };
  for (const auto& [method, pass] : cases) {
    Random::SetSeed(Seed);
    const TShredBlock block = Generate(method, pass, 1001);
    EXPECT_EQ(block, Draws(Seed, 1001)) << method << " pass " << pass;
    // Skip moves the shared state on by 1001 draws. A fill of 1001 bytes must end at the same
    // state, one draw per byte, so that the next block continues the sequence where this one
    // stopped.
    Random::SetSeed(Seed);
    Random::Skip(1001);
    const uint32_t afterBlock = Random::Seed();
    Random::SetSeed(Seed);
    Generate(method, pass, 1001);
    EXPECT_EQ(Random::Seed(), afterBlock) << method << " pass " << pass;
  }
}

TEST(Generator, EceRepeatsItsFirstThreePasses) {
  for (int32_t pass = 1; pass <= 3; ++pass) {
    Random::SetSeed(Seed);
    const TShredBlock first = Generate(smUSDOD_ECE, pass, 777);
    // Passes 3 and 7 are random, so they match only when both start from the same seed.
    Random::SetSeed(Seed);
    EXPECT_EQ(Generate(smUSDOD_ECE, pass + 4, 777), first) << "pass " << pass + 4;
    Random::SetSeed(Seed);
    EXPECT_EQ(Generate(smUSDOD_E, pass, 777), first) << "E pass " << pass;
  }
}

TEST(Generator, GutmannPatternsAcrossBlocksOfAnyLength) {
  struct Case {
    int32_t pass;
    std::vector<uint8_t> bytes;
  };
  // Passes 7, 9 and 27 hold the same three bytes in different rotations, as do 29, 30 and 31, so a
  // pattern begun at the wrong byte fails here.
  const Case cases[] = {
      {5, {0x55, 0x55, 0x55}},  {6, {0xAA, 0xAA, 0xAA}},  {7, {0x92, 0x49, 0x24}}, {9, {0x24, 0x92, 0x49}},
      {10, {0x00, 0x00, 0x00}}, {25, {0xFF, 0xFF, 0xFF}}, {27, {0x49, 0x24, 0x92}}, {29, {0x6D, 0xB6, 0xDB}},
      {30, {0xB6, 0xDB, 0x6D}}, {31, {0xDB, 0x6D, 0xB6}},
  };
  for (const Case& c : cases) {
    const TGutmannPattern pattern = GutmannPattern(c.pass);
    EXPECT_EQ(std::vector<uint8_t>(pattern.bytes, pattern.bytes + 3), c.bytes) << "pass " << c.pass;
    // Each block starts the pattern afresh at its first byte, whatever the previous block's length.
    for (const size_t length : {1u, 2u, 3u, 4u, 5u, 1000u, 1048576u})
      EXPECT_TRUE(LaidAcross(Generate(smGutmann, c.pass, length), c.bytes)) << "pass " << c.pass << " length " << length;
  }
}

TEST(Generator, EmptyBlockStaysEmptyAndDrawsNothing) {
  for (const auto& [method, pass] : AllPasses()) {
    Random::SetSeed(Seed);
    EXPECT_TRUE(Generate(method, pass, 0).empty());
    EXPECT_EQ(Random::Seed(), Seed) << method << " pass " << pass;
  }
}

TEST(Generator, RcmpStampText) {
  // The text is "1", the separator and "40", then the date and time with zeros in front: 20110517
  // and 134509. The year 987 becomes 0987, which keeps the stamp at 18 characters.
  EXPECT_EQ(RcmpStamp(2011, 5, 17, 13, 45, 9, L'.'), L"1.4020110517134509");
  EXPECT_EQ(RcmpStamp(2011, 5, 17, 13, 45, 9, L','), L"1,4020110517134509");
  EXPECT_EQ(RcmpStamp(987, 1, 2, 0, 0, 0, L'.'), L"1.4009870102000000");
  EXPECT_EQ(RcmpStamp(2099, 12, 31, 23, 59, 59, L'.').size(), 18u);
}

// Sets the user's decimal separator for the test's lifetime and puts the old one back.
class UserDecimalSeparator {
public:
  // The old separator has to be read before the new one is set. The setting belongs to the user's
  // account and outlasts the process, hence the need to put it back.
  explicit UserDecimalSeparator(const wchar_t* separator) {
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, FSaved, 8);
    FSet = SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator) != 0;
  }
  ~UserDecimalSeparator() {
    // Runs also when a failed ASSERT leaves the test early; if the change was refused there is
    // nothing to undo.
    if (FSet) SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, FSaved);
  }
  // A copy would restore the separator a second time, at the end of its own life.
  UserDecimalSeparator(const UserDecimalSeparator&) = delete;
  UserDecimalSeparator& operator=(const UserDecimalSeparator&) = delete;
  bool Set() const { return FSet; }

private:
  wchar_t FSaved[8] = {};
  bool FSet = false;
};

// The third RCMP pass lays the stamp of the moment of the call, in the user's notation, and
// the stamp restarts at the first byte of a block whose length is no multiple of 18.
TEST(Generator, RcmpStampPassUsesTheClockAndTheUsersSeparator) {
  for (const wchar_t* separator : {L",", L"."}) {
    UserDecimalSeparator setting(separator);
    ASSERT_TRUE(setting.Set());
    // The stamp counts whole seconds, and one may turn while the block is made, so the times read
    // before and after are both accepted. The 1000 bytes hold 55 stamps and the first 10 bytes of
    // another.
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    const TShredBlock block = Generate(smRCMP, 3, 1000);
    GetLocalTime(&after);
    EXPECT_TRUE(LaidAcross(block, LowBytes(StampOf(before, separator[0]))) ||
                LaidAcross(block, LowBytes(StampOf(after, separator[0]))));
    EXPECT_EQ(block[1], separator[0]);
  }
}

TEST(Generator, RcmpStampsOfDifferentSecondsDiffer) {
  SYSTEMTIME start, now;
  GetLocalTime(&start);
  // Eighteen bytes hold exactly one stamp, so the blocks differ just when their stamps do.
  const TShredBlock first = Generate(smRCMP, 3, 18);
  do {
    Sleep(50);
    GetLocalTime(&now);
  } while (now.wSecond == start.wSecond);
  Sleep(50);  // the first block may have been made just after the second turned
  EXPECT_NE(Generate(smRCMP, 3, 18), first);
}

TEST(Generator, HostDataReplacesEveryMethod) {
  for (const TShredMethod method : {smZeros, smPseudorandom, smUSDOD_ECE, smGutmann}) {
    TShredder shredder;
    shredder.SetIntMethod(method);
    int calls = 0;
    // The handler gets the pass number as given, even where the method has fewer passes, and a
    // bytesRequired one below the block's size: 1048575 for 1048576 bytes. The flag arrives as
    // true, so a handler that leaves it alone reports success.
    shredder.SetOnOverwriteDataReq(
        [&](TShredder* sender, int32_t pass, uint32_t bytesRequired, bool& generatedOK, TShredBlock& output) {
          ++calls;
          EXPECT_EQ(sender, &shredder);
          EXPECT_EQ(pass, 5);
          EXPECT_EQ(bytesRequired, 1048575u);
          EXPECT_EQ(output.size(), 1048576u);
          EXPECT_TRUE(generatedOK);
          std::fill(output.begin(), output.end(), 0x3C);
        });
    Random::SetSeed(Seed);
    TShredBlock block(1048576, Sentinel);
    // Even a caller that uses only part of the block hands the host the whole of it.
    EXPECT_TRUE(shredder.GenerateOverwriteData(5, block, 100));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(LaidAcross(block, {0x3C})) << method;
    EXPECT_EQ(Random::Seed(), Seed) << "the host's data draws nothing from the generator";
  }
}

TEST(Generator, HostCanFailThePass) {
  TShredder shredder;
  // The flag that the handler clears becomes the result of GenerateOverwriteData. The 10-byte
  // block again gives a bytesRequired one lower, 9.
  shredder.SetOnOverwriteDataReq([](TShredder*, int32_t, uint32_t bytesRequired, bool& generatedOK, TShredBlock&) {
    EXPECT_EQ(bytesRequired, 9u);
    generatedOK = false;
  });
  TShredBlock block(10);
  EXPECT_FALSE(shredder.GenerateOverwriteData(1, block));
}

// A pass that writes only the start of a block gets exactly those bytes of a whole fill, the
// rest of the block untouched, and the generator where the whole fill would have left it.
TEST(Generator, PartialFillMatchesTheStartOfAWholeFill) {
  const size_t length = 5000;
  for (const auto& [method, pass] : AllPasses()) {
    if (method == smRCMP && pass == 3) continue;  // the stamp follows the clock, not the seed
    // Zero must write nothing, 1 and 17 stop inside a three-byte pattern, and 9999 exceeds the
    // block and counts as its full 5000 bytes.
    for (const size_t used : {0u, 1u, 17u, 777u, 5000u, 9999u}) {
      Random::SetSeed(Seed);
      const TShredBlock whole = Generate(method, pass, length);
      // With 777 bytes used, a random pass must still move the state on by 5000 draws; otherwise
      // the data of the next block would depend on how much of this one was used.
      const uint32_t afterWhole = Random::Seed();

      TShredder shredder;
      shredder.SetIntMethod(method);
      TShredBlock part(length, Sentinel);
      Random::SetSeed(Seed);
      shredder.GenerateOverwriteData(pass, part, used);
      const size_t written = std::min(used, length);
      EXPECT_TRUE(std::equal(part.begin(), part.begin() + written, whole.begin()))
          << method << " pass " << pass << " used " << used;
      // The sentinels behind the used part show that the generator stopped there and did not fill
      // the whole block.
      EXPECT_TRUE(std::all_of(part.begin() + written, part.end(), [](uint8_t b) { return b == Sentinel; }))
          << method << " pass " << pass << " used " << used;
      EXPECT_EQ(Random::Seed(), afterWhole) << method << " pass " << pass << " used " << used;
    }
  }
}
