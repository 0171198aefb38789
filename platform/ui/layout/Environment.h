#pragma once

#include "platform/appearance/Color.h"
#include "platform/ui/layout/LayoutConstants.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/view/Alignment.h"

#include <optional>

namespace ui::engine {

// The values that flow down the tree while it is built: set by modifiers, read by the views
// inside, the innermost setting winning.
struct Environment {
    Font font = Font::system(layout_constants::defaultFontSize);
    Color foreground = Color::primary();
    int lineLimit = 0;  // 0: unlimited
    double tracking = 0;
    double opacity = 1;  // product of the opacity modifiers above
    // The axis of the nearest enclosing HStack or VStack, along which a Spacer grows; cleared by
    // ZStacks and by the content of backgrounds, overlays and geometry readers.
    std::optional<Axis> stackAxis;
};

}  // namespace ui::engine
