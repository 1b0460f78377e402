#ifndef BENCHCANVAS_H
#define BENCHCANVAS_H

#include "options.h"

#include "saver/qtmovar.h"

// A canvas stepped only by the benchmark, with the tick's phases in reach.
class BenchCanvas : public QtMovar
{
public:
    BenchCanvas(const CanvasSpec &spec, uint seed);

    using QtMovar::grains;
    using QtMovar::image;
    using QtMovar::moveGrains;
    using QtMovar::Slice;
    using QtMovar::slices;

    // What tick() does first: workers must find the vector and the image unshared.
    void detach();

    // One production tick; true when it ended with a restart.
    bool wholeTick(double *ms);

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
    Phases phasedTick();

    // The tick's moves and pixels without the pool, to get far fast. Only which colour wins
    // where two grains share a pixel may differ from a pooled tick; what is free is the same.
    bool quickTick();

    double timedRestart();
};

// Between ticks the saver's event loop runs; so it does here, outside the timing.
void betweenTicks();

#endif // BENCHCANVAS_H
