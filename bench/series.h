#ifndef SERIES_H
#define SERIES_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Samples in milliseconds, one per tick (or restart, or pool cycle).
class Series
{
public:
    void add(double ms) { samples.push_back(ms); }
    std::size_t size() const { return samples.size(); }
    bool empty() const { return samples.empty(); }

    double median() const;
    // Nearest rank: the smallest sample that at least 99 % of the samples do not exceed.
    double p99() const;

private:
    std::vector<double> sortedSamples() const;

    std::vector<double> samples;
};

// The series' median and p99 as the benchmark's counters, named with the prefix.
void setSummaryCounters(benchmark::State &state, const Series &series, const char *prefix = "");

#endif // SERIES_H
