/*
 * Builds polylines for small vector figures: the add functions each append one line to a Figure,
 * so call order is drawing order, while transformed and append combine finished figures.
 */
#include "tools/fontgen/figures.h"

#include <cmath>
#include <numbers>

namespace solvane::fontgen {

void addLine(Figure& fig, std::vector<FigPoint> points, bool filled) {
    fig.push_back({std::move(points), filled});
}

void addCircle(Figure& fig, double cx, double cy, double r, int segments, bool filled) {
    FigLine line;
    line.filled = filled;
    for (int i = 0; i <= segments; ++i) {
        // The index wraps at segments, so the closing point equals the first exactly, without the
        // rounding error of cos(2 pi).
        double a = 2 * std::numbers::pi * (i % segments) / segments;
        line.points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    fig.push_back(std::move(line));
}

void addRect(Figure& fig, double x0, double y0, double x1, double y1, bool filled) {
    fig.push_back({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, filled});
}

void addStar(Figure& fig, double cx, double cy, double r, double r2, int points, double rotationDeg,
             bool filled) {
    FigLine line;
    line.filled = filled;
    int corners = r2 > 0 ? points * 2 : points;
    for (int i = 0; i <= corners; ++i) {
        double a =
            (rotationDeg + 90.0) * std::numbers::pi / 180.0 + 2 * std::numbers::pi * (i % corners) / corners;
        // Odd corners take the inner radius. Five points with r2 > 0 give 10 corners, 36 degrees
        // apart, and the closing i = 10 is even like i = 0.
        double rr = (r2 > 0 && (i % 2) == 1) ? r2 : r;
        line.points.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    fig.push_back(std::move(line));
}

Figure transformed(const Figure& fig, double s, double dx, double dy) {
    Figure out = fig;
    for (FigLine& l : out)
        for (FigPoint& p : l.points) p = {p.x * s + dx, p.y * s + dy};
    return out;
}

void append(Figure& to, const Figure& from) {
    // The two arguments must be different figures, since insert must not read from its own vector.
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace solvane::fontgen
