#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "util/Random.h"

namespace {

uint32_t CounterLow() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.LowPart;
}

// Draws in 0..255 one at a time, the plain way.
std::vector<uint8_t> SerialBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(Random::Next(256));
  return bytes;
}

}  // namespace

// Must stay the first test of this program: nothing may draw before it.
TEST(RandomStartUp, IsSeededFromThePerformanceCounterBeforeMain) {
  LARGE_INTEGER frequency;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  // The seed is the counter's low 32 bits from shortly before: no more than a minute of ticks
  // behind it (differences taken modulo 2^32, so a wrap of the low word does not matter).
  const uint32_t behind = CounterLow() - Random::Seed();
  EXPECT_LT(behind, static_cast<uint64_t>(frequency.QuadPart) * 60);
}

TEST(Random, RandomizeTakesTheLowWordOfThePerformanceCounter) {
  const uint32_t before = CounterLow();
  Random::Randomize();
  const uint32_t seed = Random::Seed();
  const uint32_t after = CounterLow();
  EXPECT_LE(seed - before, after - before);
}

// Values worked out by hand from state' = state * 134775813 + 1 and draw = (state' * n) >> 32.
TEST(Random, DrawsFollowTheLinearCongruentialDefinition) {
  struct Case {
    uint32_t seed;
    uint32_t range;
    std::vector<uint32_t> draws;
    uint32_t finalState;
  };
  const Case cases[] = {
      {0, 256, {0, 8, 220, 51, 69, 171, 81, 41}, 694906232u},
      {0x12345678, 1000, {794, 476, 850, 946, 898, 885}, 3801050490u},
      {0xFFFFFFFF, 256, {247, 51, 132, 33}, 567969323u},
      {2024, 7, {3, 1, 0, 3, 2}, 1326370325u},
  };
  for (const Case& c : cases) {
    Random::SetSeed(c.seed);
    std::vector<uint32_t> draws;
    for (size_t i = 0; i < c.draws.size(); ++i) draws.push_back(Random::Next(c.range));
    EXPECT_EQ(draws, c.draws) << "seed " << c.seed;
    EXPECT_EQ(Random::Seed(), c.finalState) << "seed " << c.seed;
  }
}

TEST(Random, ADrawFromAnEmptyRangeIsZeroAndStillAdvances) {
  Random::SetSeed(0);
  EXPECT_EQ(Random::Next(0), 0u);
  EXPECT_EQ(Random::Seed(), 1u);
}

// The bulk fill runs interleaved chains; it must give the bytes and end state of the serial one
// for every length around its group size and for unaligned destinations.
TEST(Random, FillBytesMatchesSerialDraws) {
  const size_t lengths[] = {0, 1, 15, 16, 17, 31, 32, 33, 47, 1000, 4099, 1048576};
  for (const size_t offset : {0, 1, 3}) {
    for (const size_t length : lengths) {
      Random::SetSeed(0xC0FFEE + static_cast<uint32_t>(length));
      const std::vector<uint8_t> expected = SerialBytes(length);
      const uint32_t expectedState = Random::Seed();

      std::vector<uint8_t> buffer(length + offset + 1, 0xA5);
      Random::SetSeed(0xC0FFEE + static_cast<uint32_t>(length));
      Random::FillBytes(buffer.data() + offset, length);
      EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + offset, buffer.begin() + offset + length), expected)
          << "length " << length << " offset " << offset;
      EXPECT_EQ(Random::Seed(), expectedState) << "length " << length << " offset " << offset;
      EXPECT_EQ(buffer[length + offset], 0xA5) << "wrote past the end, length " << length;
    }
  }
}

TEST(Random, SkipLandsWhereDrawingWould) {
  for (const uint64_t count : {0ull, 1ull, 2ull, 15ull, 16ull, 17ull, 1000ull, 1048575ull}) {
    Random::SetSeed(77);
    for (uint64_t i = 0; i < count; ++i) Random::Next(256);
    const uint32_t drawn = Random::Seed();
    Random::SetSeed(77);
    Random::Skip(count);
    EXPECT_EQ(Random::Seed(), drawn) << count;
  }
}

// The generator has full period 2^32: a jump of exactly that length is the identity and no
// shorter power of two is. Jumps this long only finish because Skip is logarithmic.
TEST(Random, SkipFollowsThePeriod) {
  const uint64_t period = 1ull << 32;
  Random::SetSeed(123456789);
  Random::Skip(period);
  EXPECT_EQ(Random::Seed(), 123456789u);
  Random::Skip(period / 2);
  EXPECT_NE(Random::Seed(), 123456789u);

  Random::SetSeed(5);
  Random::Skip(7 * period + 3);
  const uint32_t jumped = Random::Seed();
  Random::SetSeed(5);
  Random::Skip(3);
  EXPECT_EQ(jumped, Random::Seed());
}
