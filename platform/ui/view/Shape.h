#pragma once

#include "platform/appearance/Color.h"
#include "platform/ui/view/ShapeDescriptor.h"
#include "platform/ui/view/View.h"

namespace ui {

// A shape fills whatever it is offered (10 points in an axis offered nothing in particular), in
// the environment's foreground style unless filled with a colour. Shapes also serve as clips and
// as backgrounds: `clipShape(RoundedRectangle(6, RoundedCornerStyle::continuous))`.
class Shape : public View {
  public:
    const ShapeDescriptor& descriptor() const;
    // This shape filled with `color`.
    View fill(const Color& color) const;

  protected:
    explicit Shape(const ShapeDescriptor& descriptor);
};

class Rectangle : public Shape {
  public:
    Rectangle();
};

// A rectangle with rounded corners; the platform's default corner style is circular.
class RoundedRectangle : public Shape {
  public:
    explicit RoundedRectangle(double cornerRadius,
                              RoundedCornerStyle style = RoundedCornerStyle::circular);
};

// A rectangle whose shorter sides are half circles.
class Capsule : public Shape {
  public:
    Capsule();
};

}  // namespace ui
