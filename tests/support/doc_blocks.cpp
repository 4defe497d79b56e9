#include "tests/support/doc_blocks.h"

#include <sstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

// The heading's level (its number of '#'), or 0 for a line that is none.
size_t headingLevel(const std::string& line) {
  size_t level = line.find_first_not_of('#');
  if (level == 0 || level == std::string::npos || line[level] != ' ') return 0;
  return level;
}

}  // namespace

std::string codeBlocks(const std::string& docFile, const std::string& heading,
                       const std::string& language) {
  std::string path = std::string(VARNOLT_DOCS_DIR) + "/" + docFile;
  if (!fileExists(path)) throw std::runtime_error("no " + path);
  std::istringstream lines(readFile(path));
  std::string line;
  std::string blocks;
  size_t sectionLevel = 0;
  bool inSection = false;
  bool inFence = false;
  bool inWanted = false;
  while (std::getline(lines, line)) {
    if (line.rfind("```", 0) == 0) {
      inFence = !inFence;
      inWanted = inFence && inSection && line == "```" + language;
      continue;
    }
    if (inFence) {
      if (inWanted) blocks += line + "\n";
      continue;
    }
    size_t level = headingLevel(line);
    if (level == 0) continue;
    if (inSection && level <= sectionLevel) break;
    if (line.substr(level + 1) == heading) {
      inSection = true;
      sectionLevel = level;
    }
  }
  if (blocks.empty()) {
    throw std::runtime_error("no " + language + " block under \"" + heading +
                             "\" in " + path);
  }
  return blocks;
}

}  // namespace testing_support
