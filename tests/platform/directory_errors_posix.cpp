#include <cerrno>

#include "tests/platform/directory_errors.h"

namespace testing_support {

const DirectoryErrors kDirectoryErrors = {
    ENOENT,        // missing
    ENOENT,        // missingParent
    ENOTDIR,       // aFile
    ENOTDIR,       // insideAFile
    ENAMETOOLONG,  // tooLong
    ENOENT,        // empty
};

}  // namespace testing_support
