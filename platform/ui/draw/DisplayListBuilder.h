#pragma once

#include "platform/ui/draw/DisplayList.h"
#include "platform/ui/layout/Layout.h"

namespace ui::draw {

// The drawing commands of a laid-out tree, in painting order: the container background, then the
// tree depth first, each background before its view and each overlay after it; clips as
// PushClip/PopClip pairs around what they cut. Every link adds a LinkRegion (limited to the
// clips around it and to the canvas) before its label's commands, so links inside or after it
// lie above it. Transparent fills, empty texts and unknown symbols add nothing.
DisplayList makeDisplayList(const LaidOutTree& tree);

}  // namespace ui::draw
