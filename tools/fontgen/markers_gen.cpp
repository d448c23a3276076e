// The DM map symbols (地図記号) as stroke figures, written in the marker file format.

#include "tools/fontgen/figures.h"
#include "tools/fontgen/fontgen.h"

#include "platform/binio.h"
#include "platform/files.h"

#include <cmath>
#include <filesystem>
#include <numbers>

namespace solvane {
namespace {

using fontgen::addCircle;
using fontgen::addLine;
using fontgen::addRect;
using fontgen::addStar;
using fontgen::Figure;

// Half the width of a symbol at marker scale 1, in metres: the glyphs are in metres on the ground,
// and map symbols of a 1/2500 sheet are 2 to 4 mm on paper, so a symbol is 7.5 m (3 mm) across.
constexpr double kMarkerHalfSize = 3.75;

// Four open strokes: the dot on top, the bar and the two crossing legs. Both legs start on the bar
// at y = 0.55, so the strokes join without a gap.
Figure bunKanji() { // 文
    Figure f;
    addLine(f, {{0, 0.95}, {0, 0.72}});
    addLine(f, {{-0.8, 0.55}, {0.8, 0.55}});
    addLine(f, {{0.45, 0.55}, {0.2, -0.1}, {-0.25, -0.6}, {-0.8, -0.9}});
    addLine(f, {{-0.45, 0.55}, {-0.2, -0.1}, {0.25, -0.6}, {0.8, -0.9}});
    return f;
}

Figure crossX() {
    Figure f;
    addLine(f, {{-0.7, 0.7}, {0.7, -0.7}});
    addLine(f, {{-0.7, -0.7}, {0.7, 0.7}});
    return f;
}

Figure plus() {
    Figure f;
    addLine(f, {{0, 0.7}, {0, -0.7}});
    addLine(f, {{-0.7, 0}, {0.7, 0}});
    return f;
}

// The inner figure shrinks to 0.62 so that it stays clear of the unit circle. The farthest corner
// of 文, (0.8, -0.9), lies 1.20 from the centre and comes to about 0.75. Even a corner at (1, 1)
// would come to 0.88.
Figure inCircle(const Figure& inner) {
    Figure f;
    addCircle(f, 0, 0, 1.0);
    fontgen::append(f, fontgen::transformed(inner, 0.62));
    return f;
}

// One closed line that alternates between two radii. The depth is cut inwards from r, so the gear
// never reaches beyond r.
Figure gear(double r, double teethDepth, int teeth) {
    Figure f;
    fontgen::FigLine line;
    // Each tooth takes four steps: two points on the outer radius and two on the inner one. With 8
    // teeth that is 32 steps of 11.25 degrees.
    int steps = teeth * 4;
    for (int i = 0; i <= steps; ++i) {
        double a = 2 * std::numbers::pi * (i % steps) / steps;
        // i = 0, 1 give r and i = 2, 3 give r - teethDepth, then the pattern repeats. The closing
        // i = 32 gives r again, so it meets the first point.
        double rr = ((i / 2) % 2 == 0) ? r : r - teethDepth;
        line.points.push_back({rr * std::cos(a), rr * std::sin(a)});
    }
    f.push_back(line);
    return f;
}

Figure house() {
    Figure f;
    addLine(f, {{-0.7, -0.9}, {-0.7, 0.2}, {0, 0.85}, {0.7, 0.2}, {0.7, -0.9}, {-0.7, -0.9}});
    return f;
}

// Returns the figure of a kind in the unit square, y upwards. Cases either return a ready figure
// or add lines to f; a case that breaks instead ends in the plain circle at the bottom.
Figure symbolFigure(MapSymbol s) {
    Figure f;
    switch (s) {
    case MapSymbol::School:
        return bunKanji();
    case MapSymbol::HighSchool:
        return inCircle(bunKanji());
    case MapSymbol::PostOffice: {
        Figure t;
        addLine(t, {{-0.6, 0.6}, {0.6, 0.6}});
        addLine(t, {{-0.6, 0.2}, {0.6, 0.2}});
        addLine(t, {{0, 0.2}, {0, -0.8}});
        return inCircle(t);
    }
    case MapSymbol::Shrine:
        addLine(f, {{-0.95, 0.8}, {-0.5, 0.62}, {0.5, 0.62}, {0.95, 0.8}});
        addLine(f, {{-0.7, 0.3}, {0.7, 0.3}});
        addLine(f, {{-0.45, 0.62}, {-0.55, -0.9}});
        addLine(f, {{0.45, 0.62}, {0.55, -0.9}});
        return f;
    case MapSymbol::Temple:
        addLine(f, {{-0.8, 0.8}, {0, 0.8}, {0, -0.8}, {0.8, -0.8}});
        // This is the first hook turned by 90 degrees about the centre. Mirroring it instead would
        // not give the four-armed sign.
        addLine(f, {{-0.8, -0.8}, {-0.8, 0}, {0.8, 0}, {0.8, 0.8}});
        return f;
    case MapSymbol::PoliceBox:
        return crossX();
    case MapSymbol::PoliceStation:
        return inCircle(crossX());
    case MapSymbol::Hospital:
        return inCircle(plus());
    case MapSymbol::Clinic:
        return plus();
    case MapSymbol::FireStation:
        addLine(f, {{0, -0.9}, {0, 0.25}});
        addLine(f, {{-0.65, 0.9}, {-0.65, 0.5}, {-0.35, 0.25}, {0.35, 0.25}, {0.65, 0.5}, {0.65, 0.9}});
        return f;
    case MapSymbol::WardOffice:
        addCircle(f, 0, 0, 1.0);
        addCircle(f, 0, 0, 0.6);
        return f;
    case MapSymbol::TownOffice:
        addCircle(f, 0, 0, 1.0);
        // A dot is a tiny octagon, because the marker format written below has no fill flag.
        addCircle(f, 0, 0, 0.15, 8);
        return f;
    case MapSymbol::Court:
        addLine(f, {{-0.85, 0.45}, {0, 0.9}, {0.85, 0.45}, {-0.85, 0.45}});
        addLine(f, {{0, 0.45}, {0, -0.9}});
        return f;
    case MapSymbol::TaxOffice:
        addLine(f, {{-0.85, 0}, {0, 0.5}, {0.85, 0}, {0, -0.5}, {-0.85, 0}});
        addLine(f, {{0, 0.95}, {0, -0.95}});
        return f;
    case MapSymbol::Factory:
        return gear(1.0, 0.25, 8);
    case MapSymbol::PowerStation:
        f = gear(1.0, 0.25, 8);
        addLine(f, {{0.2, 0.55}, {-0.25, 0}, {0.25, 0}, {-0.2, -0.55}});
        return f;
    case MapSymbol::Library:
        addLine(f, {{0, 0.35}, {-0.9, 0.6}, {-0.9, -0.45}, {0, -0.7}, {0.9, -0.45}, {0.9, 0.6}, {0, 0.35}});
        addLine(f, {{0, 0.35}, {0, -0.7}});
        return f;
    case MapSymbol::Museum:
        addLine(f, {{-0.9, 0.45}, {0, 0.9}, {0.9, 0.45}, {-0.9, 0.45}});
        // The columns run from the base of the gable at 0.45 down to the floor line at -0.7.
        for (double x : {-0.6, 0.0, 0.6}) addLine(f, {{x, 0.45}, {x, -0.7}});
        addLine(f, {{-0.9, -0.7}, {0.9, -0.7}});
        return f;
    case MapSymbol::NursingHome:
        f = house();
        addLine(f, {{0.15, 0.2}, {0.3, 0.3}, {0.3, -0.7}});
        return f;
    case MapSymbol::Lighthouse:
        addCircle(f, 0, 0, 0.3, 12);
        for (int i = 0; i < 8; ++i) {
            double a = i * std::numbers::pi / 4;
            // Eight rays, 45 degrees apart, start at 0.5 and so leave a gap of 0.2 around the lamp
            // circle.
            addLine(f, {{0.5 * std::cos(a), 0.5 * std::sin(a)}, {0.95 * std::cos(a), 0.95 * std::sin(a)}});
        }
        return f;
    case MapSymbol::Chimney:
        addRect(f, -0.22, -0.95, 0.22, 0.45);
        addLine(f, {{0, 0.55}, {0.2, 0.7}, {0, 0.82}, {0.2, 0.95}});
        return f;
    case MapSymbol::Monument:
        addLine(f, {{-0.3, -0.7}, {-0.18, 0.7}, {0, 0.95}, {0.18, 0.7}, {0.3, -0.7}});
        addLine(f, {{-0.7, -0.7}, {0.7, -0.7}, {0.7, -0.95}, {-0.7, -0.95}, {-0.7, -0.7}});
        return f;
    case MapSymbol::Statue:
        addCircle(f, 0, 0.65, 0.25, 12);
        // The body starts at 0.4, the lowest point of the head (0.65 - 0.25).
        addLine(f, {{0, 0.4}, {0, -0.4}});
        addLine(f, {{-0.5, 0.15}, {0.5, 0.15}});
        addLine(f, {{-0.4, -0.95}, {0, -0.4}, {0.4, -0.95}});
        return f;
    case MapSymbol::TriangulationPoint:
        addLine(f, {{-0.95, -0.6}, {0.95, -0.6}, {0, 0.95}, {-0.95, -0.6}});
        // The dot sits at the centroid of the triangle: (-0.6 - 0.6 + 0.95) / 3 is about -0.08.
        addCircle(f, 0, -0.08, 0.12, 8);
        return f;
    case MapSymbol::Benchmark:
        addRect(f, -0.8, -0.8, 0.8, 0.8);
        addCircle(f, 0, 0, 0.12, 8);
        return f;
    case MapSymbol::ElectronicControlPoint:
        addLine(f, {{-0.95, -0.8}, {0.95, -0.8}, {0, 0.5}, {-0.95, -0.8}});
        addCircle(f, 0, -0.35, 0.12, 8);
        addLine(f, {{0, 0.5}, {0, 0.95}});
        addLine(f, {{-0.25, 0.95}, {0.25, 0.95}});
        return f;
    case MapSymbol::SpotHeight:
        addCircle(f, 0, 0, 0.2, 8);
        return f;
    case MapSymbol::DeciduousTree:
        addCircle(f, 0, 0.25, 0.6, 16);
        // The trunk starts where the crown ends, at 0.25 - 0.6 = -0.35.
        addLine(f, {{0, -0.35}, {0, -0.95}});
        return f;
    case MapSymbol::ConiferousTree:
        addLine(f, {{-0.7, -0.3}, {0, 0.9}, {0.7, -0.3}});
        addLine(f, {{0, 0.9}, {0, -0.95}});
        return f;
    case MapSymbol::BambooGrove:
        for (double x : {-0.5, 0.0, 0.5}) {
            addLine(f, {{x, -0.9}, {x, 0.7}});
            addLine(f, {{x - 0.2, 0.45}, {x, 0.7}, {x + 0.2, 0.45}});
        }
        return f;
    case MapSymbol::Grassland:
        addLine(f, {{-0.9, -0.6}, {0.9, -0.6}});
        addLine(f, {{-0.4, -0.6}, {-0.4, 0.1}});
        addLine(f, {{0, -0.6}, {0, 0.5}});
        addLine(f, {{0.4, -0.6}, {0.4, 0.1}});
        return f;
    case MapSymbol::Field:
        addLine(f, {{-0.6, 0.7}, {0, -0.3}, {0.6, 0.7}});
        addCircle(f, 0, -0.75, 0.12, 8);
        return f;
    case MapSymbol::PaddyField:
        addLine(f, {{-0.9, -0.6}, {0.9, -0.6}});
        addLine(f, {{-0.3, -0.6}, {-0.3, 0.7}});
        addLine(f, {{0.3, -0.6}, {0.3, 0.7}});
        return f;
    case MapSymbol::Orchard:
        addCircle(f, 0, -0.3, 0.55, 16);
        addLine(f, {{0, 0.25}, {0, 0.9}});
        addLine(f, {{0, 0.7}, {0.4, 0.9}});
        return f;
    case MapSymbol::TeaField:
        addCircle(f, 0, 0.5, 0.2, 10);
        addCircle(f, -0.5, -0.4, 0.2, 10);
        addCircle(f, 0.5, -0.4, 0.2, 10);
        return f;
    case MapSymbol::Cemetery:
        addLine(f, {{-0.7, -0.8}, {0.7, -0.8}});
        addLine(f, {{-0.2, -0.8}, {-0.2, 0.6}, {0, 0.85}, {0.2, 0.6}, {0.2, -0.8}});
        return f;
    case MapSymbol::Well:
        addLine(f, {{-0.3, 0.9}, {-0.3, -0.9}});
        addLine(f, {{0.3, 0.9}, {0.3, -0.9}});
        addLine(f, {{-0.9, 0.3}, {0.9, 0.3}});
        addLine(f, {{-0.9, -0.3}, {0.9, -0.3}});
        return f;
    case MapSymbol::Tower:
        addLine(f, {{-0.45, -0.9}, {0, 0.95}, {0.45, -0.9}, {-0.45, -0.9}});
        addLine(f, {{-0.25, -0.1}, {0.25, -0.1}});
        return f;
    case MapSymbol::Gate:
        addLine(f, {{-0.9, 0.6}, {0.9, 0.6}});
        addLine(f, {{-0.55, 0.6}, {-0.55, -0.9}});
        addLine(f, {{0.55, 0.6}, {0.55, -0.9}});
        return f;
    case MapSymbol::Bridge:
        addLine(f, {{-0.8, 0.9}, {-0.4, 0.5}, {-0.4, -0.5}, {-0.8, -0.9}});
        addLine(f, {{0.8, 0.9}, {0.4, 0.5}, {0.4, -0.5}, {0.8, -0.9}});
        return f;
    case MapSymbol::Spring:
        addCircle(f, 0, 0.3, 0.45, 16);
        // The stream leaves the basin at its rightmost point, (0.45, 0.3).
        addLine(f, {{0.45, 0.3}, {0.5, -0.3}, {0.2, -0.6}, {0.5, -0.95}});
        return f;
    case MapSymbol::Waterfall:
        addLine(f, {{-0.8, 0.8}, {0.8, 0.8}});
        for (double x : {-0.5, 0.0, 0.5}) addLine(f, {{x, 0.8}, {x, -0.9}});
        return f;
    case MapSymbol::Generic:
        break;
    }
    // Half the radius of the full-size symbols, thus 3.75 m across once scaled.
    addCircle(f, 0, 0, 0.5, 16);
    return f;
}

} // namespace

// Fills three buffers in step, so that entry i of the index and of the codes belongs to
// requests[i]. An empty request list writes three empty files and returns 0.
int generateMarkers(const std::string& defDir, const std::vector<MarkerRequest>& requests) {
    ByteWriter idx, codes, strokes;
    for (const MarkerRequest& r : requests) {
        Figure fig = symbolFigure(r.symbol);
        // The offset must be taken before the glyph is written. A Generic glyph needs 2 bytes for
        // the line count, 2 for the point count and 17 points of 8 bytes, so three of them in a
        // row start at 0, 140 and 280.
        idx.i32(static_cast<std::int32_t>(strokes.size()));
        // Only the low 16 bits are kept, so codes must lie in 0..65535.
        codes.u16(static_cast<std::uint16_t>(r.code));
        strokes.u16(static_cast<std::uint16_t>(fig.size()));
        for (const fontgen::FigLine& line : fig) {
            // The filled flag of the line is not stored; a filled figure would come out as its
            // outline.
            strokes.u16(static_cast<std::uint16_t>(line.points.size()));
            for (const fontgen::FigPoint& p : line.points) {
                strokes.f32(static_cast<float>(p.x * kMarkerHalfSize));
                strokes.f32(static_cast<float>(p.y * kMarkerHalfSize));
            }
        }
    }
    std::error_code ec;
    // The error code overload does not throw. Its result is ignored because a folder that cannot
    // be made shows up as a failed write below.
    std::filesystem::create_directories(defDir, ec);
    // The first failure returns at once, so after -2 the three files may come from different runs
    // and should not be used together.
    if (writeFileAtomically(joinPath(defDir, "dmstidx.bin"), idx.data()) != 0) return -2;
    if (writeFileAtomically(joinPath(defDir, "dmhcode.bin"), codes.data()) != 0) return -2;
    if (writeFileAtomically(joinPath(defDir, "dmstrok.bin"), strokes.data()) != 0) return -2;
    return 0;
}

} // namespace solvane
