#include "util/Random.h"

#include <windows.h>

#include <emmintrin.h>

namespace Random {

namespace {

constexpr uint32_t Multiplier = 134775813u;
constexpr uint32_t Increment = 1u;

uint32_t gState = 0;

// An affine map s -> s * mul + add (mod 2^32). Advancing the generator by n draws is the
// n-th power of its one-draw map, which is again such a map: that is what lets us jump
// ahead without drawing and run several chains of the one sequence side by side.
struct Step {
  uint32_t mul;
  uint32_t add;
  uint32_t Apply(uint32_t state) const { return state * mul + add; }
  Step Then(const Step& next) const { return {mul * next.mul, add * next.mul + next.add}; }
};

// The map of count draws, by repeated squaring: O(log count).
Step StepOf(uint64_t count) {
  Step result{1, 0};
  Step power{Multiplier, Increment};
  for (; count != 0; count >>= 1) {
    if (count & 1) result = result.Then(power);
    power = power.Then(power);
  }
  return result;
}

// Low 32 bits of the lane-wise product; SSE2 only multiplies the even lanes to 64 bits, so the
// odd lanes take a second multiply. factor holds the same value in every lane.
__attribute__((target("sse2"))) inline __m128i MulLo32(__m128i value, __m128i factor) {
  const __m128i even = _mm_mul_epu32(value, factor);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(value, 32), factor);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

constexpr size_t Lanes = 16;

// Draws the largest multiple of Lanes bytes that fits in count, as Lanes interleaved chains:
// lane j holds the state of draw j of the current group and jumps Lanes draws at a time.
// The bytes and the final state are exactly those of drawing one by one; the chains only
// break the serial multiply-add dependency. Returns how many bytes it wrote.
// The stack of a 32-bit Windows thread is only 4-byte aligned, hence the realignment.
__attribute__((target("sse2"), force_align_arg_pointer)) size_t FillLanes(uint8_t* data, size_t count) {
  const size_t groups = count / Lanes;
  if (groups == 0) return 0;

  alignas(16) uint32_t first[Lanes];
  uint32_t state = gState;
  for (uint32_t& lane : first) lane = state = state * Multiplier + Increment;

  __m128i s0 = _mm_load_si128(reinterpret_cast<const __m128i*>(first));
  __m128i s1 = _mm_load_si128(reinterpret_cast<const __m128i*>(first + 4));
  __m128i s2 = _mm_load_si128(reinterpret_cast<const __m128i*>(first + 8));
  __m128i s3 = _mm_load_si128(reinterpret_cast<const __m128i*>(first + 12));
  const Step jump = StepOf(Lanes);
  const __m128i mul = _mm_set1_epi32(static_cast<int>(jump.mul));
  const __m128i add = _mm_set1_epi32(static_cast<int>(jump.add));

  for (size_t g = 0; g < groups; ++g) {
    // A draw in 0..255 is the top byte of the state; the bytes fit both packs unsaturated.
    const __m128i low = _mm_packs_epi32(_mm_srli_epi32(s0, 24), _mm_srli_epi32(s1, 24));
    const __m128i high = _mm_packs_epi32(_mm_srli_epi32(s2, 24), _mm_srli_epi32(s3, 24));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data + g * Lanes), _mm_packus_epi16(low, high));
    s0 = _mm_add_epi32(MulLo32(s0, mul), add);
    s1 = _mm_add_epi32(MulLo32(s1, mul), add);
    s2 = _mm_add_epi32(MulLo32(s2, mul), add);
    s3 = _mm_add_epi32(MulLo32(s3, mul), add);
  }
  const size_t drawn = groups * Lanes;
  gState = StepOf(drawn).Apply(gState);
  return drawn;
}

bool HasSse2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
  }();
  return has;
}

// Seeds the generator when the program starts, before anything draws from it.
struct StartUpSeed {
  StartUpSeed() { Randomize(); }
} gStartUpSeed;

}  // namespace

void Randomize() {
  LARGE_INTEGER counter;
  gState = QueryPerformanceCounter(&counter) ? counter.LowPart : GetTickCount();
}

uint32_t Seed() { return gState; }

void SetSeed(uint32_t seed) { gState = seed; }

uint32_t Next(uint32_t range) {
  gState = gState * Multiplier + Increment;
  return static_cast<uint32_t>((static_cast<uint64_t>(gState) * range) >> 32);
}

void FillBytes(uint8_t* data, size_t count) {
  // Processors without SSE2 (and the tail of every block) take the plain serial chain.
  size_t done = HasSse2() ? FillLanes(data, count) : 0;
  for (; done < count; ++done) data[done] = static_cast<uint8_t>(Next(256));
}

void Skip(uint64_t count) { gState = StepOf(count).Apply(gState); }

}  // namespace Random
