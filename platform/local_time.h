// The wall-clock time where the machine is, for time stamps a person reads.
#ifndef PLATFORM_LOCAL_TIME_H_
#define PLATFORM_LOCAL_TIME_H_

namespace platform {

// A moment as the machine's time zone shows it, with that zone's offset
// from UTC at that moment (daylight saving time included).
struct LocalTime {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
  int hour;
  int minute;
  int second;
  int millisecond;
  int offsetMinutes;  // east of UTC positive: +60 for UTC+01:00
};

// The present moment. Thread-safe; never fails (a clock that cannot be read
// gives its epoch).
LocalTime localTimeNow();

}  // namespace platform

#endif  // PLATFORM_LOCAL_TIME_H_
