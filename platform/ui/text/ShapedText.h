#pragma once

namespace ui {

// A text as a measurer shaped it, for the renderer that goes with that measurer to draw as it
// was measured, without shaping it again. Layout and display lists only hand it on.
class ShapedText {
  public:
    virtual ~ShapedText() = default;
};

}  // namespace ui
