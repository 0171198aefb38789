#pragma once

#include "platform/ui/view/View.h"

#include <string>

namespace ui {

// Its label, laid out and drawn as is, made clickable: a click inside opens `url`. A link inside
// another, or drawn later over it, takes the click. Its title names it to people who cannot see
// it; without one, the texts of its label do.
class Link : public View {
  public:
    Link(std::string url, const View& label, std::string title = {});
};

}  // namespace ui
