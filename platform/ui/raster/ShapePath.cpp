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

void addContinuousPath(cairo_t* cr, const Rect& r, double radius) {
    // Clockwise on screen (y down), starting on the top edge after the top-left corner.
    const std::array<Corner, 4> corners{{
        {{r.maxX(), r.minY()}, {-1, 0}, {0, 1}},
        {{r.maxX(), r.maxY()}, {0, -1}, {-1, 0}},
        {{r.minX(), r.maxY()}, {1, 0}, {0, -1}},
        {{r.minX(), r.minY()}, {0, 1}, {1, 0}},
    }};
    auto point = [radius](const Corner& c, CurvePoint p) {
        return Point{c.at.x + radius * (p.u * c.u.x + p.v * c.v.x),
                     c.at.y + radius * (p.u * c.u.y + p.v * c.v.y)};
    };
    cairo_new_sub_path(cr);
    cairo_move_to(cr, r.minX() + continuousReach * radius, r.minY());
    for (const auto& corner : corners) {
        Point start = point(corner, continuousCorner[0][0]);
        cairo_line_to(cr, start.x, start.y);
        for (const auto& segment : continuousCorner) {
            Point c1 = point(corner, segment[1]);
            Point c2 = point(corner, segment[2]);
            Point end = point(corner, segment[3]);
            cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
        }
    }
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
                             draw::CornerStyle style) {
    const double halfShorter = std::min(frame.width, frame.height) / 2;
    if (!(radius > 0) || halfShorter <= 0) {
        cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
        return;
    }
    if (style == draw::CornerStyle::continuous && continuousReach * radius <= halfShorter) {
        addContinuousPath(cr, frame, radius);
    } else {
        addCircularPath(cr, frame, std::min(radius, halfShorter));
    }
}

void addShapePath(cairo_t* cr, const Rect& frame, const draw::Shape& shape) {
    using Kind = draw::Shape::Kind;
    switch (shape.kind) {
        case Kind::rectangle:
            cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
            return;
        case Kind::roundedRectangle:
            addRoundedRectanglePath(cr, frame, shape.cornerRadius, shape.cornerStyle);
            return;
        case Kind::capsule:
            addRoundedRectanglePath(cr, frame, std::min(frame.width, frame.height) / 2,
                                    draw::CornerStyle::circular);
            return;
        case Kind::ellipse:
            if (frame.width <= 0 || frame.height <= 0)
                return;
            cairo_save(cr);
            cairo_translate(cr, frame.x + frame.width / 2, frame.y + frame.height / 2);
            cairo_scale(cr, frame.width / 2, frame.height / 2);
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_close_path(cr);
            cairo_restore(cr);
            return;
    }
}

}  // namespace ui::raster
