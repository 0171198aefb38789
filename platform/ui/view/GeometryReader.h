#pragma once

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/view/View.h"

#include <functional>

namespace ui {

// What a GeometryReader's content learns about the reader.
struct GeometryProxy {
    Size size;
};

// Takes the whole size it is offered (0 in an axis offered nothing in particular) and builds its
// content from that size, placed at its top-leading corner.
class GeometryReader : public View {
  public:
    explicit GeometryReader(std::function<View(const GeometryProxy&)> content);
};

}  // namespace ui
