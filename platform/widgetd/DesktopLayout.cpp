/*
 * Finds room for widget boxes on a set of monitors and converts between pixel boxes and positions
 * stored as fractions of a monitor. layOut drives the rest: it turns stored positions into boxes
 * with placeAt, keeps them where it can, and otherwise searches a grid that starts at the
 * top-right corner of the workarea. Each accepted box joins one list that later searches must
 * avoid, so the order in which widgets are handled is their priority. Nothing is kept between
 * calls, and the monitor pointers returned point into the caller's span.
 */
#include "platform/widgetd/DesktopLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace widgetd {
namespace {

// Grows the box on all four sides, so testing another box against the result also enforces the
// gap: x 100 and width 170 grown by 10 become x 90 and width 190.
Box inflated(const Box& box, int by) {
    return {box.x - by, box.y - by, box.width + 2 * by, box.height + 2 * by};
}

int clampInto(int start, int length, int areaStart, int areaLength) {
    // The outer max wins when the box is longer than the area: it then starts at the area's start
    // and sticks out at the far end. Otherwise start 1800 and length 364 in an area of 0 to 1920
    // give 1556.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

int overlap(const Box& a, const Box& b) {
    int width = std::min(a.right(), b.right()) - std::max(a.x, b.x);
    int height = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

bool isFree(const Box& candidate, std::span<const Box> taken, int gap) {
    return std::none_of(taken.begin(), taken.end(),
                        [&](const Box& box) { return inflated(box, gap).intersects(candidate); });
}

// Calls `visit` with every spot of the grid in reading order from the top-right corner until
// it returns true.
template <typename Visit>
void forEachSpot(const Box& area, int width, int height, const LayoutRules& rules, Visit visit) {
    // A grid of zero or less would keep the loops below from advancing.
    const int step = std::max(1, rules.grid);
    const int left = area.x + rules.margin;
    const int bottom = area.bottom() - rules.margin;
    for (int top = area.y + rules.margin; top + height <= bottom; top += step) {
        for (int right = area.right() - rules.margin; right - width >= left; right -= step) {
            if (visit(Box{right - width, top, width, height})) {
                return;
            }
        }
    }
}

// The monitors in the order new widgets try them: `preferred`, the primary, then the others.
std::vector<const Monitor*> byPreference(std::span<const Monitor> monitors,
                                         std::string_view preferred) {
    std::vector<const Monitor*> order;
    auto add = [&](const Monitor* monitor) {
        // Skips a name that matched nothing and a monitor already listed, as when the preferred
        // one is also the primary.
        if (monitor && std::find(order.begin(), order.end(), monitor) == order.end()) {
            order.push_back(monitor);
        }
    };
    add(monitorNamed(preferred, monitors));
    add(primaryMonitor(monitors));
    for (const auto& monitor : monitors) {
        add(&monitor);
    }
    return order;
}

}  // namespace

std::optional<Box> familySize(std::string_view family) {
    if (family == "small") {
        // Only width and height carry meaning here; the origin is a placeholder.
        return Box{0, 0, 170, 170};
    }
    if (family == "medium") {
        return Box{0, 0, 364, 170};
    }
    if (family == "large") {
        return Box{0, 0, 364, 382};
    }
    return std::nullopt;
}

std::optional<Box> firstFreeSpot(const Box& area, int width, int height, std::span<const Box> taken,
                                 const LayoutRules& rules) {
    const int step = std::max(1, rules.grid);
    const int left = area.x + rules.margin;
    const int first = area.right() - rules.margin;
    for (int top = area.y + rules.margin; top + height <= area.bottom() - rules.margin;
         top += step) {
        for (int right = first; right - width >= left;) {
            const Box candidate{right - width, top, width, height};
            auto blocker = std::find_if(taken.begin(), taken.end(), [&](const Box& box) {
                return inflated(box, rules.gap).intersects(candidate);
            });
            if (blocker == taken.end()) {
                return candidate;
            }
            // Every spot further left whose right edge still reaches into the blocker is
            // blocked by it too: go on from the first grid line clear of it.
            const int limit = inflated(*blocker, rules.gap).x;
            // Rounds up to whole grid steps counted from the first right edge. With first 1900,
            // limit 1523 and step 10 this is 386 / 10 = 38 steps, so the next right edge is 1520.
            // The min below guarantees that the loop moves left by at least one step.
            const int steps = (first - limit + step - 1) / step;
            right = std::min(right - step, first - steps * step);
        }
    }
    return std::nullopt;
}

std::optional<Box> nearestFreeSpot(const Box& area, const Box& wanted, std::span<const Box> taken,
                                   const LayoutRules& rules) {
    std::optional<Box> found;
    long long best = std::numeric_limits<long long>::max();
    forEachSpot(area, wanted.width, wanted.height, rules, [&](const Box& candidate) {
        const long long dx = candidate.x - wanted.x;
        const long long dy = candidate.y - wanted.y;
        // Squared distance between the top-left corners, enough for comparing: 30 across and 40
        // down give 2500. The differences are widened before squaring so that the products do not
        // overflow an int.
        const long long distance = dx * dx + dy * dy;
        // Ties go to the first in reading order.
        if (distance < best && isFree(candidate, taken, rules.gap)) {
            best = distance;
            found = candidate;
        }
        // Never stops early, since a later spot may be nearer.
        return false;
    });
    return found;
}

std::vector<std::optional<Shown>> layOut(std::span<const Monitor> monitors,
                                         std::span<const LayoutItem> items, std::string_view moving,
                                         std::string_view preferred, const LayoutRules& rules) {
    // Runs parallel to the items; an entry left empty means that the widget found no room, which
    // is the case for all of them when there are no monitors.
    std::vector<std::optional<Shown>> shown(items.size());
    std::vector<Box> taken;
    const auto preference = byPreference(monitors, preferred);
    auto accept = [&](std::size_t index, const Monitor& monitor, const Box& box, bool lent) {
        shown[index] = Shown{monitor.name, box, lent};
        taken.push_back(box);
    };
    // The first free room on any monitor but `skip`, in the order of preference.
    auto anywhere = [&](std::size_t index, const Monitor* skip, bool lent) {
        for (const Monitor* monitor : preference) {
            if (monitor == skip) {
                continue;
            }
            if (auto box = firstFreeSpot(monitor->workarea, items[index].width, items[index].height,
                                         taken, rules)) {
                accept(index, *monitor, *box, lent);
                return;
            }
        }
    };
    // Its wanted place on `monitor` if free, else the nearest free room there, else anywhere.
    auto near = [&](std::size_t index, const Monitor& monitor, const Box& wanted, bool lent) {
        // Tested without the gap or the margin, unlike the grid searches: a wanted place closer to
        // a neighbour than the gap is kept as long as the two boxes do not intersect.
        const bool free = std::none_of(taken.begin(), taken.end(),
                                       [&](const Box& box) { return box.intersects(wanted); });
        if (free && monitor.workarea.contains(wanted)) {
            accept(index, monitor, wanted, lent);
        } else if (auto box = nearestFreeSpot(monitor.workarea, wanted, taken, rules)) {
            accept(index, monitor, *box, lent);
        } else {
            // This monitor has just been searched in full, so it is skipped. The lent flag passes
            // through unchanged: a widget crowded off its own, present monitor is not marked as
            // lent.
            anywhere(index, &monitor, lent);
        }
    };
    auto home = [&](const LayoutItem& item) {
        // Null both for a widget without a stored place and for one whose monitor is away; the
        // later steps tell them apart by checking the stored place.
        return item.stored ? monitorNamed(item.stored->monitor, monitors) : nullptr;
    };
    // 1. Widgets on their own monitors keep their places, the moving one last.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t index = 0; index < items.size(); ++index) {
            const auto& item = items[index];
            const Monitor* monitor = home(item);
            // The first pass skips the moving widget and the second takes only that one, so it
            // finds the others' boxes already taken and is the one to give way.
            if (!monitor || (item.id == moving) != (pass == 1)) {
                continue;
            }
            // Always has a value: the span holds exactly the monitor that the stored place names.
            auto wanted = placeAt(*item.stored, item.width, item.height, std::span(monitor, 1));
            near(index, *monitor, *wanted, false);
        }
    }
    // 2. Widgets whose monitor is away, near the same spot of the primary; then new widgets.
    for (std::size_t index = 0; index < items.size(); ++index) {
        const auto& item = items[index];
        if (item.stored && !home(item)) {
            const Monitor* primary = primaryMonitor(monitors);
            if (primary) {
                // With only the primary in the span, placeAt falls back to it and applies the
                // stored fractions to its size: x 0.5 becomes 1280 on a primary 2560 wide that
                // starts at 0, if the widget fits there.
                near(index, *primary,
                     *placeAt(*item.stored, item.width, item.height, std::span(primary, 1)), true);
            }
        }
    }
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (!items[index].stored) {
            anywhere(index, nullptr, false);
        }
    }
    return shown;
}

