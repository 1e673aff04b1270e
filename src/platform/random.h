#pragma once
// The program's one random generator: 32-bit linear congruential,
// seed := seed * 134775813 + 1 (mod 2^32); Random(n) = high 32 bits of n * seed.
#include <cstdint>

extern std::uint32_t RandSeed;

// Seeds once from the high-resolution clock (start-up only).
void Randomize();
// A whole number from 0 to n - 1 (0 when n <= 0).
int Random(int n);
