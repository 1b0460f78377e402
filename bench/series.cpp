/*
 * Keeps timing samples in milliseconds and derives their median and nearest-rank p99 from a sorted
 * copy, leaving the stored order untouched.
 */
#include "series.h"

#include <algorithm>
#include <cmath>
#include <string>

double Series::median() const
{
    if (samples.empty())
        return NAN;
    const std::vector<double> sorted = sortedSamples();
    const std::size_t n = sorted.size();
    // With an even count the two middle values are averaged: {1, 2, 3, 9} gives 2.5, while {1, 2,
    // 9} gives 2.
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double Series::p99() const
{
    if (samples.empty())
        return NAN;
    const std::vector<double> sorted = sortedSamples();
    const std::size_t rank = std::size_t(std::ceil(0.99 * double(sorted.size())));
    // Ten samples give rank ceil(9.9) = 10, which is the largest sample.
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

std::vector<double> Series::sortedSamples() const
{
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

void setSummaryCounters(benchmark::State &state, const Series &series, const char *prefix)
{
    state.counters[std::string(prefix) + "median_ms"] = series.median();
    state.counters[std::string(prefix) + "p99_ms"] = series.p99();
}
