#pragma once

#include "platform/appearance/Color.h"
#include "platform/imaging/Bitmap.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/view/Alignment.h"
#include "platform/ui/view/Edges.h"
#include "platform/ui/view/FlexibleFrame.h"
#include "platform/ui/view/GeometryReader.h"
#include "platform/ui/view/ShapeDescriptor.h"
#include "platform/ui/view/View.h"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a View holds: one node per view or modifier. Product code builds views through the view
// types and View's modifiers; the layout engine reads these nodes and builds its own layout nodes
// from them (ui::engine::TextNode for a ViewNode::Text, and so on).
namespace ui {

struct ViewNode {
    // --- Views
    // -------------------------------------------------------------------------------------

    struct Empty {};

    // Children that join the parent's list one by one (Group, ForEach).
    struct Group {
        std::vector<View> children;
    };

    struct Stack {
        enum class Kind { hstack, vstack, zstack };
        Kind kind = Kind::vstack;
        // HStack reads only the vertical part, VStack only the horizontal one.
        Alignment alignment;
        // Absent: the platform's default spacing between each pair. Unused by ZStack.
        std::optional<double> spacing;
        std::vector<View> children;
    };

    struct Text {
        std::string string;
    };

    struct SystemImage {
        std::string name;
    };

    struct BitmapImage {
        std::shared_ptr<const imaging::Bitmap> bitmap;
        bool resizable = false;
    };

    // A shape, or a Color used as a view (a filled rectangle).
    struct Shape {
        ShapeDescriptor shape;
        std::optional<Color> fill;  // absent: the environment's foreground style
        bool isColor = false;
    };

    struct Spacer {
        std::optional<double> minLength;  // absent: the default spacing
    };

    struct Label {
        std::string title;
        std::string systemImage;
    };

    struct Link {
        std::string url;
        View label;
        std::string title;  // what it says when its label shows no text
    };

    struct GeometryReader {
        std::function<View(const GeometryProxy&)> content;
    };

    // --- Modifiers: each wraps `content` -------------------------------------------------------
    // A modifier that shows in the laid-out tree says here, once, what it is called there: its
    // name() is what the placed view and both tree dumps carry. The others leave no trace.
    // A new modifier is its record here, its method on View, and, when it lays out in a way of
    // its own, a ModifierNode in the layout engine built from the record (one line in Builder).

    struct FixedFrameModifier {
        View content;
        std::optional<double> width;
        std::optional<double> height;
        Alignment alignment;
        std::string_view name() const { return "frame"; }
    };

    struct FlexibleFrameModifier {
        View content;
        FlexibleFrame bounds;  // normalised: min >= 0, ideal >= min, max >= ideal
        std::string_view name() const { return "flexibleFrame"; }
    };

    struct PaddingModifier {
        View content;
        EdgeInsets insets;
        std::string_view name() const { return "padding"; }
    };

    // A background (drawn behind) or overlay (drawn in front).
    struct SecondaryViewModifier {
        enum class Placement { background, overlay };
        View content;
        View secondary;
        Alignment alignment;
        Placement placement = Placement::background;
        std::string_view name() const {
            return placement == Placement::background ? "background" : "overlay";
        }
    };

    struct ClipModifier {
        View content;
        std::optional<ShapeDescriptor> shape;  // absent: clipped() to the rectangle
        bool antialiased = false;
        std::string_view name() const { return shape ? "clipShape" : "clipped"; }
    };

    struct AspectRatioModifier {
        View content;
        std::optional<double> ratio;
        ContentMode mode = ContentMode::fit;
        std::string_view name() const { return "aspectRatio"; }
    };

    struct EnvironmentModifier {
        View content;
        std::optional<Font> font;
        std::optional<Color> foreground;
        std::optional<std::optional<int>> lineLimit;  // set to absent: unlimited
        std::optional<double> tracking;
    };

    struct OpacityModifier {
        View content;
        double opacity = 1;
    };

    struct LayoutPriorityModifier {
        View content;
        double priority = 0;
    };

    struct WidgetURLModifier {
        View content;
        std::string url;
    };

    struct ContainerBackgroundModifier {
        View content;
        View background;
    };

    std::variant<Empty, Group, Stack, Text, SystemImage, BitmapImage, Shape, Spacer, Label, Link,
                 GeometryReader, FixedFrameModifier, FlexibleFrameModifier, PaddingModifier,
                 SecondaryViewModifier, ClipModifier, AspectRatioModifier, EnvironmentModifier,
                 OpacityModifier, LayoutPriorityModifier, WidgetURLModifier,
                 ContainerBackgroundModifier>
        content;
};

// A modifier node: one that wraps a `content` view.
template <class T>
concept ViewModifier = requires(T node) {
    requires std::same_as<std::remove_cvref_t<decltype(node.content)>, View>;
};

// The views a view contributes to its parent's list of children: Groups and ForEach are opened
// up, empty views vanish, and a modifier applied to several views applies to each of them
// separately, so `Group({a, b}).padding(12)` is `a.padding(12)` and `b.padding(12)`.
std::vector<View> flattenViews(const View& view);

}  // namespace ui
