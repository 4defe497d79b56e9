// The benchmark's targets, each a ratio of two figures of the same run with
// its limit and whether it was met.
#ifndef BENCH_TARGETS_H_
#define BENCH_TARGETS_H_

#include <string>
#include <vector>

#include "bench/plan.h"
#include "bench/settings.h"

namespace bench {

struct Target {
  std::string name;
  std::string measured;  // the figures the ratio is made of
  double ratio;
  double limit;
  bool atMost;  // met when ratio <= limit; otherwise when ratio >= limit
  // A figure for reading the others, not one of the benchmark's targets.
  bool reference = false;
  bool met() const { return atMost ? ratio <= limit : ratio >= limit; }
};

// The targets whose figures the results hold; a missing figure leaves its
// target out.
std::vector<Target> evaluateTargets(const Settings& settings,
                                    const Results& results);

}  // namespace bench

#endif  // BENCH_TARGETS_H_
