#pragma once

#include <atomic>

namespace foundation {

// A point in time, as seconds since 1970-01-01 00:00:00 UTC with a fraction.
struct Date {
    double timeIntervalSince1970 = 0;

    // The current time, from the process clock (see ClockSource).
    static Date now();

    Date addingTimeInterval(double seconds) const { return Date{timeIntervalSince1970 + seconds}; }
    auto operator<=>(const Date&) const = default;
};

// Where Date::now() reads the time. The system clock unless a test installs its own.
class ClockSource {
  public:
    virtual ~ClockSource() = default;
    virtual Date now() = 0;

    // Installs `source` for the whole process (nullptr restores the system clock) and returns
    // the previous one. Meant for tests; the source must outlive its installation.
    static ClockSource* install(ClockSource* source);
};

}  // namespace foundation
