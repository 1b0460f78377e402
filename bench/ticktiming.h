#ifndef TICKTIMING_H
#define TICKTIMING_H

// The headline figures: the whole tick, its phases with the floor between them, forced
// restarts, and the floor alone.

#include "options.h"
#include "results.h"

#include <benchmark/benchmark.h>

void benchTick(benchmark::State &state, const CanvasSpec &spec, const Options &options,
    CanvasResults &results);
void benchPhases(benchmark::State &state, const CanvasSpec &spec, const Options &options,
    CanvasResults &results);
void benchForcedRestart(benchmark::State &state, const CanvasSpec &spec, const Options &options,
    CanvasResults &results);
void benchFloor(benchmark::State &state, Series &floor);

// The paint phase without its work, timed.
double floorCycle(int threads);

#endif // TICKTIMING_H
