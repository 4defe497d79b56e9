// varnolt_bench: measures the service against the bare SOAP engine and the
// bare file exchange in one run, prints the report and writes it as
// markdown. It asserts nothing about speed; it ends with 1 only when a part
// could not be measured or a request failed.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "bench/cpu_split.h"
#include "bench/deployment.h"
#include "bench/plan.h"
#include "bench/settings.h"
#include "bench/tables.h"
#include "platform/process_limits.h"

namespace {

bool anyErrors(const bench::Results& results) {
  for (const auto* rows : {&results.runs, &results.npmRuns}) {
    for (const bench::RunRow& row : *rows) {
      if (row.load.errors > 0 || row.load.measured == 0) return true;
    }
  }
  for (const bench::StallResult& stall : results.stalls) {
    if (!stall.held || stall.with.load.errors > 0) return true;
  }
  return results.silent.connections > 0 && !results.silent.held;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Settings settings;
  try {
    settings = bench::parseSettings(argc, argv);
  } catch (const std::invalid_argument& failure) {
    std::fprintf(stderr, "%s\n%s", failure.what(), bench::usage().c_str());
    return 2;
  }
  if (settings.help) {
    std::fputs(bench::usage().c_str(), stdout);
    return 0;
  }
  bench::ServerPrograms programs = bench::builtPrograms();
  if (!settings.serviceBinary.empty()) {
    programs.service = {settings.serviceBinary};
  }
  if (!settings.echoBinary.empty()) programs.echo = settings.echoBinary;
  bench::useServerPrograms(programs);
  // A thousand held connections need a descriptor each here and in the
  // service, which inherits the limit.
  int limitError = 0;
  (void)platform::raiseOpenFileLimit(&limitError);
  // Before any thread or process starts, so that all of them have their
  // side's CPUs.
  std::string cpus = bench::splitCpus(settings.serverCpus);
  bench::Results results = bench::runBenchmark(settings);
  results.cpus = cpus;
  bench::Report report = bench::makeReport(settings, results);
  std::fputs(report.markdown().c_str(), stdout);
  if (!report.writeTo(settings.outputPath)) {
    std::fprintf(stderr, "cannot write %s\n", settings.outputPath.c_str());
    return 1;
  }
  std::fprintf(stderr, "varnolt_bench: report written to %s\n",
               settings.outputPath.c_str());
  return results.problems.empty() && !anyErrors(results) ? 0 : 1;
}
