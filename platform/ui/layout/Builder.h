#pragma once

#include "platform/appearance/Appearance.h"
#include "platform/ui/layout/Environment.h"
#include "platform/ui/layout/Node.h"
#include "platform/ui/text/TextMeasurer.h"
#include "platform/ui/view/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui::engine {

// What building one tree shares: the measurer and appearance, and what views declare for the
// whole canvas. Lives as long as the layout it serves (geometry readers build during placing).
struct BuildContext {
    const TextMeasurer& measurer;
    Appearance appearance;
    // The first widgetURL met, outermost first.
    std::optional<std::string> widgetURL;
    // The first container background met, with the environment it was declared in.
    std::optional<View> containerBackground;
    Environment containerBackgroundEnvironment;
};

// Builds the layout node for a view in a place that holds one view (the root, a modifier's
// content, a link's label, a background). Should the view stand for several (a Group), they
// are stacked on top of each other, aligned by `alignment`; should it stand for none, the node
// is empty.
std::unique_ptr<Node> buildContent(const View& view, const Environment& environment,
                                   BuildContext& context, Alignment alignment = Alignment::center);

}  // namespace ui::engine
