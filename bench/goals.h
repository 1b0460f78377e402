#ifndef GOALS_H
#define GOALS_H

// The speed goals, each one's threshold written here only. tolvek_bench prints a verdict for
// each tick goal, and bench/framerate.sh asks tolvek_floor for the frame rate's.

#include <string>

struct Goal
{
    enum Relation { Below, AtMost, AtLeast };

    const char *what;
    Relation relation;
    double limit;
    const char *unit;

    bool met(double value) const;
    // As the verdicts print it: what, relation, limit and unit.
    std::string title() const;
    // "PASS  subject title:figures", or FAIL; the figures start with a space.
    std::string verdict(bool isMet, const std::string &subject, const std::string &figures) const;
};

namespace Goals {

// On the big canvas, over the phased ticks of a run.
constexpr Goal moveMedian = {"move phase median", Goal::Below, 0.3, " ms"};
constexpr Goal moveP99 = {"move phase p99", Goal::Below, 1.0, " ms"};
// On the big canvas, forced and natural restarts alike.
constexpr Goal restartMedian = {"restart median", Goal::Below, 5.0, " ms"};
// On every canvas: the paint phase's median against the floor's, measured side by side.
constexpr Goal paintOverFloor = {"paint phase", Goal::AtMost, 1.1, " x floor"};
// bench/framerate.sh: the median over its rounds of the saver's frames per second against
// the floor program's.
constexpr Goal frameRate = {"frame rate of /s", Goal::AtLeast, 0.95, " x floor"};

} // namespace Goals

#endif // GOALS_H
