#pragma once

#include "platform/ui/layout/Node.h"

#include <memory>
#include <vector>

namespace ui::engine {

// HStack and VStack (and a Label's symbol-and-title row): children along one axis.
class AxisStackNode : public Node {
  public:
    AxisStackNode(PlacedView::Type type, Axis axis, Alignment alignment, double spacing,
                  std::vector<std::unique_ptr<Node>> children);
    PlacedView placed() const override;

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;
    void placeContent(const ProposedSize& proposal) override;

  private:
    // Each child's proposal and answer, and the stack's size, for one proposal to the stack.
    struct Arrangement {
        std::vector<ProposedSize> proposals;
        std::vector<Size> sizes;
        Size size;
    };
    Arrangement arrange(const ProposedSize& proposal);
    double minorOffset(double container, double child) const;

    PlacedView::Type type_;
    Axis axis_;
    Alignment alignment_;
    double spacing_;
    std::vector<std::unique_ptr<Node>> children_;
};

// Children on top of each other, each aligned in the stack.
class ZStackNode : public Node {
  public:
    ZStackNode(Alignment alignment, std::vector<std::unique_ptr<Node>> children);
    PlacedView placed() const override;

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;
    void placeContent(const ProposedSize& proposal) override;

  private:
    Alignment alignment_;
    std::vector<std::unique_ptr<Node>> children_;
};

}  // namespace ui::engine
