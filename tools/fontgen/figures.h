#pragma once
// Small vector figures (polylines in a unit square -1..1) from which the map symbols and the
// user symbols are built.

#include <vector>

namespace solvane::fontgen {

struct FigPoint {
    double x = 0.0;
    double y = 0.0;
};

struct FigLine {
    std::vector<FigPoint> points;
    bool filled = false; // a filled polygon (user symbols only)
};

using Figure = std::vector<FigLine>;

// Builders; each appends to fig.
void addLine(Figure& fig, std::vector<FigPoint> points, bool filled = false);
// A closed circle (first point repeated) of `segments` sides.
void addCircle(Figure& fig, double cx, double cy, double r, int segments = 24, bool filled = false);
// A closed axis-aligned rectangle.
void addRect(Figure& fig, double x0, double y0, double x1, double y1, bool filled = false);
// A closed regular star or polygon: `points` outer corners at radius r (inner radius r2 when r2 > 0).
void addStar(Figure& fig, double cx, double cy, double r, double r2, int points, double rotationDeg,
             bool filled);
// The figure scaled by s about the origin and moved by (dx, dy).
Figure transformed(const Figure& fig, double s, double dx = 0.0, double dy = 0.0);
void append(Figure& to, const Figure& from);

} // namespace solvane::fontgen
