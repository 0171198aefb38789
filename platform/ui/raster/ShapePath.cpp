#include "platform/ui/raster/ShapePath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ui::raster {
namespace {

// One corner of the continuous curve, in radii from the corner point: along the edge the path
// arrives on (u) and the edge it leaves on (v). Three cubic segments; each row holds the start,
// two control points and the end.
struct CurvePoint {
    double u;
    double v;
};
constexpr double continuousReach = 1.52866;  // how far from the corner the curve leaves an edge
constexpr std::array<std::array<CurvePoint, 4>, 3> continuousCorner{{
    {{{1.52866, 0}, {1.08849, 0}, {0.86841, 0}, {0.63149, 0.07491}}},
    {{{0.63149, 0.07491}, {0.37282, 0.16906}, {0.16906, 0.37282}, {0.07491, 0.63149}}},
    {{{0.07491, 0.63149}, {0, 0.86841}, {0, 1.08849}, {0, 1.52866}}},
}};

struct Corner {
    Point at;
    Point u;  // unit vector from the corner back along the arriving edge
    Point v;  // unit vector from the corner along the leaving edge
};

// Clockwise on screen (y down): top right, bottom right, bottom left, top left.
std::array<Corner, 4> cornersOf(const Rect& r) {
    return {{
        {{r.maxX(), r.minY()}, {-1, 0}, {0, 1}},
        {{r.maxX(), r.maxY()}, {0, -1}, {-1, 0}},
        {{r.minX(), r.maxY()}, {1, 0}, {0, -1}},
        {{r.minX(), r.minY()}, {0, 1}, {1, 0}},
    }};
}

// Follows one continuous corner from where it leaves the arriving edge to the leaving edge.
void addContinuousCorner(cairo_t* cr, const Corner& corner, double radius) {
    auto point = [&](CurvePoint p) {
        return Point{corner.at.x + radius * (p.u * corner.u.x + p.v * corner.v.x),
                     corner.at.y + radius * (p.u * corner.u.y + p.v * corner.v.y)};
    };
    Point start = point(continuousCorner[0][0]);
    cairo_line_to(cr, start.x, start.y);
    for (const auto& segment : continuousCorner) {
        Point c1 = point(segment[1]);
        Point c2 = point(segment[2]);
        Point end = point(segment[3]);
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    }
}

void addContinuousPath(cairo_t* cr, const Rect& r, double radius) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, r.minX() + continuousReach * radius, r.minY());
    for (const auto& corner : cornersOf(r))
        addContinuousCorner(cr, corner, radius);
    cairo_close_path(cr);
}

void addCircularPath(cairo_t* cr, const Rect& r, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

void addRoundedRectanglePath(cairo_t* cr, const Rect& frame, double radius,
                             RoundedCornerStyle style) {
    const double halfShorter = std::min(frame.width, frame.height) / 2;
    if (!(radius > 0) || halfShorter <= 0) {
        cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
        return;
    }
    if (style == RoundedCornerStyle::continuous && continuousReach * radius <= halfShorter) {
        addContinuousPath(cr, frame, radius);
    } else {
        addCircularPath(cr, frame, std::min(radius, halfShorter));
    }
}

void addOutsideCornerPath(cairo_t* cr, const Rect& frame, double radius, int index) {
    const double halfShorter = std::min(frame.width, frame.height) / 2;
    if (!(radius > 0) || halfShorter <= 0)
        return;
    const Corner corner = cornersOf(frame)[static_cast<std::size_t>(index & 3)];
    cairo_new_sub_path(cr);
    cairo_move_to(cr, corner.at.x, corner.at.y);
    if (continuousReach * radius <= halfShorter) {
        addContinuousCorner(cr, corner, radius);
    } else {
        // The quarter circle, from the arriving edge to the leaving one.
        const double r = std::min(radius, halfShorter);
        const Point center{corner.at.x + r * (corner.u.x + corner.v.x),
                           corner.at.y + r * (corner.u.y + corner.v.y)};
        const double from = std::atan2(-corner.v.y, -corner.v.x);
        cairo_line_to(cr, corner.at.x + r * corner.u.x, corner.at.y + r * corner.u.y);
        cairo_arc(cr, center.x, center.y, r, from, from + M_PI / 2);
    }
    cairo_close_path(cr);
}

void addShapePath(cairo_t* cr, const Rect& frame, const ShapeDescriptor& shape) {
    using Kind = ShapeDescriptor::Kind;
    switch (shape.kind) {
        case Kind::rectangle:
            cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
            return;
        case Kind::roundedRectangle:
            addRoundedRectanglePath(cr, frame, shape.cornerRadius, shape.cornerStyle);
            return;
        case Kind::capsule:
            addRoundedRectanglePath(cr, frame, std::min(frame.width, frame.height) / 2,
                                    RoundedCornerStyle::circular);
            return;
    }
}

}  // namespace ui::raster
