/*
 * Runs the two layout passes for a node and turns the outcome into a PlacedView tree. Subclasses
 * supply sizeThatFits and placeContent; measure and place wrap them, remembering answers and
 * recording the frame. Placing must come before placed(), which copies the stored frame. The
 * alignment helpers compute origins that parents hand to place.
 */
#include "platform/ui/layout/Node.h"

namespace ui::engine {

namespace {

// Stacks probe each child with a few proposals (0, infinity, a share, the final one); a handful
// of remembered answers covers them.
constexpr std::size_t rememberedMeasurements = 8;

}  // namespace

Size Node::measure(const ProposedSize& proposal) {
    for (const Measurement& measurement : measurements_) {
        if (measurement.proposal == proposal) {
            return measurement.size;
        }
    }
    Size size = sizeThatFits(proposal);
    // Eviction follows insertion, not last use: a ninth distinct proposal drops the first one
    // remembered.
    if (measurements_.size() == rememberedMeasurements) {
        measurements_.erase(measurements_.begin());
    }
    measurements_.push_back({proposal, size});
    return size;
}

void Node::place(Point origin, const ProposedSize& proposal) {
    Size size = measure(proposal);
    // Set before placeContent, because the stacks read frame() there to align their children.
    frame_ = Rect{origin.x, origin.y, size.width, size.height};
    placedProposal_ = proposal;
    placeContent(proposal);
}

PlacedView Node::placedAs(PlacedView::Type type) const {
    PlacedView view;
    view.type = type;
    view.frame = frame_;
    return view;
}

PlacedView ModifierNode::placed() const {
    PlacedView view = placedAs(PlacedView::Type::modifier);
    view.modifier = name_;
    view.children.push_back(child().placed());
    return view;
}

double alignmentOffset(double container, double child, HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::leading:
            return 0;
        case HorizontalAlignment::center:
            // Negative when the child is larger, so it overhangs both sides equally: 100 and 120
            // give -10.
            return (container - child) / 2;
        case HorizontalAlignment::trailing:
            return container - child;
    }
    return 0;
}

double alignmentOffset(double container, double child, VerticalAlignment alignment) {
    switch (alignment) {
        case VerticalAlignment::top:
            return 0;
        case VerticalAlignment::center:
            return (container - child) / 2;
        case VerticalAlignment::bottom:
            return container - child;
    }
    return 0;
}

Point alignedOrigin(const Rect& container, Size childSize, Alignment alignment) {
    // Frames are absolute, hence the added origin: x 10, width 100 and a centred child 40 wide
    // give 40.
    return {container.x + alignmentOffset(container.width, childSize.width, alignment.horizontal),
            container.y + alignmentOffset(container.height, childSize.height, alignment.vertical)};
}

}  // namespace ui::engine
