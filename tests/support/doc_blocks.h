// The commands and files that the documentation shows, read from its
// markdown files, so that the tests run what a reader would copy.
#ifndef TESTS_SUPPORT_DOC_BLOCKS_H_
#define TESTS_SUPPORT_DOC_BLOCKS_H_

#include <string>

namespace testing_support {

// The text of every fenced code block marked `language` (such as "sh") in
// the section of `docFile` (a path under docs/) whose heading is `heading`,
// up to the next heading of the same or a higher level, joined by line ends.
// Throws std::runtime_error when the file or the heading cannot be found or
// the section holds no such block, so that a rewritten document fails the
// test instead of running nothing.
std::string codeBlocks(const std::string& docFile, const std::string& heading,
                       const std::string& language);

// The `sh` blocks of that section: the shell commands it shows.
inline std::string shellBlocks(const std::string& docFile,
                               const std::string& heading) {
  return codeBlocks(docFile, heading, "sh");
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_DOC_BLOCKS_H_
