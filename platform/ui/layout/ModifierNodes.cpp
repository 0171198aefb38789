/*
 * Nodes that wrap a child and adjust its proposal, its position or what is reported about it.
 * Measuring hands the child a proposal and derives the node's size from the answer; placing
 * derives the child's proposal in the same way, so that both steps agree; placed() then gathers
 * the result. Padding and aspect ratio change the proposal, while the other nodes pass it to their
 * main child as it came.
 */
#include "platform/ui/layout/ModifierNodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ui::engine {

// --- Padding -------------------------------------------------------------------------------------

PaddingNode::PaddingNode(std::unique_ptr<Node> child, const ViewNode::PaddingModifier& modifier)
    : ModifierNode(std::move(child), modifier.name()), insets_(modifier.insets) {}

// An axis offered nothing stays that way, and insets larger than the offer leave zero, not a
// negative length: with 8 on each side, 100 becomes 84 and 10 becomes 0.
ProposedSize PaddingNode::inset(const ProposedSize& proposal) const {
    auto shrink = [](std::optional<double> length, double by) -> std::optional<double> {
        if (!length) {
            return std::nullopt;
        }
        return std::max(*length - by, 0.0);
    };
    return {shrink(proposal.width, insets_.leading + insets_.trailing),
            shrink(proposal.height, insets_.top + insets_.bottom)};
}

// The insets are added back whole, so the node can exceed its offer: offered 10 with 8 on each
// side, a child of zero width still gives 16.
Size PaddingNode::sizeThatFits(const ProposedSize& proposal) {
    Size content = child().measure(inset(proposal));
    return {content.width + insets_.leading + insets_.trailing,
            content.height + insets_.top + insets_.bottom};
}

void PaddingNode::placeContent(const ProposedSize& proposal) {
    child().place({frame().x + insets_.leading, frame().y + insets_.top}, inset(proposal));
}

// --- Background and overlay ----------------------------------------------------------------------

SecondaryViewNode::SecondaryViewNode(std::unique_ptr<Node> primary, std::unique_ptr<Node> secondary,
                                     const ViewNode::SecondaryViewModifier& modifier)
    : ModifierNode(std::move(primary), modifier.name()),
      secondary_(std::move(secondary)),
      alignment_(modifier.alignment),
      placement_(modifier.placement) {}

// The primary view alone decides the size; the secondary is not even measured until placing.
Size SecondaryViewNode::sizeThatFits(const ProposedSize& proposal) {
    return child().measure(proposal);
}

void SecondaryViewNode::placeContent(const ProposedSize& proposal) {
    child().place({frame().x, frame().y}, proposal);
    ProposedSize offered = ProposedSize::of(frame().size());
    // The secondary is offered the final frame. Should it answer with another size, it is aligned
    // against that frame and may reach beyond it.
    Size size = secondary_->measure(offered);
    secondary_->place(alignedOrigin(frame(), size, alignment_), offered);
}

PlacedView SecondaryViewNode::placed() const {
    PlacedView view = ModifierNode::placed();
    PlacedView secondary = secondary_->placed();
    // Children are kept in painting order: a background before its view, an overlay after.
    if (placement_ == ViewNode::SecondaryViewModifier::Placement::background) {
        secondary.role = PlacedView::Role::background;
        view.children.insert(view.children.begin(), std::move(secondary));
    } else {
        secondary.role = PlacedView::Role::overlay;
        view.children.push_back(std::move(secondary));
    }
    return view;
}

// --- Clip ----------------------------------------------------------------------------------------

ClipNode::ClipNode(std::unique_ptr<Node> child, const ViewNode::ClipModifier& modifier)
    : ModifierNode(std::move(child), modifier.name()),
      shape_(modifier.shape),
      antialiased_(modifier.antialiased) {}

Size ClipNode::sizeThatFits(const ProposedSize& proposal) {
    return child().measure(proposal);
}

void ClipNode::placeContent(const ProposedSize& proposal) {
    child().place({frame().x, frame().y}, proposal);
}

