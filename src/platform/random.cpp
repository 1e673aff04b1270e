/*
 * Holds the shared seed and the linear congruential generator described in the header.
 */
#include "random.h"

#include <chrono>

std::uint32_t RandSeed = 0;

void Randomize()
{
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    RandSeed = static_cast<std::uint32_t>(ticks);
}

int Random(int n)
{
    // The seed advances even when n <= 0.
    RandSeed = RandSeed * 134775813u + 1u;
    if (n <= 0)
        return 0;
    return static_cast<int>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) * RandSeed) >> 32);
}
