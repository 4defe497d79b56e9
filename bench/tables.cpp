/*
 * Turns the results of a run into the report's texts and tables. makeReport adds the sections in
 * reading order; the small functions above it each fill one table or format one kind of cell.
 * Tables of load runs share their columns through runColumns and addRunRow, whose orders must
 * agree. Figures that are not there appear as a dash, and the verdicts come from evaluateTargets,
 * so nothing is judged here.
 */
#include "bench/tables.h"

#include <ctime>
#include <thread>
#include <vector>

#include "bench/targets.h"

namespace bench {
namespace {

// A negative value stands for a figure that is not there. Zero is a real figure and is printed as
// a number.
std::string orDash(double value, int decimals) {
  return value < 0 ? "-" : fixed(value, decimals);
}

// Takes KiB: 1536 gives 1.5. Dividing by 1024.0 and not by 1024 keeps the fraction. A negative
// size becomes a dash, as in orDash.
std::string mebibytes(long kib) {
  return kib < 0 ? "-" : fixed(kib / 1024.0, 1);
}

// The cells are matched to the headings by position alone, so a column added or moved here needs
// the same change in runColumns.
void addRunRow(Table* table, const RunRow& row) {
  table->addRow(
      {row.system, row.storage, std::to_string(row.printers),
       std::to_string(row.clients), std::to_string(row.load.measured),
       std::to_string(row.load.errors), fixed(row.load.requestsPerSecond(), 0),
       fixed(row.load.p50Ms, 3), fixed(row.load.p99Ms, 3),
       orDash(row.serverCpuPer1000, 3), orDash(row.mainThreadCpuPer1000, 3),
       orDash(row.simulatorCpuPer1000, 3), orDash(row.loadCpuPer1000, 3),
       mebibytes(row.peakRssKiB)});
}

// A table for RunRows, without rows yet.
Table runColumns() {
  return Table({"System", "Storage", "Printers", "Clients", "Requests",
                "Errors", "Req/s", "p50 ms", "p99 ms", "CPU s/1000 server",
                "CPU s/1000 server main thread", "CPU s/1000 simulators",
                "CPU s/1000 load generator", "Peak RSS MiB"});
}

Table runsTable(const std::vector<RunRow>& rows) {
  Table table = runColumns();
  for (const RunRow& row : rows) addRunRow(&table, row);
  return table;
}

// Gives two rows for each stall, first the load without it and then the load with it, so that the
// pair can be compared line by line.
Table stallTable(const Results& results) {
  Table table = runColumns();
  for (const StallResult& stall : results.stalls) {
    // A copy, because the system's name is replaced by the label of the case while the results
    // stay as they are.
    RunRow without = stall.without;
    without.system = "without stall";
    addRunRow(&table, without);
    RunRow with = stall.with;
    // Three stalled calls that were not all held read "3 calls stalled (not all held)", which
    // warns that the row shows a weaker stall than intended.
    with.system = std::to_string(stall.stalledCalls) + " calls stalled" +
                  (stall.held ? "" : " (not all held)");
    addRunRow(&table, with);
  }
  return table;
}

// `contextSize` 0: not known, for another build's engine.
void addSilentRow(Table* table, const char* listener,
                  const SilentResult& silent, size_t contextSize) {
  // No connections means that there is nothing to show; leaving here also keeps `count` from being
  // a zero divisor below.
  if (silent.connections == 0) return;
  int count = silent.connections;
  // The growth is spread evenly over the connections: from 10240 to 20480 KiB with 100 connections
  // is 102.4 KiB each. The casts make the division keep its fraction, without which a server that
  // adds one thread for several connections would show 0.
  table->addRow(
      {listener, std::to_string(silent.connections), silent.held ? "yes" : "no",
       mebibytes(silent.before.rssKiB), mebibytes(silent.after.rssKiB),
       fixed(static_cast<double>(silent.after.rssKiB - silent.before.rssKiB) /
                 count,
             1),
       std::to_string(silent.before.threads),
       std::to_string(silent.after.threads),
       fixed(static_cast<double>(silent.after.threads - silent.before.threads) /
                 count,
             2),
       contextSize > 0 ? fixed(contextSize / 1024.0, 1) : "-"});
}

// The plain and TLS rows carry the context size of this build, so that the growth per connection
// can be read against it. A listener that was not measured leaves no row.
Table silentTable(const Results& results) {
  Table table({"Listener", "Connections", "Held", "RSS before MiB",
               "RSS with MiB", "RSS per connection KiB", "Threads before",
               "Threads with", "Threads per connection",
               "sizeof(struct soap) KiB"});
  addSilentRow(&table, "plain", results.silent, results.contextSize);
  addSilentRow(&table, "TLS, in the handshake", results.silentTls,
               results.contextSize);
  addSilentRow(&table, "bare engine, a thread and two contexts each",
               results.silentBare, 0);
  return table;
}

// Each system's start-ups, and what each costs over the program that loads
// libstdc++ alone.
Table startupTable(const Results& results) {
  Table table({"System", "Printers", "Starts", "Median ms", "Min ms", "Max ms",
               "Median over libstdc++ alone ms"});
  // Null when the libstdc++ probe has no measured start; the last column is then a dash in every
  // row. Otherwise a median of 12.5 ms against 2 ms for the probe shows 10.5, and the probe's own
  // row shows zero.
  const StartupRow* alone = findStartup(results.startup, kProbeStdcxx, 0);
  for (const StartupRow& row : results.startup.rows) {
    // A system that was never started has zeros for its times, which would read as an instant
    // start.
    if (row.starts == 0) continue;
    table.addRow(
        {row.system, row.printers > 0 ? std::to_string(row.printers) : "-",
         std::to_string(row.starts), fixed(row.medianMs, 2),
         fixed(row.minMs, 2), fixed(row.maxMs, 2),
         alone != nullptr ? fixed(row.medianMs - alone->medianMs, 2) : "-"});
  }
  return table;
}

Table targetsTable(const Settings& settings, const Results& results) {
  Table table({"Target", "Measured", "Ratio", "Limit", "Met"});
  // The sign before the limit tells which way the ratio has to lie: "<=" for costs such as
  // latency, ">=" for rates. A reference row keeps its yes or NO, but the prefix marks it as no
  // target.
  for (const Target& target : evaluateTargets(settings, results)) {
    table.addRow({target.name, target.measured, fixed(target.ratio, 3),
                  (target.atMost ? "<= " : ">= ") + fixed(target.limit, 2),
                  std::string(target.reference ? "reference: " : "") +
                      (target.met() ? "yes" : "NO")});
  }
  return table;
}

// Local time at which the report is made, not at which the measurements began. The text takes 16
// characters with a four-digit year, well within the buffer. localtime returns shared static
// storage, so this should not run beside other users of it.
std::string today() {
  char text[32];
  std::time_t now = std::time(nullptr);
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", std::localtime(&now));
  return text;
}

// Brings its own verb, because the sentence in makeReport goes on with "ended in it": "one request
// has ended in it", but "500 requests have ended in it".
std::string requestCount(long count) {
  return count == 1 ? "one request has"
                    : std::to_string(count) + " requests have";
}

}  // namespace

// Needs at least two storages in the settings: the introduction names the first as disk and the
// second as tmpfs by position, without looking at their names. The results are only read, and
// tables without measurements are still added, with their headings alone.
Report makeReport(const Settings& settings, const Results& results) {
  Report report;
  report.addText(
      "# Varnolt benchmark" + std::string(settings.quick ? " (quick)" : "") +
      "\n\n" + today() + ", " +
      std::to_string(std::thread::hardware_concurrency()) + " cores, " +
      results.cpus + ". Systems compared side by side run in " +
      std::to_string(settings.rounds) + " interleaved rounds each, a round " +
      fixed(settings.limits.warmupSeconds, 2) + " s of warm-up and " +
      fixed(settings.limits.measureSeconds, 2) + " s measured" +
      (settings.limits.minRequests > 0
           ? " (longer until " + requestCount(settings.limits.minRequests) +
                 " ended in it)"
           : std::string()) +
      ". Load generator: varnolt_bench's own C++ client, one "
      "thread per client, one request per connection on 127.0.0.1. "
      "Working directories: disk under " +
      settings.storages[0].parent + ", tmpfs under " +
      settings.storages[1].parent + ".");
  report.addTable("Throughput and latency", runsTable(results.runs));
  report.addTable("Stalled printer (the other printers' load)",
                  stallTable(results));
  report.addTable(
      "TLS against plain (a handshake per request, RSA-2048 but for the "
      "ECDSA P-256 rows; TLS 1.3 but for the TLS 1.2 rows; resumed: each "
      "client resumes its previous session; P-384 or X25519 first: the "
      "groups the clients offer, the first their key share's, otherwise "
      "the system's OpenSSL configuration's)",
      runsTable(results.tlsRuns));
  // The version is known only from the results; when it is empty, a question mark takes its place
  // in the heading.
  report.addTable(
      "Against the npm soap server (soap " +
          (results.npmSoapVersion.empty() ? std::string("?")
                                          : results.npmSoapVersion) +
          " on node, the same echo; the service answers a printer that is "
          "not configured, with no exchange)",
      runsTable(results.npmRuns));
  report.addTable(
      "Idempotency keys (a fresh key with every print against none; the key "
      "journal on the same storage)",
      runsTable(results.keyRuns));
  report.addTable("Silent connections", silentTable(results));
  // The heading gives the configured number of starts, while the table's Starts column counts
  // those that were timed, which can be fewer after a failure.
  report.addTable(
      "Start-up (from the exec to the first connect that the port accepts; "
      "interleaved, " +
          std::to_string(settings.startupRounds) + " starts of each)",
      startupTable(results));
  // Negative ticks mean that there is no figure. Zero ticks is a valid result and the best one, so
  // it must not turn into a dash.
  Table idle({"Seconds", "Service CPU ticks"});
  idle.addRow(
      {std::to_string(settings.idleSeconds),
       results.idleTicks < 0 ? "-" : std::to_string(results.idleTicks)});
  report.addTable("Idle service", idle);
  report.addTable("Targets", targetsTable(settings, results));
  // Explains the "reference: " prefix that targetsTable puts into the Met column, so the two
  // wordings have to stay in step.
  report.addText(
      "The slower baseline is the one with fewer requests per second. Rows "
      "marked reference are no targets: they set the service against the "
      "echo server and the exchange loop run one after the other, the most "
      "that one client per printer can get when each request's HTTP part "
      "and its exchange follow each other. The keyed prints on disk are "
      "references too: each waits for one flush of the key journal to the "
      "device, which takes what the device takes.");
  // This section and the next appear only when they have entries. Each entry starts with its own
  // line break, which together with the one after the heading leaves the blank line before the
  // list.
  if (!results.skipped.empty()) {
    std::string text = "## Skipped\n";
    for (const std::string& part : results.skipped) text += "\n- " + part;
    report.addText(text);
  }
  if (!results.problems.empty()) {
    std::string text = "## Not measured\n";
    for (const std::string& problem : results.problems) {
      text += "\n- " + problem;
    }
    report.addText(text);
  }
  return report;
}

}  // namespace bench
