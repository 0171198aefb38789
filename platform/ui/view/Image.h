#pragma once

#include "platform/imaging/Bitmap.h"
#include "platform/ui/view/View.h"

#include <memory>
#include <string>

namespace ui {

// A picture: a decoded bitmap, shown at its natural size (one point per pixel) unless made
// resizable, or a system symbol drawn at the environment's font size and weight in the
// foreground style.
class Image : public View {
  public:
    // A missing bitmap draws nothing and measures 0 x 0.
    explicit Image(std::shared_ptr<const imaging::Bitmap> bitmap);
    static Image systemName(std::string name);

    // Stretches the bitmap to whatever size it is offered; pair with aspectRatio to keep its
    // proportions. No effect on a symbol.
    Image resizable() const;

  private:
    explicit Image(View view);
};

}  // namespace ui
