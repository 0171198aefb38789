#pragma once

#include "platform/ui/view/View.h"

#include <optional>
#include <vector>

namespace ui {

// Children side by side, leading to trailing, aligned vertically. Spacing separates every
// adjacent pair (absent: the default spacing); free width goes to spacers and flexible children.
class HStack : public View {
  public:
    explicit HStack(std::vector<View> children);
    HStack(VerticalAlignment alignment, std::vector<View> children);
    HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
};

// Children one below the other, top to bottom, aligned horizontally.
class VStack : public View {
  public:
    explicit VStack(std::vector<View> children);
    VStack(HorizontalAlignment alignment, std::vector<View> children);
    VStack(HorizontalAlignment alignment, std::optional<double> spacing,
           std::vector<View> children);
};

// Children on top of each other, later ones in front, each aligned in the stack.
class ZStack : public View {
  public:
    explicit ZStack(std::vector<View> children);
    ZStack(Alignment alignment, std::vector<View> children);
};

}  // namespace ui
