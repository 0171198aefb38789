/*
 * Checks that Date::now reads the system clock until a ClockSource is installed, and again once
 * the earlier source is put back.
 */
#include "platform/foundation/Date.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using foundation::ClockSource;
using foundation::Date;

class SteppingClock final : public ClockSource {
  public:
    // Returns the value before adding one, so successive readings are 1000, 1001 and so on.
    Date now() override { return Date{next_++}; }

  private:
    double next_ = 1000;
};

TEST(Date, ReadsTheSystemClockUnlessASourceIsInstalled) {
    double before =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_GE(Date::now().timeIntervalSince1970, before);

    SteppingClock clock;
    ClockSource* previous = ClockSource::install(&clock);
    EXPECT_EQ(Date::now(), Date{1000});
    EXPECT_EQ(Date::now(), Date{1001});
    // Installing returns the source it displaces. The clock is a local installed by pointer, so it
    // must be taken out before the test ends.
    EXPECT_EQ(ClockSource::install(previous), &clock);
    EXPECT_GE(Date::now().timeIntervalSince1970, before);
}

}  // namespace
