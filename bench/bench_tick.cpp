// Speed of the simulation tick on real canvases: the whole tick, its move, paint and restart
// phases, and the cost of an empty thread pool of the same size (the floor of the paint phase).

#include "emptypool.h"
#include "saver/qtmovar.h"
#include "saver/qvmovar.h"
#include "saver/sandrandom.h"

#include <QApplication>
#include <QChildEvent>
#include <QImage>
#include <QResizeEvent>
#include <QRunnable>
#include <QScopedPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Samples in milliseconds, one per tick (or restart, or pool cycle).
class Series
{
public:
    void add(double ms) { samples.push_back(ms); }
    size_t size() const { return samples.size(); }
    bool empty() const { return samples.empty(); }

    double median() const
    {
        if (samples.empty())
            return NAN;
        const std::vector<double> sorted = sortedSamples();
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }

    // Nearest rank: the smallest sample that at least 99 % of the samples do not exceed.
    double p99() const
    {
        if (samples.empty())
            return NAN;
        const std::vector<double> sorted = sortedSamples();
        const size_t rank = size_t(std::ceil(0.99 * double(sorted.size())));
        return sorted[std::max<size_t>(rank, 1) - 1];
    }

private:
    std::vector<double> sortedSamples() const
    {
        std::vector<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    std::vector<double> samples;
};

struct Options
{
    int bigTicks = 3000;
    int smallTicks = 1500;
    int forcedRestarts = 200;
    int floorCycles = 500;
    // A floor cycle after every n-th phased tick, so that paint and floor meet the same load.
    int floorEvery = 2;
    // Restarts that come by themselves, per canvas (big, small). A pile takes tens of
    // thousands of ticks to reach the top rows, so these runs are long.
    int naturalRestarts[2] = {0, 1};
    // Ticks searched for each natural restart at most.
    long naturalSearch = 400000;
    // The search keeps a snapshot every so many ticks, and replays from one at least
    // `naturalBefore` ticks before the restart, up to `naturalAfter` ticks past it.
    int snapshotEvery = 500;
    int naturalBefore = 200;
    int naturalAfter = 100;
    uint seed = 20240601;
    bool diagnose = false;
};
Options options;

struct CanvasSpec
{
    const char *label;
    QSize size;
    int grains;
    int slot() const { return grains >= 10000 ? 0 : 1; }
    int ticks() const { return slot() == 0 ? options.bigTicks : options.smallTicks; }
    int naturalRestarts() const { return options.naturalRestarts[slot()]; }
};

const CanvasSpec canvasSpecs[] = {
    {"1920x1080/10000", QSize(1920, 1080), 10000},
    {"640x480/500", QSize(640, 480), 500},
};
const int canvasCount = int(sizeof(canvasSpecs) / sizeof(canvasSpecs[0]));

struct CanvasResults
{
    Series tick; // tick(), the production path
    int tickRestarts = 0;
    Series move;
    Series paint;
    Series phasedTotal; // move + paint + restart of one phased tick
    int phasedRestarts = 0;
    Series floor; // pool cycles between the phased ticks
    Series forcedRestart;
    Series naturalRestart; // restarts that came by themselves, in phased ticks
    std::vector<long> naturalRestartTicks; // tick of each, counted from the first scatter
    int naturalMissed = 0; // replays that did not restart where the search did
    bool naturalSearchFailed = false;
    Series deepMove; // phased ticks on the high piles around natural restarts
    Series deepPaint;
};
CanvasResults canvasResults[canvasCount];
Series floorResults;

// The moments at which a tick reports the ends of its phases.
class PhaseClock : public QtMovar::TickObserver
{
public:
    void reached(QtMovar::TickPoint point) override { times[int(point)] = Clock::now(); }
    Clock::time_point at(QtMovar::TickPoint point) const { return times[int(point)]; }

private:
    Clock::time_point times[3];
};

// A paint runnable that notes the thread it ran on.
class CountedPaint : public QtMovar::QtRunnableMovar
{
public:
    using QtRunnableMovar::QtRunnableMovar;
    void run() override
    {
        started = Clock::now();
        QtRunnableMovar::run();
        finished = Clock::now();
        thread = QThread::currentThread();
    }

