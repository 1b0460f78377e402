/*
 * Prints the end-of-run summary: a floor table, one table per canvas that has any samples, the
 * diagnosis tables when they were filled, then the goal verdicts. Each table is driven by a static
 * array of Row, which pairs a label with a pointer to a Series member, so a new figure needs one
 * results field and one Row. Verdicts tallies the missed goals while it prints them; the count is
 * only reported and never becomes an exit code.
 */
#include "report.h"
#include "goals.h"

#include <QThread>

#include <cstdio>
#include <string>
#include <thread>

namespace {

void printHeader()
{
    std::printf("  %-38s %10s %10s %8s\n", "", "median", "p99", "samples");
}

void printRow(const char *what, const Series &series)
{
    // An empty series would give a NaN median and p99, so dashes and a zero count are printed
    // instead.
    if (series.empty()) {
        std::printf("  %-38s %10s %10s %8d\n", what, "-", "-", 0);
        return;
    }
    std::printf("  %-38s %10.3f %10.3f %8zu\n", what, series.median(), series.p99(), series.size());
}

// One row of a printed table: what it measures, and where its samples are.
template<typename Results>
struct Row
{
    const char *what;
    // A pointer to member, so one table can name fields of CanvasResults or Diagnosis and be read
    // from any object of that type.
    Series Results::*series;
};

// The array is taken by reference so that its length n is deduced and the rows print in their
// declared order.
template<typename Results, std::size_t n>
void printRows(const Results &results, const Row<Results> (&rows)[n])
{
    printHeader();
    for (const Row<Results> &row : rows)
        printRow(row.what, results.*row.series);
}

std::string format(const char *pattern, double a, double b = 0, double c = 0)
{
    char buffer[256];
    // snprintf reads only as many doubles as the pattern names, so unused b and c are ignored;
    // output longer than 255 characters is cut off.
    std::snprintf(buffer, sizeof(buffer), pattern, a, b, c);
    return buffer;
}

// Prints the verdicts and counts the goals missed.
class Verdicts
{
public:
    void print(const Goal &goal, bool met, const std::string &subject, const std::string &figures)
    {
        if (!met)
            ++misses;
        std::printf("  %s\n", goal.verdict(met, subject, figures).c_str());
    }

    int misses = 0;
};

void printCanvas(const CanvasSpec &spec, const CanvasResults &r, const Options &options)
{
    std::printf("\nCanvas %dx%d, %d grains\n", spec.size.width(), spec.size.height(), spec.grains);
    // Static, so the table is built once and shared by every canvas printed.
    static const Row<CanvasResults> rows[] = {
        {"whole tick (tick())", &CanvasResults::tick},
        {"move phase", &CanvasResults::move},
        {"paint phase", &CanvasResults::paint},
        {"phased tick (move + paint + restart)", &CanvasResults::phasedTotal},
        {"floor, between phased ticks", &CanvasResults::floor},
        {"restart, natural", &CanvasResults::naturalRestart},
        {"restart, forced", &CanvasResults::forcedRestart},
        {"move phase, near natural restarts", &CanvasResults::deepMove},
        {"paint phase, near natural restarts", &CanvasResults::deepPaint},
    };
    printRows(r, rows);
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
    if (spec.naturalRestarts(options) == 0)
        std::printf("  natural restarts not measured (tens of thousands of ticks away): "
                    "--long measures them\n");
    // Both medians are needed; with either series empty the ratio is skipped rather than printed
    // as NaN.
    if (!r.paint.empty() && !r.floor.empty())
        std::printf("  paint / floor (medians): %.3f\n", r.paint.median() / r.floor.median());
}

void printGoals(const Results &results)
{
    std::printf("\nGoals (medians over the run)\n");
    Verdicts verdicts;
    for (int i = 0; i < canvasCount; ++i) {
        const CanvasResults &r = results.canvases[i];
        // A canvas without both paint and floor samples gets no paint-over-floor verdict and does
        // not count as a miss.
        if (r.paint.empty() || r.floor.empty())
            continue;
        const double ratio = r.paint.median() / r.floor.median();
        verdicts.print(Goals::paintOverFloor, Goals::paintOverFloor.met(ratio),
            canvasSpecs[i].label,
            format(" %.3f / %.3f ms = %.3f", r.paint.median(), r.floor.median(), ratio));
    }
    // The move and restart goals are judged only on the big canvas, slot 0.
    const CanvasResults &big = results.canvases[0];
    const char *bigLabel = canvasSpecs[0].label;
    if (!big.move.empty()) {
        verdicts.print(Goals::moveMedian, Goals::moveMedian.met(big.move.median()), bigLabel,
            format(" %.3f ms", big.move.median()));
        verdicts.print(Goals::moveP99, Goals::moveP99.met(big.move.p99()), bigLabel,
            format(" %.3f ms", big.move.p99()));
    }
    if (!big.forcedRestart.empty() || !big.naturalRestart.empty()) {
        const Goal &goal = Goals::restartMedian;
        std::string figures;
        // The goal is met only when every restart median that was measured meets it; for example,
        // forced met and natural missed counts as one miss.
        bool met = true;
        if (!big.forcedRestart.empty()) {
            met = met && goal.met(big.forcedRestart.median());
            figures += format(" forced %.3f ms", big.forcedRestart.median());
        }
        if (!big.naturalRestart.empty()) {
            met = met && goal.met(big.naturalRestart.median());
            figures += format(" natural %.3f ms", big.naturalRestart.median());
        } else {
            // A missing natural figure does not fail the goal; it is only noted in the figures.
            figures += " (no natural restart measured)";
        }
        verdicts.print(goal, met, bigLabel, figures);
    }
    std::printf("%d goal(s) missed. This is a measurement: the exit code stays 0.\n"
                "The frame-rate goal of /s against its floor: bench/framerate.sh.\n",
        verdicts.misses);
}

} // namespace

