#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::raster {

// The drawings behind system symbol names: glyphs of the Material Icons font, found by the
// platform's symbol names. A name outside the catalog has no drawing.
class SymbolCatalog {
  public:
    // The glyphs of a symbol as UTF-8 text (most symbols are one glyph; a few, such as the
    // combined play and pause, are two side by side); absent for an unknown name.
    static std::optional<std::string> glyphs(std::string_view systemName);
    // Every known name, for tests that check each one has its glyphs in the font.
    static std::vector<std::string_view> names();
};

}  // namespace ui::raster
