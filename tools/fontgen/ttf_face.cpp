/*
 * Reads glyph outlines through FreeType and hands them on as polygons in em units, with y counted
 * upwards from the bottom of the em box. TtfFace::open must succeed before loadShape, because it
 * sets the scale and em bottom used there. loadShape lets FreeType walk the outline, and the
 * callbacks pass each segment to a Flattener that replaces curves with short lines. Rotation and
 * the JIS to Shift JIS conversion are independent of any open face.
 */
#include "tools/fontgen/glyph_shape.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace solvane::fontgen {

// The null pointers tell the destructor and open what has been created so far.
struct TtfFace::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    double unitsPerEm = 1.0;
    double emBottom = 0.0; // font units of the bottom of the em box
};

namespace {

// Collects the flattened contours of one outline, in font units.
struct Flattener {
    std::vector<Contour> contours;
    // End of the last segment, which the next curve needs as its start point because FreeType
    // passes only the control and end points.
    Vec2 current;
    double tolerance = 1.0; // font units

    void lineTo(Vec2 p) {
        if (contours.empty()) contours.emplace_back();
        Contour& c = contours.back();
        // Repeated points are dropped so that no edge has zero length.
        if (c.empty() || c.back().x != p.x || c.back().y != p.y) c.push_back(p);
        current = p;
    }
    // Number of pieces for a curve whose control polygon deviates by `deviation` from its chord.
    int pieces(double deviation) const {
        // Splitting into n pieces cuts the deviation by n squared, hence the root. With tolerance
        // 2, a deviation of 50 gives sqrt(25) = 5 pieces; a straight curve gives 0, raised to 1 so
        // that its end point is still added.
        int n = static_cast<int>(std::ceil(std::sqrt(std::max(deviation, 0.0) / tolerance)));
        return std::clamp(n, 1, 64);
    }
    void conicTo(Vec2 c, Vec2 p) {
        Vec2 a = current;
        double dev = std::hypot(c.x - (a.x + p.x) / 2, c.y - (a.y + p.y) / 2);
        int n = pieces(dev);
        for (int i = 1; i <= n; ++i) {
            double t = double(i) / n, u = 1 - t;
            lineTo(
                {u * u * a.x + 2 * u * t * c.x + t * t * p.x, u * u * a.y + 2 * u * t * c.y + t * t * p.y});
        }
    }
    void cubicTo(Vec2 c1, Vec2 c2, Vec2 p) {
        Vec2 a = current;
        // A cubic with control points at the thirds of its chord is a straight line, so the
        // distance from those points measures the bend.
        double dev = std::max(std::hypot(c1.x - (2 * a.x + p.x) / 3, c1.y - (2 * a.y + p.y) / 3),
                              std::hypot(c2.x - (a.x + 2 * p.x) / 3, c2.y - (a.y + 2 * p.y) / 3));
        int n = pieces(dev * 1.5);
        for (int i = 1; i <= n; ++i) {
            double t = double(i) / n, u = 1 - t;
            double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
            lineTo(
                {b0 * a.x + b1 * c1.x + b2 * c2.x + b3 * p.x, b0 * a.y + b1 * c1.y + b2 * c2.y + b3 * p.y});
        }
    }
};

Vec2 toVec(const FT_Vector* v) {
    return {double(v->x), double(v->y)};
}

// Opens a new contour first, otherwise lineTo would extend the previous one. The callbacks return
// 0 because any other value makes FreeType abort the walk.
int moveToCb(const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    f->contours.emplace_back();
    f->lineTo(toVec(to));
    return 0;
}
int lineToCb(const FT_Vector* to, void* user) {
    static_cast<Flattener*>(user)->lineTo(toVec(to));
    return 0;
}
int conicToCb(const FT_Vector* control, const FT_Vector* to, void* user) {
    static_cast<Flattener*>(user)->conicTo(toVec(control), toVec(to));
    return 0;
}
int cubicToCb(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<Flattener*>(user)->cubicTo(toVec(c1), toVec(c2), toVec(to));
    return 0;
}

} // namespace

