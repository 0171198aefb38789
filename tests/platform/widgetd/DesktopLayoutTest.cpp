#include "platform/widgetd/desktop/DesktopLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace widgetd::desktop {
namespace {

constexpr int small = 170;
constexpr int wide = 364;  // a medium widget: two cells and the gap between them
constexpr int tall = 382;  // a large one

TEST(DesktopLayout, NewWidgetsFillColumnsFromTheTopRight) {
    const Box area{0, 30, 1000, 700};  // a panel takes the top 30 points
    std::vector<Box> taken;
    auto place = [&](int width, int height) {
        Box box = firstFreeSpot(area, width, height, taken);
        taken.push_back(box);
        return box;
    };
    EXPECT_EQ(place(small, small), (Box{806, 54, small, small}));
    EXPECT_EQ(place(wide, small), (Box{612, 248, wide, small}));
    EXPECT_EQ(place(small, small), (Box{806, 442, small, small}));
    // The right column is full down to the margin: the next column to the left.
    EXPECT_EQ(place(small, tall), (Box{418, 54, small, tall}));
    for (std::size_t a = 0; a < taken.size(); ++a) {
        for (std::size_t b = a + 1; b < taken.size(); ++b) {
            EXPECT_FALSE(taken[a].intersects(taken[b])) << a << " and " << b;
        }
    }
}

TEST(DesktopLayout, AFullOrTinyAreaStillGivesASpot) {
    const Box tiny{0, 0, 100, 100};
    EXPECT_EQ(firstFreeSpot(tiny, small, small, {}), (Box{0, 24, small, small}));
    const Box area{0, 0, 400, 400};
    std::vector<Box> everywhere{{0, 0, 400, 400}};
    EXPECT_EQ(firstFreeSpot(area, small, small, everywhere), (Box{206, 24, small, small}));
}

TEST(DesktopLayout, PositionsFollowTheirMonitorAndFallBackToThePrimary) {
    const std::vector<Monitor> monitors{
        {"eDP-1", {0, 0, 1920, 1080}, {0, 32, 1920, 1048}, true},
        {"HDMI-1", {1920, 0, 2560, 1440}, {1920, 0, 2560, 1440}, false}};
    const Box onSecond{1920 + 640, 360, small, small};
    DesktopPosition stored = positionOn(monitors[1], onSecond);
    EXPECT_EQ(stored, (DesktopPosition{"HDMI-1", 0.25, 0.25}));
    EXPECT_EQ(monitorFor(onSecond, monitors), &monitors[1]);

    // Named rather than braced in the table: GCC 12 at -O3 takes a braced position's string
    // for one that may be used uninitialised.
    const DesktopPosition farCorner{"eDP-1", 1, 1};
    struct Case {
        const char* what;
        DesktopPosition position;
        std::vector<Monitor> monitors;
        std::optional<Box> expected;
    };
    for (const auto& [what, position, screens, expected] : std::vector<Case>{
             {"on its monitor", stored, monitors, onSecond},
             {"its monitor gone: same fractions of the primary",
              stored,
              {monitors[0]},
              Box{480, 270, small, small}},
             {"kept wholly on the monitor", farCorner, monitors,
              Box{1920 - small, 1080 - small, small, small}},
             {"no monitor at all", stored, {}, std::nullopt},
         }) {
        EXPECT_EQ(placeAt(position, small, small, screens), expected) << what;
    }
}

// A window is kept wholly on its monitor where it fits; where it does not, its top-left corner
// stays on the monitor instead of leaving it by the left or the top, out of reach.
TEST(DesktopLayout, PlacedWidgetsStayOnTheirMonitorWhateverTheirSizeAndOrigin) {
    // A monitor left of and above the primary: every coordinate on it is negative.
    const Monitor left{"DP-2", {-1920, -200, 1920, 1080}, {-1920, -200, 1920, 1080}, false};
    const Monitor primary{"eDP-1", {0, 0, 1280, 800}, {0, 0, 1280, 800}, true};
    const std::vector<Monitor> monitors{left, primary};
    const int huge = 2000;  // wider and taller than the primary
    struct Case {
        const char* what;
        double x, y;
        const char* monitor;
        int width, height;
        Box expected;
    };
    for (const auto& c : std::vector<Case>{
             {"larger than its monitor, from the middle", 0.5, 0.5, "eDP-1", huge, huge,
              Box{0, 0, huge, huge}},
             {"larger than its monitor, from the far corner", 1, 1, "eDP-1", huge, huge,
              Box{0, 0, huge, huge}},
             {"wider only: pinned left, kept inside vertically", 1, 1, "eDP-1", huge, small,
              Box{0, 800 - small, huge, small}},
             {"taller only: pinned top, kept inside horizontally", 1, 1, "eDP-1", small, huge,
              Box{1280 - small, 0, small, huge}},
             {"negative origin, near corner", 0, 0, "DP-2", small, small,
              Box{-1920, -200, small, small}},
             {"negative origin, middle", 0.5, 0.5, "DP-2", small, small,
              Box{-960, 340, small, small}},
             {"negative origin, far corner", 1, 1, "DP-2", small, small,
              Box{-small, 880 - small, small, small}},
             {"negative origin and larger than it", 0.75, 0.75, "DP-2", 2400, 1200,
              Box{-1920, -200, 2400, 1200}},
         }) {
        EXPECT_EQ(placeAt(DesktopPosition{c.monitor, c.x, c.y}, c.width, c.height, monitors),
                  c.expected)
            << c.what;
    }
}

}  // namespace
}  // namespace widgetd::desktop
