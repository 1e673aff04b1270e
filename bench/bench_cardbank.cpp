// Start-up fill of the card bank: the 100 fill routines copying 99,999 rows
// (181 bytes each, about 18 MB) into the bank.
#include "UnitCart.h"

#include <benchmark/benchmark.h>

#include <chrono>

// The very first fill of the process, as at program start: the bank's pages
// and the embedded rows are touched for the first time. Registered first so
// that nothing has touched them before.
static void BM_FillCardBankFirstRun(benchmark::State &state)
{
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        fillCardBank();
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kCardCount * sizeof(TCartelaSlot));
}
BENCHMARK(BM_FillCardBankFirstRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole fill again, with warm pages.
static void BM_FillCardBank(benchmark::State &state)
{
    for (auto _ : state) {
        fillCardBank();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kCardCount * sizeof(TCartelaSlot));
}
BENCHMARK(BM_FillCardBank)->Unit(benchmark::kMillisecond);

// One routine of 1,000 rows.
static void BM_FillOneRoutine(benchmark::State &state)
{
    for (auto _ : state) {
        cart50000();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_FillOneRoutine)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
