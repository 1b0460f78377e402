#include "benchcanvas.h"
#include "series.h"

#include "saver/sandrandom.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QThread>
#include <QTimer>

namespace {

// Whether the tick started the fall afresh.
class RestartSeen : public QtMovar::TickObserver
{
public:
    void reached(QtMovar::TickPoint) override { }
    void restarting() override { seen = true; }

    bool seen = false;
};

// The moments at which a tick reports the ends of its phases, and whether it restarted.
class PhaseClock : public RestartSeen
{
public:
    void reached(QtMovar::TickPoint point) override { times[int(point)] = Clock::now(); }
    Clock::time_point at(QtMovar::TickPoint point) const { return times[int(point)]; }

private:
    Clock::time_point times[3];
};

} // namespace

BenchCanvas::BenchCanvas(const CanvasSpec &spec, uint seed) : QtMovar(spec.grains)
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

void BenchCanvas::detach()
{
    grains.detach();
    image->detach();
}

bool BenchCanvas::wholeTick(double *ms)
{
    // The observer's calls are all the tick adds: three empty ones, and one on a restart.
    RestartSeen restart;
    const Clock::time_point start = Clock::now();
    tick(QThread::idealThreadCount(), &restart);
    *ms = msBetween(start, Clock::now());
    return restart.seen;
}

BenchCanvas::Phases BenchCanvas::phasedTick()
{
    PhaseClock clock;
    const Clock::time_point start = Clock::now();
    tick(QThread::idealThreadCount(), &clock);
    const Clock::time_point end = Clock::now();
    Phases phases;
    phases.move = msBetween(start, clock.at(TickPoint::Moved));
    phases.restart = msBetween(clock.at(TickPoint::Painted), clock.at(TickPoint::RestartDone));
    phases.paint = msBetween(clock.at(TickPoint::Moved), end) - phases.restart;
    phases.restarted = clock.seen;
    return phases;
}

bool BenchCanvas::quickTick()
{
    detach();
    const bool restAtTop = moveGrains();
    paintRange(0, grains.size());
    if (restAtTop)
        restart();
    return restAtTop;
}

double BenchCanvas::timedRestart()
{
    const Clock::time_point start = Clock::now();
    restart();
    return msBetween(start, Clock::now());
}

void betweenTicks()
{
    QCoreApplication::processEvents();
}
