/*
 * Stores the content function uncalled in a view node; building the view runs none of it.
 */
#include "platform/ui/view/GeometryReader.h"

#include "platform/ui/view/ViewNode.h"

#include <memory>
#include <utility>

namespace ui {

GeometryReader::GeometryReader(std::function<View(const GeometryProxy&)> content)
    : View(std::make_shared<const ViewNode>(
          ViewNode{ViewNode::GeometryReader{std::move(content)}})) {}

}  // namespace ui
