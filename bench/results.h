#ifndef RESULTS_H
#define RESULTS_H

// Everything the runs measure, filled in by the benchmarks and read by the report.

#include "options.h"
#include "series.h"

#include <vector>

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

// --diagnose, on the big canvas: where the phases spend their time, and their bounds.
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

struct Results
{
    Series floor; // pool cycles alone
    CanvasResults canvases[canvasCount];
    Diagnosis diagnosis;
};

#endif // RESULTS_H
