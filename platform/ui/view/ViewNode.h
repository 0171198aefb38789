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
#include <variant>
#include <vector>

// What a View holds: one node per view or modifier. Product code builds views through the view
// types and View's modifiers; the layout engine reads these nodes.
namespace ui {

// --- Views -------------------------------------------------------------------------------------

struct EmptyNode {};

// Children that join the parent's list one by one (Group, ForEach).
struct GroupNode {
    std::vector<View> children;
};

struct StackNode {
    enum class Kind { hstack, vstack, zstack };
    Kind kind = Kind::vstack;
    // HStack reads only the vertical part, VStack only the horizontal one.
    Alignment alignment;
    // Absent: the platform's default spacing between each pair. Unused by ZStack.
    std::optional<double> spacing;
    std::vector<View> children;
};

struct TextNode {
    std::string string;
};

struct SystemImageNode {
    std::string name;
};

struct BitmapImageNode {
    std::shared_ptr<const imaging::Bitmap> bitmap;
    bool resizable = false;
};

// A shape, or a Color used as a view (a filled rectangle).
struct ShapeNode {
    ShapeDescriptor shape;
    std::optional<Color> fill;  // absent: the environment's foreground style
    bool isColor = false;
};

struct SpacerNode {
    std::optional<double> minLength;  // absent: the default spacing
};

struct LabelNode {
    std::string title;
    std::string systemImage;
};

struct LinkNode {
    std::string url;
    View label;
    std::string title;  // what it says when its label shows no text
};

struct GeometryReaderNode {
    std::function<View(const GeometryProxy&)> content;
};

// --- Modifiers: each wraps `content` -----------------------------------------------------------

struct FixedFrameModifier {
    View content;
    std::optional<double> width;
    std::optional<double> height;
    Alignment alignment;
};

struct FlexibleFrameModifier {
    View content;
    FlexibleFrame bounds;  // normalised: min >= 0, ideal >= min, max >= ideal
};

struct PaddingModifier {
    View content;
    EdgeInsets insets;
};

// A background (drawn behind) or overlay (drawn in front).
struct SecondaryViewModifier {
    enum class Placement { background, overlay };
    View content;
    View secondary;
    Alignment alignment;
    Placement placement = Placement::background;
};

struct ClipModifier {
    View content;
    std::optional<ShapeDescriptor> shape;  // absent: clipped() to the rectangle
    bool antialiased = false;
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

struct AspectRatioModifier {
    View content;
    std::optional<double> ratio;
    ContentMode mode = ContentMode::fit;
};

struct WidgetURLModifier {
    View content;
    std::string url;
};

struct ContainerBackgroundModifier {
    View content;
    View background;
};

struct ViewNode {
    std::variant<EmptyNode, GroupNode, StackNode, TextNode, SystemImageNode, BitmapImageNode,
                 ShapeNode, SpacerNode, LabelNode, LinkNode, GeometryReaderNode, FixedFrameModifier,
                 FlexibleFrameModifier, PaddingModifier, SecondaryViewModifier, ClipModifier,
                 EnvironmentModifier, OpacityModifier, LayoutPriorityModifier, AspectRatioModifier,
                 WidgetURLModifier, ContainerBackgroundModifier>
        content;
};

// A modifier node: one that wraps a `content` view.
template <class T>
concept ViewModifierNode = requires(T node) {
    requires std::same_as<std::remove_cvref_t<decltype(node.content)>, View>;
};

// The views a view contributes to its parent's list of children: Groups and ForEach are opened
// up, empty views vanish, and a modifier applied to several views applies to each of them
// separately, so `Group({a, b}).padding(12)` is `a.padding(12)` and `b.padding(12)`.
std::vector<View> flattenViews(const View& view);

}  // namespace ui
