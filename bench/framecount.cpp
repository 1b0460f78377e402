// Preloaded into a Qt program (LD_PRELOAD), counts its frames: calls of
// QPainter::drawImage(const QPointF &, const QImage &), which the canvas's paint event and the
// floor program's make once per frame, and calls of QThreadPool::waitForDone(int), once per
// tick. After TOLVEK_FRAMES_WARMUP seconds from the first frame it counts for
// TOLVEK_FRAMES_SECONDS, appends "frames ticks seconds" to TOLVEK_FRAMES_OUT and asks the
// application to quit, so that the program ends the ordinary way.

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double secondsFrom(const char *name, double fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? std::atof(value) : fallback;
}

struct Counter
{
    bool seenFirst = false;
    bool counting = false;
    bool done = false;
    Clock::time_point first;
    Clock::time_point start;
    long frames = 0;
    long ticks = 0;
};
Counter counter;

void *next(const char *symbol)
{
    void *function = dlsym(RTLD_NEXT, symbol);
    if (!function) {
        std::fprintf(stderr, "framecount: %s not found\n", symbol);
        std::abort();
    }
    return function;
}

void finish(double seconds)
{
    counter.done = true;
    if (const char *out = std::getenv("TOLVEK_FRAMES_OUT")) {
        if (std::FILE *file = std::fopen(out, "a")) {
            std::fprintf(file, "%ld %ld %.3f\n", counter.frames, counter.ticks, seconds);
            std::fclose(file);
        }
    }
    using Quit = void (*)();
    reinterpret_cast<Quit>(next("_ZN16QCoreApplication4quitEv"))();
}

void frame()
{
    const Clock::time_point now = Clock::now();
    if (!counter.seenFirst) {
        counter.seenFirst = true;
        counter.first = now;
    }
    if (counter.done)
        return;
    if (!counter.counting) {
        if (std::chrono::duration<double>(now - counter.first).count()
            >= secondsFrom("TOLVEK_FRAMES_WARMUP", 2)) {
            counter.counting = true;
            counter.start = now;
            counter.frames = 0;
            counter.ticks = 0;
        }
        return;
    }
    ++counter.frames;
    const double elapsed = std::chrono::duration<double>(now - counter.start).count();
    if (elapsed >= secondsFrom("TOLVEK_FRAMES_SECONDS", 10))
        finish(elapsed);
}

} // namespace

// The members' mangled names, taking `this` first as the Itanium C++ ABI passes it.
extern "C" void _ZN8QPainter9drawImageERK7QPointFRK6QImage(
    void *painter, const void *point, const void *image)
{
    using Draw = void (*)(void *, const void *, const void *);
    static const Draw draw
        = reinterpret_cast<Draw>(next("_ZN8QPainter9drawImageERK7QPointFRK6QImage"));
    draw(painter, point, image);
    frame();
}

extern "C" bool _ZN11QThreadPool11waitForDoneEi(void *pool, int msecs)
{
    using Wait = bool (*)(void *, int);
    static const Wait wait = reinterpret_cast<Wait>(next("_ZN11QThreadPool11waitForDoneEi"));
    const bool result = wait(pool, msecs);
    if (counter.counting && !counter.done)
        ++counter.ticks;
    return result;
}
