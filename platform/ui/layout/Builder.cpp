/*
 * Turns a tree of views into a tree of layout nodes. buildContent flattens a view into its members
 * and passes them to buildSingle, which chooses a node by the kind of view and comes back to
 * buildContent for nested content. The environment travels downwards and is copied wherever it
 * changes, so a change reaches the content below but not the siblings. The context is shared by
 * the whole build and collects what belongs to the widget as a whole: its URL and its container
 * background. Modifiers for font, foreground or opacity add no node and act through the
 * environment.
 */
#include "platform/ui/layout/Builder.h"

#include "platform/ui/layout/FrameNodes.h"
#include "platform/ui/layout/GeometryReaderNode.h"
#include "platform/ui/layout/LayoutConstants.h"
#include "platform/ui/layout/LeafNodes.h"
#include "platform/ui/layout/ModifierNodes.h"
#include "platform/ui/layout/StackNodes.h"
#include "platform/ui/view/ViewNode.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ui::engine {

namespace {

// Declared ahead because the builders recurse into each other: buildChildren calls buildSingle,
// which reaches buildChildren again through buildStack.
std::unique_ptr<Node> buildSingle(const View& view, const Environment& environment,
                                  BuildContext& context);

RGBA resolve(const Color& color, const Environment& environment, const BuildContext& context) {
    RGBA value = color.resolve(context.appearance);
    // Opacity multiplies the colour's own alpha, so a colour at 0.5 under an opacity of 0.5 ends
    // at 0.25.
    value.alpha *= environment.opacity;
    return value;
}

double unitInterval(double value) {
    // NaN fails the comparison and becomes 0, as negative values do; 1.7 becomes 1.
    return value > 0 ? std::min(value, 1.0) : 0.0;
}

// The stack axis tells a Spacer which way its stack runs. Content that is layered or laid out on
// its own must not inherit the axis of a stack further out.
Environment withoutStackAxis(const Environment& environment) {
    Environment inner = environment;
    inner.stackAxis.reset();
    return inner;
}

std::vector<std::unique_ptr<Node>> buildChildren(const std::vector<View>& children,
                                                 const Environment& environment,
                                                 BuildContext& context) {
    std::vector<std::unique_ptr<Node>> nodes;
    for (const View& child : children) {
        // Members of a group become direct children of the stack: a text followed by a group of
        // two gives three nodes. A child that flattens to nothing adds no node.
        for (const View& member : flattenViews(child)) {
            nodes.push_back(buildSingle(member, environment, context));
        }
    }
    return nodes;
}

std::unique_ptr<Node> buildStack(const ViewNode::Stack& stack, const Environment& environment,
                                 BuildContext& context) {
    Environment inner = environment;
    switch (stack.kind) {
        case ViewNode::Stack::Kind::hstack:
        case ViewNode::Stack::Kind::vstack: {
            Axis axis =
                stack.kind == ViewNode::Stack::Kind::hstack ? Axis::horizontal : Axis::vertical;
            // Has to be set before the children are built, because a Spacer takes its axis from
            // the environment at that moment.
            inner.stackAxis = axis;
            double spacing = stack.spacing.value_or(layout_constants::defaultSpacing);
            // An infinite or NaN spacing is handled like a missing one, so it cannot spread into
            // the children's positions.
            if (!std::isfinite(spacing)) {
                spacing = layout_constants::defaultSpacing;
            }
            return std::make_unique<AxisStackNode>(
                axis == Axis::horizontal ? PlacedView::Type::hstack : PlacedView::Type::vstack,
                axis, stack.alignment, spacing, buildChildren(stack.children, inner, context));
        }
        case ViewNode::Stack::Kind::zstack:
            inner.stackAxis.reset();
            return std::make_unique<ZStackNode>(stack.alignment,
                                                buildChildren(stack.children, inner, context));
    }
    // Reached when the kind matches no case; the caller still gets a node and not a null pointer.
    return std::make_unique<EmptyNode>();
}

std::unique_ptr<Node> buildLabel(const ViewNode::Label& label, const Environment& environment,
                                 BuildContext& context) {
    Environment inner = environment;
    inner.stackAxis = Axis::horizontal;
    RGBA color = resolve(inner.foreground, inner, context);
    std::vector<std::unique_ptr<Node>> children;
    // When the measurer has no result for the symbol, the label consists of its title alone.
    if (context.measurer.measureSymbol(label.systemImage, inner.font)) {
        children.push_back(
            std::make_unique<SymbolNode>(label.systemImage, inner.font, color, context.measurer));
    }
    children.push_back(std::make_unique<TextNode>(label.title, inner.font, color, inner.tracking,
                                                  inner.lineLimit, context.measurer));
    // Laid out by the same node as a horizontal stack; the type passed in is what makes it appear
    // as a label in the placed tree.
    return std::make_unique<AxisStackNode>(PlacedView::Type::label, Axis::horizontal,
                                           Alignment::center, layout_constants::labelSpacing,
                                           std::move(children));
}

std::unique_ptr<Node> buildEnvironment(const ViewNode::EnvironmentModifier& modifier,
                                       const Environment& environment, BuildContext& context) {
    // Fields the modifier does not set keep their inherited value. An inner modifier changes its
    // copy later than an outer one, so the one nearest the content wins.
    Environment inner = environment;
    if (modifier.font) {
        inner.font = *modifier.font;
    }
    if (modifier.foreground) {
        inner.foreground = *modifier.foreground;
    }
    // The outer optional says whether this modifier touches the limit, the inner one whether there
    // is a limit. A limit of 3 stays 3, 0 becomes 1, and an empty inner value stores 0, which
    // lifts a limit set further out.
    if (modifier.lineLimit) {
        // Below one line means one line; absent means no limit.
        inner.lineLimit = modifier.lineLimit->has_value() ? std::max(**modifier.lineLimit, 1) : 0;
    }
    // A tracking that is not finite is ignored, and the inherited one stays in force.
    if (modifier.tracking && std::isfinite(*modifier.tracking)) {
        inner.tracking = *modifier.tracking;
    }
    return buildContent(modifier.content, inner, context);
}

// A modifier laid out by a layout node of its own, around its content.
template <class LayoutNode, class Modifier>
std::unique_ptr<Node> buildAround(const Modifier& modifier, const Environment& environment,
                                  BuildContext& context) {
    // The content gets the environment unchanged, stack axis included, so a Spacer inside a
    // padding in an HStack still sees the horizontal axis.
    return std::make_unique<LayoutNode>(buildContent(modifier.content, environment, context),
                                        modifier);
}

std::unique_ptr<Node> buildSingle(const View& view, const Environment& environment,
                                  BuildContext& context) {
    return std::visit(
        [&](const auto& node) -> std::unique_ptr<Node> {
            using T = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<T, ViewNode::Empty> ||
                          std::is_same_v<T, ViewNode::Group>) {
                // buildContent does the flattening, so a group ends up as no content, its single
                // member or a ZStack of its members.
                return buildContent(view, environment, context);
            } else if constexpr (std::is_same_v<T, ViewNode::Stack>) {
                return buildStack(node, environment, context);
            } else if constexpr (std::is_same_v<T, ViewNode::Text>) {
                return std::make_unique<TextNode>(
                    node.string, environment.font,
                    resolve(environment.foreground, environment, context), environment.tracking,
                    environment.lineLimit, context.measurer);
            } else if constexpr (std::is_same_v<T, ViewNode::SystemImage>) {
                return std::make_unique<SymbolNode>(
                    node.name, environment.font,
                    resolve(environment.foreground, environment, context), context.measurer);
            } else if constexpr (std::is_same_v<T, ViewNode::BitmapImage>) {
                // A bitmap has no colour to resolve, so the accumulated opacity is handed over by
                // itself.
                return std::make_unique<BitmapNode>(node.bitmap, node.resizable,
                                                    environment.opacity);
            } else if constexpr (std::is_same_v<T, ViewNode::Shape>) {
                return std::make_unique<ShapeNode>(
                    node.shape,
                    resolve(node.fill.value_or(environment.foreground), environment, context),
                    node.isColor);
            } else if constexpr (std::is_same_v<T, ViewNode::Spacer>) {
                std::optional<double> minLength = node.minLength;
                // A minimum that is not finite counts as not given.
                if (minLength && !std::isfinite(*minLength)) {
                    minLength.reset();
                }
                return std::make_unique<SpacerNode>(minLength, environment.stackAxis);
            } else if constexpr (std::is_same_v<T, ViewNode::Label>) {
                return buildLabel(node, environment, context);
            } else if constexpr (std::is_same_v<T, ViewNode::Link>) {
                return std::make_unique<LinkNode>(buildContent(node.label, environment, context),
                                                  node.url, node.title);
            } else if constexpr (std::is_same_v<T, ViewNode::GeometryReader>) {
                // The content is not built here: the node receives it together with the
                // environment and context that building it takes.
                return std::make_unique<GeometryReaderNode>(node.content,
                                                            withoutStackAxis(environment), context);
            } else if constexpr (std::is_same_v<T, ViewNode::FixedFrameModifier>) {
                return buildAround<FixedFrameNode>(node, environment, context);
            } else if constexpr (std::is_same_v<T, ViewNode::FlexibleFrameModifier>) {
                return buildAround<FlexibleFrameNode>(node, environment, context);
            } else if constexpr (std::is_same_v<T, ViewNode::PaddingModifier>) {
                return buildAround<PaddingNode>(node, environment, context);
            } else if constexpr (std::is_same_v<T, ViewNode::SecondaryViewModifier>) {
                // The secondary view is laid out on its own, as if in a ZStack.
                auto primary = buildContent(node.content, environment, context);
                // The alignment matters when the secondary view has several members, which are
                // then stacked with it. Building the primary content first also means that a
                // widget URL found there takes precedence over one in the secondary view.
                auto secondary = buildContent(node.secondary, withoutStackAxis(environment),
                                              context, node.alignment);
                return std::make_unique<SecondaryViewNode>(std::move(primary), std::move(secondary),
                                                           node);
            } else if constexpr (std::is_same_v<T, ViewNode::ClipModifier>) {
                return buildAround<ClipNode>(node, environment, context);
            } else if constexpr (std::is_same_v<T, ViewNode::AspectRatioModifier>) {
                return buildAround<AspectRatioNode>(node, environment, context);
            } else if constexpr (std::is_same_v<T, ViewNode::EnvironmentModifier>) {
                return buildEnvironment(node, environment, context);
            } else if constexpr (std::is_same_v<T, ViewNode::OpacityModifier>) {
                Environment inner = environment;
                // Nested opacities multiply, 0.5 inside 0.5 giving 0.25. The product is applied to
                // each leaf's colour or bitmap, not to the content as one layer, so overlapping
                // views inside show through each other.
                inner.opacity *= unitInterval(node.opacity);
                return buildContent(node.content, inner, context);
            } else if constexpr (std::is_same_v<T, ViewNode::LayoutPriorityModifier>) {
                // NaN cannot be ordered against other priorities, so it falls back to 0.
                double priority = std::isnan(node.priority) ? 0 : node.priority;
                return std::make_unique<LayoutPriorityNode>(
                    buildContent(node.content, environment, context), priority);
            } else if constexpr (std::is_same_v<T, ViewNode::WidgetURLModifier>) {
                // Tested before the content is built, so an outer URL wins over a nested one, and
                // an earlier sibling's over a later one's.
                if (!context.widgetURL) {
                    context.widgetURL = node.url;
                }
                return buildContent(node.content, environment, context);
            } else if constexpr (std::is_same_v<T, ViewNode::ContainerBackgroundModifier>) {
                if (!context.containerBackground) {
                    // Kept as a view and not built here. The environment of this spot is stored
                    // with it, so the background can take on the font, foreground and opacity in
                    // force around the modifier. As with the URL, the first one met wins.
                    context.containerBackground = node.background;
                    context.containerBackgroundEnvironment = withoutStackAxis(environment);
                }
                return buildContent(node.content, environment, context);
            } else {
                // The condition depends on T, so it fails only if this branch is instantiated: a
                // new kind of view without a branch above stops the build.
                static_assert(sizeof(T) == 0, "every view node is built");
            }
        },
        view.node().content);
}

}  // namespace

std::unique_ptr<Node> buildContent(const View& view, const Environment& environment,
                                   BuildContext& context, Alignment alignment) {
    std::vector<View> members = flattenViews(view);
    if (members.empty()) {
        // Content that flattens to nothing still gives a node, so callers can wrap the result
        // without testing for null.
        return std::make_unique<EmptyNode>();
    }
    // A single member keeps the environment as it is, including the stack axis, and the alignment
    // is not used.
    if (members.size() == 1) {
        const View& member = members.front();
        // A group or empty view flattens to other views, so this cannot recurse on itself.
        return buildSingle(member, environment, context);
    }
    // Several members are layered in a ZStack, so the outer axis no longer applies: in an HStack,
    // a padding around a Spacer and a text gives that Spacer no axis, while a padding around the
    // Spacer alone keeps it.
    Environment inner = withoutStackAxis(environment);
    std::vector<std::unique_ptr<Node>> nodes;
    for (const View& member : members) {
        nodes.push_back(buildSingle(member, inner, context));
    }
    return std::make_unique<ZStackNode>(alignment, std::move(nodes));
}

}  // namespace ui::engine
