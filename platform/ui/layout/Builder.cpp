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

std::unique_ptr<Node> buildSingle(const View& view, const Environment& environment,
                                  BuildContext& context);

RGBA resolve(const Color& color, const Environment& environment, const BuildContext& context) {
    RGBA value = color.resolve(context.appearance);
    value.alpha *= environment.opacity;
    return value;
}

double unitInterval(double value) {
    return value > 0 ? std::min(value, 1.0) : 0.0;
}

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
        for (const View& member : flattenViews(child)) {
            nodes.push_back(buildSingle(member, environment, context));
        }
    }
    return nodes;
}

std::unique_ptr<Node> buildStack(const StackNode& stack, const Environment& environment,
                                 BuildContext& context) {
    Environment inner = environment;
    switch (stack.kind) {
        case StackNode::Kind::hstack:
        case StackNode::Kind::vstack: {
            Axis axis = stack.kind == StackNode::Kind::hstack ? Axis::horizontal : Axis::vertical;
            inner.stackAxis = axis;
            double spacing = stack.spacing.value_or(layout_constants::defaultSpacing);
            if (!std::isfinite(spacing)) {
                spacing = layout_constants::defaultSpacing;
            }
            return std::make_unique<AxisStackNode>(
                axis == Axis::horizontal ? PlacedView::Type::hstack : PlacedView::Type::vstack,
                axis, stack.alignment, spacing, buildChildren(stack.children, inner, context));
        }
        case StackNode::Kind::zstack:
            inner.stackAxis.reset();
            return std::make_unique<ZStackNode>(stack.alignment,
                                                buildChildren(stack.children, inner, context));
    }
    return std::make_unique<EmptyLeaf>();
}

std::unique_ptr<Node> buildLabel(const LabelNode& label, const Environment& environment,
                                 BuildContext& context) {
    Environment inner = environment;
    inner.stackAxis = Axis::horizontal;
    RGBA color = resolve(inner.foreground, inner, context);
    std::vector<std::unique_ptr<Node>> children;
    if (context.measurer.measureSymbol(label.systemImage, inner.font)) {
        children.push_back(
            std::make_unique<SymbolLeaf>(label.systemImage, inner.font, color, context.measurer));
    }
    children.push_back(std::make_unique<TextLeaf>(label.title, inner.font, color, inner.tracking,
                                                  inner.lineLimit, context.measurer));
    return std::make_unique<AxisStackNode>(PlacedView::Type::label, Axis::horizontal,
                                           Alignment::center, layout_constants::labelSpacing,
                                           std::move(children));
}

std::unique_ptr<Node> buildEnvironment(const EnvironmentModifier& modifier,
                                       const Environment& environment, BuildContext& context) {
    Environment inner = environment;
    if (modifier.font) {
        inner.font = *modifier.font;
    }
    if (modifier.foreground) {
        inner.foreground = *modifier.foreground;
    }
    if (modifier.lineLimit) {
        // Below one line means one line; absent means no limit.
        inner.lineLimit = modifier.lineLimit->has_value() ? std::max(**modifier.lineLimit, 1) : 0;
    }
    if (modifier.tracking && std::isfinite(*modifier.tracking)) {
        inner.tracking = *modifier.tracking;
    }
    return buildContent(modifier.content, inner, context);
}

