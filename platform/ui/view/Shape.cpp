/*
 * Builds shape nodes from an outline; the subclasses only choose the descriptor, and filling
 * yields a plain view with the same outline.
 */
#include "platform/ui/view/Shape.h"

#include "platform/ui/view/ViewNode.h"

#include <cmath>
#include <memory>

namespace ui {

Shape::Shape(const ShapeDescriptor& descriptor)
    : View(std::make_shared<const ViewNode>(
          ViewNode{ViewNode::Shape{descriptor, std::nullopt, false}})) {}

// std::get throws unless the node holds a Shape, which the constructor above puts there.
const ShapeDescriptor& Shape::descriptor() const {
    return std::get<ViewNode::Shape>(node().content).shape;
}

View Shape::fill(const Color& color) const {
    return View(
        std::make_shared<const ViewNode>(ViewNode{ViewNode::Shape{descriptor(), color, false}}));
}

Rectangle::Rectangle() : Shape(ShapeDescriptor{}) {}

// Infinite or NaN radii become 0 before std::max, which would let NaN through; -4 also becomes 0.
RoundedRectangle::RoundedRectangle(double cornerRadius, RoundedCornerStyle style)
    : Shape(ShapeDescriptor{ShapeDescriptor::Kind::roundedRectangle,
                            std::isfinite(cornerRadius) ? std::max(cornerRadius, 0.0) : 0.0,
                            style}) {}

Capsule::Capsule()
    : Shape(ShapeDescriptor{ShapeDescriptor::Kind::capsule, 0, RoundedCornerStyle::circular}) {}

}  // namespace ui
