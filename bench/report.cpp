/*
 * Tables are kept as plain cells and laid out only when their markdown is asked for, since the
 * widths depend on every row. The report appends each paragraph and finished table to one string,
 * which serves both the console and the file.
 */
#include "bench/report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace bench {

Table::Table(std::vector<std::string> header) : header_(std::move(header)) {}

void Table::addRow(std::vector<std::string> cells) {
  // Pads a short row but never cuts a long one.
  cells.resize(std::max(cells.size(), header_.size()));
  rows_.push_back(std::move(cells));
}

std::string Table::markdown() const {
  std::vector<size_t> widths;
  for (const std::string& cell : header_) widths.push_back(cell.size());
  for (const auto& row : rows_) {
    for (size_t column = 0; column < row.size(); ++column) {
      // A row longer than the header opens further columns, for which the header line gets blank
      // cells.
      if (column >= widths.size()) widths.push_back(0);
      widths[column] = std::max(widths[column], row[column].size());
    }
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text = "|";
    for (size_t column = 0; column < widths.size(); ++column) {
      std::string cell = column < cells.size() ? cells[column] : "";
      text +=
          " " + cell + std::string(widths[column] - cell.size(), ' ') + " |";
    }
    return text + "\n";
  };
  std::string text = line(header_) + "|";
  // The two extra dashes cover the blanks around a cell: a width of 5 gives 7 dashes.
  for (size_t width : widths) text += std::string(width + 2, '-') + "|";
  text += "\n";
  for (const auto& row : rows_) text += line(row);
  return text;
}

void Report::addText(const std::string& paragraph) {
  text_ += paragraph + "\n\n";
}

void Report::addTable(const std::string& title, const Table& table) {
  text_ += "## " + title + "\n\n" + table.markdown() + "\n";
}

bool Report::writeTo(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text_;
  // Closing flushes the buffer, so a write error may appear only here; the stream is therefore
  // tested afterwards. A failed open shows in the same test.
  out.close();
  return static_cast<bool>(out);
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace bench