std::unique_ptr<Node> buildSingle(const View& view, const Environment& environment,
                                  BuildContext& context) {
    return std::visit(
        [&](const auto& node) -> std::unique_ptr<Node> {
            using T = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<T, EmptyNode> || std::is_same_v<T, GroupNode>) {
                return buildContent(view, environment, context);
            } else if constexpr (std::is_same_v<T, StackNode>) {
                return buildStack(node, environment, context);
            } else if constexpr (std::is_same_v<T, TextNode>) {
                return std::make_unique<TextLeaf>(
                    node.string, environment.font,
                    resolve(environment.foreground, environment, context), environment.tracking,
                    environment.lineLimit, context.measurer);
            } else if constexpr (std::is_same_v<T, SystemImageNode>) {
                return std::make_unique<SymbolLeaf>(
                    node.name, environment.font,
                    resolve(environment.foreground, environment, context), context.measurer);
            } else if constexpr (std::is_same_v<T, BitmapImageNode>) {
                return std::make_unique<BitmapLeaf>(node.bitmap, node.resizable,
                                                    environment.opacity);
            } else if constexpr (std::is_same_v<T, ShapeNode>) {
                return std::make_unique<ShapeLeaf>(
                    node.shape,
                    resolve(node.fill.value_or(environment.foreground), environment, context),
                    node.isColor);
            } else if constexpr (std::is_same_v<T, SpacerNode>) {
                std::optional<double> minLength = node.minLength;
                if (minLength && !std::isfinite(*minLength)) {
                    minLength.reset();
                }
                return std::make_unique<SpacerLeaf>(minLength, environment.stackAxis);
            } else if constexpr (std::is_same_v<T, LabelNode>) {
                return buildLabel(node, environment, context);
            } else if constexpr (std::is_same_v<T, LinkNode>) {
                return std::make_unique<LinkNodeImpl>(
                    buildContent(node.label, environment, context), node.url, node.title);
            } else if constexpr (std::is_same_v<T, GeometryReaderNode>) {
                return std::make_unique<GeometryReaderLayoutNode>(
                    node.content, withoutStackAxis(environment), context);
            } else if constexpr (std::is_same_v<T, FixedFrameModifier>) {
                return std::make_unique<FixedFrameNode>(
                    buildContent(node.content, environment, context), node.width, node.height,
                    node.alignment);
            } else if constexpr (std::is_same_v<T, FlexibleFrameModifier>) {
                return std::make_unique<FlexibleFrameNode>(
                    buildContent(node.content, environment, context), node.bounds);
            } else if constexpr (std::is_same_v<T, PaddingModifier>) {
                return std::make_unique<PaddingNode>(
                    buildContent(node.content, environment, context), node.insets);
            } else if constexpr (std::is_same_v<T, SecondaryViewModifier>) {
                // The secondary view is laid out on its own, as if in a ZStack.
                auto primary = buildContent(node.content, environment, context);
                auto secondary = buildContent(node.secondary, withoutStackAxis(environment),
                                              context, node.alignment);
                return std::make_unique<SecondaryViewNode>(
                    std::move(primary), std::move(secondary), node.alignment,
                    node.placement == SecondaryViewModifier::Placement::background
                        ? SecondaryViewNode::Placement::background
                        : SecondaryViewNode::Placement::overlay);
            } else if constexpr (std::is_same_v<T, ClipModifier>) {
                return std::make_unique<ClipNode>(buildContent(node.content, environment, context),
                                                  node.shape, node.antialiased);
            } else if constexpr (std::is_same_v<T, EnvironmentModifier>) {
                return buildEnvironment(node, environment, context);
            } else if constexpr (std::is_same_v<T, OpacityModifier>) {
                Environment inner = environment;
                inner.opacity *= unitInterval(node.opacity);
                return buildContent(node.content, inner, context);
            } else if constexpr (std::is_same_v<T, LayoutPriorityModifier>) {
                double priority = std::isnan(node.priority) ? 0 : node.priority;
                return std::make_unique<PriorityNode>(
                    buildContent(node.content, environment, context), priority);
            } else if constexpr (std::is_same_v<T, AspectRatioModifier>) {
                return std::make_unique<AspectRatioNode>(
                    buildContent(node.content, environment, context), node.ratio, node.mode);
            } else if constexpr (std::is_same_v<T, WidgetURLModifier>) {
                if (!context.widgetURL) {
                    context.widgetURL = node.url;
                }
                return buildContent(node.content, environment, context);
            } else if constexpr (std::is_same_v<T, ContainerBackgroundModifier>) {
                if (!context.containerBackground) {
                    context.containerBackground = node.background;
                    context.containerBackgroundEnvironment = withoutStackAxis(environment);
                }
                return buildContent(node.content, environment, context);
            } else {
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
        return std::make_unique<EmptyLeaf>();
    }
    if (members.size() == 1) {
        const View& member = members.front();
        // A group or empty view flattens to other views, so this cannot recurse on itself.
        return buildSingle(member, environment, context);
    }
    Environment inner = withoutStackAxis(environment);
    std::vector<std::unique_ptr<Node>> nodes;
    for (const View& member : members) {
        nodes.push_back(buildSingle(member, inner, context));
    }
    return std::make_unique<ZStackNode>(alignment, std::move(nodes));
}

}  // namespace ui::engine
