// Speed of the simulation tick on real canvases: the whole tick, its move, paint and restart
// phases, and the cost of an empty thread pool of the same size (the floor of the paint phase).
// The timings are in ticktiming.cpp, the search for restarts that come by themselves in
// naturalrestart.cpp, --diagnose in diagnose.cpp, the printout in report.cpp and the goals'
// thresholds in goals.h.

#include "diagnose.h"
#include "naturalrestart.h"
#include "options.h"
#include "report.h"
#include "results.h"
#include "ticktiming.h"

#include <QApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A benchmark timed by its own clock, run a fixed number of times.
template<typename Run>
void registerTimed(const std::string &name, int iterations, Run run)
{
    benchmark::RegisterBenchmark(name.c_str(), run)
        ->Iterations(iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options options;
    if (!options.parse(&argc, argv))
        return 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    Results results;
    registerTimed("pool_floor/k=" + std::to_string(QThread::idealThreadCount()),
        options.floorCycles, [&](benchmark::State &state) { benchFloor(state, results.floor); });
    for (int i = 0; i < canvasCount; ++i) {
        const CanvasSpec &spec = canvasSpecs[i];
        const std::string label = spec.label;
        // By index: the runs come after this loop.
        registerTimed("tick/" + label, spec.ticks(options), [&, i](benchmark::State &state) {
            benchTick(state, canvasSpecs[i], options, results.canvases[i]);
        });
        registerTimed("phases/" + label, spec.ticks(options), [&, i](benchmark::State &state) {
            benchPhases(state, canvasSpecs[i], options, results.canvases[i]);
        });
        registerTimed(
            "restart_forced/" + label, options.forcedRestarts, [&, i](benchmark::State &state) {
                benchForcedRestart(state, canvasSpecs[i], options, results.canvases[i]);
            });
        if (spec.naturalRestarts(options) > 0)
            registerTimed("restart_natural/" + label, spec.naturalRestarts(options),
                [&, i](benchmark::State &state) {
                    benchNaturalRestart(state, canvasSpecs[i], options, results.canvases[i]);
                });
    }

    if (options.diagnose) {
        const std::string label = canvasSpecs[0].label;
        registerTimed("diagnose/" + label, options.bigTicks, [&](benchmark::State &state) {
            benchDiagnose(state, canvasSpecs[0], options, results.diagnosis);
        });
        registerTimed("bounds/" + label, options.bigTicks, [&](benchmark::State &state) {
            benchBounds(state, canvasSpecs[0], options, results.diagnosis);
        });
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary(results, options);
    return 0;
}
