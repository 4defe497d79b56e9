// Baseline B, the exchange's floor: the file exchange with the driver
// simulator alone, without HTTP, the engine or the service's threads. Each
// printer's loop writes the request files through the platform's text-file
// code, waits for the reply file's creation through the platform's change
// source and reads the reply, as the print operation does.
#ifndef BENCH_EXCHANGE_LOOP_H_
#define BENCH_EXCHANGE_LOOP_H_

#include <memory>
#include <string>
#include <vector>

#include "bench/deployment.h"
#include "bench/scenarios.h"

namespace bench {

class ExchangeLoop final {
 public:
  // Follows every printer directory of `deployment`. Throws
  // std::runtime_error when one cannot be followed. REQUIRES: the deployment
  // outlives the loop.
  explicit ExchangeLoop(const Deployment& deployment);
  ~ExchangeLoop();
  ExchangeLoop(const ExchangeLoop&) = delete;
  ExchangeLoop& operator=(const ExchangeLoop&) = delete;

  // One exchange with the printer at `index` of the deployment's printers;
  // true when a reply was read. One thread per printer at a time.
  bool exchangeOnce(int index);

  // Ends every wait for a reply now and later: each exchangeOnce() then
  // returns false. Thread-safe.
  void abandon();

  struct Printer;

 private:
  std::vector<std::unique_ptr<Printer>> printers_;
};

// A loop per printer, all printers in parallel; the bench process is the
// "server" whose CPU counts. A round whose replies stop coming is abandoned
// well after its deadline, so that the run still ends.
Contender exchangeLoopContender(ExchangeLoop& loop,
                                const Deployment& deployment,
                                const std::string& storage,
                                const RunLimits& limits);

}  // namespace bench

#endif  // BENCH_EXCHANGE_LOOP_H_
