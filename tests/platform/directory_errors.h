// The system's error numbers for directories that cannot be opened, one set
// per system, so that one test checks them all.
#ifndef TESTS_PLATFORM_DIRECTORY_ERRORS_H_
#define TESTS_PLATFORM_DIRECTORY_ERRORS_H_

namespace testing_support {

struct DirectoryErrors {
  int missing;        // nothing has the name
  int missingParent;  // a directory on the way is missing
  int aFile;          // the name is a plain file
  int insideAFile;    // a plain file is on the way
  int tooLong;        // the path is longer than kMaxDirectoryPath
  int empty;          // the path is empty
};

extern const DirectoryErrors kDirectoryErrors;

}  // namespace testing_support

#endif  // TESTS_PLATFORM_DIRECTORY_ERRORS_H_
