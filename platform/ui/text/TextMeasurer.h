#pragma once

#include "platform/ui/text/Font.h"
#include "platform/ui/text/ShapedText.h"

#include <memory>
#include <optional>
#include <string_view>

namespace ui {

// One piece of text to measure, with the limits under which it is laid out.
struct TextRequest {
    std::string_view text;
    Font font;
    double tracking = 0;  // extra space after every character, in points
    int lineLimit = 0;    // 0: as many lines as needed; otherwise lines beyond it are cut and the
                          // last kept line ends in an ellipsis
    // nullopt: the ideal size, every paragraph on one line; otherwise wrap at this width.
    // Layout relies on these answers: at width 0 (its probe for a text's minimum width) a one-line
    // text is just "…" wide and other text breaks after every character; an empty text is one
    // line tall and 0 wide, and a text of n lines is at least n / 2 times as tall (so layout,
    // offered a height, need not ask for more lines than twice as many as that height holds).
    std::optional<double> maxWidth;
};

struct TextMetrics {
    double width = 0;   // the widest line drawn
    double height = 0;  // all lines drawn, line height included
    int lines = 0;
    bool truncated = false;
    std::shared_ptr<const ShapedText> shaped;  // absent when the measurer keeps none
};

// Size of a system symbol drawn in a font.
struct SymbolMetrics {
    double width = 0;
    double height = 0;
};

// Text measurement, injected into layout: the real one shapes with Pango; layout tests use a
// fixed advance per character. The rasteriser draws the shaped text a measurement returns; a
// text drawn without one is laid out again from the same request and must arrive at the same
// lines.
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    virtual TextMetrics measure(const TextRequest& request) const = 0;
    // Absent when the name is not a known symbol: such an image draws nothing and takes no space.
    virtual std::optional<SymbolMetrics> measureSymbol(std::string_view systemName,
                                                       const Font& font) const = 0;
};

}  // namespace ui
