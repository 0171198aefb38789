#pragma once

namespace ui {

// How the corners of a rounded rectangle are drawn: circular arcs, or the smoother continuous
// curve that leaves the edge earlier and eases into the turn.
enum class RoundedCornerStyle { circular, continuous };

// The outline of a shape, filled within a view's frame or used as its clip.
struct ShapeDescriptor {
    enum class Kind {
        rectangle,
        roundedRectangle,
        capsule,  // fully rounded ends: corner radius half the shorter side
    };
    Kind kind = Kind::rectangle;
    double cornerRadius = 0;
    RoundedCornerStyle cornerStyle = RoundedCornerStyle::circular;

    bool operator==(const ShapeDescriptor&) const = default;
};

}  // namespace ui
