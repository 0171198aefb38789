/*
 * Turns views into nodes, measures and places them on the canvas, then reads the result back,
 * first for the root and then for any container background, both sharing one context.
 */
#include "platform/ui/layout/Layout.h"

#include "platform/ui/layout/Builder.h"

namespace ui {

namespace {

PlacedView layOutCentred(engine::Node& node, Size canvas) {
    ProposedSize proposal = ProposedSize::of(canvas);
    Size size = node.measure(proposal);
    // On a canvas 300 wide, a node 100 wide starts at x = 100 and one 400 wide at -50, overflowing
    // both sides equally.
    node.place({(canvas.width - size.width) / 2, (canvas.height - size.height) / 2}, proposal);
    return node.placed();
}

}  // namespace

LaidOutTree layoutTree(const View& root, Size canvas, Appearance appearance,
                       const TextMeasurer& measurer) {
    engine::BuildContext context{measurer, appearance, std::nullopt, std::nullopt, {}};
    LaidOutTree tree;
    tree.canvas = canvas;
    tree.appearance = appearance;

    auto rootNode = engine::buildContent(root, engine::Environment{}, context);
    tree.root = layOutCentred(*rootNode, canvas);

    // Built after the root is placed, so that geometry readers have declared theirs too.
    if (context.containerBackground) {
        // Copied because buildContent takes the same context by mutable reference and could change
        // the optional while its view is being read.
        View background = *context.containerBackground;
        auto backgroundNode =
            engine::buildContent(background, context.containerBackgroundEnvironment, context);
        tree.containerBackground = layOutCentred(*backgroundNode, canvas);
    }
    tree.widgetURL = context.widgetURL;
    return tree;
}

}  // namespace ui
