#pragma once

#include "platform/appearance/Appearance.h"
#include "platform/ui/draw/DisplayList.h"
#include "platform/ui/layout/Layout.h"
#include "platform/ui/text/TextMeasurer.h"
#include "platform/ui/view/View.h"

#include <optional>
#include <string>
#include <string_view>

namespace ui {

// A view tree laid out and turned into drawing commands: the one result that renderers, hit
// tests and dumps share.
struct LayoutResult {
    LaidOutTree tree;
    draw::DisplayList displayList;

    // The URL a click at `point` opens (see draw::hitTest).
    std::optional<std::string> hitTest(Point point) const;
    // The laid-out tree as JSON text (see draw::layoutJSON); `family` names the widget size.
    std::string json(std::string_view family) const;
};

// Lays out `root` on a canvas of `canvas` points for `appearance`, measuring text with
// `measurer`, and produces its display list. Never fails.
LayoutResult layout(const View& root, Size canvas, Appearance appearance,
                    const TextMeasurer& measurer);

}  // namespace ui
