/*
 * Both constructors make one spacer node; an absent minimum stays distinct from 0 and stands for
 * the default spacing.
 */
#include "platform/ui/view/Spacer.h"

#include "platform/ui/view/ViewNode.h"

#include <memory>

namespace ui {

Spacer::Spacer() : Spacer(std::nullopt) {}

Spacer::Spacer(std::optional<double> minLength)
    : View(std::make_shared<const ViewNode>(ViewNode{ViewNode::Spacer{minLength}})) {}

}  // namespace ui
