#pragma once

#include "platform/imaging/Bitmap.h"
#include "platform/ui/layout/Node.h"
#include "platform/ui/text/TextMeasurer.h"
#include "platform/ui/view/ShapeDescriptor.h"

#include <memory>
#include <optional>
#include <string>

// The views without children.
namespace ui::engine {

// Text, measured by the injected TextMeasurer.
class TextNode : public Node {
  public:
    TextNode(std::string string, Font font, RGBA color, double tracking, int lineLimit,
             const TextMeasurer& measurer);
    PlacedView placed() const override;

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;

  private:
    struct Layout {
        int lineLimit = 0;
        std::optional<double> wrapWidth;
        TextMetrics metrics;
    };
    Layout layoutFor(const ProposedSize& proposal) const;
    // How many lines are worth asking for within `height`: more would not fit; 0 for all.
    int linesWorthAsking(double height) const;

    std::string string_;
    Font font_;
    RGBA color_;
    double tracking_;
    int lineLimit_;
    const TextMeasurer& measurer_;
};

// A system symbol: its own size whatever the proposal; 0 x 0 when the name is unknown.
class SymbolNode : public Node {
  public:
    SymbolNode(std::string name, Font font, RGBA color, const TextMeasurer& measurer);
    PlacedView placed() const override;

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;

  private:
    std::string name_;
    Font font_;
    RGBA color_;
    std::optional<SymbolMetrics> metrics_;
};

class BitmapNode : public Node {
  public:
    BitmapNode(std::shared_ptr<const imaging::Bitmap> bitmap, bool resizable, double opacity);
    PlacedView placed() const override;

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;

  private:
    std::shared_ptr<const imaging::Bitmap> bitmap_;
    Size natural_;
    bool resizable_;
    double opacity_;
};

// A shape or colour: takes what it is offered.
class ShapeNode : public Node {
  public:
    ShapeNode(ShapeDescriptor shape, RGBA fill, bool isColor);
    PlacedView placed() const override;

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;

  private:
    ShapeDescriptor shape_;
    RGBA fill_;
    bool isColor_;
};

class SpacerNode : public Node {
  public:
    SpacerNode(std::optional<double> minLength, std::optional<Axis> axis);
    double layoutPriority() const override;
    PlacedView placed() const override;

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;

  private:
    double minLength_;
    std::optional<Axis> axis_;
};

// Where nothing stands: 0 x 0, never drawn.
class EmptyNode : public Node {
  public:
    PlacedView placed() const override { return placedAs(PlacedView::Type::empty); }

  protected:
    Size sizeThatFits(const ProposedSize&) override { return {}; }
};

}  // namespace ui::engine
