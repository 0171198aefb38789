#pragma once

#include "platform/ui/layout/Builder.h"
#include "platform/ui/layout/Node.h"
#include "platform/ui/view/ViewNode.h"

#include <functional>
#include <memory>

namespace ui::engine {

// Takes its whole proposal and builds its content from its final size when placed.
class GeometryReaderNode : public Node {
  public:
    GeometryReaderNode(std::function<View(const GeometryProxy&)> content, Environment environment,
                       BuildContext& context);
    PlacedView placed() const override;

  protected:
    Size sizeThatFits(const ProposedSize& proposal) override;
    void placeContent(const ProposedSize& proposal) override;

  private:
    std::function<View(const GeometryProxy&)> content_;
    Environment environment_;
    BuildContext& context_;
    std::unique_ptr<Node> child_;
};

}  // namespace ui::engine