// The clip is only recorded in the result and changes neither size nor position. With no shape
// given, a default-constructed descriptor stands in.
PlacedView ClipNode::placed() const {
    PlacedView view = ModifierNode::placed();
    view.clip = PlacedView::Clip{shape_.value_or(ShapeDescriptor{}), antialiased_};
    return view;
}

// --- Aspect ratio --------------------------------------------------------------------------------

AspectRatioNode::AspectRatioNode(std::unique_ptr<Node> child,
                                 const ViewNode::AspectRatioModifier& modifier)
    : ModifierNode(std::move(child), modifier.name()),
      ratio_(modifier.ratio),
      mode_(modifier.mode) {}

// Scales a shape to the offer on both axes by one factor. With a ratio of 2 and an offer of 100 x
// 100, the shape is 2 x 1 and the scales are 50 and 100: fit takes 50 and offers 100 x 50, fill
// takes 100 and offers 200 x 100.
ProposedSize AspectRatioNode::contentProposal(const ProposedSize& proposal) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (!proposal.width && !proposal.height) {
        return proposal;
    }
    // The shape to scale: the given ratio, or the content's own ideal size.
    Size shape = ratio_ && std::isfinite(*ratio_) && *ratio_ > 0
                     ? Size{*ratio_, 1}
                     : child().measure(ProposedSize::unspecified());
    // Comparisons with NaN are false, so the negated test also turns NaN away, along with zero,
    // negative and infinite sides. It also guards the divisions below.
    if (!(shape.width > 0 && shape.height > 0 && std::isfinite(shape.width) &&
          std::isfinite(shape.height))) {
        return proposal;  // no ratio to keep
    }
    // An axis offered nothing in particular does not limit the scale.
    double scaleX = proposal.width ? std::max(*proposal.width, 0.0) / shape.width : infinity;
    double scaleY = proposal.height ? std::max(*proposal.height, 0.0) / shape.height : infinity;
    // With a ratio of 2, a width of 100 and a free height, fit uses the width's scale of 50, while
    // fill picks the infinite one.
    double scale = mode_ == ContentMode::fill ? std::max(scaleX, scaleY) : std::min(scaleX, scaleY);
    if (std::isinf(scale)) {
        return {infinity, infinity};
    }
    return {shape.width * scale, shape.height * scale};
}

Size AspectRatioNode::sizeThatFits(const ProposedSize& proposal) {
    return child().measure(contentProposal(proposal));
}

void AspectRatioNode::placeContent(const ProposedSize& proposal) {
    ProposedSize offered = contentProposal(proposal);
    // The content may not take the size it is offered, so its own answer is what gets centred in
    // the frame.
    Size size = child().measure(offered);
    child().place(alignedOrigin(frame(), size, Alignment::center), offered);
}

// --- Link ----------------------------------------------------------------------------------------

LinkNode::LinkNode(std::unique_ptr<Node> label, std::string url, std::string title)
    : UnaryNode(std::move(label)), url_(std::move(url)), title_(std::move(title)) {}

Size LinkNode::sizeThatFits(const ProposedSize& proposal) {
    return child().measure(proposal);
}

void LinkNode::placeContent(const ProposedSize& proposal) {
    child().place({frame().x, frame().y}, proposal);
}

PlacedView LinkNode::placed() const {
    PlacedView view = placedAs(PlacedView::Type::link);
    view.url = url_;
    // An empty title leaves the field unset.
    if (!title_.empty()) {
        view.title = title_;
    }
    view.children.push_back(child().placed());
    return view;
}

// --- Layout priority -----------------------------------------------------------------------------

LayoutPriorityNode::LayoutPriorityNode(std::unique_ptr<Node> child, double priority)
    : UnaryNode(std::move(child)), priority_(priority) {}

// The priority plays no part in measuring or placing here; both go straight through to the child.
Size LayoutPriorityNode::sizeThatFits(const ProposedSize& proposal) {
    return child().measure(proposal);
}

void LayoutPriorityNode::placeContent(const ProposedSize& proposal) {
    child().place({frame().x, frame().y}, proposal);
}

}  // namespace ui::engine
