/*
 * Holds the label as a nested view that flattening leaves closed, so a link is one child.
 */
#include "platform/ui/view/Link.h"

#include "platform/ui/view/ViewNode.h"

#include <memory>
#include <utility>

namespace ui {

Link::Link(std::string url, const View& label, std::string title)
    : View(std::make_shared<const ViewNode>(
          ViewNode{ViewNode::Link{std::move(url), label, std::move(title)}})) {}

}  // namespace ui
