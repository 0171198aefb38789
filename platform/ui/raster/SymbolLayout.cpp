/*
 * Shapes a symbol's glyphs with Pango, measures them once and later paints that same layout, so
 * measuring and drawing cannot disagree. The layout is made in the shared font context and owned
 * by a single object, which releases it when destroyed.
 */
#include "platform/ui/raster/SymbolLayout.h"

#include "platform/ui/raster/FontLibrary.h"
#include "platform/ui/raster/SymbolCatalog.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <utility>

namespace ui::raster {
namespace {

// The em of a Material icon is 24 units, its drawing area the middle 20.
constexpr double emPerDrawing = 24.0 / 20.0;

}  // namespace

std::optional<SymbolLayout> SymbolLayout::make(std::string_view systemName, const Font& font) {
    auto glyphs = SymbolCatalog::glyphs(systemName);
    if (!glyphs)
        return std::nullopt;
    // A size that is not finite or not positive becomes 0 instead of reaching Pango.
    const double size = std::isfinite(font.size) && font.size > 0 ? font.size : 0;

    PangoLayout* layout = pango_layout_new(FontLibrary::shared().context());
    pango_layout_set_text(layout, glyphs->data(), static_cast<int>(glyphs->size()));
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family_static(description, FontLibrary::symbolFamily);
    pango_font_description_set_absolute_size(description, size * emPerDrawing * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    // Nothing owns the layout until the constructor takes it, so this early return must release
    // it.
    if (pango_layout_get_unknown_glyphs_count(layout) > 0) {
        g_object_unref(layout);
        return std::nullopt;
    }
    return SymbolLayout(layout, size);
}

SymbolLayout::SymbolLayout(PangoLayout* layout, double size) : layout_(layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    emWidth_ = static_cast<double>(logical.width) / PANGO_SCALE;
    emHeight_ = static_cast<double>(logical.height) / PANGO_SCALE;
    height_ = size;
    // Keeps the glyphs' proportions at the requested height: at size 20, extents of 48 by 24 give
    // a width of 40. The test avoids dividing by zero.
    width_ = emHeight_ > 0 ? size * emWidth_ / emHeight_ : size;
}

// Emptying the source leaves one owner, so the layout is released once.
SymbolLayout::SymbolLayout(SymbolLayout&& other) noexcept
    : layout_(std::exchange(other.layout_, nullptr)),
      width_(other.width_),
      height_(other.height_),
      emWidth_(other.emWidth_),
      emHeight_(other.emHeight_) {}

SymbolLayout::~SymbolLayout() {
    if (layout_)
        g_object_unref(layout_);
}

void SymbolLayout::draw(cairo_t* cr, double centerX, double centerY) const {
    // Pango draws from the top left corner of the logical box, hence half the em extents, not half
    // of width_ and height_.
    cairo_move_to(cr, centerX - emWidth_ / 2, centerY - emHeight_ / 2);
    pango_cairo_show_layout(cr, layout_);
}

}  // namespace ui::raster
