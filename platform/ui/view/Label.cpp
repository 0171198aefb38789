/*
 * Keeps title and symbol name in one node, so a label counts as a single child of its parent.
 */
#include "platform/ui/view/Label.h"

#include "platform/ui/view/ViewNode.h"

#include <memory>
#include <utility>

namespace ui {

Label::Label(std::string title, std::string systemImage)
    : View(std::make_shared<const ViewNode>(
          ViewNode{ViewNode::Label{std::move(title), std::move(systemImage)}})) {}

}  // namespace ui
