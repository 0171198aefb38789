#pragma once

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/text/TextMeasurer.h"

#include <memory>
#include <optional>

namespace ui {

namespace raster {
class TextLayoutCache;
}

// Measures text and symbols with Pango in the project's own font set (see FontLibrary).
//
// Text is Inter at the requested size and weight, with emoji from Noto Color Emoji; lines are
// spaced by SystemFontMetrics and the height of a text is rounded up to the pixel grid of the
// scale it will be drawn at, as the platform reports it. A text is as wide as its widest line:
// within the width given, except for what cannot be cut (a grapheme wider than the room, or the
// ellipsis alone when not even one grapheme fits before it). A text drawn without the layout its
// measurement carries is laid out again through the same code at the width it was measured at,
// so both break the same lines; laid out at its own reported width, a text that fitted keeps its
// lines too.
//
// Symbols are Material Icons glyphs: a symbol in a font of size S measures S tall, and as wide
// as its glyphs' proportions make it.
//
// A measurement carries the text as shaped (a raster::TextLayout), which the rasteriser draws.
// The measurer keeps what it shaped for as long as it lives, one render, so that layout asking
// the same again costs nothing; nothing is kept from one measurer to the next.
//
// Safe to use from several threads; the first use in a process loads the fonts.
class PangoTextMeasurer final : public TextMeasurer {
  public:
    // `scale`: device pixels per point of the drawing the measures are for; `canvas`: its size,
    // beyond which a text is not laid out (see raster::TextLayout), any canvas when not given.
    explicit PangoTextMeasurer(double scale = 2, std::optional<Size> canvas = std::nullopt);
    ~PangoTextMeasurer() override;
    PangoTextMeasurer(const PangoTextMeasurer&) = delete;
    PangoTextMeasurer& operator=(const PangoTextMeasurer&) = delete;

    TextMetrics measure(const TextRequest& request) const override;
    std::optional<SymbolMetrics> measureSymbol(std::string_view systemName,
                                               const Font& font) const override;

  private:
    double scale_;
    std::unique_ptr<raster::TextLayoutCache> layouts_;  // used with the fonts' lock held
};

}  // namespace ui