    const QThread *thread = nullptr;
    Clock::time_point started;
    Clock::time_point finished;
};

// Where the time of one counted paint went.
struct PaintCount
{
    int threads = 0;
    double lastStart = 0; // from the making of the first runnable to the last run() begun
    double longestSlice = 0; // the longest run()
};

int distinctThreads(std::vector<const QThread *> threads)
{
    std::sort(threads.begin(), threads.end());
    return int(std::unique(threads.begin(), threads.end()) - threads.begin());
}

// How many threads ran these runnables, each of which noted its own.
template<typename Runnables>
int distinctThreadsOf(const Runnables &runnables)
{
    std::vector<const QThread *> ranOn;
    for (const auto &runnable : runnables)
        ranOn.push_back(runnable->thread);
    return distinctThreads(ranOn);
}

// A runnable that is busy for a given time, like a paint slice, and notes its thread.
class BusyRunnable : public QRunnable
{
public:
    explicit BusyRunnable(double ms) : busy(ms) { setAutoDelete(false); }
    void run() override
    {
        const Clock::time_point end = Clock::now()
            + std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double, std::milli>(busy));
        while (Clock::now() < end) {
        }
        thread = QThread::currentThread();
    }

    const double busy;
    const QThread *thread = nullptr;
};

// A new pool of `threads` runnables each busy for `ms`, made, started, waited for and deleted
// as in the tick; returns its time and the threads it ran on.
double busyPoolCycle(int threads, double ms, int *threadsUsed)
{
    const Clock::time_point start = Clock::now();
    std::vector<std::unique_ptr<BusyRunnable>> runnables;
    for (int i = 0; i < threads; ++i)
        runnables.emplace_back(new BusyRunnable(ms));
    poolCycle(runnables, nullptr, [&] { *threadsUsed = distinctThreadsOf(runnables); });
    return msBetween(start, Clock::now());
}

