#pragma once

#include "platform/appearance/Color.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/view/Alignment.h"
#include "platform/ui/view/Edges.h"
#include "platform/ui/view/FlexibleFrame.h"

#include <concepts>
#include <memory>
#include <optional>
#include <string>

namespace ui {

struct ViewNode;
class Shape;

// How a picture meets a proposal with a different aspect ratio: shown whole inside it, or
// covering it with the excess overflowing.
enum class ContentMode { fit, fill };

// A view: an immutable value describing what to draw and how it sizes itself, built from the
// views below (stacks, Text, Image, shapes, ...) and modifiers applied in order, left to right:
//
//     VStack(HorizontalAlignment::leading, 6, {header(), Spacer(0), titles()}).padding(12)
//
// Each modifier returns a new view that wraps this one; copies share their contents. Layout turns
// a view tree into frames (see platform/ui/layout); nothing here measures or draws.
class View {
  public:
    // Nothing: takes no place in a stack, not even spacing.
    View();
    // A colour as a view fills whatever it is offered.
    View(const Color& color);  // NOLINT(google-explicit-constructor): a colour is a view
    // A child present only under a condition; an absent one adds nothing to its parent, not even
    // spacing.
    template <class Optional>
    requires std::same_as<Optional, std::optional<View>> View(
        const Optional& view)  // NOLINT(google-explicit-constructor)
        : View(view ? *view : View()) {}
    explicit View(std::shared_ptr<const ViewNode> node);

    // A frame of fixed width and/or height; an absent length leaves that axis to the content.
    // Negative or non-finite lengths are ignored. The content is aligned inside.
    View frame(std::optional<double> width, std::optional<double> height,
               Alignment alignment = Alignment::center) const;
    // A frame that takes the offered size within bounds (see FlexibleFrame).
    View frame(const FlexibleFrame& bounds) const;

    // Space around the content: on every edge, on some edges, or per edge.
    View padding(double length) const;
    View padding(Edges edges, double length) const;
    View padding(const EdgeInsets& insets) const;

    // A view drawn behind (background) or in front of (overlay) this one, offered exactly this
    // view's size and aligned to it; it never changes this view's size.
    View background(const View& view, Alignment alignment = Alignment::center) const;
    // `shape` filled with `style` over this view's frame, behind it.
    View background(const Color& style, const Shape& shape) const;
    View overlay(const View& view, Alignment alignment = Alignment::center) const;

    // Cuts drawing to this view's rectangle, or to a shape in it. Layout is unchanged.
    View clipped(bool antialiased = false) const;
    View clipShape(const Shape& shape, bool antialiased = true) const;

    // Environment values, inherited by everything inside unless set again further in.
    View foregroundStyle(const Color& color) const;  // text, symbols and unfilled shapes
    View font(const Font& font) const;
    View lineLimit(std::optional<int> limit) const;  // absent: unlimited; below 1 acts as 1
    View tracking(double points) const;              // extra space after every character

    // Multiplies the opacity of everything inside, each drawn piece on its own.
    View opacity(double value) const;

    // Stacks size children of higher priority first (default 0).
    View layoutPriority(double priority) const;

    // Sizes the content to a ratio (width / height), or to the ratio of its own ideal size when
    // absent, fitting in or filling the offered size.
    View aspectRatio(std::optional<double> ratio, ContentMode mode) const;

    // The URL a click opens anywhere outside a Link. No layout or drawing effect.
    View widgetURL(std::string url) const;
    // Fills the whole canvas behind the content, whatever the content's size. No layout effect.
    View containerBackground(const View& background) const;

    const ViewNode& node() const { return *node_; }
    const std::shared_ptr<const ViewNode>& nodePointer() const { return node_; }

  private:
    std::shared_ptr<const ViewNode> node_;
};

}  // namespace ui
