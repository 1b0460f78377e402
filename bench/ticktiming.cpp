/*
 * Runs the timed loops of the headline benchmarks, each on its own canvas. Each iteration's time
 * is set by hand from a steady clock. Each sample goes both to a per-run series, whose median and
 * p99 become that run's counters, and to the shared results that the report reads later.
 */
#include "ticktiming.h"
#include "benchcanvas.h"
#include "emptypool.h"

#include <QThread>

namespace {

// Runs `measure` once per iteration: the milliseconds it returns are the iteration's time and
// go to `into`; the run's own median and p99 become its counters.
template<typename Measure>
void timedIterations(benchmark::State &state, Series &into, Measure measure)
{
    Series run;
    for (auto _ : state) {
        const double ms = measure();
        // SetIterationTime takes seconds, but the samples are in milliseconds.
        state.SetIterationTime(ms / 1000.0);
        run.add(ms);
        into.add(ms);
    }
    setSummaryCounters(state, run);
}

} // namespace

void benchTick(
    benchmark::State &state, const CanvasSpec &spec, const Options &options, CanvasResults &results)
{
    BenchCanvas canvas(spec, options.seed);
    timedIterations(state, results.tick, [&] {
        double ms = 0;
        if (canvas.wholeTick(&ms))
            ++results.tickRestarts;
        betweenTicks();
        return ms;
    });
    // The count lives in results and is never reset here, so it accumulates over every run of this
    // canvas, not only this one.
    state.counters["restarts"] = results.tickRestarts;
}

void benchPhases(
    benchmark::State &state, const CanvasSpec &spec, const Options &options, CanvasResults &results)
{
    BenchCanvas canvas(spec, options.seed);
    Series move;
    Series paint;
    // Counted from this canvas's scatter, starting at 0, so naturalRestartTicks holds the index of
    // each phased tick that restarted.
    long tickNumber = 0;
    for (auto _ : state) {
        const BenchCanvas::Phases phases = canvas.phasedTick();
        state.SetIterationTime(phases.total() / 1000.0);
        move.add(phases.move);
        paint.add(phases.paint);
        results.move.add(phases.move);
        results.paint.add(phases.paint);
        results.phasedTotal.add(phases.total());
        if (phases.restarted) {
            ++results.phasedRestarts;
            results.naturalRestart.add(phases.restart);
            results.naturalRestartTicks.push_back(tickNumber);
        }
        ++tickNumber;
        betweenTicks();
        // With floorEvery 2, a floor cycle follows ticks 2, 4, 6 and so on, so paint and floor
        // samples meet the same load.
        if (tickNumber % options.floorEvery == 0) {
            results.floor.add(floorCycle(QThread::idealThreadCount()));
            betweenTicks();
        }
    }
    setSummaryCounters(state, move, "move_");
    setSummaryCounters(state, paint, "paint_");
    setSummaryCounters(state, results.floor, "floor_");
    state.counters["restarts"] = results.phasedRestarts;
}

void benchForcedRestart(
    benchmark::State &state, const CanvasSpec &spec, const Options &options, CanvasResults &results)
{
    BenchCanvas canvas(spec, options.seed);
    timedIterations(state, results.forcedRestart, [&] {
        // A tick between restarts, as in the saver: the restart meets a canvas that was
        // just moved and painted.
        double tickMs = 0;
        // Only the restart's time is returned; the tick's own time is dropped.
        canvas.wholeTick(&tickMs);
        betweenTicks();
        return canvas.timedRestart();
    });
}

void benchFloor(benchmark::State &state, Series &floor)
{
    timedIterations(state, floor, [] {
        const double ms = floorCycle(QThread::idealThreadCount());
        betweenTicks();
        return ms;
    });
}

double floorCycle(int threads)
{
    const Clock::time_point start = Clock::now();
    emptyPoolCycle(threads);
    return msBetween(start, Clock::now());
}
