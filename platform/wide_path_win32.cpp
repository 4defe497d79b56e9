#include "platform/wide_path_win32.h"

#include <windows.h>

namespace platform {
namespace {

// Empty when `bytes` are not well-formed in `codePage`, with `flags`.
std::wstring widen(const std::string& bytes, UINT codePage, DWORD flags) {
  int units = MultiByteToWideChar(codePage, flags, bytes.data(),
                                  static_cast<int>(bytes.size()), nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(),
                      static_cast<int>(bytes.size()), wide.data(), units);
  return wide;
}

}  // namespace

std::wstring widePath(const std::string& path) {
  if (path.empty()) return {};
  std::wstring wide = widen(path, CP_UTF8, MB_ERR_INVALID_CHARS);
  if (wide.empty()) wide = widen(path, CP_ACP, 0);
  return wide;
}

std::string utf8Text(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  if (size <= 0) return {};
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      narrow.data(), size, nullptr, nullptr);
  return narrow;
}

}  // namespace platform