DesktopPosition positionOn(const Monitor& monitor, const Box& box) {
    auto fraction = [](int offset, int length) {
        // Measured against the whole monitor, not its workarea, to match placeAt. A box at 2880 on
        // a monitor that starts at 1920 and is 1920 wide gives 0.5; a monitor without length gives
        // 0 instead of a division by zero.
        return length > 0 ? std::clamp(static_cast<double>(offset) / length, 0.0, 1.0) : 0.0;
    };
    return {monitor.name, fraction(box.x - monitor.geometry.x, monitor.geometry.width),
            fraction(box.y - monitor.geometry.y, monitor.geometry.height)};
}

const Monitor* primaryMonitor(std::span<const Monitor> monitors) {
    auto primary = std::find_if(monitors.begin(), monitors.end(),
                                [](const Monitor& monitor) { return monitor.primary; });
    if (primary != monitors.end()) {
        return &*primary;
    }
    return monitors.empty() ? nullptr : &monitors.front();
}

const Monitor* monitorNamed(std::string_view name, std::span<const Monitor> monitors) {
    auto named = std::find_if(monitors.begin(), monitors.end(),
                              [&](const Monitor& monitor) { return monitor.name == name; });
    // An empty name matches nothing, even a monitor with an empty name, so callers can pass it for
    // no preference.
    return named == monitors.end() || name.empty() ? nullptr : &*named;
}