// A canvas stepped only by the benchmark, with the tick's phases in reach.
class BenchCanvas : public QtMovar
{
public:
    BenchCanvas(const CanvasSpec &spec, uint seed) : QtMovar(spec.grains)
    {
        // The frame timer would add untimed ticks whenever events are processed.
        for (QTimer *timer : findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
            timer->stop();
        resize(spec.size);
        // A fixed seed makes every run take the same course. The first resize event scatters
        // the grains, as when the canvas is first shown.
        sandSeed(seed);
        QResizeEvent event(spec.size, QSize());
        resizeEvent(&event);
    }

    // One production tick; true when it ended with a restart.
    bool wholeTick(double *ms)
    {
        const int added = childrenAdded;
        const Clock::time_point start = Clock::now();
        tick(QThread::idealThreadCount());
        *ms = msBetween(start, Clock::now());
        // Every tick adds its pool; a restart adds the grains as well.
        return childrenAdded - added > 1;
    }

    struct Phases
    {
        double move;
        double paint;
        double restart;
        bool restarted;
        double total() const { return move + paint + restart; }
    };

    // One production tick with its phases timed where the tick reports them. The paint
    // phase covers the runnables and the pool from making to deleting; the restart falls
    // between the deletion of the runnables and that of the pool.
    Phases phasedTick()
    {
        PhaseClock clock;
        const int added = childrenAdded;
        const Clock::time_point start = Clock::now();
        tick(QThread::idealThreadCount(), &clock);
        const Clock::time_point end = Clock::now();
        Phases phases;
        phases.move = msBetween(start, clock.at(TickPoint::Moved));
        phases.restart = msBetween(clock.at(TickPoint::Painted), clock.at(TickPoint::RestartDone));
        phases.paint = msBetween(clock.at(TickPoint::Moved), end) - phases.restart;
        phases.restarted = childrenAdded - added > 1;
        return phases;
    }

    // The tick's moves and pixels without the pool, to get far fast. Only which colour wins
    // where two grains share a pixel may differ from a pooled tick; what is free is the same.
    bool quickTick()
    {
        grains.detach();
        image->detach();
        const bool restAtTop = moveGrains();
        paintRange(0, grains.size());
        if (restAtTop)
            restart();
        return restAtTop;
    }

    // The move phase alone, timed; then a paint of all grains on this thread.
    double movedThenPaintedHere(double *paintMs)
    {
        grains.detach();
        image->detach();
        const Clock::time_point start = Clock::now();
        const bool restAtTop = moveGrains();
        const Clock::time_point moved = Clock::now();
        paintRange(0, grains.size());
        *paintMs = msBetween(moved, Clock::now());
        if (restAtTop)
            restart();
        return msBetween(start, moved);
    }

    // A production tick whose paint counts its threads, with both phases timed.
    void countedTick(double *moveMs, double *paintMs, PaintCount *count)
    {
        grains.detach();
        image->detach();
        const Clock::time_point start = Clock::now();
        const bool restAtTop = moveGrains();
        *moveMs = msBetween(start, Clock::now());
        *paintMs = timedCountedPaint(count);
        if (restAtTop)
            restart();
    }

    // What the paint reads of the grains, without its stores.
    double timedGrainReads()
    {
        const Clock::time_point start = Clock::now();
        quint64 sum = 0;
        for (const QvMovar *grain : qAsConst(grains))
            sum += quint64(grain->x) + quint64(grain->y) + grain->color;
        benchmark::DoNotOptimize(sum);
        return msBetween(start, Clock::now());
    }

    // The lines the move phase fetches, in its order and with its look-ahead, but none of its
    // work: each grain's object, and its column from its row down as far as one tick can take
    // it, read and stored back unchanged.
    double timedLineTouches()
    {
        grains.detach();
        image->detach();
        const int ahead = 16;
        const int n = grains.size();
        QvMovar *const *all = grains.constData();
        uchar *bits = image->bits();
        const qsizetype stride = image->bytesPerLine();
        const int lastRow = image->height() - 1;
        const int maxSteps = QvMovar::maxSteps(image->height());
        auto column = [&](const QvMovar *grain, int *rows) {
            *rows = qMin(lastRow, grain->y + maxSteps) - grain->y + 1;
            return bits + grain->y * stride + grain->x * qsizetype(sizeof(QRgb));
        };
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < n; ++i) {
            int rows = 0;
            if (i + 2 * ahead < n)
                __builtin_prefetch(all[i + 2 * ahead], 1);
            if (i + ahead < n) {
                const uchar *pixel = column(all[i + ahead], &rows);
                for (int row = 0; row < rows; ++row, pixel += stride)
                    __builtin_prefetch(pixel, 1);
            }
            QvMovar *grain = all[i];
            uchar *pixel = column(grain, &rows);
            for (int row = 0; row < rows; ++row, pixel += stride) {
                volatile QRgb *p = reinterpret_cast<QRgb *>(pixel);
                *p = *p;
            }
            volatile int *x = &grain->x;
            *x = *x;
        }
        return msBetween(start, Clock::now());
    }

    // The tick's paint as the tick runs it, with the number of pool threads that ran it.
    double timedCountedPaint(PaintCount *count)
    {
        const QVector<Slice> bounds = slices(grains.size(), QThread::idealThreadCount());
        const Clock::time_point start = Clock::now();
        std::vector<std::unique_ptr<CountedPaint>> runnables;
        for (const Slice &slice : bounds)
            runnables.emplace_back(new CountedPaint(this, slice.from, slice.to));
        poolCycle(runnables, this, [&] {
            for (const auto &runnable : runnables) {
                count->lastStart = std::max(count->lastStart, msBetween(start, runnable->started));
                count->longestSlice = std::max(
                    count->longestSlice, msBetween(runnable->started, runnable->finished));
            }
            count->threads = distinctThreadsOf(runnables);
        });
        return msBetween(start, Clock::now());
    }

