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

std::string utf8Path(const std::wstring& path) {
  int size = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0,
                                 nullptr, nullptr);
  if (size <= 1) return "";
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, bytes.data(), size, nullptr,
                      nullptr);
  bytes.pop_back();
  return bytes;
}

}  // namespace platform
