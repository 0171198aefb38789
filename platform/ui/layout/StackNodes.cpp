#include "platform/ui/layout/StackNodes.h"

#include "platform/ui/layout/StackDistribution.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui::engine {

// --- HStack and VStack ---------------------------------------------------------------------------

AxisStackNode::AxisStackNode(PlacedView::Type type, Axis axis, Alignment alignment, double spacing,
                             std::vector<std::unique_ptr<Node>> children)
    : type_(type),
      axis_(axis),
      alignment_(alignment),
      spacing_(spacing),
      children_(std::move(children)) {}

AxisStackNode::Arrangement AxisStackNode::arrange(const ProposedSize& proposal) {
    Arrangement arrangement;
    std::size_t count = children_.size();
    if (count == 0) {
        return arrangement;
    }
    arrangement.proposals.resize(count);
    arrangement.sizes.resize(count);
    Axis minorAxis = otherAxis(axis_);
    std::optional<double> major = proposal.along(axis_);
    std::optional<double> minor = proposal.along(minorAxis);
    // 1. The spacing separates every adjacent pair; children share what is left.
    double totalSpacing = spacing_ * static_cast<double>(count - 1);

    auto offer = [&](std::size_t index, std::optional<double> length) {
        ProposedSize childProposal = ProposedSize::axes(axis_, length, minor);
        arrangement.proposals[index] = childProposal;
        arrangement.sizes[index] = children_[index]->measure(childProposal);
        return along(arrangement.sizes[index], axis_);
    };

    if (!major || std::isinf(*major)) {
        // Offered no length, or any length, every child takes its ideal or maximum length.
        for (std::size_t i = 0; i < count; ++i) {
            offer(i, major);
        }
    } else {
        // Offered a length: each child's range along the axis is its answer to 0 (its minimum)
        // and to infinity (its maximum), with the stack's proposal across; steps 2 to 5 share the
        // length out (see distributeStackSpace).
        std::vector<StackChild> ranges(count);
        for (std::size_t i = 0; i < count; ++i) {
            Node& child = *children_[i];
            ranges[i].min = along(child.measure(ProposedSize::axes(axis_, 0.0, minor)), axis_);
            ranges[i].max = along(child.measure(ProposedSize::axes(
                                      axis_, std::numeric_limits<double>::infinity(), minor)),
                                  axis_);
            ranges[i].priority = child.layoutPriority();
            ranges[i].isSpacer = ranges[i].priority == -std::numeric_limits<double>::infinity();
        }
        distributeStackSpace(ranges, *major - totalSpacing, [&](std::size_t index, double length) {
            return offer(index, length);
        });
    }

    // 6. Across its axis the stack is as large as its largest child; 7. along it, the children
    //    and the spacing add up, which may exceed the offer.
    double majorLength = totalSpacing;
    double minorLength = 0;
    for (const Size& size : arrangement.sizes) {
        majorLength += along(size, axis_);
        minorLength = std::max(minorLength, along(size, minorAxis));
    }
    arrangement.size = sizeAlong(axis_, majorLength, minorLength);
    return arrangement;
}

Size AxisStackNode::sizeThatFits(const ProposedSize& proposal) {
    return arrange(proposal).size;
}

double AxisStackNode::minorOffset(double container, double child) const {
    return axis_ == Axis::horizontal ? alignmentOffset(container, child, alignment_.vertical)
                                     : alignmentOffset(container, child, alignment_.horizontal);
}

void AxisStackNode::placeContent(const ProposedSize& proposal) {
    Axis minorAxis = otherAxis(axis_);
    // Placing, the stack offers its own size across its axis where it was offered none, so
    // children that stretch across (maxWidth: infinity in a VStack) fill the stack.
    ProposedSize placing = proposal;
    if (!placing.along(minorAxis)) {
        placing =
            ProposedSize::axes(axis_, proposal.along(axis_), along(frame().size(), minorAxis));
    }
    Arrangement arrangement = arrange(placing);

    const Rect& bounds = frame();
    double majorOrigin = axis_ == Axis::horizontal ? bounds.x : bounds.y;
    double minorOrigin = axis_ == Axis::horizontal ? bounds.y : bounds.x;
    double minorLength = along(bounds.size(), minorAxis);
    // Should the arrangement differ from the measured size, it is centred in the frame.
    double cursor =
        majorOrigin + (along(bounds.size(), axis_) - along(arrangement.size, axis_)) / 2;

    // 6. Each child is aligned across the stack; 7. along it, children follow in declaration
    //    order with the spacing between them.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        const Size& size = arrangement.sizes[i];
        double across = minorOrigin + minorOffset(minorLength, along(size, minorAxis));
        Point origin = axis_ == Axis::horizontal ? Point{cursor, across} : Point{across, cursor};
        children_[i]->place(origin, arrangement.proposals[i]);
        cursor += along(size, axis_) + spacing_;
    }
}

PlacedView AxisStackNode::placed() const {
    PlacedView view = placedAs(type_);
    for (const auto& child : children_) {
        view.children.push_back(child->placed());
    }
    return view;
}

// --- ZStack --------------------------------------------------------------------------------------

ZStackNode::ZStackNode(Alignment alignment, std::vector<std::unique_ptr<Node>> children)
    : alignment_(alignment), children_(std::move(children)) {}

Size ZStackNode::sizeThatFits(const ProposedSize& proposal) {
    // The stack is as large as its children of the highest priority.
    double highest = -std::numeric_limits<double>::infinity();
    for (const auto& child : children_) {
        highest = std::max(highest, child->layoutPriority());
    }
    Size size;
    for (const auto& child : children_) {
        Size childSize = child->measure(proposal);
        if (child->layoutPriority() == highest) {
            size.width = std::max(size.width, childSize.width);
            size.height = std::max(size.height, childSize.height);
        }
    }
    return size;
}

void ZStackNode::placeContent(const ProposedSize&) {
    ProposedSize placing = ProposedSize::of(frame().size());
    for (const auto& child : children_) {
        Size size = child->measure(placing);
        child->place(alignedOrigin(frame(), size, alignment_), placing);
    }
}

PlacedView ZStackNode::placed() const {
    PlacedView view = placedAs(PlacedView::Type::zstack);
    for (const auto& child : children_) {
        view.children.push_back(child->placed());
    }
    return view;
}

}  // namespace ui::engine
