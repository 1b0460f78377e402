/*
 * Reads the program's own flags from the command line into Options and compacts argv so that only
 * the arguments it does not know remain, in their order, for Google Benchmark to parse next.
 */
#include "options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool Options::parse(int *argc, char **argv)
{
    // Slot 0, the program name, is always kept; each unknown argument is moved down to the next
    // free slot.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--long") == 0) {
            bigTicks *= 5;
            smallTicks *= 5;
            forcedRestarts *= 5;
            floorCycles *= 5;
            naturalRestarts[0] = 1;
            naturalRestarts[1] = 3;
        } else if (std::strncmp(arg, "--ticks=", 8) == 0) {
            // Sets both canvases to the same count, at least 1. Flags apply in order, so
            // "--ticks=100 --long" gives 500 ticks while "--long --ticks=100" gives 100.
            bigTicks = std::max(1, std::atoi(arg + 8));
            smallTicks = bigTicks;
        } else if (std::strcmp(arg, "--diagnose") == 0) {
            diagnose = true;
        } else if (std::strncmp(arg, "--seed=", 7) == 0) {
            seed = uint(std::strtoul(arg + 7, nullptr, 10));
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::printf(
                "Usage: %s [--long] [--diagnose] [--ticks=N] [--seed=N] [Google Benchmark flags]\n"
                "  --long     five times as many ticks, restarts and pool cycles, and\n"
                "             restarts that come by themselves on both canvases (minutes)\n"
                "  --diagnose also the move phase after a pool paint and after a GUI-thread\n"
                "             paint, and the paint's reads and stores on the GUI thread\n"
                "  --ticks=N  ticks per canvas from the scatter (default %d and %d)\n"
                "  --seed=N   seed of the grains' scatter (default %u)\n",
                argv[0], bigTicks, smallTicks, seed);
            return false;
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    argv[kept] = nullptr;
    return true;
}