    double timedRestart()
    {
        const Clock::time_point start = Clock::now();
        restart();
        return msBetween(start, Clock::now());
    }

    // Everything that decides the course from here on: pixels, grains and the generator.
    struct Snapshot
    {
        long tick = -1;
        QImage pixels;
        std::vector<int> xs;
        std::vector<int> ys;
        std::vector<QRgb> colors;
        uint seed = 0;
    };

    // Draws a seed and reseeds with it: the generator's course after this call is the same
    // when restore() seeds it again, whatever the generator's inner state.
    Snapshot snapshot(long tick)
    {
        Snapshot shot;
        shot.tick = tick;
        shot.seed = uint(sandRand());
        sandSeed(shot.seed);
        shot.pixels = image->copy();
        for (const QvMovar *grain : qAsConst(grains)) {
            shot.xs.push_back(grain->x);
            shot.ys.push_back(grain->y);
            shot.colors.push_back(grain->color);
        }
        return shot;
    }

    void restore(const Snapshot &shot)
    {
        std::memcpy(image->bits(), shot.pixels.constBits(), size_t(shot.pixels.sizeInBytes()));
        for (int i = 0; i < grains.size(); ++i) {
            grains[i]->x = shot.xs[size_t(i)];
            grains[i]->y = shot.ys[size_t(i)];
            grains[i]->color = shot.colors[size_t(i)];
        }
        sandSeed(shot.seed);
    }

protected:
    void childEvent(QChildEvent *event) override
    {
        if (event->added())
            ++childrenAdded;
        QtMovar::childEvent(event);
    }

private:
    int childrenAdded = 0;
};

// The paint phase without its work, timed.
double floorCycle(const int &threads)
{
    const Clock::time_point start = Clock::now();
    emptyPoolCycle(threads);
    return msBetween(start, Clock::now());
}

void setSummaryCounters(benchmark::State &state, const Series &series, const char *prefix = "")
{
    state.counters[std::string(prefix) + "median_ms"] = series.median();
    state.counters[std::string(prefix) + "p99_ms"] = series.p99();
}

// Between ticks the saver's event loop runs; so it does here, outside the timing.
void betweenTicks()
{
    QCoreApplication::processEvents();
}

void benchTick(benchmark::State &state, int index)
{
    CanvasResults &results = canvasResults[index];
    BenchCanvas canvas(canvasSpecs[index], options.seed);
    Series run;
    for (auto _ : state) {
        double ms = 0;
        if (canvas.wholeTick(&ms))
            ++results.tickRestarts;
        state.SetIterationTime(ms / 1000.0);
        run.add(ms);
        results.tick.add(ms);
        betweenTicks();
    }
    setSummaryCounters(state, run);
    state.counters["restarts"] = results.tickRestarts;
}

