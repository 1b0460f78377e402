/*
 * Times restarts the canvas reaches by itself. Each iteration searches ahead with quick ticks,
 * snapshotting at its start and every snapshotEvery ticks, until one restarts; it then restores an
 * earlier snapshot and replays timed production ticks past the restart, calling snapshot() at the
 * same ticks so that the generator's draws match the search.
 */
#include "naturalrestart.h"
#include "benchcanvas.h"

#include "saver/qvmovar.h"
#include "saver/sandrandom.h"

#include <QImage>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Everything that decides the course from here on: pixels, grains and the generator.
struct Snapshot
{
    // -1 marks a snapshot never taken; the choice of snapshot tests older.tick < 0.
    long tick = -1;
    QImage pixels;
    std::vector<int> xs;
    std::vector<int> ys;
    std::vector<QRgb> colors;
    uint seed = 0;
};

// Draws a seed and reseeds with it: the generator's course after this call is the same when
// restore() seeds it again, whatever the generator's inner state.
Snapshot snapshot(const BenchCanvas &canvas, long tick)
{
    Snapshot shot;
    shot.tick = tick;
    shot.seed = uint(sandRand());
    sandSeed(shot.seed);
    shot.pixels = canvas.image->copy();
    for (const QvMovar *grain : qAsConst(canvas.grains)) {
        shot.xs.push_back(grain->x);
        shot.ys.push_back(grain->y);
        shot.colors.push_back(grain->color);
    }
    return shot;
}

void restore(BenchCanvas &canvas, const Snapshot &shot)
{
    // Copies raw bytes, so the canvas image must have the snapshot's size and format.
    std::memcpy(canvas.image->bits(), shot.pixels.constBits(), size_t(shot.pixels.sizeInBytes()));
    for (int i = 0; i < canvas.grains.size(); ++i) {
        canvas.grains[i]->x = shot.xs[size_t(i)];
        canvas.grains[i]->y = shot.ys[size_t(i)];
        canvas.grains[i]->color = shot.colors[size_t(i)];
    }
    sandSeed(shot.seed);
}

} // namespace

void benchNaturalRestart(
    benchmark::State &state, const CanvasSpec &spec, const Options &options, CanvasResults &results)
{
    BenchCanvas canvas(spec, options.seed);
    long tickNumber = 0;
    Snapshot older;
    Snapshot newer;
    Series run;
    for (auto _ : state) {
        long restartTick = -1;
        const long searchStart = tickNumber;
        const long searchEnd = tickNumber + options.naturalSearch;
        for (; tickNumber < searchEnd; ++tickNumber) {
            // Taken at the search start even off the period; older then becomes the empty snapshot
            // left by the previous reset.
            if (tickNumber == searchStart || tickNumber % options.snapshotEvery == 0) {
                older = std::move(newer);
                newer = snapshot(canvas, tickNumber);
            }
            if (canvas.quickTick()) {
                restartTick = tickNumber;
                break;
            }
        }
        if (restartTick < 0) {
            results.naturalSearchFailed = true;
            state.SkipWithError("no natural restart within the search");
            break;
        }
        // Example: snapshotEvery 100, naturalBefore 50, restart at tick 430: newer is at 400, only
        // 30 ticks before, so older at 300 is used if it was taken.
        const bool useNewer = restartTick - newer.tick >= options.naturalBefore || older.tick < 0;
        const Snapshot from = useNewer ? newer : older;
        older = Snapshot();
        newer = Snapshot();
        restore(canvas, from);
        // NAN stays only if the replay never restarts at restartTick.
        double restartMs = NAN;
        const long replayEnd = restartTick + options.naturalAfter;
        // After the replay tickNumber is replayEnd + 1, where the next search begins.
        for (tickNumber = from.tick; tickNumber <= replayEnd; ++tickNumber) {
            // The search's draws at the same ticks, so that the replay takes its course.
            if (tickNumber != from.tick && tickNumber % options.snapshotEvery == 0)
                snapshot(canvas, tickNumber);
            const BenchCanvas::Phases phases = canvas.phasedTick();
            results.deepMove.add(phases.move);
            results.deepPaint.add(phases.paint);
            if (phases.restarted) {
                // A restart at another tick means the replay's course left the search's; it counts
                // as missed.
                if (tickNumber == restartTick) {
                    restartMs = phases.restart;
                    results.naturalRestart.add(phases.restart);
                    results.naturalRestartTicks.push_back(tickNumber);
                    run.add(phases.restart);
                } else {
                    ++results.naturalMissed;
                }
            }
            betweenTicks();
        }
        if (std::isnan(restartMs))
            ++results.naturalMissed;
        // A missed restart reports zero time for the iteration.
        state.SetIterationTime(std::isnan(restartMs) ? 0 : restartMs / 1000.0);
    }
    if (!run.empty())
        setSummaryCounters(state, run);
}
