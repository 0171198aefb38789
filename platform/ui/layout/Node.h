#pragma once

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/layout/PlacedView.h"
#include "platform/ui/layout/ProposedSize.h"
#include "platform/ui/view/Alignment.h"

#include <memory>
#include <string_view>
#include <vector>

namespace ui::engine {

// One view during layout. Layout runs in two passes:
//   1. measure: a parent proposes a size and the node answers the size it chooses, which may be
//      smaller or larger than proposed. Parents may ask several times with different proposals;
//      answers are remembered per proposal.
//   2. place: the parent gives the node an origin and the proposal it settled on; the node takes
//      its answer to that proposal as its frame and places its own children.
// After placing, `placed()` describes the node and its children for drawing and dumps.
class Node {
  public:
    virtual ~Node() = default;
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Size measure(const ProposedSize& proposal);
    void place(Point origin, const ProposedSize& proposal);

    const Rect& frame() const { return frame_; }
    const ProposedSize& placedProposal() const { return placedProposal_; }

    // Stacks size children of higher priority first; spacers answer minus infinity.
    virtual double layoutPriority() const { return 0; }

    virtual PlacedView placed() const = 0;

  protected:
    virtual Size sizeThatFits(const ProposedSize& proposal) = 0;
    // Places the children once frame() is set.
    virtual void placeContent(const ProposedSize& proposal) { (void)proposal; }

    // A PlacedView of `type` with this node's frame.
    PlacedView placedAs(PlacedView::Type type) const;

  private:
    struct Measurement {
        ProposedSize proposal;
        Size size;
    };
    std::vector<Measurement> measurements_;
    Rect frame_;
    ProposedSize placedProposal_;
};

// A node wrapping one child: the modifiers. Its priority is the child's.
class UnaryNode : public Node {
  public:
    explicit UnaryNode(std::unique_ptr<Node> child) : child_(std::move(child)) {}
    double layoutPriority() const override { return child_->layoutPriority(); }

  protected:
    Node& child() const { return *child_; }

  private:
    std::unique_ptr<Node> child_;
};

// A modifier that shows in the placed tree: a modifier view under the name its view modifier
// gives (ViewNode's name()), holding its content.
class ModifierNode : public UnaryNode {
  public:
    ModifierNode(std::unique_ptr<Node> child, std::string_view name)
        : UnaryNode(std::move(child)), name_(name) {}
    PlacedView placed() const override;

  private:
    std::string_view name_;  // one of ViewNode's literals
};

// The offset that aligns a child of length `child` in a container of length `container`.
double alignmentOffset(double container, double child, HorizontalAlignment alignment);
double alignmentOffset(double container, double child, VerticalAlignment alignment);
// The origin of a child of `childSize` aligned in `container`.
Point alignedOrigin(const Rect& container, Size childSize, Alignment alignment);

}  // namespace ui::engine
