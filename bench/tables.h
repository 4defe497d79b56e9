// The benchmark's report: the tables of measurements and of targets made
// from the results of one run.
#ifndef BENCH_TABLES_H_
#define BENCH_TABLES_H_

#include "bench/plan.h"
#include "bench/report.h"
#include "bench/settings.h"

namespace bench {

Report makeReport(const Settings& settings, const Results& results);

}  // namespace bench

#endif  // BENCH_TABLES_H_
