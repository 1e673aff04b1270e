#pragma once
// What the benchmarks over the program's windows share: the program started
// offscreen as it starts for the operator, and the peak memory counter.
#include "app/ShowApp.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

// Peak resident memory of the process so far, in megabytes.
inline double peakMegabytes()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;   // kilobytes on Linux
}

// The whole main() of a window benchmark.
inline int runWindowBenchmarks(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitShowApplication();   // as the program starts: type faces, memory use
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