void printSummary(const Results &results, const Options &options)
{
    // Printed alongside the floor's description, because the floor cycles use this many empty
    // runnables.
    const int threads = QThread::idealThreadCount();
    std::printf("\nTolvek tick benchmark: %u logical processors, QThread::idealThreadCount() = "
                "%d, seed %u\n",
        std::thread::hardware_concurrency(), threads, options.seed);
    std::printf("Times in ms. Paint phase: runnables made, pool made, started, waited for, "
                "runnables and pool deleted.\nFloor: the same with %d empty runnables.\n",
        threads);
    if (!results.floor.empty()) {
        std::printf("\nFloor\n");
        printHeader();
        printRow("pool cycle, alone", results.floor);
    }
    for (int i = 0; i < canvasCount; ++i) {
        const CanvasResults &r = results.canvases[i];
        // A canvas whose tick, move and restart series are all empty is left out entirely.
        if (!r.tick.empty() || !r.move.empty() || !r.forcedRestart.empty()
            || !r.naturalRestart.empty())
            printCanvas(canvasSpecs[i], r, options);
    }
    const Diagnosis &diagnosis = results.diagnosis;
    // paintHere and countedPaint gate whole diagnosis sections: each table prints only when its
    // paint series has samples.
    if (!diagnosis.paintHere.empty()) {
        std::printf("\nDiagnosis, %s: ticks painted by the pool and on the GUI thread alternate\n",
            canvasSpecs[0].label);
        static const Row<Diagnosis> rows[] = {
            {"move phase after a pool paint", &Diagnosis::moveAfterPoolPaint},
            {"move phase after a GUI-thread paint", &Diagnosis::moveAfterHerePaint},
            {"paint of all grains on the GUI thread", &Diagnosis::paintHere},
            {"reading x, y, color of all grains", &Diagnosis::grainReads},
            {"one draw of the generator per grain", &Diagnosis::draws},
        };
        printRows(diagnosis, rows);
    }
    if (!diagnosis.countedPaint.empty()) {
        std::printf(
            "\nBounds, %s: each phase against the least it must do\n", canvasSpecs[0].label);
        static const Row<Diagnosis> rows[] = {
            {"move phase after a pool paint", &Diagnosis::countedMove},
            {"its lines alone, after a pool paint", &Diagnosis::lineTouches},
            {"paint phase", &Diagnosis::countedPaint},
            {"empty pool", &Diagnosis::countedFloor},
            {"pool of slices as long as its longest", &Diagnosis::busyFloor},
            {"  its last slice begun, after", &Diagnosis::paintLastStart},
            {"  its longest slice", &Diagnosis::paintLongestSlice},
            {"threads that ran the paint", &Diagnosis::paintThreads},
            {"threads that ran the empty pool", &Diagnosis::floorThreads},
            {"threads that ran the pool of slices", &Diagnosis::busyThreads},
        };
        printRows(diagnosis, rows);
    }
    printGoals(results);
    // Flushed so that the whole summary is written out even when stdout is a buffered pipe or
    // file.
    std::fflush(stdout);
}
