#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace ui {

// The font model of the system font, in one place so that a change of model touches one file.
//
// Text is drawn with Inter, but lines are spaced with the platform font's vertical metrics so
// that stacks of text come out as tall as they do on the platform: ascent 1950 and descent 494
// per 2048 em, no leading.
struct SystemFontMetrics {
    static constexpr double ascent = 1950.0 / 2048.0;  // per em, above the baseline
    static constexpr double descent = 494.0 / 2048.0;  // per em, below the baseline
    static constexpr double lineHeight = ascent + descent;

    // The platform font tightens large text and loosens small text by itself, in 1/1000 em,
    // before any tracking a view asks for. Between the points the value is interpolated; past
    // the ends it is held.
    static double defaultTrackingPerEm(double size) {
        static constexpr std::array<std::pair<double, double>, 10> table{{
            {9, 19},
            {9.5, 16},
            {10, 12},
            {10.5, 9},
            {11, 6},
            {11.5, 3},
            {12, 0},
            {13, -6},
            {14, -11},
            {17, -26},
        }};
        if (!(size > table.front().first))
            return table.front().second / 1000;
        if (size >= table.back().first)
            return table.back().second / 1000;
        auto upper = std::find_if(table.begin(), table.end(),
                                  [size](const auto& point) { return point.first >= size; });
        auto lower = upper - 1;
        double t = (size - lower->first) / (upper->first - lower->first);
        return (lower->second + t * (upper->second - lower->second)) / 1000;
    }
};

}  // namespace ui
