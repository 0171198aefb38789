/*
 * Runs the layout, derives the display list from the placed tree, and then answers clicks from the
 * list and JSON requests from the tree.
 */
#include "platform/ui/draw/LayoutResult.h"

#include "platform/ui/draw/DisplayListBuilder.h"
#include "platform/ui/draw/HitTest.h"
#include "platform/ui/draw/TreeDump.h"

#include <utility>

namespace ui {

std::optional<std::string> LayoutResult::hitTest(Point point) const {
    return draw::hitTest(displayList, point);
}

std::string LayoutResult::json(std::string_view family) const {
    return draw::layoutJSONText(tree, family);
}

LayoutResult layout(const View& root, Size canvas, Appearance appearance,
                    const TextMeasurer& measurer) {
    LayoutResult result;
    result.tree = layoutTree(root, canvas, appearance, measurer);
    // Reads the tree just stored in the result, so the layout has to run first.
    result.displayList = draw::makeDisplayList(result.tree);
    return result;
}

}  // namespace ui
