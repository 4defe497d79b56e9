// The benchmark's report: titled markdown tables, padded so that they read as
// well on a console as in a markdown viewer. Used by one thread.
#ifndef BENCH_REPORT_H_
#define BENCH_REPORT_H_

#include <string>
#include <vector>

namespace bench {

class Table final {
 public:
  explicit Table(std::vector<std::string> header);
  // A row with fewer cells than the header is padded with empty ones.
  void addRow(std::vector<std::string> cells);
  std::string markdown() const;

 private:
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

class Report final {
 public:
  void addText(const std::string& paragraph);
  void addTable(const std::string& title, const Table& table);
  const std::string& markdown() const { return text_; }

  // Writes the report to `path`. Returns false when the file cannot be
  // written.
  bool writeTo(const std::string& path) const;

 private:
  std::string text_;
};

// `value` with `decimals` digits after the point.
std::string fixed(double value, int decimals);

}  // namespace bench

#endif  // BENCH_REPORT_H_
