#include "instances/moment.h"

#include <chrono>
#include <cstdio>

namespace instances {

// The date comes from the count of days by the
// proleptic Gregorian calendar's 400-year cycles (H. Hinnant's
// civil_from_days).
std::string utcText(int64_t ms) {
  constexpr int64_t kMsPerDay = 86400000;
  int64_t days = ms / kMsPerDay - (ms % kMsPerDay < 0 ? 1 : 0);
  int64_t inDay = ms - days * kMsPerDay;
  int64_t shifted = days + 719468;  // from 0000-03-01
  int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  int64_t dayOfEra = shifted - era * 146097;
  int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 -
                                  yearOfEra / 100);  // from March 1st
  int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[96];
  std::snprintf(
      text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ",
      static_cast<long long>(year), static_cast<long long>(month),
      static_cast<long long>(day), static_cast<long long>(inDay / 3600000),
      static_cast<long long>(inDay / 60000 % 60),
      static_cast<long long>(inDay / 1000 % 60),
      static_cast<long long>(inDay % 1000));
  return text;
}

void Moment::recordNow() {
  auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now());
  msSinceEpoch_.store(now.time_since_epoch().count(),
                      std::memory_order_relaxed);
}

std::optional<int64_t> Moment::msSinceEpoch() const {
  int64_t value = msSinceEpoch_.load(std::memory_order_relaxed);
  if (value == kNone) return std::nullopt;
  return value;
}

// The moment goes first, so that a report that sees the debt sees when it
// began.
void OwedReply::owe() {
  since_.recordNow();
  owed_.store(true, std::memory_order_release);
}

void OwedReply::settle() {
  owed_.store(false, std::memory_order_release);
  since_.clear();
}

}  // namespace instances
