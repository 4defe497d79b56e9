#include <windows.h>

#include "tests/platform/directory_errors.h"

namespace testing_support {

const DirectoryErrors kDirectoryErrors = {
    ERROR_FILE_NOT_FOUND,        // missing
    ERROR_PATH_NOT_FOUND,        // missingParent
    ERROR_DIRECTORY,             // aFile
    ERROR_PATH_NOT_FOUND,        // insideAFile
    ERROR_FILENAME_EXCED_RANGE,  // tooLong
    ERROR_PATH_NOT_FOUND,        // empty
};

}  // namespace testing_support
