#ifndef NATURALRESTART_H
#define NATURALRESTART_H

// Restarts that come by themselves, tens of thousands of ticks from the scatter.

#include "options.h"
#include "results.h"

#include <benchmark/benchmark.h>

// Quick ticks search for the next restart, keeping snapshots; from the last snapshot well
// before it, phased ticks replay the same course through the restart, which is timed as in
// the production tick.
void benchNaturalRestart(benchmark::State &state, const CanvasSpec &spec, const Options &options,
    CanvasResults &results);

#endif // NATURALRESTART_H
