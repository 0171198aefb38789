#include "platform/widgetd/desktop/DesktopLayout.h"

#include <algorithm>
#include <cmath>

namespace widgetd::desktop {
namespace {

Box inflated(const Box& box, int by) {
    return {box.x - by, box.y - by, box.width + 2 * by, box.height + 2 * by};
}

int clampInto(int start, int length, int areaStart, int areaLength) {
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

int overlap(const Box& a, const Box& b) {
    int width = std::min(a.right(), b.right()) - std::max(a.x, b.x);
    int height = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

}  // namespace

Box firstFreeSpot(const Box& area, int width, int height, std::span<const Box> taken,
                  const GridMetrics& metrics) {
    const int step = std::max(1, metrics.cell + metrics.gap);
    const int top = area.y + metrics.margin;
    const int left = area.x + metrics.margin;
    for (int right = area.right() - metrics.margin; right - width >= left; right -= step) {
        Box candidate{right - width, top, width, height};
        while (candidate.bottom() <= area.bottom() - metrics.margin) {
            auto blocker = std::find_if(taken.begin(), taken.end(), [&](const Box& box) {
                return inflated(box, metrics.gap).intersects(candidate);
            });
            if (blocker == taken.end()) {
                return candidate;
            }
            candidate.y = std::max(candidate.y + 1, blocker->bottom() + metrics.gap);
        }
    }
    return {std::max(area.x, area.right() - metrics.margin - width), top, width, height};
}

DesktopPosition positionOn(const Monitor& monitor, const Box& box) {
    auto fraction = [](int offset, int length) {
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

const Monitor* monitorFor(const Box& box, std::span<const Monitor> monitors) {
    const Monitor* best = nullptr;
    int bestOverlap = 0;
    for (const auto& monitor : monitors) {
        int area = overlap(box, monitor.geometry);
        if (area > bestOverlap) {
            best = &monitor;
            bestOverlap = area;
        }
    }
    return best ? best : primaryMonitor(monitors);
}

std::optional<Box> placeAt(const DesktopPosition& position, int width, int height,
                           std::span<const Monitor> monitors) {
    auto named = std::find_if(monitors.begin(), monitors.end(), [&](const Monitor& monitor) {
        return monitor.name == position.monitor;
    });
    const Monitor* monitor = named != monitors.end() ? &*named : primaryMonitor(monitors);
    if (!monitor) {
        return std::nullopt;
    }
    const Box& screen = monitor->geometry;
    int x = screen.x + static_cast<int>(std::lround(position.x * screen.width));
    int y = screen.y + static_cast<int>(std::lround(position.y * screen.height));
    return Box{clampInto(x, width, screen.x, screen.width),
               clampInto(y, height, screen.y, screen.height), width, height};
}

}  // namespace widgetd::desktop
