// The UTF-16 form of a path for Windows' wide calls. The service's paths are
// the configuration's bytes: UTF-8 as the configuration file is read, or,
// in a file saved in the ANSI code page, that code page's bytes. Windows-only
// helper of the platform layer; thread-safe.
#ifndef PLATFORM_WIDE_PATH_WIN32_H_
#define PLATFORM_WIDE_PATH_WIN32_H_

#include <string>

namespace platform {

// `path` read as UTF-8 when it is well-formed UTF-8 (ASCII is), else in the
// system's ANSI code page, so that any name the file system allows can be
// opened and a configuration in the ANSI code page keeps working.
std::wstring widePath(const std::string& path);

// The UTF-8 form of `text`, as the system's wide calls give it (a command
// line, a folder the system names), for the service's narrow paths, which
// widePath() turns back. Unpaired surrogates become U+FFFD.
std::string utf8Text(const std::wstring& text);

}  // namespace platform

#endif  // PLATFORM_WIDE_PATH_WIN32_H_
