#pragma once

#include "platform/ui/view/View.h"

#include <optional>

namespace ui {

// Free space along the axis of the stack around it (both axes outside a stack), never shorter
// than its minimum length (absent: the default spacing). Stacks size spacers after every other
// child, so they take what is left.
class Spacer : public View {
  public:
    Spacer();
    explicit Spacer(std::optional<double> minLength);
};

}  // namespace ui
