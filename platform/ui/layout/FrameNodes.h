#pragma once

#include "platform/ui/layout/Node.h"
#include "platform/ui/view/ViewNode.h"

#include <memory>
#include <optional>

namespace ui::engine {

// frame(width:height:alignment:): given lengths are the frame's size whatever the proposal; a
// free axis takes the content's answer to the parent's proposal.
class FixedFrameNode : public ModifierNode {
  public:
    FixedFrameNode(std::unique_ptr<Node> child, const ViewNode::FixedFrameModifier& modifier);

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;
    void placeContent(const ProposedSize& proposal) override;

  private:
    ProposedSize childProposal(const ProposedSize& proposal) const;

    std::optional<double> width_;
    std::optional<double> height_;
    Alignment alignment_;
};

// frame(minWidth:idealWidth:maxWidth:minHeight:idealHeight:maxHeight:alignment:).
class FlexibleFrameNode : public ModifierNode {
  public:
    FlexibleFrameNode(std::unique_ptr<Node> child, const ViewNode::FlexibleFrameModifier& modifier);

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;
    void placeContent(const ProposedSize& proposal) override;

  private:
    FlexibleFrame bounds_;
};

}  // namespace ui::engine
