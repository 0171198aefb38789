#pragma once

#include "platform/ui/layout/Node.h"
#include "platform/ui/view/ViewNode.h"

#include <memory>
#include <optional>
#include <string>

namespace ui::engine {

// Space around the content.
class PaddingNode : public ModifierNode {
  public:
    PaddingNode(std::unique_ptr<Node> child, const ViewNode::PaddingModifier& modifier);

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;
    void placeContent(const ProposedSize& proposal) override;

  private:
    ProposedSize inset(const ProposedSize& proposal) const;
    EdgeInsets insets_;
};

// A background or overlay: the primary view alone decides the size; the secondary one is offered
// exactly that size and aligned to it.
class SecondaryViewNode : public ModifierNode {
  public:
    SecondaryViewNode(std::unique_ptr<Node> primary, std::unique_ptr<Node> secondary,
                      const ViewNode::SecondaryViewModifier& modifier);
    PlacedView placed() const override;

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;
    void placeContent(const ProposedSize& proposal) override;

  private:
    std::unique_ptr<Node> secondary_;
    Alignment alignment_;
    ViewNode::SecondaryViewModifier::Placement placement_;
};

// clipped() and clipShape(): no effect on layout.
class ClipNode : public ModifierNode {
  public:
    ClipNode(std::unique_ptr<Node> child, const ViewNode::ClipModifier& modifier);
    PlacedView placed() const override;

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;
    void placeContent(const ProposedSize& proposal) override;

  private:
    std::optional<ShapeDescriptor> shape_;
    bool antialiased_;
};

// aspectRatio(_:contentMode:): offers the content the size of its ratio that fits in (fit) or
// covers (fill) the proposal, and takes the content's answer.
class AspectRatioNode : public ModifierNode {
  public:
    AspectRatioNode(std::unique_ptr<Node> child, const ViewNode::AspectRatioModifier& modifier);

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;
    void placeContent(const ProposedSize& proposal) override;

  private:
    ProposedSize contentProposal(const ProposedSize& proposal);
    std::optional<double> ratio_;
    ContentMode mode_;
};

// A link: laid out as its label.
class LinkNode : public UnaryNode {
  public:
    LinkNode(std::unique_ptr<Node> label, std::string url, std::string title);
    PlacedView placed() const override;

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;
    void placeContent(const ProposedSize& proposal) override;

  private:
    std::string url_;
    std::string title_;
};

// layoutPriority(_:): the content with another priority; invisible in the placed tree.
class LayoutPriorityNode : public UnaryNode {
  public:
    LayoutPriorityNode(std::unique_ptr<Node> child, double priority);
    double layoutPriority() const override { return priority_; }
    PlacedView placed() const override { return child().placed(); }

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;
    void placeContent(const ProposedSize& proposal) override;

  private:
    double priority_;
};

}  // namespace ui::engine
