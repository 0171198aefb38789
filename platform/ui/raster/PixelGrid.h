#pragma once

#include "platform/ui/geometry/Geometry.h"

#include <cmath>

namespace ui::raster {

// Rounds a coordinate to the pixel grid of `scale` (pixels per point), halves upwards.
inline double snapToPixelGrid(double value, double scale) {
    return std::floor(value * scale + 0.5) / scale;
}

// A frame as drawn: its minimum and maximum corners rounded to the pixel grid independently,
// so neighbouring frames that share an edge still share it after rounding.
inline Rect snapToPixelGrid(const Rect& frame, double scale) {
    const double minX = snapToPixelGrid(frame.minX(), scale);
    const double minY = snapToPixelGrid(frame.minY(), scale);
    const double maxX = snapToPixelGrid(frame.maxX(), scale);
    const double maxY = snapToPixelGrid(frame.maxY(), scale);
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace ui::raster
