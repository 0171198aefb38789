#pragma once

#include "platform/ui/view/Alignment.h"

#include <optional>

namespace ui {

// The bounds of a flexible frame, in the order the platform names them, so a call reads
// `frame(FlexibleFrame{.maxWidth = infinity, .minHeight = 26})`. Absent bounds do not constrain;
// `infinity` as a maximum takes whatever is offered.
struct FlexibleFrame {
    std::optional<double> minWidth = std::nullopt;
    std::optional<double> idealWidth = std::nullopt;
    std::optional<double> maxWidth = std::nullopt;
    std::optional<double> minHeight = std::nullopt;
    std::optional<double> idealHeight = std::nullopt;
    std::optional<double> maxHeight = std::nullopt;
    Alignment alignment = Alignment::center;
};

}  // namespace ui
