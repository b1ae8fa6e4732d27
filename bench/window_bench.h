#pragma once

#include <chrono>

// Shared by the benchmarks that drive the window.

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Runs the registered benchmarks inside an application object.
int RunWindowBenchmarks(int argc, char** argv);
