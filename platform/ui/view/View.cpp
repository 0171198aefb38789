/*
 * Implements a view as a shared pointer to a const node; a modifier puts a copy of the view inside
 * a new node and returns that. The original is untouched, and chains nest outward: in
 * text.padding(4).opacity(0.5) the opacity node holds the padding node, which holds the text.
 * Frame lengths and padding are cleaned up before they are stored, so the node records keep their
 * promised ranges.
 */
#include "platform/ui/view/View.h"

#include "platform/ui/view/Shape.h"
#include "platform/ui/view/ViewNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

namespace {

// The argument's type must be one of the alternatives of ViewNode's variant, or this does not
// compile.
View make(auto node) {
    return View(std::make_shared<const ViewNode>(ViewNode{std::move(node)}));
}

// One empty node serves every default view; a function-local static is built on first use, so
// views created during static initialisation can rely on it.
const std::shared_ptr<const ViewNode>& emptyNode() {
    static const auto node = std::make_shared<const ViewNode>(ViewNode{ViewNode::Empty{}});
    return node;
}

// A fixed frame drops lengths it cannot honour.
std::optional<double> validLength(std::optional<double> length) {
    // 0 is a valid length and is kept; -5, NaN or infinity become absent, which leaves that axis
    // to the content.
    if (length && (*length < 0 || !std::isfinite(*length))) {
        return std::nullopt;
    }
    return length;
}

// Bounds in non-decreasing order: min at least 0, ideal at least min, max at least ideal. A
// minimum or ideal length must be finite and a maximum may be infinite (no limit); others are
// dropped.
void normaliseAxis(std::optional<double>& min, std::optional<double>& ideal,
                   std::optional<double>& max) {
    if (min && !std::isfinite(*min)) {
        min.reset();
    }
    if (ideal && !std::isfinite(*ideal)) {
        ideal.reset();
    }
    // Only NaN is tested, since infinity is a legal maximum; left in, NaN would pass through
    // std::max below.
    if (max && std::isnan(*max)) {
        max.reset();
    }
    // The clamps run upward because each relies on the one before: min 50, ideal 20, max 30
    // becomes 50, 50, 50.
    if (min) {
        min = std::max(*min, 0.0);
    }
    if (ideal) {
        ideal = std::max(*ideal, min.value_or(0));
    }
    if (max) {
        // With no ideal the maximum is held to the minimum, and with neither to 0.
        max = std::max(*max, ideal.value_or(min.value_or(0)));
    }
}

// Insets that are not finite count as none.
EdgeInsets finiteInsets(const EdgeInsets& insets) {
    // Negative insets are finite and so stay as given.
    auto finite = [](double length) { return std::isfinite(length) ? length : 0.0; };
    return {finite(insets.top), finite(insets.leading), finite(insets.bottom),
            finite(insets.trailing)};
}

}  // namespace

View::View() : node_(emptyNode()) {}

View::View(const Color& color)
    : View(make(ViewNode::Shape{ShapeDescriptor{}, color, /*isColor=*/true})) {}

// A null pointer becomes the empty node, so node() can dereference without a check.
View::View(std::shared_ptr<const ViewNode> node) : node_(node ? std::move(node) : emptyNode()) {}

View View::frame(std::optional<double> width, std::optional<double> height,
                 Alignment alignment) const {
    return make(
        ViewNode::FixedFrameModifier{*this, validLength(width), validLength(height), alignment});
}

View View::frame(const FlexibleFrame& bounds) const {
    FlexibleFrame normalised = bounds;
    normaliseAxis(normalised.minWidth, normalised.idealWidth, normalised.maxWidth);
    normaliseAxis(normalised.minHeight, normalised.idealHeight, normalised.maxHeight);
    return make(ViewNode::FlexibleFrameModifier{*this, normalised});
}

View View::padding(double length) const {
    return padding(Edges::all, length);
}

View View::padding(Edges edges, double length) const {
    return padding(EdgeInsets::of(edges, length));
}

View View::padding(const EdgeInsets& insets) const {
    return make(ViewNode::PaddingModifier{*this, finiteInsets(insets)});
}

View View::background(const View& view, Alignment alignment) const {
    return make(ViewNode::SecondaryViewModifier{
        *this, view, alignment, ViewNode::SecondaryViewModifier::Placement::background});
}

View View::background(const Color& style, const Shape& shape) const {
    return background(shape.fill(style));
}

View View::overlay(const View& view, Alignment alignment) const {
    return make(ViewNode::SecondaryViewModifier{
        *this, view, alignment, ViewNode::SecondaryViewModifier::Placement::overlay});
}

View View::clipped(bool antialiased) const {
    return make(ViewNode::ClipModifier{*this, std::nullopt, antialiased});
}

View View::clipShape(const Shape& shape, bool antialiased) const {
    return make(ViewNode::ClipModifier{*this, shape.descriptor(), antialiased});
}

View View::foregroundStyle(const Color& color) const {
    // Only one value is set per modifier; the absent ones leave the surrounding environment as it
    // is.
    ViewNode::EnvironmentModifier modifier;
    modifier.content = *this;
    modifier.foreground = color;
    return make(std::move(modifier));
}

View View::font(const Font& font) const {
    ViewNode::EnvironmentModifier modifier;
    modifier.content = *this;
    modifier.font = font;
    return make(std::move(modifier));
}

View View::lineLimit(std::optional<int> limit) const {
    ViewNode::EnvironmentModifier modifier;
    modifier.content = *this;
    // The field is an optional of an optional. Assigning limit sets the outer one even when limit
    // is absent, so lineLimit(std::nullopt) inside lineLimit(2) means unlimited; a literal
    // std::nullopt assigned here would instead clear the outer one and inherit the 2.
    modifier.lineLimit = limit;
    return make(std::move(modifier));
}

View View::tracking(double points) const {
    ViewNode::EnvironmentModifier modifier;
    modifier.content = *this;
    modifier.tracking = points;
    return make(std::move(modifier));
}

View View::opacity(double value) const {
    return make(ViewNode::OpacityModifier{*this, value});
}

View View::layoutPriority(double priority) const {
    return make(ViewNode::LayoutPriorityModifier{*this, priority});
}

View View::aspectRatio(std::optional<double> ratio, ContentMode mode) const {
    return make(ViewNode::AspectRatioModifier{*this, ratio, mode});
}

View View::widgetURL(std::string url) const {
    return make(ViewNode::WidgetURLModifier{*this, std::move(url)});
}

View View::containerBackground(const View& background) const {
    return make(ViewNode::ContainerBackgroundModifier{*this, background});
}

}  // namespace ui
