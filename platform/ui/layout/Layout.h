#pragma once

#include "platform/appearance/Appearance.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/layout/PlacedView.h"
#include "platform/ui/text/TextMeasurer.h"
#include "platform/ui/view/View.h"

#include <optional>
#include <string>

namespace ui {

// A view tree laid out on a canvas.
struct LaidOutTree {
    Size canvas;
    Appearance appearance = Appearance::light;
    PlacedView root;
    // Fills the canvas behind the root, when a view declared one.
    std::optional<PlacedView> containerBackground;
    // Opened by a click outside every link, when a view declared one.
    std::optional<std::string> widgetURL;
};

// Lays out `root` on a canvas: the root is offered the whole canvas and centred on it should it
// choose another size. Colours are resolved for `appearance`; text and symbols are measured by
// `measurer`. Never fails: any tree gets frames, overflowing the canvas where it must.
LaidOutTree layoutTree(const View& root, Size canvas, Appearance appearance,
                       const TextMeasurer& measurer);

}  // namespace ui
