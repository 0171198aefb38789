/*
 * Wraps a list of children in one node, which flattenViews later opens up.
 */
#include "platform/ui/view/Group.h"

#include "platform/ui/view/ViewNode.h"

#include <memory>

namespace ui {

Group::Group(std::vector<View> children)
    : View(std::make_shared<const ViewNode>(ViewNode{ViewNode::Group{std::move(children)}})) {}

}  // namespace ui
