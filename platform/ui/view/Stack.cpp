/*
 * Builds the three stack kinds as one node type told apart by its kind. The shorter constructors
 * fill in centre alignment and absent spacing and delegate to the longest one, which hands
 * everything to makeStack. The stack classes hold nothing but View's node pointer, so copying one
 * into a vector of views loses nothing.
 */
#include "platform/ui/view/Stack.h"

#include "platform/ui/view/ViewNode.h"

#include <memory>
#include <utility>

namespace ui {

namespace {

View makeStack(ViewNode::Stack::Kind kind, Alignment alignment, std::optional<double> spacing,
               std::vector<View> children) {
    return View(std::make_shared<const ViewNode>(
        ViewNode{ViewNode::Stack{kind, alignment, spacing, std::move(children)}}));
}

}  // namespace

HStack::HStack(std::vector<View> children)
    : HStack(VerticalAlignment::center, std::nullopt, std::move(children)) {}

HStack::HStack(VerticalAlignment alignment, std::vector<View> children)
    : HStack(alignment, std::nullopt, std::move(children)) {}

// The horizontal centre is only a filler, since an HStack reads just the vertical part.
HStack::HStack(VerticalAlignment alignment, std::optional<double> spacing,
               std::vector<View> children)
    : View(makeStack(ViewNode::Stack::Kind::hstack,
                     Alignment{HorizontalAlignment::center, alignment}, spacing,
                     std::move(children))) {}

VStack::VStack(std::vector<View> children)
    : VStack(HorizontalAlignment::center, std::nullopt, std::move(children)) {}

VStack::VStack(HorizontalAlignment alignment, std::vector<View> children)
    : VStack(alignment, std::nullopt, std::move(children)) {}

VStack::VStack(HorizontalAlignment alignment, std::optional<double> spacing,
               std::vector<View> children)
    : View(makeStack(ViewNode::Stack::Kind::vstack, Alignment{alignment, VerticalAlignment::center},
                     spacing, std::move(children))) {}

ZStack::ZStack(std::vector<View> children) : ZStack(Alignment::center, std::move(children)) {}

// Layers overlap, so there is no spacing to set and the field stays absent.
ZStack::ZStack(Alignment alignment, std::vector<View> children)
    : View(makeStack(ViewNode::Stack::Kind::zstack, alignment, std::nullopt, std::move(children))) {
}

}  // namespace ui
