#include "platform/widgetd/DesktopLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace widgetd {
namespace {

constexpr int small = 170;
constexpr int wide = 364;  // a medium widget
constexpr int tall = 382;  // a large one

const Monitor left{"DP-1", {0, 0, 1600, 1000}, {0, 0, 1600, 1000}, true};
const Monitor right{"HDMI-1", {1600, 0, 1280, 800}, {1600, 32, 1280, 768}, false};

// What must hold of every layout: no two widgets overlap, and each lies wholly inside the work
// area of the monitor it is shown on.
void expectSound(std::span<const Monitor> monitors,
                 const std::vector<std::optional<Shown>>& shown) {
    for (std::size_t a = 0; a < shown.size(); ++a) {
        if (!shown[a]) {
            continue;
        }
        const Monitor* monitor = monitorNamed(shown[a]->monitor, monitors);
        ASSERT_NE(monitor, nullptr) << a;
        EXPECT_TRUE(monitor->workarea.contains(shown[a]->box)) << a << " leaves its monitor";
        for (std::size_t b = a + 1; b < shown.size(); ++b) {
            if (shown[b]) {
                EXPECT_FALSE(shown[a]->box.intersects(shown[b]->box)) << a << " and " << b;
            }
        }
    }
}

LayoutItem item(std::string id, int width, int height,
                std::optional<DesktopPosition> stored = std::nullopt) {
    return {std::move(id), width, height, std::move(stored)};
}

DesktopPosition at(const Monitor& monitor, int x, int y) {
    return positionOn(monitor, Box{x, y, 1, 1});
}

TEST(DesktopLayout, NewWidgetsFillRowsFromTheTopRightOnTheGrid) {
    const Box area{0, 30, 1000, 700};  // a panel takes the top 30 points
    std::vector<Box> taken;
    // Each spot 24 points inside the area's top and right edges, a multiple of 8 points from
    // them, at least 16 points from the others.
    for (const auto& [width, height, expected] : std::vector<std::tuple<int, int, Box>>{
             {small, small, {806, 54, small, small}},
             {small, small, {614, 54, small, small}},
             {wide, small, {228, 54, wide, small}},
             {small, small, {38, 54, small, small}},  // still 24 points or more from the left
             {small, small, {806, 246, small, small}},
             {small, tall, {614, 246, small, tall}},
         }) {
        auto box = firstFreeSpot(area, width, height, taken);
        ASSERT_TRUE(box);
        EXPECT_EQ(*box, expected);
        taken.push_back(*box);
    }
}

TEST(DesktopLayout, NoSpotWhereNothingFits) {
    struct Case {
        const char* what;
        Box area;
        std::vector<Box> taken;
        bool fits;
    };
    for (const auto& [what, area, taken, fits] : std::vector<Case>{
             {"smaller than a widget and its margins", {0, 0, 217, 217}, {}, false},
             {"just large enough", {0, 0, 218, 218}, {}, true},
             {"covered", {0, 0, 400, 400}, {{0, 0, 400, 400}}, false},
             {"16 points too close on every side", {0, 0, 400, 400}, {{40, 40, 330, 330}}, false},
         }) {
        EXPECT_EQ(firstFreeSpot(area, small, small, taken).has_value(), fits) << what;
    }
}

TEST(DesktopLayout, FourteenMediumWidgetsFitAFullHdScreenAndTheTwentyFirstDoesNot) {
    const std::vector<Monitor> monitors{left};
    std::vector<LayoutItem> items;
    for (int index = 0; index < 21; ++index) {
        items.push_back(item("w" + std::to_string(index), wide, small));
    }
    auto shown = layOut(monitors, items);
    expectSound(monitors, shown);
    // Five rows of four.
    for (int index = 0; index < 20; ++index) {
        EXPECT_TRUE(shown[index]) << index;
    }
    EXPECT_FALSE(shown[20]);
    EXPECT_EQ(shown[0]->box, (Box{1212, 24, wide, small}));
    EXPECT_EQ(shown[19]->box, (Box{60, 792, wide, small}));
}

TEST(DesktopLayout, StoredPlacesAreKeptWhereFreeAndTheWidgetThatMovesGivesWay) {
    const std::vector<Monitor> monitors{left, right};
    const auto spot = at(left, 400, 300);
    struct Case {
        const char* what;
        std::vector<LayoutItem> items;
        std::string moving;
        // Where each widget ends, by id; a missing id must be shown somewhere else than asked.
        std::vector<std::pair<std::string, Shown>> expected;
    };
    for (const auto& [what, items, moving, expected] : std::vector<Case>{
             {"free places are kept, off the grid too",
              {item("a", small, small, spot), item("b", wide, small, at(right, 1700, 500))},
              "",
              {{"a", {"DP-1", {400, 300, small, small}}},
               {"b", {"HDMI-1", {1700, 500, wide, small}}}}},
             {"two stored at one place: the later one moves to the nearest free room",
              {item("a", small, small, spot), item("b", small, small, spot)},
              "",
              {{"a", {"DP-1", {400, 300, small, small}}}}},
             {"the dragged one gives way, whatever the order",
              {item("a", small, small, spot), item("b", small, small, at(left, 450, 350))},
              "a",
              {{"b", {"DP-1", {450, 350, small, small}}}}},
             {"grown over a neighbour: the grown one moves",
              {item("big", wide, tall, at(left, 300, 200)), item("n", small, small, spot)},
              "big",
              {{"n", {"DP-1", {400, 300, small, small}}}}},
             {"dragged mostly off its monitor: wholly back on it",
              {item("a", small, small, DesktopPosition{"DP-1", 0.98, 0.99})},
              "a",
              {{"a", {"DP-1", {1600 - small, 1000 - small, small, small}}}}},
             {"under the panel: below it",
              {item("a", small, small, at(right, 2000, 0))},
              "",
              {{"a", {"HDMI-1", {2000, 32, small, small}}}}},
         }) {
        SCOPED_TRACE(what);
        auto shown = layOut(monitors, items, moving);
        expectSound(monitors, shown);
        for (std::size_t index = 0; index < items.size(); ++index) {
            ASSERT_TRUE(shown[index]) << items[index].id;
            const std::string& id = items[index].id;
            auto wanted = std::find_if(expected.begin(), expected.end(),
                                       [&id](const auto& e) { return e.first == id; });
            if (wanted != expected.end()) {
                EXPECT_EQ(*shown[index], wanted->second) << items[index].id;
            } else {
                EXPECT_NE(shown[index]->box.x * 10000 + shown[index]->box.y, 400 * 10000 + 300)
                    << items[index].id << " was not moved";
            }
        }
    }
}

TEST(DesktopLayout, TheNearestFreeRoomIsNearest) {
    // Dropped onto a widget at (400, 300): the room just beside it, not the far corner.
    const std::vector<Monitor> monitors{left};
    auto shown = layOut(monitors,
                        std::vector{item("a", small, small, at(left, 400, 300)),
                                    item("b", small, small, at(left, 420, 300))},
                        "b");
    ASSERT_TRUE(shown[1]);
    // 16 points right of it, on the grid (which counts from the right edge); of the two rows
    // as near, the upper one.
    EXPECT_EQ(shown[1]->box, (Box{590, 296, small, small}));
}

TEST(DesktopLayout, MonitorsComingAndGoing) {
    const std::vector<Monitor> both{left, right};
    const std::vector<Monitor> leftOnly{left};
    const auto onRight = at(right, 1800, 100);
    const std::vector<LayoutItem> items{item("a", small, small, at(left, 1000, 100)),
                                        item("b", small, small, onRight)};
    // Its monitor away: room lent on the primary, near the same spot, and its place kept.
    auto away = layOut(leftOnly, items);
    expectSound(leftOnly, away);
    ASSERT_TRUE(away[1]);
    EXPECT_EQ(away[1]->monitor, "DP-1");
    EXPECT_TRUE(away[1]->lent);
    EXPECT_FALSE(away[0]->lent);
    // Back: at its stored place again.
    auto back = layOut(both, items);
    EXPECT_EQ(*back[1], (Shown{"HDMI-1", {1800, 100, small, small}, false}));
    // No monitor at all: nothing is shown.
    auto none = layOut({}, items);
    EXPECT_FALSE(none[0] || none[1]);
}

TEST(DesktopLayout, NewWidgetsPreferThePointersMonitorThenThePrimaryThenAnyRoom) {
    const std::vector<Monitor> monitors{left, right};
    auto first = layOut(monitors, std::vector{item("n", small, small)}, "", "HDMI-1");
    EXPECT_EQ(first[0]->monitor, "HDMI-1");
    EXPECT_EQ(first[0]->box, (Box{2880 - 24 - small, 32 + 24, small, small}));
    auto unknown = layOut(monitors, std::vector{item("n", small, small)}, "", "VGA-9");
    EXPECT_EQ(unknown[0]->monitor, "DP-1");

    // The primary full: the other monitor; both full: no room at all.
    std::vector<LayoutItem> items;
    for (int index = 0; index < 20; ++index) {
        items.push_back(item("l" + std::to_string(index), wide, small));
    }
    items.push_back(item("next", wide, small));
    auto overflow = layOut(monitors, items);
    expectSound(monitors, overflow);
    EXPECT_EQ(overflow.back()->monitor, "HDMI-1");
    auto nowhere = layOut(std::vector{left}, items);
    EXPECT_FALSE(nowhere.back());
}

TEST(DesktopLayout, PositionsAreFractionsOfTheirMonitor) {
    const std::vector<Monitor> monitors{left, right};
    const Box onRight{1600 + 320, 200, small, small};
    DesktopPosition stored = positionOn(right, onRight);
    EXPECT_EQ(stored, (DesktopPosition{"HDMI-1", 0.25, 0.25}));
    EXPECT_EQ(monitorFor(onRight, monitors), &monitors[1]);
    EXPECT_EQ(placeAt(stored, small, small, monitors), onRight);
    // Its monitor gone: the same fractions of the primary.
    EXPECT_EQ(placeAt(stored, small, small, std::vector{left}), (Box{400, 250, small, small}));
    EXPECT_EQ(placeAt(stored, small, small, {}), std::nullopt);
}

// A window is kept wholly on its monitor where it fits; where it does not, its top-left corner
// stays on the monitor instead of leaving it by the left or the top, out of reach.
TEST(DesktopLayout, PlacedWidgetsStayOnTheirMonitorWhateverTheirSizeAndOrigin) {
    // A monitor left of and above the primary: every coordinate on it is negative.
    const Monitor upperLeft{"DP-2", {-1920, -200, 1920, 1080}, {-1920, -200, 1920, 1080}, false};
    const Monitor primary{"eDP-1", {0, 0, 1280, 800}, {0, 0, 1280, 800}, true};
    const std::vector<Monitor> monitors{upperLeft, primary};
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
}  // namespace widgetd
