#pragma once

#include "platform/ui/text/Font.h"

#include <cairo.h>
#include <pango/pango.h>

#include <optional>
#include <string_view>

namespace ui::raster {

// A system symbol laid out in the symbol font, shared by measurement and drawing.
//
// The font is drawn 1.2 times the size asked for: Material Icons keep their drawing inside the
// middle 20 of 24 units of the em, so at that size the drawing is as tall as the size, like the
// platform's symbols. The symbol's box is that middle part, centred on the glyphs' em box.
//
// Build and use it with FontLibrary::lock() held.
class SymbolLayout {
  public:
    // Absent when the name is unknown or the font lacks one of its glyphs.
    static std::optional<SymbolLayout> make(std::string_view systemName, const Font& font);
    ~SymbolLayout();
    SymbolLayout(SymbolLayout&& other) noexcept;
    SymbolLayout& operator=(SymbolLayout&&) = delete;
    SymbolLayout(const SymbolLayout&) = delete;

    double width() const { return width_; }
    double height() const { return height_; }
    // Draws the glyphs centred on (centerX, centerY).
    void draw(cairo_t* cr, double centerX, double centerY) const;

  private:
    SymbolLayout(PangoLayout* layout, double size);

    PangoLayout* layout_ = nullptr;
    double width_ = 0;
    double height_ = 0;
    double emWidth_ = 0;  // logical extents of the glyphs at the drawn size
    double emHeight_ = 0;
};

}  // namespace ui::raster
