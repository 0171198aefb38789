#include "platform/ui/raster/PangoTextMeasurer.h"

#include "platform/ui/raster/FontLibrary.h"
#include "platform/ui/raster/SymbolLayout.h"
#include "platform/ui/raster/TextLayout.h"
#include "platform/ui/raster/TextLayoutCache.h"
#include "platform/ui/text/SystemFontMetrics.h"

#include <cmath>

namespace ui {
namespace {

// Rounds a height up to the pixel grid. The small allowance keeps a height that is already on
// the grid, give or take the last bits of a product, where it is.
double ceilToGrid(double value, double scale) {
    return std::ceil(value * scale - 1e-9) / scale;
}

bool sameLines(const raster::TextLayout& a, const raster::TextLayout& b) {
    if (a.lines().size() != b.lines().size())
        return false;
    for (std::size_t i = 0; i < a.lines().size(); ++i) {
        if (a.lines()[i].width != b.lines()[i].width)
            return false;
    }
    return true;
}

// The width a text reports is the width the rasteriser lays it out at again, so that width must
// give the same lines. Its widest line almost always does; but where a break falls next to a
// glyph Pango spaces differently (colour emoji under negative tracking), the widest line can
// need more room than its own width, and then the text reports the whole width it was given.
double stableWidth(const TextRequest& request, const raster::TextLayout& layout,
                   raster::TextLayoutCache& cache) {
    const double width = layout.width();
    const auto& given = request.maxWidth;
    if (!given || !std::isfinite(*given) || !(width < *given))
        return width;
    if (layout.lineCount() < 2 && !layout.truncated())
        return width;
    TextRequest again = request;
    again.maxWidth = width;
    return sameLines(layout, *cache.layout(again)) ? width : *given;
}

}  // namespace

PangoTextMeasurer::PangoTextMeasurer(double scale, std::optional<Size> canvas)
    : scale_(std::isfinite(scale) && scale > 0 ? scale : 1),
      layouts_(std::make_unique<raster::TextLayoutCache>(
          canvas.value_or(raster::TextLayout::anyCanvas))) {}

// Each layout takes the fonts' lock itself when it is let go of.
PangoTextMeasurer::~PangoTextMeasurer() = default;

TextMetrics PangoTextMeasurer::measure(const TextRequest& request) const {
    const auto& fonts = raster::FontLibrary::shared();
    auto lock = fonts.lock();
    auto& cache = *layouts_;
    auto shared = cache.layout(request);
    const raster::TextLayout& layout = *shared;
    return {
        .width = stableWidth(request, layout, cache),
        .height = ceilToGrid(layout.height(), scale_),
        .lines = layout.lineCount(),
        .truncated = layout.truncated(),
        .shaped = std::move(shared),
    };
}

std::optional<SymbolMetrics> PangoTextMeasurer::measureSymbol(std::string_view systemName,
                                                              const Font& font) const {
    const auto& fonts = raster::FontLibrary::shared();
    auto lock = fonts.lock();
    auto symbol = raster::SymbolLayout::make(systemName, font);
    if (!symbol)
        return std::nullopt;
    return SymbolMetrics{.width = symbol->width(), .height = symbol->height()};
}

}  // namespace ui
