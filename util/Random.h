// The process-wide pseudorandom generator: a 32-bit linear congruential generator
// (state = state * 134775813 + 1 mod 2^32). A draw in 0..n-1 is the high 32 bits of the
// 64-bit product of the new state and n. It feeds the random pass data, the random file
// names and the free-space folder number, all from one sequence. Not cryptographic.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Random {

// Seeds from the low 32 bits of the performance counter (the tick count where there is none).
// Runs once at start-up; calling it again reseeds.
void Randomize();

uint32_t Seed();
void SetSeed(uint32_t seed);

// One draw in 0..range-1 (0 when range is 0); every draw advances the state once.
uint32_t Next(uint32_t range);

// Fills count bytes with count successive draws in 0..255, in order.
void FillBytes(uint8_t* data, size_t count);

// Advances the generator by count draws without producing them, in O(log count) steps, so a
// caller that needs only part of a block can keep the sequence as if it had drawn all of it.
void Skip(uint64_t count);

}  // namespace Random
