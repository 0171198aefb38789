#pragma once

#include "platform/ui/draw/TreeDump.h"

#include <string>

namespace testsupport {

// The compact text form of a laid-out tree, and of its lengths, now live with the JSON form in the
// code (ui::draw::layoutText); this name stays only until every test calls that one directly.
inline std::string formatLength(double value) {
    return ui::draw::textLength(value);
}

inline std::string dumpLayout(const ui::PlacedView& root) {
    return ui::draw::layoutText(root);
}

}  // namespace testsupport
