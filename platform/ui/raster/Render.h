#pragma once

#include "platform/imaging/Bitmap.h"
#include "platform/ui/draw/DisplayList.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ui::raster {

// The corner radius of a desktop widget's outline, in points, at every widget size.
inline constexpr double widgetCornerRadius = 22;

// The longest side of any canvas drawn, in points.
inline constexpr double largestCanvasSide = 4096;

struct RenderOptions {
    // Device pixels per point: 1, 2 or 3. Frames snap to this grid, in SVG output too.
    double scale = 2;
    // The widget is clipped to a continuous rounded rectangle of this radius; 0 keeps the
    // corners square.
    double cornerRadius = widgetCornerRadius;
};

// An invalid canvas or option, or an output that could not be produced. The message is the
// system's own text (Portuguese): a command line that draws shows it to the person who asked.
class RenderError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Draws a display list: PNG and SVG come from the same drawing code. The canvas must have a
// finite, positive size of at most 4096 points a side, and the scale must be 1, 2 or 3;
// otherwise RenderError says what is wrong. The first call in a process loads the fonts.
imaging::Bitmap renderBitmap(const draw::DisplayList& list, const RenderOptions& options = {});
std::vector<std::uint8_t> renderPNG(const draw::DisplayList& list,
                                    const RenderOptions& options = {});
std::string renderSVG(const draw::DisplayList& list, const RenderOptions& options = {});

}  // namespace ui::raster
