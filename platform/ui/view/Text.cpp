/*
 * Moves the string unchanged into a text node; wrapping and truncation are left to layout.
 */
#include "platform/ui/view/Text.h"

#include "platform/ui/view/ViewNode.h"

#include <memory>
#include <utility>

namespace ui {

Text::Text(std::string string)
    : View(std::make_shared<const ViewNode>(ViewNode{ViewNode::Text{std::move(string)}})) {}

}  // namespace ui
