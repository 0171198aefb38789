#pragma once

#include "platform/ui/view/View.h"

#include <functional>

namespace ui {

struct GeometryProxy;

// Takes the whole size it is offered (0 in an axis offered nothing in particular) and builds its
// content from that size, placed at its top-leading corner.
class GeometryReader : public View {
  public:
    explicit GeometryReader(std::function<View(const GeometryProxy&)> content);
};

}  // namespace ui
