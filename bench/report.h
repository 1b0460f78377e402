#ifndef REPORT_H
#define REPORT_H

#include "options.h"
#include "results.h"

// The figures of every run that took place, then a verdict for each goal they reach.
void printSummary(const Results &results, const Options &options);

#endif // REPORT_H
