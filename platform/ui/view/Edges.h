#pragma once

namespace ui {

// A set of edges, for padding only some sides: `padding(Edges::horizontal, 5)`.
enum class Edges : unsigned {
    top = 1,
    leading = 2,
    bottom = 4,
    trailing = 8,
    horizontal = leading | trailing,
    vertical = top | bottom,
    all = top | leading | bottom | trailing,
};

constexpr Edges operator|(Edges a, Edges b) {
    return static_cast<Edges>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

constexpr bool contains(Edges set, Edges edge) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(edge)) ==
           static_cast<unsigned>(edge);
}

// Distances in from each edge, in points.
struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    // `length` on every edge of `edges`, 0 on the others.
    static constexpr EdgeInsets of(Edges edges, double length) {
        return {contains(edges, Edges::top) ? length : 0,
                contains(edges, Edges::leading) ? length : 0,
                contains(edges, Edges::bottom) ? length : 0,
                contains(edges, Edges::trailing) ? length : 0};
    }

    bool operator==(const EdgeInsets&) const = default;
};

}  // namespace ui
