// Standard streams and renames of files named by the service's paths, the
// bytes its command line and its configuration give: on Windows opened by
// their UTF-16 names (widePath()), so that a folder or file outside the
// ANSI code page works too; on POSIX by the bytes themselves. Thread-safe.
#ifndef PLATFORM_FILE_STREAM_H_
#define PLATFORM_FILE_STREAM_H_

#include <cstdio>
#include <string>

namespace platform {

// std::fopen() of `path` with the standard stream `mode` ("rb", "a", "ab").
// Returns null when the open fails.
std::FILE* openFileStream(const std::string& path, const char* mode);

// std::rename() of `from` to `to`; true when it succeeds. Windows renames
// onto no existing name.
bool renameFile(const std::string& from, const std::string& to);

}  // namespace platform

#endif  // PLATFORM_FILE_STREAM_H_
