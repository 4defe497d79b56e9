#include "bench/exchange_loop.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "bench/load_generator.h"
#include "exchange/replace_all.h"
#include "instances/exchange_names.h"
#include "platform/dir_change_source.h"
#include "platform/path.h"
#include "platform/text_file.h"

namespace bench {

struct ExchangeLoop::Printer {
  platform::DirHandle directory;
  std::unique_ptr<platform::DirChangeSource> changes;
  std::string receiptPath;
  std::string passwordPath;
  std::string outputPath;
  std::string errorPath;
  std::string doneName;
  std::string errorName;

  ~Printer() {
    changes.reset();
    if (directory.valid()) platform::closeDirectory(directory);
  }
};

namespace {

// Far beyond any answer of a simulator that answers at once.
constexpr auto kAbandonAfter = std::chrono::seconds(30);

// The receipt as the print operation writes it, its escapes decoded.
const std::string& receiptText() {
  static const std::string text =
      exchange::replaceAll(kBenchTicket, "\\n", "\n");
  return text;
}

bool announcesReply(const platform::ChangeBatch& batch,
                    const ExchangeLoop::Printer& printer) {
  for (const platform::ChangeRecord& record : batch.records) {
    if (record.action == platform::ChangeAction::kAdded &&
        (record.name == printer.doneName || record.name == printer.errorName)) {
      return true;
    }
  }
  return false;
}

}  // namespace

ExchangeLoop::ExchangeLoop(const Deployment& deployment) {
  for (size_t index = 0; index < deployment.printers().size(); ++index) {
    const std::string& dir = deployment.printerDirs()[index];
    int comPort = deployment.printers()[index];
    auto printer = std::make_unique<Printer>();
    auto path = [&](const char* baseName) {
      return platform::joinPath(dir,
                                instances::exchangeFileName(baseName, comPort));
    };
    printer->receiptPath = path(instances::kReceiptFile);
    printer->passwordPath = path(instances::kPasswordFile);
    printer->outputPath = path(instances::kOutputFile);
    printer->errorPath = path(instances::kErrorFile);
    printer->doneName =
        instances::exchangeFileName(instances::kDoneFile, comPort);
    printer->errorName =
        instances::exchangeFileName(instances::kErrorFile, comPort);
    int error = 0;
    printer->directory = platform::openDirectory(dir, &error);
    if (printer->directory.valid()) {
      printer->changes =
          platform::DirChangeSource::open(printer->directory, nullptr, &error);
    }
    if (!printer->changes) {
      throw std::runtime_error("cannot follow " + dir + ", error " +
                               std::to_string(error));
    }
    printers_.push_back(std::move(printer));
  }
}

ExchangeLoop::~ExchangeLoop() = default;

bool ExchangeLoop::exchangeOnce(int index) {
  Printer& printer = *printers_[index];
  platform::TextWriteStream stream;
  if (!stream.open(printer.receiptPath)) return false;
  stream.write(receiptText());
  stream.close();
  if (!stream.open(printer.passwordPath)) return false;
  stream.write(kDriverPassword);
  stream.close();
  for (;;) {
    platform::ChangeBatch batch = printer.changes->next();
    if (batch.kind != platform::ChangeBatch::Kind::kChanges) return false;
    if (announcesReply(batch, printer)) break;
  }
  std::string reply;
  return platform::readTextFile(platform::fileExists(printer.errorPath)
                                    ? printer.errorPath
                                    : printer.outputPath,
                                &reply);
}

void ExchangeLoop::abandon() {
  for (auto& printer : printers_) printer->changes->postStop();
}

Contender exchangeLoopContender(ExchangeLoop& loop,
                                const Deployment& deployment,
                                const std::string& storage,
                                const RunLimits& limits) {
  Contender contender;
  contender.row.system = kExchangeLoop;
  contender.row.storage = storage;
  contender.row.printers = static_cast<int>(deployment.printers().size());
  contender.row.clients = contender.row.printers;
  int loops = contender.row.printers;
  contender.round = [&loop, loops, limits] {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    auto limit = std::chrono::duration<double>(limits.warmupSeconds +
                                               limits.measureSeconds) +
                 kAbandonAfter;
    std::thread watchdog([&] {
      std::unique_lock<std::mutex> lock(mutex);
      if (!ended.wait_for(lock, limit, [&] { return done; })) loop.abandon();
    });
    Round round = measure(loops, limits, [&loop](int printer) {
      return loop.exchangeOnce(printer);
    });
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    ended.notify_one();
    watchdog.join();
    return round;
  };
  contender.serverPid = ownProcessId();
  // The benchmark process holds the load's samples and the children's
  // output as well, so its memory says nothing about the loop.
  contender.serverMemory = false;
  contender.simulatorPids = deployment.simulatorPids();
  return contender;
}

}  // namespace bench
