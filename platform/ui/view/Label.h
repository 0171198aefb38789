#pragma once

#include "platform/ui/view/View.h"

#include <string>

namespace ui {

// A system symbol followed by a title, side by side and centred on each other, both in the
// environment's font and foreground style. An unknown symbol leaves the title alone.
class Label : public View {
  public:
    Label(std::string title, std::string systemImage);
};

}  // namespace ui
