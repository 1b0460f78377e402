#include "diagnose.h"
#include "benchcanvas.h"
#include "emptypool.h"

#include "saver/lookahead.h"
#include "saver/qvmovar.h"
#include "saver/sandrandom.h"

#include <QImage>
#include <QRunnable>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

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

// The move phase alone, timed; then a paint of all grains on this thread.
double movedThenPaintedHere(BenchCanvas &canvas, double *paintMs)
{
    canvas.detach();
    const Clock::time_point start = Clock::now();
    const bool restAtTop = canvas.moveGrains();
    const Clock::time_point moved = Clock::now();
    canvas.paintRange(0, canvas.grains.size());
    *paintMs = msBetween(moved, Clock::now());
    if (restAtTop)
        canvas.restart();
    return msBetween(start, moved);
}

// The tick's paint as the tick runs it, with the number of pool threads that ran it.
double timedCountedPaint(BenchCanvas &canvas, PaintCount *count)
{
    const QVector<BenchCanvas::Slice> bounds
        = BenchCanvas::slices(canvas.grains.size(), QThread::idealThreadCount());
    const Clock::time_point start = Clock::now();
    std::vector<std::unique_ptr<CountedPaint>> runnables;
    for (const BenchCanvas::Slice &slice : bounds)
        runnables.emplace_back(new CountedPaint(&canvas, slice.from, slice.to));
    poolCycle(runnables, &canvas, [&] {
        for (const auto &runnable : runnables) {
            count->lastStart = std::max(count->lastStart, msBetween(start, runnable->started));
            count->longestSlice
                = std::max(count->longestSlice, msBetween(runnable->started, runnable->finished));
        }
        count->threads = distinctThreadsOf(runnables);
    });
    return msBetween(start, Clock::now());
}

// A production tick whose paint counts its threads, with both phases timed.
void countedTick(BenchCanvas &canvas, double *moveMs, double *paintMs, PaintCount *count)
{
    canvas.detach();
    const Clock::time_point start = Clock::now();
    const bool restAtTop = canvas.moveGrains();
    *moveMs = msBetween(start, Clock::now());
    *paintMs = timedCountedPaint(canvas, count);
    if (restAtTop)
        canvas.restart();
}

// What the paint reads of the grains, without its stores.
double timedGrainReads(const BenchCanvas &canvas)
{
    const Clock::time_point start = Clock::now();
    quint64 sum = 0;
    for (const QvMovar *grain : qAsConst(canvas.grains))
        sum += quint64(grain->x) + quint64(grain->y) + grain->color;
    benchmark::DoNotOptimize(sum);
    return msBetween(start, Clock::now());
}

// One draw of the generator per grain: what the step counts cost the move phase at least.
double timedDraws(int grains)
{
    const Clock::time_point start = Clock::now();
    int sum = 0;
    for (int i = 0; i < grains; ++i)
        sum += sandRand() % 3;
    benchmark::DoNotOptimize(sum);
    return msBetween(start, Clock::now());
}

// The lines the move phase fetches, in its order and with its requests and look-ahead, but
// none of its work: each grain's object, and its column from its row down as far as one tick
// can take it, read and stored back unchanged.
double timedLineTouches(BenchCanvas &canvas)
{
    canvas.detach();
    const int ahead = movePrefetchAhead;
    const int n = canvas.grains.size();
    QvMovar *const *all = canvas.grains.constData();
    uchar *bits = canvas.image->bits();
    const qsizetype stride = canvas.image->bytesPerLine();
    const int lastRow = canvas.image->height() - 1;
    const int maxSteps = QvMovar::maxSteps(canvas.image->height());
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (i + 2 * ahead < n)
            prefetchGrain(all[i + 2 * ahead]);
        if (i + ahead < n)
            prefetchColumn(bits, stride, all[i + ahead], lastRow, maxSteps);
        QvMovar *grain = all[i];
        const int last = lastReachable(grain, lastRow, maxSteps);
        uchar *pixel = const_cast<uchar *>(pixelAddress(bits, stride, grain));
        for (int row = grain->y; row <= last; ++row, pixel += stride) {
            volatile QRgb *p = reinterpret_cast<QRgb *>(pixel);
            *p = *p;
        }
        volatile int *x = &grain->x;
        *x = *x;
    }
    return msBetween(start, Clock::now());
}

// Runs `tick(odd)` once per iteration, even and odd iterations in turn, from an even one; the
// milliseconds it returns are the iteration's time.
template<typename Tick>
void alternating(benchmark::State &state, Tick tick)
{
    bool odd = false;
    for (auto _ : state) {
        state.SetIterationTime(tick(odd) / 1000.0);
        odd = !odd;
        betweenTicks();
    }
}

} // namespace

void benchDiagnose(
    benchmark::State &state, const CanvasSpec &spec, const Options &options, Diagnosis &diagnosis)
{
    BenchCanvas canvas(spec, options.seed);
    alternating(state, [&](bool paintsHere) {
        if (!paintsHere) {
            const double moveMs = canvas.phasedTick().move;
            diagnosis.moveAfterHerePaint.add(moveMs);
            return moveMs;
        }
        double paintMs = 0;
        const double moveMs = movedThenPaintedHere(canvas, &paintMs);
        diagnosis.moveAfterPoolPaint.add(moveMs);
        diagnosis.paintHere.add(paintMs);
        diagnosis.grainReads.add(timedGrainReads(canvas));
        diagnosis.draws.add(timedDraws(spec.grains));
        return moveMs;
    });
}

void benchBounds(
    benchmark::State &state, const CanvasSpec &spec, const Options &options, Diagnosis &diagnosis)
{
    BenchCanvas canvas(spec, options.seed);
    alternating(state, [&](bool touch) {
        double touchMs = 0;
        if (touch) {
            touchMs = timedLineTouches(canvas);
            diagnosis.lineTouches.add(touchMs);
        }
        double moveMs = 0;
        double paintMs = 0;
        PaintCount count;
        countedTick(canvas, &moveMs, &paintMs, &count);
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
        return touch ? touchMs : moveMs;
    });
}
