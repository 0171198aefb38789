#include "platform/ui/layout/LeafNodes.h"

#include "platform/ui/layout/LayoutConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ui::engine {

namespace {

bool isFinite(const std::optional<double>& length) {
    return length && std::isfinite(*length);
}

}  // namespace

// --- Text ----------------------------------------------------------------------------------------

TextNode::TextNode(std::string string, Font font, RGBA color, double tracking, int lineLimit,
                   const TextMeasurer& measurer)
    : string_(std::move(string)),
      font_(font),
      color_(color),
      tracking_(tracking),
      lineLimit_(lineLimit),
      measurer_(measurer) {}

int TextNode::linesWorthAsking(double height) const {
    // An empty text is one line tall. Lines are at least nearly that tall (it may be rounded up
    // to the pixel grid, by less than a line): twice as many as fit at that height, and two
    // more, are already taller than `height`.
    const double line = measurer_.measure({"", font_, tracking_, 0, std::nullopt}).height;
    if (!(line > 0) || !(height / line < 1e6))
        return 0;
    return 2 * static_cast<int>(std::floor(std::max(height, 0.0) / line)) + 2;
}

TextNode::Layout TextNode::layoutFor(const ProposedSize& proposal) const {
    Layout layout;
    layout.lineLimit = lineLimit_;
    // Offered no width, or any width, text keeps each paragraph on one line: its ideal size.
    if (isFinite(proposal.width)) {
        layout.wrapWidth = std::max(*proposal.width, 0.0);
    }
    TextRequest request{string_, font_, tracking_, layout.lineLimit, layout.wrapWidth};

    // Offered a height, a long text is asked for no more lines than could fit in it, so that
    // what it costs does not grow with its length. Asked for as many lines, a text that has
    // more comes back cut and taller than the height, as the whole text would.
    bool measured = false;
    bool cutShort = false;  // measured with fewer lines than the text has
    if (isFinite(proposal.height)) {
        const int cap = linesWorthAsking(*proposal.height);
        if (cap > 0 && (lineLimit_ == 0 || lineLimit_ > cap)) {
            request.lineLimit = cap;
            layout.metrics = measurer_.measure(request);
            // Not cut, the text has no more lines than that: the answer is the whole text's.
            cutShort = layout.metrics.truncated && layout.metrics.lines == cap &&
                       layout.metrics.height > *proposal.height;
            measured = cutShort || !layout.metrics.truncated;
            request.lineLimit = lineLimit_;
        }
    }
    if (!measured) {
        layout.metrics = measurer_.measure(request);
    }

    // Offered a height, text keeps only the lines that fit, and at least one.
    if (isFinite(proposal.height) && layout.metrics.height > *proposal.height &&
        layout.metrics.lines > 1) {
        double height = *proposal.height;
        double lineHeight = layout.metrics.height / layout.metrics.lines;
        int lines = lineHeight > 0 ? static_cast<int>(std::floor(height / lineHeight)) : 1;
        // Cut short, the height measured is rounded up over fewer lines than the whole text's:
        // the first guess may be a line too few, so the search starts a line higher.
        if (cutShort && lines < std::numeric_limits<int>::max()) {
            ++lines;
        }
        lines = std::clamp(lines, 1, layout.metrics.lines - 1);
        while (true) {
            request.lineLimit = lines;
            TextMetrics metrics = measurer_.measure(request);
            if (metrics.height <= height || lines == 1) {
                layout.lineLimit = lines;
                layout.metrics = metrics;
                break;
            }
            --lines;
        }
    }
    return layout;
}

Size TextNode::sizeThatFits(const ProposedSize& proposal) {
    TextMetrics metrics = layoutFor(proposal).metrics;
    return {metrics.width, metrics.height};
}

PlacedView TextNode::placed() const {
    PlacedView view = placedAs(PlacedView::Type::text);
    Layout layout = layoutFor(placedProposal());
    view.text = PlacedView::TextContent{
        string_, font_, color_, tracking_, layout.lineLimit, layout.wrapWidth, layout.metrics};
    return view;
}

// --- Symbol --------------------------------------------------------------------------------------

SymbolNode::SymbolNode(std::string name, Font font, RGBA color, const TextMeasurer& measurer)
    : name_(std::move(name)), font_(font), color_(color) {
    metrics_ = measurer.measureSymbol(name_, font_);
}

Size SymbolNode::sizeThatFits(const ProposedSize&) {
    if (!metrics_) {
        return {};
    }
    return {metrics_->width, metrics_->height};
}

PlacedView SymbolNode::placed() const {
    PlacedView view = placedAs(PlacedView::Type::image);
    view.symbol = PlacedView::SymbolContent{name_, font_, color_};
    return view;
}

// --- Bitmap --------------------------------------------------------------------------------------

BitmapNode::BitmapNode(std::shared_ptr<const imaging::Bitmap> bitmap, bool resizable,
                       double opacity)
    : bitmap_(std::move(bitmap)), resizable_(resizable), opacity_(opacity) {
    if (bitmap_ && bitmap_->width > 0 && bitmap_->height > 0) {
        natural_ = {static_cast<double>(bitmap_->width), static_cast<double>(bitmap_->height)};
    }
}

Size BitmapNode::sizeThatFits(const ProposedSize& proposal) {
    if (!resizable_) {
        return natural_;
    }
    return {proposal.width.value_or(natural_.width), proposal.height.value_or(natural_.height)};
}

PlacedView BitmapNode::placed() const {
    PlacedView view = placedAs(PlacedView::Type::image);
    view.bitmap = PlacedView::BitmapContent{bitmap_, natural_, opacity_};
    return view;
}

// --- Shape ---------------------------------------------------------------------------------------

ShapeNode::ShapeNode(ShapeDescriptor shape, RGBA fill, bool isColor)
    : shape_(shape), fill_(fill), isColor_(isColor) {}

Size ShapeNode::sizeThatFits(const ProposedSize& proposal) {
    return {proposal.width.value_or(layout_constants::unspecifiedShapeLength),
            proposal.height.value_or(layout_constants::unspecifiedShapeLength)};
}

PlacedView ShapeNode::placed() const {
    PlacedView view = placedAs(isColor_ ? PlacedView::Type::color : PlacedView::Type::shape);
    view.fill = PlacedView::Fill{shape_, fill_};
    return view;
}

// --- Spacer --------------------------------------------------------------------------------------

SpacerNode::SpacerNode(std::optional<double> minLength, std::optional<Axis> axis)
    : minLength_(minLength.value_or(layout_constants::defaultSpacing)), axis_(axis) {}

double SpacerNode::layoutPriority() const {
    return -std::numeric_limits<double>::infinity();
}

Size SpacerNode::sizeThatFits(const ProposedSize& proposal) {
    // Along its stack's axis a spacer takes what it is offered, but never less than its minimum
    // (offered nothing in particular, just the minimum); across it, nothing.
    auto grow = [&](const std::optional<double>& offered) {
        return std::max(offered.value_or(-std::numeric_limits<double>::infinity()), minLength_);
    };
    if (axis_ == Axis::horizontal) {
        return {grow(proposal.width), 0};
    }
    if (axis_ == Axis::vertical) {
        return {0, grow(proposal.height)};
    }
    return {grow(proposal.width), grow(proposal.height)};
}

PlacedView SpacerNode::placed() const {
    return placedAs(PlacedView::Type::spacer);
}

}  // namespace ui::engine
