#pragma once

#include "platform/ui/view/View.h"

#include <string>

namespace ui {

// A text, shown verbatim in the environment's font, foreground style, tracking and line limit.
// Offered a width, it wraps at word boundaries; lines beyond the limit, or beyond an offered
// height, are cut and the last kept line ends in "…".
class Text : public View {
  public:
    explicit Text(std::string string);
};

}  // namespace ui
