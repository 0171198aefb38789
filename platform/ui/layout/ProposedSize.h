#pragma once

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/view/Alignment.h"

#include <optional>

namespace ui {

// What a parent offers a child, per axis: absent asks for the child's ideal size, 0 for its
// minimum, `infinity` for its maximum, and a finite length for its size within that length.
struct ProposedSize {
    std::optional<double> width;
    std::optional<double> height;

    static ProposedSize unspecified() { return {}; }
    static ProposedSize of(Size size) { return {size.width, size.height}; }

    std::optional<double> along(Axis axis) const {
        return axis == Axis::horizontal ? width : height;
    }
    // The proposal with `major` along `axis` and `minor` across it.
    static ProposedSize axes(Axis axis, std::optional<double> major, std::optional<double> minor) {
        return axis == Axis::horizontal ? ProposedSize{major, minor} : ProposedSize{minor, major};
    }

    bool operator==(const ProposedSize&) const = default;
};

inline double along(Size size, Axis axis) {
    return axis == Axis::horizontal ? size.width : size.height;
}

inline Size sizeAlong(Axis axis, double major, double minor) {
    return axis == Axis::horizontal ? Size{major, minor} : Size{minor, major};
}

inline Axis otherAxis(Axis axis) {
    return axis == Axis::horizontal ? Axis::vertical : Axis::horizontal;
}

}  // namespace ui
