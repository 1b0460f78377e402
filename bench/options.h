#ifndef OPTIONS_H
#define OPTIONS_H

#include <QSize>

// What the command line sets: how long each measurement runs, and the scatter's seed.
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

    // Takes this program's own flags out of argv, leaving the rest for Google Benchmark;
    // false when the program should end (it printed its usage).
    bool parse(int *argc, char **argv);
};

struct CanvasSpec
{
    const char *label;
    QSize size;
    int grains;

    int slot() const { return grains >= 10000 ? 0 : 1; }
    int ticks(const Options &options) const
    {
        return slot() == 0 ? options.bigTicks : options.smallTicks;
    }
    int naturalRestarts(const Options &options) const { return options.naturalRestarts[slot()]; }
};

// The canvases measured; the first, the big one, is also the one diagnosed and held to the
// move and restart goals.
inline const CanvasSpec canvasSpecs[] = {
    {"1920x1080/10000", QSize(1920, 1080), 10000},
    {"640x480/500", QSize(640, 480), 500},
};
constexpr int canvasCount = int(sizeof(canvasSpecs) / sizeof(canvasSpecs[0]));

#endif // OPTIONS_H
