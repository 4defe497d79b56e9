#include "tests/reliability/soak.h"

#include <chrono>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "exchange/replace_all.h"
#include "tests/support/driver_simulator.h"
#include "tests/support/loopback.h"
#include "tests/support/service.h"
#include "tests/support/temp_dir.h"
#include "tools/driver_simulator/escapes.h"

namespace testing_support {
namespace {

constexpr std::size_t kMaxProblems = 10;
constexpr char kLineEndEscape[] = "\\n";

struct Receipt {
  int printer;
  std::string name;    // "p.c.r", for the problem lines
  std::string ticket;  // as the client sends it, line ends escaped
  std::string result;  // what came back
};

struct JournalEntry {
  int printer;
  unsigned number;  // the simulator's running number on that printer
};

// A receipt that names its sender, with lines of varying length after it so
// that a receipt cut short or joined to another shows.
std::string ticketFor(const std::string& name, int seed) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789 ";
  std::string ticket = "receipt " + name + kLineEndEscape;
  int length = seed % 1500;
  for (int i = 0; i < length; ++i) {
    ticket += kLetters[(seed + i) % (sizeof kLetters - 1)];
    if (i % 60 == 59) ticket += kLineEndEscape;
  }
  return ticket + kLineEndEscape + "end";
}

void note(SoakReport& report, const std::string& problem) {
  if (report.problems.size() < kMaxProblems) report.problems.push_back(problem);
}

// The journal's entries by the receipt's bytes; each line is
// "NNN #number escaped-receipt".
std::map<std::string, std::vector<JournalEntry>> readJournal(
    const std::string& path, SoakReport& report) {
  std::map<std::string, std::vector<JournalEntry>> entries;
  std::istringstream journal(readFile(path));
  for (std::string line; std::getline(journal, line);) {
    ++report.received;
    std::size_t hash = line.find(" #");
    std::size_t blank = line.find(' ', hash + 2);
    if (hash == std::string::npos || blank == std::string::npos) {
      ++report.mixedUp;
      note(report, "journal line without its fields: " + line.substr(0, 80));
      continue;
    }
    JournalEntry entry{std::stoi(line.substr(0, hash)),
                       static_cast<unsigned>(std::stoul(
                           line.substr(hash + 2, blank - hash - 2)))};
    entries[simulator::decodeEscapes(line.substr(blank + 1))].push_back(entry);
  }
  return entries;
}

void sendReceipts(int port, std::vector<Receipt*> receipts) {
  for (Receipt* receipt : receipts) {
    try {
      receipt->result = resultOf(roundTrip(
          port, httpPost(printEnvelope(receipt->ticket, receipt->printer))));
    } catch (const std::exception& failure) {
      receipt->result = std::string("<") + failure.what() + ">";
    }
  }
}

// Compares what each caller got and what the driver recorded with what was
// sent.
void check(std::vector<Receipt>& receipts,
           std::map<std::string, std::vector<JournalEntry>> journal,
           SoakReport& report) {
  for (const Receipt& receipt : receipts) {
    std::string bytes =
        exchange::replaceAll(receipt.ticket, kLineEndEscape, "\r\n");
    auto found = journal.find(bytes);
    if (found == journal.end()) {
      ++report.lost;
      note(report, "receipt " + receipt.name + " never reached its driver");
      continue;
    }
    const std::vector<JournalEntry>& entries = found->second;
    bool mixed = entries.size() > 1 || entries[0].printer != receipt.printer;
    if (mixed) {
      note(report, "receipt " + receipt.name + " reached printer " +
                       std::to_string(entries[0].printer) + ", " +
                       std::to_string(entries.size()) + " time(s)");
    }
    std::string expected = "OK " + std::to_string(entries[0].number) +
                           kLineEndEscape + receipt.ticket;
    if (receipt.result != expected) {
      // An echo is a reply to some receipt; anything else is a failure.
      bool echo = receipt.result.rfind("OK ", 0) == 0;
      if (echo) {
        mixed = true;
      } else {
        ++report.lost;
      }
      note(report, "the caller of " + receipt.name + " got " +
                       receipt.result.substr(0, 80));
    }
    if (mixed) ++report.mixedUp;
    journal.erase(found);
  }
  for (const auto& [bytes, entries] : journal) {
    report.mixedUp += static_cast<int>(entries.size());
    note(report, "the driver got a receipt nobody sent: " +
                     simulator::encodeEscapes(bytes.substr(0, 80)));
  }
}

}  // namespace

SoakReport runSoak(const SoakSize& size) {
  SoakReport report;
  if (size.printers <= 0 || size.clientsPerPrinter <= 0 ||
      size.receiptsPerClient <= 0) {
    return report;
  }
  TempDir dir;
  std::vector<LinkConfig> links;
  std::vector<std::string> simulatorArguments{"--journal", dir.file("journal")};
  for (int printer = 1; printer <= size.printers; ++printer) {
    // Not "com1": that names a serial port on Windows.
    std::string workingDir = dir.file("printer" + std::to_string(printer));
    std::filesystem::create_directory(workingDir);
    links.push_back({printer, workingDir, "secret", 60000});
    for (std::string& argument : simulatorLink(workingDir, printer)) {
      simulatorArguments.push_back(argument);
    }
  }

  std::vector<Receipt> receipts;
  for (int printer = 1; printer <= size.printers; ++printer) {
    for (int client = 0; client < size.clientsPerPrinter; ++client) {
      for (int number = 0; number < size.receiptsPerClient; ++number) {
        std::string name = std::to_string(printer) + "." +
                           std::to_string(client) + "." +
                           std::to_string(number);
        int seed = number * 131 + client * 17 + printer * 7;
        receipts.push_back({printer, name, ticketFor(name, seed), ""});
      }
    }
  }
  report.sent = static_cast<int>(receipts.size());

  writeConfig(dir, multiInstanceConfig(0, links));
  std::unique_ptr<ChildProcess> simulator =
      startDriverSimulator(simulatorArguments);
  std::unique_ptr<ChildProcess> service =
      simulator ? startListeningService(dir) : nullptr;
  if (!service) {
    report.lost = report.sent;
    note(report, simulator ? "the service did not start"
                           : "the driver simulator did not start");
    return report;
  }
  int port = listeningPort(*service);

  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  for (std::size_t first = 0; first < receipts.size();
       first += size.receiptsPerClient) {
    std::vector<Receipt*> own;
    for (int i = 0; i < size.receiptsPerClient; ++i) {
      own.push_back(&receipts[first + i]);
    }
    clients.emplace_back(sendReceipts, port, std::move(own));
  }
  for (std::thread& client : clients) client.join();
  report.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();

  check(receipts, readJournal(dir.file("journal"), report), report);
  return report;
}

}  // namespace testing_support
