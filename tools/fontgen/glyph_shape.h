#pragma once
// Internal pieces of the stroke-font generator: glyph outlines taken from a TrueType face,
// and the two conversions of an outline into the glyph formats of the fonts.

#include <cstdint>
#include <string>
#include <vector>

namespace solvane::fontgen {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

// A closed contour; the first point is not repeated at the end.
using Contour = std::vector<Vec2>;

// A glyph outline in em units: x 0..1 from the left of the character cell, y 0..1 from the
// bottom of the em box to its top. Filled by the non-zero winding rule.
struct GlyphShape {
    std::vector<Contour> contours;
};

// A point of the 255 x 255 design grid.
struct GridPoint {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

// One KolFont contour: the points (closed: the first point is repeated at the end) and the
// outline mode (0 plain, 1 several rings joined by connecting segments).
struct KolContour {
    std::vector<GridPoint> points;
    int mode = 0;
};

// A TrueType face opened with FreeType. Not thread-safe: load shapes from one thread.
class TtfFace {
public:
    TtfFace();
    ~TtfFace();
    TtfFace(const TtfFace&) = delete;
    TtfFace& operator=(const TtfFace&) = delete;

    bool open(const std::string& path);
    // False when the face has no glyph for the code point; a glyph without contours
    // (a space) gives true and an empty shape.
    bool loadShape(char32_t codePoint, GlyphShape& shape);

private:
    struct Impl;
    Impl* impl_;
};

// Rotates a shape by 90 degrees clockwise about the centre of the em box (vertical forms).
GlyphShape rotateClockwise(const GlyphShape& shape);

// KolFont: the outline as closed contours on the grid. An outer contour and the holes inside
// it become one ring-aware contour (mode 1). No contour holds more than 512 points.
std::vector<KolContour> kolContours(const GlyphShape& shape);

// KanjiFont: centre lines of the glyph's strokes (rendered at `resolution` pixels per em,
// thinned and traced), as open polylines on the grid.
std::vector<std::vector<GridPoint>> centreLineStrokes(const GlyphShape& shape, int resolution = 256);

// Binary bitmap helpers exposed for the generator's own checks.
// Renders the shape into a size x size bitmap (row 0 at the top), non-zero winding.
std::vector<std::uint8_t> rasterize(const GlyphShape& shape, int size);
// Thins a binary bitmap (1 = ink) in place to one-pixel-wide, 8-connected centre lines.
void thin(std::vector<std::uint8_t>& bitmap, int size);

// JIS X 0208 code (row << 8 | cell) to its two Shift_JIS bytes (lead << 8 | trail).
int jisToSjis(int jis);

} // namespace solvane::fontgen
