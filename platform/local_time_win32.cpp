#include <windows.h>

#include <cstdint>

#include "platform/local_time.h"

namespace platform {
namespace {

// 100-nanosecond intervals since 1601, the unit of FILETIME.
int64_t ticksOf(const SYSTEMTIME& time) {
  FILETIME file{};
  SystemTimeToFileTime(&time, &file);
  return static_cast<int64_t>(
      (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
}

}  // namespace

LocalTime localTimeNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  SYSTEMTIME utc{};
  FileTimeToSystemTime(&now, &utc);
  // The zone's rules for this moment, daylight saving time included, which
  // FileTimeToLocalFileTime() would take from the present bias instead.
  SYSTEMTIME local = utc;
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  constexpr int64_t kTicksPerMinute = 600000000;
  return LocalTime{
      local.wYear,
      local.wMonth,
      local.wDay,
      local.wHour,
      local.wMinute,
      local.wSecond,
      local.wMilliseconds,
      static_cast<int>((ticksOf(local) - ticksOf(utc)) / kTicksPerMinute)};
}

}  // namespace platform
