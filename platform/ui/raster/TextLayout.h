#pragma once

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/raster/Render.h"
#include "platform/ui/text/TextMeasurer.h"

#include <pango/pango.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui::raster {

class TextLayout;

// Layouts of the same text, font and tracking made before, which spare work on a new one.
struct RelatedLayouts {
    // At the same width (or also unwrapped) and with at least as many lines laid out (see
    // TextLayout::linesLaidOut): the new one takes its lines instead of breaking the text again
    // when they are all it needs.
    const TextLayout* sameWidth = nullptr;
    // Wrapped at any width: how many bytes its lines took tells how much of a long text to lay
    // out first.
    const TextLayout* wrapped = nullptr;
};

// A text broken into the lines it is drawn in, shared by measurement and drawing so that both
// arrive at the same lines.
//
// Lines are spaced by the system font model (SystemFontMetrics), not by the fonts Pango picks,
// so an emoji or a fallback glyph never changes the height of a line. When the request has a
// line limit and the text needs more lines, the last kept line is laid out again from the rest
// of the text and cut at its tail with an ellipsis, after the last grapheme that leaves room for
// it (spaces before the ellipsis are dropped).
//
// A text is laid out only as far as it can show on the canvas it is drawn on: no more lines
// than the canvas holds, and one (a text that needs more is cut after them with an ellipsis, as
// a line limit would cut it), and of a long text only a start long enough for the lines kept and
// the next one, so that what it costs does not grow with its length. Laid out each paragraph on
// one line, a paragraph is cut once its line is twice as wide as the canvas.
//
// Build and use it with FontLibrary::lock() held.
class TextLayout final : public ShapedText {
  public:
    struct Line {
        PangoLayoutLine* line = nullptr;  // owned by one of the layouts below
        double width = 0;                 // logical width in points
        double originX = 0;               // where the line's origin lies from its logical left edge
    };

    // `canvas`: the one the text is drawn on; any canvas when not known. `validUtf8`: the text
    // is known to be valid UTF-8, which spares checking it again.
    explicit TextLayout(const TextRequest& request, Size canvas = anyCanvas, bool validUtf8 = false,
                        RelatedLayouts related = {});
    // A layout shared by measurement and drawing; whoever lets go of it last need not hold the
    // lock, which it takes to free the Pango objects.
    static std::shared_ptr<const TextLayout> make(const TextRequest& request,
                                                  Size canvas = anyCanvas, bool validUtf8 = false,
                                                  RelatedLayouts related = {});
    // The most lines laid out for `request` on `canvas`, 0 for all: its line limit, and no more
    // than the canvas can show and one. Requests that agree on it and on all else but their
    // line limit give the same layout.
    static int linesLaidOut(const TextRequest& request, Size canvas);
    static constexpr Size anyCanvas{largestCanvasSide, largestCanvasSide};
    ~TextLayout() override;
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    bool truncated() const { return truncated_; }
    // Only a start of the text was laid out: what follows could not show.
    bool partial() const { return partial_; }
    double size() const { return size_; }
    // The widest line. It may be wider than the width given: a grapheme too wide for it, or an
    // ellipsis alone, is not cut.
    double width() const;
    // From the top of the text to the baseline of line `index`.
    double baseline(int index) const;
    // Unrounded height of all lines.
    double height() const;

    // A layout width in Pango units for a width in points. Rounded to the nearest unit so that
    // a width that went through a little arithmetic still gives the same breaks.
    static int pangoWidth(double points);

  private:
    PangoLayout* makeLayout(const TextRequest& request, std::string_view text) const;
    void layOut(const TextRequest& request);
    // `limit`: the most lines laid out, 0 for all.
    void layOutWrapped(const TextRequest& request, int limit);
    // The bytes of a long text first laid out to fill `lines` wrapped lines.
    std::size_t firstWrappedPart(std::size_t lines) const;
    // The bytes per line of this wrapped layout's complete lines, 0 when it has none.
    double bytesPerLine() const;
    // Takes the lines of the related layout at the same width when they are all that `lines`
    // lines need; false when it cannot.
    bool takeSameWidthLines(std::size_t lines);
    void layOutUnwrapped(const TextRequest& request, int limit);
    void layOutWithoutRoom(const TextRequest& request, int limit);
    // The paragraph, or a start of it whose line is already twice as wide as the canvas.
    // The layout of the start returned is kept in `probe` when it is given and the paragraph
    // was cut.
    std::string_view cutToLongestLine(const TextRequest& request, std::string_view paragraph,
                                      PangoLayout** probe = nullptr);
    // One line of `source`: as many graphemes as fit in the width, then an ellipsis.
    PangoLayout* ellipsised(const TextRequest& request, std::string_view source) const;
    // The first `count` lines of `layout`.
    void addLines(PangoLayout* layout, int count);

    std::string validText_;  // the request's text made valid UTF-8, when it was not
    double size_ = 0;
    std::optional<double> maxWidth_;
    Size canvas_;
    PangoLayout* full_ = nullptr;
    PangoLayout* tail_ = nullptr;  // the ellipsised last line, when the text was cut
    std::vector<Line> lines_;
    RelatedLayouts related_;  // only while it is built
    bool truncated_ = false;
    bool partial_ = false;
};

}  // namespace ui::raster