TtfFace::TtfFace() : impl_(new Impl) {}

TtfFace::~TtfFace() {
    // The face belongs to the library, so it has to go first.
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
    delete impl_;
}

bool TtfFace::open(const std::string& path) {
    if (!impl_->library && FT_Init_FreeType(&impl_->library) != 0) return false;
    if (impl_->face) {
        FT_Done_Face(impl_->face);
        // Cleared so that a failed load below can't leave a pointer to the released face.
        impl_->face = nullptr;
    }
    if (FT_New_Face(impl_->library, path.c_str(), 0, &impl_->face) != 0) return false;
    FT_Face f = impl_->face;
    if (!FT_IS_SCALABLE(f) || f->units_per_EM == 0) return false;
    if (FT_Select_Charmap(f, FT_ENCODING_UNICODE) != 0) return false;
    impl_->unitsPerEm = f->units_per_EM;
    // Japanese fonts usually place the em box exactly between descender and ascender;
    // otherwise assume the customary ideographic box of 0.12 em below the baseline.
    if (f->ascender - f->descender == f->units_per_EM)
        impl_->emBottom = f->descender;
    else
        impl_->emBottom = -0.12 * f->units_per_EM;
    return true;
}

// Returns false for a character the font lacks. A blank glyph such as a space returns true with no
// contours, so it still counts as present.
bool TtfFace::loadShape(char32_t codePoint, GlyphShape& shape) {
    shape.contours.clear();
    if (!impl_->face) return false;
    FT_UInt index = FT_Get_Char_Index(impl_->face, codePoint);
    // Glyph index 0 is the font's missing-character glyph.
    if (index == 0) return false;
    if (FT_Load_Glyph(impl_->face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return false;
    FT_GlyphSlot slot = impl_->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    Flattener fl;
    // 1/1024 of the em, so 2 font units for an em of 2048.
    fl.tolerance = impl_->unitsPerEm / 1024.0;
    FT_Outline_Funcs funcs{};
    funcs.move_to = moveToCb;
    funcs.line_to = lineToCb;
    funcs.conic_to = conicToCb;
    funcs.cubic_to = cubicToCb;
    if (FT_Outline_Decompose(&slot->outline, &funcs, &fl) != 0) return false;
    for (Contour& c : fl.contours) {
        // The decomposition returns to the start point; the contour keeps it once.
        if (c.size() > 1 && c.front().x == c.back().x && c.front().y == c.back().y) c.pop_back();
        // Fewer than three points enclose no area.
        if (c.size() < 3) continue;
        for (Vec2& p : c) {
            p.x = p.x / impl_->unitsPerEm;
            // With an em of 1000 and a bottom of -120, y = 380 becomes 0.5. Parts of a glyph
            // outside the em box fall outside 0..1.
            p.y = (p.y - impl_->emBottom) / impl_->unitsPerEm;
        }
        shape.contours.push_back(std::move(c));
    }
    return true;
}

GlyphShape rotateClockwise(const GlyphShape& shape) {
    GlyphShape out;
    for (const Contour& c : shape.contours) {
        Contour r;
        r.reserve(c.size());
        // The top left corner (0, 1) moves to the top right (1, 1). This is a pure turn, so the
        // contours keep their winding direction.
        for (const Vec2& p : c) r.push_back({p.y, 1.0 - p.x});
        out.contours.push_back(std::move(r));
    }
    return out;
}

// Two JIS rows share one lead byte, odd rows taking the lower trail bytes: 0x2121 gives 0x8140 and
// 0x3021 gives 0x889F.
int jisToSjis(int jis) {
    int row = (jis >> 8) & 0xFF, cell = jis & 0xFF;
    // Rows above 0x5E jump from lead 0x9F to 0xE0, past the range of single-byte katakana.
    int lead = ((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0);
    // From cell 0x60 on, odd rows add one more to step over trail byte 0x7F.
    int trail = (row & 1) ? cell + (cell >= 0x60 ? 0x20 : 0x1F) : cell + 0x7E;
    return (lead << 8) | trail;
}

} // namespace solvane::fontgen
