#include "platform/ui/layout/FrameNodes.h"

#include <algorithm>
#include <limits>

namespace ui::engine {

// --- Fixed frame ---------------------------------------------------------------------------------

FixedFrameNode::FixedFrameNode(std::unique_ptr<Node> child,
                               const ViewNode::FixedFrameModifier& modifier)
    : ModifierNode(std::move(child), modifier.name()),
      width_(modifier.width),
      height_(modifier.height),
      alignment_(modifier.alignment) {}

ProposedSize FixedFrameNode::childProposal(const ProposedSize& proposal) const {
    return {width_ ? width_ : proposal.width, height_ ? height_ : proposal.height};
}

Size FixedFrameNode::sizeThatFits(const ProposedSize& proposal) {
    if (width_ && height_) {
        return {*width_, *height_};
    }
    Size content = child().measure(childProposal(proposal));
    return {width_.value_or(content.width), height_.value_or(content.height)};
}

void FixedFrameNode::placeContent(const ProposedSize& proposal) {
    // The content gets the same proposal as when the frame was sized, and is aligned inside.
    ProposedSize placing = childProposal(proposal);
    Size content = child().measure(placing);
    child().place(alignedOrigin(frame(), content, alignment_), placing);
}

// --- Flexible frame ------------------------------------------------------------------------------

namespace {

struct AxisBounds {
    std::optional<double> min;
    std::optional<double> ideal;
    std::optional<double> max;
};

// A length kept within whichever bounds are given.
double clampToBounds(double length, const AxisBounds& bounds) {
    if (bounds.min) {
        length = std::max(length, *bounds.min);
    }
    if (bounds.max) {
        length = std::min(length, *bounds.max);
    }
    return length;
}

// The frame's length decided without asking the content: offered a length with both a minimum
// and a maximum, the offer kept within them; offered nothing in particular, the ideal length.
std::optional<double> lengthWithoutContent(std::optional<double> offered,
                                           const AxisBounds& bounds) {
    if (offered) {
        if (bounds.min && bounds.max) {
            return clampToBounds(*offered, bounds);
        }
        return std::nullopt;
    }
    return bounds.ideal;
}

// What the content is offered: the offer (or the ideal length) kept within the bounds.
std::optional<double> contentOffer(std::optional<double> offered, const AxisBounds& bounds) {
    std::optional<double> length = offered ? offered : bounds.ideal;
    if (!length) {
        return std::nullopt;
    }
    return clampToBounds(*length, bounds);
}

// The frame's length from the content's answer `content` to the offer `offer`.
double lengthFromContent(std::optional<double> offer, double content, const AxisBounds& bounds) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (bounds.min && bounds.max) {
        return clampToBounds(content, bounds);
    }
    if (bounds.min) {
        // At least the minimum; the content may not push it beyond the offer.
        return std::max(std::min(offer.value_or(infinity), content), *bounds.min);
    }
    if (bounds.max) {
        // At most the maximum; the frame takes the offer when the content is smaller, and grows
        // with content that is larger.
        return std::min(std::max(offer.value_or(-infinity), content), *bounds.max);
    }
    return content;
}

}  // namespace

FlexibleFrameNode::FlexibleFrameNode(std::unique_ptr<Node> child,
                                     const ViewNode::FlexibleFrameModifier& modifier)
    : ModifierNode(std::move(child), modifier.name()), bounds_(modifier.bounds) {}

Size FlexibleFrameNode::sizeThatFits(const ProposedSize& proposal) {
    AxisBounds horizontal{bounds_.minWidth, bounds_.idealWidth, bounds_.maxWidth};
    AxisBounds vertical{bounds_.minHeight, bounds_.idealHeight, bounds_.maxHeight};

    std::optional<double> width = lengthWithoutContent(proposal.width, horizontal);
    std::optional<double> height = lengthWithoutContent(proposal.height, vertical);
    if (width && height) {
        return {*width, *height};
    }
    ProposedSize offer{contentOffer(proposal.width, horizontal),
                       contentOffer(proposal.height, vertical)};
    Size content = child().measure(offer);
    return {width ? *width : lengthFromContent(offer.width, content.width, horizontal),
            height ? *height : lengthFromContent(offer.height, content.height, vertical)};
}

void FlexibleFrameNode::placeContent(const ProposedSize&) {
    // Placing, the content is offered the frame's final size and aligned inside.
    ProposedSize placing = ProposedSize::of(frame().size());
    Size content = child().measure(placing);
    child().place(alignedOrigin(frame(), content, bounds_.alignment), placing);
}

}  // namespace ui::engine
