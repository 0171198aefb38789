/*
 * Sizes itself from the proposal alone, then builds, measures and places its content in
 * placeContent, once the frame is known. What that content declares in the shared context
 * therefore appears only after placing.
 */
#include "platform/ui/layout/GeometryReaderNode.h"

#include "platform/ui/layout/LayoutConstants.h"

#include <utility>

namespace ui::engine {

GeometryReaderNode::GeometryReaderNode(std::function<View(const GeometryProxy&)> content,
                                       Environment environment, BuildContext& context)
    : content_(std::move(content)), environment_(std::move(environment)), context_(context) {}

// Offered a width of 100 and no height, the answer is 100 x 0.
Size GeometryReaderNode::sizeThatFits(const ProposedSize& proposal) {
    return {proposal.width.value_or(layout_constants::unspecifiedGeometryReaderLength),
            proposal.height.value_or(layout_constants::unspecifiedGeometryReaderLength)};
}

void GeometryReaderNode::placeContent(const ProposedSize&) {
    View content = content_ ? content_(GeometryProxy{frame().size()}) : View();
    // Each placing replaces the previous child, so the content follows the latest frame.
    child_ = buildContent(content, environment_, context_, Alignment::topLeading);
    ProposedSize offered = ProposedSize::of(frame().size());
    child_->measure(offered);
    child_->place({frame().x, frame().y}, offered);
}

PlacedView GeometryReaderNode::placed() const {
    PlacedView view = placedAs(PlacedView::Type::geometryReader);
    // Until the node has been placed there is no child to report.
    if (child_) {
        view.children.push_back(child_->placed());
    }
    return view;
}

}  // namespace ui::engine