void benchPhases(benchmark::State &state, int index)
{
    CanvasResults &results = canvasResults[index];
    BenchCanvas canvas(canvasSpecs[index], options.seed);
    Series move;
    Series paint;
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

// Restarts that come by themselves. Quick ticks search for the next one, keeping snapshots;
// from the last snapshot well before it, phased ticks replay the same course through the
// restart, which is timed as in the production tick.
void benchNaturalRestart(benchmark::State &state, int index)
{
    CanvasResults &results = canvasResults[index];
    BenchCanvas canvas(canvasSpecs[index], options.seed);
    long tickNumber = 0;
    BenchCanvas::Snapshot older;
    BenchCanvas::Snapshot newer;
    Series run;
    for (auto _ : state) {
        long restartTick = -1;
        const long searchStart = tickNumber;
        const long searchEnd = tickNumber + options.naturalSearch;
        for (; tickNumber < searchEnd; ++tickNumber) {
            if (tickNumber == searchStart || tickNumber % options.snapshotEvery == 0) {
                older = std::move(newer);
                newer = canvas.snapshot(tickNumber);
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
        const bool useNewer = restartTick - newer.tick >= options.naturalBefore || older.tick < 0;
        const BenchCanvas::Snapshot from = useNewer ? newer : older;
        older = BenchCanvas::Snapshot();
        newer = BenchCanvas::Snapshot();
        canvas.restore(from);
        double restartMs = NAN;
        const long replayEnd = restartTick + options.naturalAfter;
        for (tickNumber = from.tick; tickNumber <= replayEnd; ++tickNumber) {
            // The search's draws at the same ticks, so that the replay takes its course.
            if (tickNumber != from.tick && tickNumber % options.snapshotEvery == 0)
                canvas.snapshot(tickNumber);
            const BenchCanvas::Phases phases = canvas.phasedTick();
            results.deepMove.add(phases.move);
            results.deepPaint.add(phases.paint);
            if (phases.restarted) {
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
        state.SetIterationTime(std::isnan(restartMs) ? 0 : restartMs / 1000.0);
    }
    if (!run.empty())
        setSummaryCounters(state, run);
}

void benchForcedRestart(benchmark::State &state, int index)
{
    CanvasResults &results = canvasResults[index];
    BenchCanvas canvas(canvasSpecs[index], options.seed);
    Series run;
    for (auto _ : state) {
        // A tick between restarts, as in the saver: the restart meets a canvas that was
        // just moved and painted.
        double tickMs = 0;
        canvas.wholeTick(&tickMs);
        betweenTicks();
        const double ms = canvas.timedRestart();
        state.SetIterationTime(ms / 1000.0);
        run.add(ms);
        results.forcedRestart.add(ms);
    }
    setSummaryCounters(state, run);
}

struct Diagnosis
{
    Series moveAfterPoolPaint;
    Series moveAfterHerePaint;
    Series paintHere;
    Series grainReads;
    Series draws;
    Series countedMove;
    Series lineTouches;
    Series countedPaint;
    Series paintThreads;
    Series paintLastStart;
    Series paintLongestSlice;
    Series countedFloor;
    Series floorThreads;
    Series busyFloor;
    Series busyThreads;
};
Diagnosis diagnosis;

// Where the move and paint phases spend their time: ticks painted by the pool and ticks
// painted on the GUI thread alternate, and each move is filed under the paint before it.
void benchDiagnose(benchmark::State &state)
{
    BenchCanvas canvas(canvasSpecs[0], options.seed);
    bool pooled = true;
    for (auto _ : state) {
        double moveMs = 0;
        if (pooled) {
            moveMs = canvas.phasedTick().move;
            diagnosis.moveAfterHerePaint.add(moveMs);
        } else {
            double paintMs = 0;
            moveMs = canvas.movedThenPaintedHere(&paintMs);
            diagnosis.moveAfterPoolPaint.add(moveMs);
            diagnosis.paintHere.add(paintMs);
            diagnosis.grainReads.add(canvas.timedGrainReads());
            // One draw per grain: what the step counts cost the move phase at least.
            const Clock::time_point start = Clock::now();
            int sum = 0;
            for (int i = 0; i < canvasSpecs[0].grains; ++i)
                sum += sandRand() % 3;
            benchmark::DoNotOptimize(sum);
            diagnosis.draws.add(msBetween(start, Clock::now()));
        }
        state.SetIterationTime(moveMs / 1000.0);
        pooled = !pooled;
        betweenTicks();
    }
}

// Each phase against what bounds it: the move after a pool paint against touching only the
// lines it fetches (also after a pool paint), and the paint against an empty pool, with the
// threads that each pool ran its runnables on.
void benchBounds(benchmark::State &state)
{
    BenchCanvas canvas(canvasSpecs[0], options.seed);
    bool touch = false;
    for (auto _ : state) {
        double touchMs = 0;
        if (touch) {
            touchMs = canvas.timedLineTouches();
            diagnosis.lineTouches.add(touchMs);
        }
        double moveMs = 0;
        double paintMs = 0;
        PaintCount count;
        canvas.countedTick(&moveMs, &paintMs, &count);
        if (!touch)
            diagnosis.countedMove.add(moveMs);
        diagnosis.countedPaint.add(paintMs);
        diagnosis.paintThreads.add(count.threads);
        diagnosis.paintLastStart.add(count.lastStart);
        diagnosis.paintLongestSlice.add(count.longestSlice);
        betweenTicks();
        std::vector<const QThread *> ranOn;
        const Clock::time_point start = Clock::now();
        emptyPoolCycle(QThread::idealThreadCount(), nullptr, &ranOn);
        diagnosis.countedFloor.add(msBetween(start, Clock::now()));
        diagnosis.floorThreads.add(distinctThreads(ranOn));
        betweenTicks();
        // Runnables as long as this tick's longest slice: what the pool costs with work in it.
        int busyThreads = 0;
        diagnosis.busyFloor.add(
            busyPoolCycle(QThread::idealThreadCount(), count.longestSlice, &busyThreads));
        diagnosis.busyThreads.add(busyThreads);
        state.SetIterationTime((touch ? touchMs : moveMs) / 1000.0);
        touch = !touch;
        betweenTicks();
    }
}

void benchFloor(benchmark::State &state)
{
    Series run;
    for (auto _ : state) {
        const double ms = floorCycle(QThread::idealThreadCount());
        state.SetIterationTime(ms / 1000.0);
        run.add(ms);
        floorResults.add(ms);
        betweenTicks();
    }
    setSummaryCounters(state, run);
}

void printHeader()
{
    std::printf("  %-38s %10s %10s %8s\n", "", "median", "p99", "samples");
}

void printRow(const char *what, const Series &series)
{
    if (series.empty()) {
        std::printf("  %-38s %10s %10s %8d\n", what, "-", "-", 0);
        return;
    }
    std::printf("  %-38s %10.3f %10.3f %8zu\n", what, series.median(), series.p99(), series.size());
}

int goalMisses = 0;

void printGoal(bool met, const std::string &text)
{
    if (!met)
        ++goalMisses;
    std::printf("  %s  %s\n", met ? "PASS" : "FAIL", text.c_str());
}

std::string format(const char *pattern, double a, double b = 0, double c = 0)
{
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), pattern, a, b, c);
    return buffer;
}

void printCanvas(const CanvasSpec &spec, const CanvasResults &r)
{
    std::printf("\nCanvas %dx%d, %d grains\n", spec.size.width(), spec.size.height(), spec.grains);
    printHeader();
    printRow("whole tick (tick())", r.tick);
    printRow("move phase", r.move);
    printRow("paint phase", r.paint);
    printRow("phased tick (move + paint + restart)", r.phasedTotal);
    printRow("floor, between phased ticks", r.floor);
    printRow("restart, natural", r.naturalRestart);
    printRow("restart, forced", r.forcedRestart);
    printRow("move phase, near natural restarts", r.deepMove);
    printRow("paint phase, near natural restarts", r.deepPaint);
    if (!r.tick.empty())
        std::printf(
            "  restarts in %zu whole ticks from the scatter: %d\n", r.tick.size(), r.tickRestarts);
    if (!r.move.empty())
        std::printf("  restarts in %zu phased ticks from the scatter: %d\n", r.move.size(),
            r.phasedRestarts);
    if (!r.naturalRestartTicks.empty()) {
        std::printf("  natural restarts at ticks:");
        for (long tick : r.naturalRestartTicks)
            std::printf(" %ld", tick);
        std::printf("\n");
    }
    if (r.naturalMissed > 0)
        std::printf(
            "  WARNING: %d replay(s) did not restart where the search did\n", r.naturalMissed);
    if (r.naturalSearchFailed)
        std::printf("  no natural restart within %ld ticks\n", options.naturalSearch);
    if (spec.naturalRestarts() == 0)
        std::printf("  natural restarts not measured (tens of thousands of ticks away): "
                    "--long measures them\n");
    if (!r.paint.empty() && !r.floor.empty())
        std::printf("  paint / floor (medians): %.3f\n", r.paint.median() / r.floor.median());
}

void printGoals()
{
    std::printf("\nGoals (medians over the run)\n");
    for (int i = 0; i < canvasCount; ++i) {
        const CanvasResults &r = canvasResults[i];
        if (r.paint.empty() || r.floor.empty())
            continue;
        const double ratio = r.paint.median() / r.floor.median();
        printGoal(ratio <= 1.1,
            std::string(canvasSpecs[i].label)
                + format(" paint phase <= 1.1 x floor: %.3f / %.3f ms = %.3f", r.paint.median(),
                    r.floor.median(), ratio));
    }
    const CanvasResults &big = canvasResults[0];
    const std::string bigLabel = canvasSpecs[0].label;
    if (!big.move.empty()) {
        printGoal(big.move.median() < 0.3,
            bigLabel + format(" move phase median < 0.3 ms: %.3f ms", big.move.median()));
        printGoal(big.move.p99() < 1.0,
            bigLabel + format(" move phase p99 < 1 ms: %.3f ms", big.move.p99()));
    }
    if (!big.forcedRestart.empty() || !big.naturalRestart.empty()) {
        std::string text = bigLabel + " restart median < 5 ms:";
        bool met = true;
        if (!big.forcedRestart.empty()) {
            met = met && big.forcedRestart.median() < 5.0;
            text += format(" forced %.3f ms", big.forcedRestart.median());
        }
        if (!big.naturalRestart.empty()) {
            met = met && big.naturalRestart.median() < 5.0;
            text += format(" natural %.3f ms", big.naturalRestart.median());
        } else {
            text += " (no natural restart measured)";
        }
        printGoal(met, text);
    }
    std::printf("%d goal(s) missed. This is a measurement: the exit code stays 0.\n"
                "The frame-rate goal of /s against its floor: bench/framerate.sh.\n",
        goalMisses);
}

void printSummary()
{
    const int threads = QThread::idealThreadCount();
    std::printf("\nTolvek tick benchmark: %u logical processors, QThread::idealThreadCount() = "
                "%d, seed %u\n",
        std::thread::hardware_concurrency(), threads, options.seed);
    std::printf("Times in ms. Paint phase: runnables made, pool made, started, waited for, "
                "runnables and pool deleted.\nFloor: the same with %d empty runnables.\n",
        threads);
    if (!floorResults.empty()) {
        std::printf("\nFloor\n");
        printHeader();
        printRow("pool cycle, alone", floorResults);
    }
    for (int i = 0; i < canvasCount; ++i) {
        const CanvasResults &r = canvasResults[i];
        if (!r.tick.empty() || !r.move.empty() || !r.forcedRestart.empty()
            || !r.naturalRestart.empty())
            printCanvas(canvasSpecs[i], r);
    }
    if (!diagnosis.paintHere.empty()) {
        std::printf("\nDiagnosis, %s: ticks painted by the pool and on the GUI thread alternate\n",
            canvasSpecs[0].label);
        printHeader();
        printRow("move phase after a pool paint", diagnosis.moveAfterPoolPaint);
        printRow("move phase after a GUI-thread paint", diagnosis.moveAfterHerePaint);
        printRow("paint of all grains on the GUI thread", diagnosis.paintHere);
        printRow("reading x, y, color of all grains", diagnosis.grainReads);
        printRow("one draw of the generator per grain", diagnosis.draws);
    }
    if (!diagnosis.countedPaint.empty()) {
        std::printf(
            "\nBounds, %s: each phase against the least it must do\n", canvasSpecs[0].label);
        printHeader();
        printRow("move phase after a pool paint", diagnosis.countedMove);
        printRow("its lines alone, after a pool paint", diagnosis.lineTouches);
        printRow("paint phase", diagnosis.countedPaint);
        printRow("empty pool", diagnosis.countedFloor);
        printRow("pool of slices as long as its longest", diagnosis.busyFloor);
        printRow("  its last slice begun, after", diagnosis.paintLastStart);
        printRow("  its longest slice", diagnosis.paintLongestSlice);
        printRow("threads that ran the paint", diagnosis.paintThreads);
        printRow("threads that ran the empty pool", diagnosis.floorThreads);
        printRow("threads that ran the pool of slices", diagnosis.busyThreads);
    }
    printGoals();
    std::fflush(stdout);
}

// Takes this program's own flags out of argv; the rest goes to Google Benchmark.
bool parseOwnFlags(int *argc, char **argv)
{
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--long") == 0) {
            options.bigTicks *= 5;
            options.smallTicks *= 5;
            options.forcedRestarts *= 5;
            options.floorCycles *= 5;
            options.naturalRestarts[0] = 1;
            options.naturalRestarts[1] = 3;
        } else if (std::strncmp(arg, "--ticks=", 8) == 0) {
            options.bigTicks = std::max(1, std::atoi(arg + 8));
            options.smallTicks = options.bigTicks;
        } else if (std::strcmp(arg, "--diagnose") == 0) {
            options.diagnose = true;
        } else if (std::strncmp(arg, "--seed=", 7) == 0) {
            options.seed = uint(std::strtoul(arg + 7, nullptr, 10));
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::printf(
                "Usage: %s [--long] [--diagnose] [--ticks=N] [--seed=N] [Google Benchmark flags]\n"
                "  --long     five times as many ticks, restarts and pool cycles, and\n"
                "             restarts that come by themselves on both canvases (minutes)\n"
                "  --diagnose also the move phase after a pool paint and after a GUI-thread\n"
                "             paint, and the paint's reads and stores on the GUI thread\n"
                "  --ticks=N  ticks per canvas from the scatter (default %d and %d)\n"
                "  --seed=N   seed of the grains' scatter (default %u)\n",
                argv[0], options.bigTicks, options.smallTicks, options.seed);
            return false;
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    argv[kept] = nullptr;
    return true;
}

benchmark::internal::Benchmark *timed(benchmark::internal::Benchmark *benchmark, int iterations)
{
    return benchmark->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!parseOwnFlags(&argc, argv))
        return 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const std::string floorName = "pool_floor/k=" + std::to_string(QThread::idealThreadCount());
    timed(benchmark::RegisterBenchmark(floorName.c_str(), benchFloor), options.floorCycles);
    for (int i = 0; i < canvasCount; ++i) {
        const CanvasSpec &spec = canvasSpecs[i];
        const std::string label = spec.label;
        timed(benchmark::RegisterBenchmark(("tick/" + label).c_str(), benchTick, i), spec.ticks());
        timed(benchmark::RegisterBenchmark(("phases/" + label).c_str(), benchPhases, i),
            spec.ticks());
        timed(benchmark::RegisterBenchmark(
                  ("restart_forced/" + label).c_str(), benchForcedRestart, i),
            options.forcedRestarts);
        if (spec.naturalRestarts() > 0)
            timed(benchmark::RegisterBenchmark(
                      ("restart_natural/" + label).c_str(), benchNaturalRestart, i),
                spec.naturalRestarts());
    }

    if (options.diagnose) {
        timed(benchmark::RegisterBenchmark("diagnose/1920x1080/10000", benchDiagnose),
            options.bigTicks);
        timed(
            benchmark::RegisterBenchmark("bounds/1920x1080/10000", benchBounds), options.bigTicks);
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