const Monitor* monitorFor(const Box& box, std::span<const Monitor> monitors) {
    const Monitor* best = nullptr;
    int bestOverlap = 0;
    for (const auto& monitor : monitors) {
        int area = overlap(box, monitor.geometry);
        // Strictly greater, so the earlier monitor wins a tie and one that the box merely touches
        // is never chosen.
        if (area > bestOverlap) {
            best = &monitor;
            bestOverlap = area;
        }
    }
    return best ? best : primaryMonitor(monitors);
}

std::optional<Box> placeAt(const DesktopPosition& position, int width, int height,
                           std::span<const Monitor> monitors) {
    const Monitor* monitor = monitorNamed(position.monitor, monitors);
    if (!monitor) {
        monitor = primaryMonitor(monitors);
    }
    if (!monitor) {
        return std::nullopt;
    }
    const Box& screen = monitor->geometry;
    const Box& area = monitor->workarea;
    // Rounding rather than truncating lets a box survive the trip through positionOn, where the
    // fraction may come back slightly below the original pixel. The result is then clamped to the
    // workarea: 0.9 of 1920 is 1728, which a 364 wide box cannot keep, so it moves to 1556 if the
    // workarea spans the full width.
    int x = screen.x + static_cast<int>(std::lround(position.x * screen.width));
    int y = screen.y + static_cast<int>(std::lround(position.y * screen.height));
    return Box{clampInto(x, width, area.x, area.width), clampInto(y, height, area.y, area.height),
               width, height};
}

}  // namespace widgetd
