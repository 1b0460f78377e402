#ifndef DIAGNOSE_H
#define DIAGNOSE_H

// --diagnose: where the move and paint phases of the big canvas spend their time, and each
// phase against the least it must do.

#include "options.h"
#include "results.h"

#include <benchmark/benchmark.h>

// Ticks painted by the pool and ticks painted on the GUI thread alternate, and each move is
// filed under the paint before it.
void benchDiagnose(
    benchmark::State &state, const CanvasSpec &spec, const Options &options, Diagnosis &diagnosis);

// The move after a pool paint against touching only the lines it fetches (also after a pool
// paint), and the paint against an empty pool, with the threads that each pool ran its
// runnables on.
void benchBounds(
    benchmark::State &state, const CanvasSpec &spec, const Options &options, Diagnosis &diagnosis);

#endif // DIAGNOSE_H
