// The legend: "hanrei.dat" compiled into "hanrei.bin", the compiled legend drawn on a printed
// page, the legend position and the simple-legend switch.
//
// Record layouts of "hanrei.bin" (each after its int16 type; little-endian):
//   1 frame     40: f64 relative x, relative y, width, height; i16 outline width, outline colour,
//                   background colour; 2 bytes
//   2 rect      40: f64 x, y, width, height; i16 paint, colour, outline width, outline colour
//   3 polygon 2080: f64 x, y; i16 paint, colour, outline width, outline colour, point count
//                   (closed: first point repeated); 6 bytes; 128 points of f64 x, y
//   4 polyline 2080: f64 x, y; i16 arrow, pattern, width, colour, point count; 6 bytes; 128 points
//   5 symbol    32: f64 x, y, size; i16 pen width, colour; i32 symbol number
//   6 kol      136: f64 x, y; f32 height, width, spacing, angle, base angle, included angle;
//                   i16 paint, colour, outline width, outline colour, vertical, slant on; char[84]
//   7 kanji,
//   8 text     136: f64 x, y; f32 as kol; i16 outline width, outline colour, vertical, slant on;
//                   char[88]
// Unused point slots and padding are written as zeros.

#include "output/legend/legend.h"

#include "platform/module_state.h"

#include "core/config/fields.h"
#include "core/startup/engine.h"
#include "engine/font/stroke_font.h"
#include "engine/marker/markers.h"
#include "engine/primitives/primitives.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/text.h"
#include "resources/command_ids.h"
#include "resources/print_dialogs.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace solvane {
namespace {

// Turns a text legend source into binary records and later draws those records on the printed
// page. compileLegend hands the source lines to LegendCompiler, which checks each section and
// appends its record to a ByteWriter; the bytes are written to disk only when the whole source is
// valid. drawLegend reads that file back frame by frame, and drawFrameItems draws the items of a
// frame until it meets the next frame or the end. The two halves share the record layout, so the
// write order in one must match the read order in the other. They also share g: its directory must
// be set before compiling, and its frame count decides whether drawing starts at all.
struct LegendModule {
    LegendState state;
    std::string directory;
};

// The one instance behind all the functions here. resetLegend replaces only the state part, while
// the StateReset at the end replaces the directory too.
LegendModule g;

// Values of the source beyond this magnitude are refused (they would not fit the float fields
// and mean nothing on paper).
constexpr double kLegendValueLimit = 1.0e30;

// ---- Source records -------------------------------------------------------------------------

struct FrameRecord {
    // Offset from the previous frame's origin or, for the first frame, from the legend position.
    // It may be negative.
    double relX = 0.0, relY = 0.0, width = 0.0, height = 0.0;
    std::int16_t outlineWidth = 1, outlineColour = 0, background = 7;
    // A frame needs a size; it needs a relative offset only when another frame came before it.
    bool hasSize = false, hasRelative = false;
};

struct RectRecord {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    // These defaults are what gets written when the key is absent or its value is refused.
    std::int16_t paint = 0, colour = 0, outlineWidth = 1, outlineColour = 0;
    bool hasPos = false, hasSize = false;
};

// Polygon (paint, colour, outline width, outline colour) and polyline (arrow, pattern, width,
// colour) share one layout.
struct FigureRecord {
    double x = 0.0, y = 0.0;
    std::int16_t v[4] = {0, 0, 1, 0};
    // Points read from the source, without the closing point that a polygon gains when it is
    // written.
    int count = 0;
    // Zero-initialised because all slots are written to the file, used or not.
    double px[kLegendFigurePoints] = {};
    double py[kLegendFigurePoints] = {};
    bool hasPos = false, hasFigure = false;
};

struct SymbolRecord {
    double x = 0.0, y = 0.0, size = 0.0;
    std::int16_t penWidth = 1, colour = 0;
    std::int32_t number = 0;
    bool hasPos = false, hasSize = false, hasOrder = false;
};

struct TextRecord {
    double x = 0.0, y = 0.0;
    // An included angle of 90 with a base angle of 0 is also what "<Vector>" restores when it
    // turns the slant off.
    float height = 0.0f, width = 0.0f, spacing = 0.0f, angle = 0.0f, baseAngle = 0.0f, includedAngle = 90.0f;
    std::int16_t paint = 0, colour = 0, outlineWidth = 1, outlineColour = 0, vertical = 0, slant = 0;
    std::string text;
    bool hasPos = false, hasSize = false, hasString = false;
};

// Accepts just the codes that paintFill can split into a kind and an angle. 33, for example, is
// refused, and the caller then keeps its earlier value.
bool validPaint(int code) {
    switch (code) {
    case 0:
    case 1:
    case 21:
    case 22:
    case 23:
    case 24:
    case 31:
    case 32:
        return true;
    default:
        return false;
    }
}

// One line of the source with its fields.
class SourceLine {
public:
    // Keeps a reference to the line, not a copy, so the string must outlive this object. The
    // compiler passes elements of its line vector, which does not change during a run.
    explicit SourceLine(const std::string& line) : line_(line), fields_(splitLine(line)) {}
    int count() const { return fields_.count; }
    bool present(int i) const { return fields_.present(i); }
    std::string token(int i) const { return fields_.text(line_, i); }
    // A number within the range that the records hold (float fields included); false for an
    // absent field, infinity, NaN or a magnitude beyond it.
    bool real(int i, double& value) const {
        if (!present(i)) return false;
        const double v = parseReal(token(i));
        if (!std::isfinite(v) || std::fabs(v) > kLegendValueLimit) return false;
        // The caller's variable is written only on success, so a refused field leaves an earlier
        // value or default untouched.
        value = v;
        return true;
    }
    // Does not check that the field exists; callers test present() first.
    std::int16_t int16(int i) const { return parseDecimal16(token(i)); }
    std::int32_t int32(int i) const { return parseDecimal32(token(i)); }
    bool startsWith(const char* prefix) const {
        const std::string t = token(0);
        return t.rfind(prefix, 0) == 0;
    }

private:
    const std::string& line_;
    FieldList fields_;
};

// Reads the legend source and writes the binary records into `out`.
class LegendCompiler {
public:
    // Holds a reference to the lines, so the vector must live as long as the compiler.
    explicit LegendCompiler(const std::vector<std::string>& lines) : lines_(lines) {}

    // At the top of each pass i_ stands on a section head. The section method then consumes the
    // key lines and leaves i_ on the next head or past the last line. Lines before the first head
    // are skipped and lines after "[End]" are not read. An unknown head, even as the first one,
    // makes the whole source invalid.
    int run(ByteWriter& out, int& frames) {
        frames = 0;
        while (i_ < lines_.size() && !isHead(i_)) ++i_;
        if (i_ >= lines_.size()) return kLegendNoSection;
        bool first = true;
        for (;;) {
            const int type = sectionType(SourceLine(lines_[i_]).token(0));
            if (type == 0) return kLegendInvalid;
            // Items are placed relative to a frame, so one must come first. A source that starts
            // with "[End]" is refused here as well.
            if (first && type != kLegendFrame) return kLegendInvalid;
            first = false;
            if (type == kLegendEnd) {
                out.i16(kLegendEnd);
                return 0;
            }
            // Step past the head, or keys() would stop on it at once and the section would look
            // empty.
            ++i_;
            int result = 0;
            switch (type) {
            case kLegendFrame:
                result = frame(out, frames);
                break;
            case kLegendRect:
                result = rect(out);
                break;
            case kLegendPolygon:
            case kLegendPolyline:
                result = figure(out, type);
                break;
            case kLegendSymbol:
                result = symbol(out);
                break;
            // Kol, kanji and text: the unknown type and the end have already returned above.
            default:
                result = text(out, type);
                break;
            }
            if (result < 0) return kLegendInvalid;
            // The section's key lines ran out without a further section head.
            if (i_ >= lines_.size()) return kLegendInvalid;
        }
    }

private:
    // Tests just the leading bracket, so an unknown section name counts as a head too and is then
    // refused by run().
    bool isHead(size_t i) const {
        SourceLine l(lines_[i]);
        return l.count() > 0 && l.startsWith("[");
    }

    // The match is exact, case included. The position in the table plus one is the record type, so
    // the order of the names is part of the file format: "[Polyline]" at index 3 gives 4.
    static int sectionType(const std::string& head) {
        static const char* const kHeads[] = {"[Frame]", "[Rect]",  "[Polygon]", "[Polyline]", "[Symbol]",
                                             "[Kol]",   "[Kanji]", "[Text]",    "[End]"};
        for (int t = 0; t < 9; ++t)
            if (head == kHeads[t]) return t + 1;
        return 0;
    }

    // Calls onKey(key, line) for each key line up to the next section head; onKey returns false
    // for a key the section does not know. Other lines are ignored.
    template <typename F> int keys(F onKey) {
        // Works on the shared index i_. An onKey that reads further lines itself, as "<Figure>"
        // does, leaves i_ on the last line it used, and the loop's increment then moves on from
        // there.
        for (; i_ < lines_.size(); ++i_) {
            SourceLine l(lines_[i_]);
            if (l.count() == 0) continue;
            if (l.startsWith("[")) return 0;
            if (!l.startsWith("<")) continue;
            // One unknown key fails the section, and with it the whole compilation.
            if (!onKey(l.token(0), l)) return -1;
        }
        return 0;
    }

    // Fields 1 and 2, as field 0 is the key. Both must be zero or more; the pair is taken whole or
    // not at all, so x and y never come from different lines.
    static bool position(const SourceLine& l, double& x, double& y) {
        double a = 0.0, b = 0.0;
        if (!l.real(1, a) || !l.real(2, b) || !(a >= 0.0) || !(b >= 0.0)) return false;
        x = a;
        y = b;
        return true;
    }

    // Like position(), but zero is refused as well, since a box needs an extent.
    static bool positiveSize(const SourceLine& l, double& w, double& h) {
        double a = 0.0, b = 0.0;
        if (!l.real(1, a) || !l.real(2, b) || !(a > 0.0) || !(b > 0.0)) return false;
        w = a;
        h = b;
        return true;
    }

    // Values of 0 or more.
    static void nonNegative(const SourceLine& l, int i, std::int16_t& value) {
        // An absent or negative field keeps the value so far. With an outline width of -1 and a
        // colour of 3, the width stays 1 and the colour becomes 3.
        if (!l.present(i)) return;
        const std::int16_t v = l.int16(i);
        if (v >= 0) value = v;
    }

    static void paintValue(const SourceLine& l, int i, std::int16_t& value) {
        if (l.present(i) && validPaint(l.int16(i))) value = l.int16(i);
    }

    // Collects the keys first and writes the record only after the checks, so a frame that fails
    // adds no bytes.
    int frame(ByteWriter& out, int& frames) {
        FrameRecord r;
        int ok = keys([&](const std::string& key, const SourceLine& l) {
            if (key == "<Size>") {
                // The new size is tried first, then the old flag. A repeated valid key replaces
                // the earlier size, while an invalid repeat neither changes nor clears it. The
                // other sections use the same pattern.
                r.hasSize = positiveSize(l, r.width, r.height) || r.hasSize;
            } else if (key == "<Outline>") {
                nonNegative(l, 1, r.outlineWidth);
                nonNegative(l, 2, r.outlineColour);
            } else if (key == "<Background>") {
                nonNegative(l, 1, r.background);
            } else if (key == "<Relative>") {
                double x = 0.0, y = 0.0;
                // Read directly and not through position(), because a frame may lie to the left of
                // or before the previous one, with negative offsets.
                if (l.real(1, x) && l.real(2, y)) {
                    r.relX = x;
                    r.relY = y;
                    r.hasRelative = true;
                }
            } else {
                return false;
            }
            return true;
        });
        // frames still counts the earlier frames here: the first may leave out "<Relative>" and
        // gets 0, 0, while a later one without it fails.
        if (ok < 0 || !r.hasSize || (frames > 0 && !r.hasRelative)) return -1;
        out.i16(kLegendFrame);
        out.f64(r.relX);
        out.f64(r.relY);
        out.f64(r.width);
        out.f64(r.height);
        out.i16(r.outlineWidth);
        out.i16(r.outlineColour);
        out.i16(r.background);
        // Four f64 and three i16 make 38 bytes; these two bring the record to 40. drawLegend skips
        // them.
        out.zeros(2);
        ++frames;
        return 0;
    }

    // "<Pos>" and "<Size>" are required, "<Style>" and "<Outline>" optional. Four f64 and four i16
    // fill the 40 bytes without padding.
    int rect(ByteWriter& out) {
        RectRecord r;
        int ok = keys([&](const std::string& key, const SourceLine& l) {
            if (key == "<Pos>") {
                r.hasPos = position(l, r.x, r.y) || r.hasPos;
            } else if (key == "<Size>") {
                r.hasSize = positiveSize(l, r.width, r.height) || r.hasSize;
            } else if (key == "<Style>") {
                paintValue(l, 1, r.paint);
                nonNegative(l, 2, r.colour);
            } else if (key == "<Outline>") {
                nonNegative(l, 1, r.outlineWidth);
                nonNegative(l, 2, r.outlineColour);
            } else {
                return false;
            }
            return true;
        });
        if (ok < 0 || !r.hasPos || !r.hasSize) return -1;
        out.i16(kLegendRect);
        out.f64(r.x);
        out.f64(r.y);
        out.f64(r.width);
        out.f64(r.height);
        out.i16(r.paint);
        out.i16(r.colour);
        out.i16(r.outlineWidth);
        out.i16(r.outlineColour);
        return 0;
    }

    // The n point lines after "<Figure>": lines with at least two fields that are not comments.
    // A section head or key line before the n-th point ends the points too early: an error.
    bool figurePoints(FigureRecord& r, int n) {
        int read = 0;
        while (read < n) {
            // i_ stands on the "<Figure>" line at first, hence the increment before reading. At
            // the end it is on the last point line, which keys() then steps over.
            if (++i_ >= lines_.size()) return false;
            SourceLine l(lines_[i_]);
            if (l.count() < 2 || l.startsWith("/*")) continue;
            if (l.startsWith("[") || l.startsWith("<")) return false;
            // Coordinates may be negative, since they are offsets from "<Pos>". A field that is
            // not a usable number fails the figure instead of being skipped, so the point count
            // stays exact.
            if (!l.real(0, r.px[read]) || !l.real(1, r.py[read])) return false;
            ++read;
        }
        return true;
    }

    int figure(ByteWriter& out, int type) {
        // Decides which keys are known: a polygon takes "<Style>" and a polyline "<Spec>". The
        // wrong one of the two is an unknown key and fails the section.
        const bool polygon = type == kLegendPolygon;
        FigureRecord r;
        bool broken = false;
        int ok = keys([&](const std::string& key, const SourceLine& l) {
            if (key == "<Pos>") {
                r.hasPos = position(l, r.x, r.y) || r.hasPos;
            } else if (polygon && key == "<Style>") {
                paintValue(l, 1, r.v[0]);
                nonNegative(l, 2, r.v[1]);
            } else if (!polygon && key == "<Spec>") {
                if (l.present(1)) {
                    const int arrow = l.int16(1);
                    if (arrow >= 0 && arrow <= 2) r.v[0] = static_cast<std::int16_t>(arrow);
                }
                if (l.present(2)) {
                    const int pattern = l.int16(2);
                    // Other patterns are ignored and the earlier value stays, as with the arrow
                    // above.
                    if (pattern == 0 || pattern == 1 || pattern == 2 || pattern == 9)
                        r.v[1] = static_cast<std::int16_t>(pattern);
                }
            } else if (key == "<Outline>") {
                nonNegative(l, 1, r.v[2]);
                nonNegative(l, 2, r.v[3]);
            } else if (key == "<Figure>") {
                if (!l.present(1)) return true;
                const int n = l.int32(1);
                // A polygon needs at least 3 points and a polyline 2. The point lines that follow
                // a refused count are passed over by keys(), and without another "<Figure>" the
                // section then fails on hasFigure.
                if (n <= (polygon ? 2 : 1)) return true; // refused: the default (no figure) stays
                // A figure beyond the record's points cannot be stored.
                if (n > (polygon ? kLegendFigurePoints - 1 : kLegendFigurePoints) || !figurePoints(r, n)) {
                    broken = true;
                    return false;
                }
                r.count = n;
                r.hasFigure = true;
            } else {
                return false;
            }
            return true;
        });
        if (ok < 0 || broken || !r.hasPos || !r.hasFigure) return -1;
        if (polygon) {
            // Closes the ring. A polygon may have at most 127 source points, so r.count is at most
            // 127 and still a valid index into the 128 slots.
            r.px[r.count] = r.px[0];
            r.py[r.count] = r.py[0];
        }
        out.i16(static_cast<std::int16_t>(type));
        out.f64(r.x);
        out.f64(r.y);
        for (std::int16_t v : r.v) out.i16(v);
        // The stored count includes the closing point: a triangle is read as 3 and stored as 4.
        // The drawing code passes it on without closing the ring itself.
        out.i16(static_cast<std::int16_t>(polygon ? r.count + 1 : r.count));
        out.zeros(6);
        // All slots are written, whatever the count, to keep the record size fixed: 16 + 8 + 2 + 6
        // + 128 * 16 = 2080 bytes.
        for (int p = 0; p < kLegendFigurePoints; ++p) {
            out.f64(r.px[p]);
            out.f64(r.py[p]);
        }
        return 0;
    }

    // Position, size and number are all required; pen width and colour have defaults. The record
    // is 24 + 4 + 4 = 32 bytes.
    int symbol(ByteWriter& out) {
        SymbolRecord r;
        int ok = keys([&](const std::string& key, const SourceLine& l) {
            if (key == "<Pos>") {
                r.hasPos = position(l, r.x, r.y) || r.hasPos;
            } else if (key == "<Size>") {
                double size = 0.0;
                if (l.real(1, size) && size > 0.0) {
                    r.size = size;
                    r.hasSize = true;
                }
            } else if (key == "<Outline>") {
                nonNegative(l, 1, r.penWidth);
                nonNegative(l, 2, r.colour);
            } else if (key == "<Order>") {
                // A number of zero or less is ignored, so without a valid "<Order>" the section
                // fails and the default 0 is not written.
                if (l.present(1) && l.int32(1) > 0) {
                    r.number = l.int32(1);
                    r.hasOrder = true;
                }
            } else {
                return false;
            }
            return true;
        });
        if (ok < 0 || !r.hasPos || !r.hasSize || !r.hasOrder) return -1;
        out.i16(kLegendSymbol);
        out.f64(r.x);
        out.f64(r.y);
        out.f64(r.size);
        out.i16(r.penWidth);
        out.i16(r.colour);
        out.i32(r.number);
        return 0;
    }

    // One reader for three section types. Only kol has a paint and a colour, and its text field is
    // 4 bytes shorter to make room for them: 16 + 24 + 12 + 84 and 16 + 24 + 8 + 88 both give 136.
    int text(ByteWriter& out, int type) {
        const bool kol = type == kLegendKol;
        const size_t field = kol ? kLegendKolTextBytes : kLegendKanjiTextBytes;
        // Kol and kanji text is counted in two-byte characters, so one byte is not enough there.
        const size_t minimum = type == kLegendText ? 1 : 2;
        TextRecord r;
        int ok = keys([&](const std::string& key, const SourceLine& l) {
            if (key == "<Pos>") {
                r.hasPos = position(l, r.x, r.y) || r.hasPos;
            } else if (key == "<Size>") {
                double h = 0.0, w = 0.0, spacing = 0.0;
                // Height and width are taken together and must be positive. Spacing is optional
                // and may be negative to draw characters closer.
                if (l.real(1, h) && l.real(2, w) && h > 0.0 && w > 0.0) {
                    r.height = static_cast<float>(h);
                    r.width = static_cast<float>(w);
                    if (l.real(3, spacing)) r.spacing = static_cast<float>(spacing);
                    r.hasSize = true;
                }
            } else if (kol && key == "<Style>") {
                // In a kanji or text section "<Style>" does not get here: it counts as an unknown
                // key and fails the section.
                paintValue(l, 1, r.paint);
                nonNegative(l, 2, r.colour);
            } else if (key == "<Outline>") {
                nonNegative(l, 1, r.outlineWidth);
                nonNegative(l, 2, r.outlineColour);
            } else if (key == "<Direction>") {
                if (l.present(1) && (l.int16(1) == 0 || l.int16(1) == 1)) r.vertical = l.int16(1);
            } else if (key == "<Angle>") {
                double a = 0.0;
                if (l.real(1, a)) r.angle = static_cast<float>(a);
            } else if (key == "<Vector>") {
                if (!l.present(1)) return true;
                if (l.int16(1) > 0) {
                    double base = 0.0, included = 0.0;
                    // Both angles are needed to turn the slant on; if one is missing the earlier
                    // setting stays.
                    if (!l.real(2, base) || !l.real(3, included)) return true;
                    r.slant = 1;
                    r.baseAngle = static_cast<float>(base);
                    r.includedAngle = static_cast<float>(included);
                } else {
                    r.slant = 0;
                    // Also undoes the angles of an earlier "<Vector>" in the same section.
                    r.baseAngle = 0.0f;
                    r.includedAngle = 90.0f;
                }
            } else if (key == "<String>") {
                const std::string s = l.token(1);
                if (s.size() >= minimum) {
                    // The field keeps its terminating NUL; a two-byte character is never split.
                    r.text = cutCp932(s, field - 1);
                    // Checked again because the cut may have shortened the text.
                    r.hasString = r.text.size() >= minimum;
                }
            } else {
                return false;
            }
            return true;
        });
        if (ok < 0 || !r.hasPos || !r.hasSize || !r.hasString) return -1;
        out.i16(static_cast<std::int16_t>(type));
        out.f64(r.x);
        out.f64(r.y);
        // readTextGeometry reads these six floats back in this same order.
        for (float f : {r.height, r.width, r.spacing, r.angle, r.baseAngle, r.includedAngle}) out.f32(f);
        if (kol) {
            out.i16(r.paint);
            out.i16(r.colour);
        }
        out.i16(r.outlineWidth);
        out.i16(r.outlineColour);
        out.i16(r.vertical);
        out.i16(r.slant);
        out.fixedString(r.text, field);
        return 0;
    }

    const std::vector<std::string>& lines_;
    // The current line, shared by run(), keys() and figurePoints(); it only moves forward.
    size_t i_ = 0;
};

// ---- Drawing --------------------------------------------------------------------------------

// Millimetres on paper to world points: the legend's origin corner, the ground length of a
// millimetre and the paper's axes.
struct PaperFrame {
    PlanePoint corner;
    // World units for one millimetre on paper.
    double k = 1.0;
    double angle = 0.0; // degrees, the view's rotation
    // Cosine and sine of angle. Whoever sets the angle must set these too, as at() uses them and
    // not the angle.
    double c = 1.0, s = 0.0;

    // Turns the millimetre vector, scales it and adds it to the corner. With k 0.5, the point (10,
    // 20) lies at corner + (5, 10) when unrotated and at corner + (-10, 5) at 90 degrees.
    PlanePoint at(double mx, double my) const {
        return {corner.x + k * (mx * c - my * s), corner.y + k * (mx * s + my * c)};
    }
};

// Paint code to fill kind and hatch angle: up to 10 the code is the kind (0 none, 1 solid);
// above, the tens give the kind (2 single hatch, 3 cross hatch) and the code the angle.
void paintFill(int code, int& kind, double& angle) {
    kind = code;
    angle = 0.0;
    if (code <= 10) return;
    // Integer division: 32 gives kind 3 and angle 45, and 21 gives kind 2 and angle 90. Codes 22
    // and 31 match no branch below and keep angle 0.
    kind = code / 10;
    if (code == 21)
        angle = 90.0;
    else if (code == 23 || code == 32)
        angle = 45.0;
    else if (code == 24)
        angle = 135.0;
}

// Sets the current fill used by the next drawArea. With kind 0 there is no fill, so the fill
// colour is left as it was.
void setAreaPaint(int code, int colour) {
    int kind;
    double angle;
    paintFill(code, kind, angle);
    setFillKind(kind);
    setHatchAngle(angle);
    if (kind > 0) setFillColor(colour);
}

// The outline font's fill for a legend paint code.
void kolPaint(TextAttributes& style, int code, int colour) {
    int kind;
    double angle;
    paintFill(code, kind, angle);
    if (kind >= 0) style.fillKind = kind;
    style.hatchAngle = angle;
    if (kind > 0) style.fillColour = colour;
}

void outlineArea(int width, int colour) {
    setOutlineOn();
    setOutlineMode(0);
    setOutlineColor(colour);
    setOutlineWidth(width);
}

// Takes millimetres in the frame's own axes. Each corner goes through at(), so the box turns with
// the paper; the first corner is repeated to close the outline.
void drawBox(const PaperFrame& f, double x, double y, double w, double h) {
    const PlanePoint pts[5] = {f.at(x, y), f.at(x + w, y), f.at(x + w, y + h), f.at(x, y + h), f.at(x, y)};
    drawArea(5, pts);
}

struct TextGeometry {
    double x, y;
    float height, width, spacing, angle, baseAngle, includedAngle;
    int vertical, slant;
};

// Does not test the reader. Callers check ok() once after the last field of the record, before
// using the values.
TextGeometry readTextGeometry(ByteReader& r) {
    TextGeometry t{};
    t.x = r.f64();
    t.y = r.f64();
    t.height = r.f32();
    t.width = r.f32();
    t.spacing = r.f32();
    t.angle = r.f32();
    t.baseAngle = r.f32();
    t.includedAngle = r.f32();
    return t;
}

// A legend text's size, angle, slant and writing direction on the paper frame, on top of base.
TextAttributes legendTextStyle(TextAttributes base, const TextGeometry& t, const PaperFrame& f, int vertical,
                               int slant) {
    // base is a copy, so the current text attributes stay unchanged. Lengths are in millimetres
    // and take the factor k; angles are in degrees and take the view's rotation instead.
    base.height = t.height * f.k;
    base.width = t.width * f.k;
    base.spacing = t.spacing * f.k;
    base.angle = t.angle + f.angle;
    if (slant > 0) {
        base.slant = true;
        base.baseAngle = t.baseAngle + f.angle;
        // Not turned with the view, unlike the base angle: it is measured from the base direction,
        // which already includes the rotation.
        base.includedAngle = t.includedAngle;
    }
    if (vertical) {
        base.direction = 1;
        base.alignment = 7;
    }
    return base;
}

// Entered just after a frame's own fields. On return, type tells drawLegend what stopped the loop:
// a frame, with the reader at that frame's fields, or the end.
void drawFrameItems(ByteReader& r, const PaperFrame& f, int& type) {
    for (;;) {
        type = r.i16();
        if (!r.ok()) {
            type = kLegendEnd;
            return;
        }
        switch (type) {
        case kLegendRect: {
            // The declarators are evaluated from left to right, which keeps the file order. Reads
            // placed as arguments of one call would have no fixed order.
            const double x = r.f64(), y = r.f64(), w = r.f64(), h = r.f64();
            const int paint = r.i16(), colour = r.i16(), ow = r.i16(), oc = r.i16();
            // This break leaves the switch only; the check after the switch then ends the legend.
            // A record cut short is thus not drawn.
            if (!r.ok()) break;
            setAreaPaint(paint, colour);
            outlineArea(ow, oc);
            drawBox(f, x, y, w, h);
            break;
        }
        case kLegendPolygon:
        case kLegendPolyline: {
            const double x = r.f64(), y = r.f64();
            const int a = r.i16(), b = r.i16(), width = r.i16(), colour = r.i16();
            int count = r.i16();
            r.skip(6);
            PlanePoint pts[kLegendFigurePoints];
            // All slots are read even when count is smaller, so that the reader lands on the next
            // record's type. The points are offsets: position (10, 20) and point (5, 5) give (15,
            // 25) millimetres.
            for (int p = 0; p < kLegendFigurePoints; ++p) {
                const double px = r.f64(), py = r.f64();
                pts[p] = f.at(x + px, y + py);
            }
            if (!r.ok()) break;
            // The count comes from the file, so it is held to the size of pts before drawing.
            if (count > kLegendFigurePoints) count = kLegendFigurePoints;
            // Too few points for a line: the item is passed over, but the reader is still in step
            // and the next item is drawn.
            if (count < 2) break;
            if (type == kLegendPolygon) {
                setAreaPaint(a, b);
                outlineArea(width, colour);
                drawArea(count, pts);
            } else if (a == 0) {
                setLinePattern(b);
                setLineColor(colour);
                setLineWidth(width);
                drawPolyline(count, pts);
            } else {
                // For polylines a is the arrow value and b the line pattern. The 2.0 is scaled by
                // k, so it keeps its size on paper at each scale.
                setArrowStyle(a, 2.0 * f.k, 15.0, colour, width, b);
                drawArrowLine(count, pts);
            }
            break;
        }
        case kLegendSymbol: {
            const double x = r.f64(), y = r.f64(), size = r.f64();
            const int pen = r.i16(), colour = r.i16();
            const int number = r.i32();
            if (!r.ok()) break;
            // Must come before the marker setters below. It lives until the end of this case, so
            // it still exists while the symbol is drawn.
            MarkerAttributeScope keep;
            setMarkerPenWidth(pen);
            setMarkerColor(colour);
            setSymbolSize(size * f.k);
            setMarkerAngle(f.angle);
            const PlanePoint p = f.at(x, y);
            drawUserSymbol(p.x, p.y, number);
            break;
        }
        case kLegendKol: {
            const TextGeometry t = readTextGeometry(r);
            const int paint = r.i16(), colour = r.i16(), ow = r.i16(), oc = r.i16();
            const int vertical = r.i16(), slant = r.i16();
            const std::string text = r.fixedString(kLegendKolTextBytes);
            if (!r.ok()) break;
            TextAttributes style = legendTextStyle(kolTextAttributes(), t, f, vertical, slant);
            kolPaint(style, paint, colour);
            style.outlineColour = oc;
            style.outlinePenWidth = ow;
            const PlanePoint p = f.at(t.x, t.y);
            // The count is in two-byte characters: 10 bytes of text give 5.
            drawKolText(style, p.x, p.y, static_cast<int>(text.size() / 2), text);
            break;
        }
        case kLegendKanji:
        case kLegendText: {
            const TextGeometry t = readTextGeometry(r);
            const int ow = r.i16(), oc = r.i16();
            const int vertical = r.i16(), slant = r.i16();
            const std::string text = r.fixedString(kLegendKanjiTextBytes);
            if (!r.ok()) break;
            TextAttributes style = legendTextStyle(kanjiTextAttributes(), t, f, vertical, slant);
            // Kanji and plain text take the record's outline values as their stroke colour and pen
            // width, whereas kol uses its outline fields.
            style.strokeColour = oc;
            style.strokePenWidth = ow;
            const PlanePoint p = f.at(t.x, t.y);
            if (type == kLegendKanji)
                drawKanjiText(style, p.x, p.y, static_cast<int>(text.size() / 2), text);
            else
                drawAnkText(style, p.x, p.y, static_cast<int>(text.size()), text);
            break;
        }
        default:
            // A frame or the end; anything else ends the legend.
            if (type != kLegendFrame) type = kLegendEnd;
            return;
        }
        // Catches the short records that left the switch by break, before another type is read.
        if (!r.ok()) {
            type = kLegendEnd;
            return;
        }
    }
}

// A strict real number: the whole text, finite.
bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old value would make a good
    // number look bad.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str()) return false;
    while (*end == ' ') ++end;
    // Trailing blanks are allowed, other text is not: "12.5 " passes and "12.5mm" fails. strtod
    // also accepts "inf" and "nan", which the finite test refuses.
    if (*end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Rounds to hundredths. The dialog reads this text back, so confirming it unchanged stores the
// rounded position.
std::string formatMm(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Shows the current position and stores the new one on OK. Both numbers are parsed before
// setLegendPosition is called, so a bad y does not leave a new x behind. Bad or negative input
// closes the dialog as a cancel.
class LegendPositionHandler : public DialogHandler {
public:
    void onInit(DialogContext& ctx) override {
        ctx.setText(kCtlLegendX, formatMm(g.state.position.x));
        ctx.setText(kCtlLegendY, formatMm(g.state.position.y));
    }
    void onOk(DialogContext& ctx) override {
        LegendPosition p;
        if (!parseNumber(ctx.text(kCtlLegendX), p.x) || !parseNumber(ctx.text(kCtlLegendY), p.y) ||
            setLegendPosition(p) < 0) {
            ctx.end(kDialogCancel);
            return;
        }
        ctx.end(kDialogOk);
    }
};

} // namespace

// Refers to the live state, so a later compile or position change shows through the reference.
const LegendState& legendState() {
    return g.state;
}

void resetLegend() {
    // The directory is kept, so the legend can be compiled again without setting it anew.
    g.state = LegendState{};
}

void setLegendDirectory(const std::string& directory) {
    g.directory = directory;
}
std::string legendSourcePath() {
    return joinPath(g.directory, kLegendSourceFile);
}
std::string legendBinaryPath() {
    return joinPath(g.directory, kLegendBinaryFile);
}

// The frame count is cleared first and set again only at the very end. Each earlier return
// therefore leaves drawLegend with nothing to draw, even if an older binary is still on disk. The
// position is cleared too, so compiling again drops one set in the dialog.
int compileLegend() {
    g.state.frameCount = 0;
    g.state.position = LegendPosition{};
    const std::string source = legendSourcePath();
    // A source that is absent, or cannot be both read and written, counts as having no legend and
    // is not an error.
    if (::access(source.c_str(), R_OK | W_OK) != 0) return 0;
    const auto lines = readTextLines(source, kLegendLineLength);
    if (!lines) return 0;

    ByteWriter out;
    int frames = 0;
    LegendCompiler compiler(*lines);
    const int result = compiler.run(out, frames);
    if (result == kLegendNoSection) return kLegendNoSection;
    // The file is written only if the source compiled. If either step fails, a binary from an
    // earlier run is removed.
    if (result < 0 || writeFileAtomically(legendBinaryPath(), out.data()) < 0) {
        std::remove(legendBinaryPath().c_str());
        return kLegendInvalid;
    }
    g.state.frameCount = frames;
    return 0;
}

// Returns -1 when there is no legend to draw, and 0 once the first frame has been reached, even if
// a later record is cut short.
int drawLegend(PlanePoint corner, double scale) {
    if (g.state.frameCount < 1) return -1;
    const auto bytes = readWholeFile(legendBinaryPath());
    if (!bytes) return -1;
    ByteReader r(*bytes);
    int type = r.i16();
    if (!r.ok() || type != kLegendFrame) return -1;

    const ViewTransform& t = viewTransform();
    PaperFrame f;
    f.corner = corner;
    // The scale is divided by 1000 to go from metres to millimetres: at a scale of 500, one
    // millimetre on paper covers 0.5 world units.
    f.k = scale / 1000.0;
    // The view's angle counts only while its rotation is switched on.
    f.angle = t.rotated ? t.angle : 0.0;
    f.c = std::cos(f.angle * kViewDegreeToRadian);
    f.s = std::sin(f.angle * kViewDegreeToRadian);

    bool firstFrame = true;
    double originX = 0.0, originY = 0.0; // millimetres from the corner
    // drawFrameItems updates type, so the loop goes on while it stopped at another frame.
    while (type == kLegendFrame) {
        const double relX = r.f64(), relY = r.f64(), w = r.f64(), h = r.f64();
        const int ow = r.i16(), oc = r.i16(), bg = r.i16();
        r.skip(2);
        if (!r.ok()) break;
        if (firstFrame) {
            originX = g.state.position.x + relX;
            originY = g.state.position.y + relY;
        } else {
            // Offsets add up from frame to frame. With the legend at (10, 10) and offsets (0, 0),
            // (0, 30) and (5, 30), the frames start at (10, 10), (10, 40) and (15, 70).
            originX += relX;
            originY += relY;
        }
        firstFrame = false;
        PaperFrame box = f;
        // f keeps the page corner, and the new corner goes into a copy. Changing f itself would
        // count the earlier offsets twice, as originX and originY already contain them.
        box.corner = f.at(originX, originY);
        setFillKind(kFillSolid);
        setFillColor(bg);
        outlineArea(ow, oc);
        // The background must be drawn before the items, or it would cover them.
        drawBox(box, 0.0, 0.0, w, h);
        drawFrameItems(r, box, type);
    }
    return 0;
}

int setLegendPosition(LegendPosition position) {
    // Written as a negated comparison so that NaN is refused as well as negative values. The old
    // position stays on refusal.
    if (!(position.x >= 0.0) || !(position.y >= 0.0)) return -1;
    g.state.position = position;
    return 0;
}

void setSimpleLegendOrder(bool on) {
    g.state.simpleLegendOrder = on;
}
bool simpleLegendOrder() {
    return g.state.simpleLegendOrder;
}

int startLegend() {
    g.state.simpleLegendOrder = false;
    // The whole set is fetched, one entry changed and the set put back, so the services installed
    // by others are kept.
    RedrawServices s = redrawServices();
    // Hands over the function, not its present value, so a later change of the switch is seen
    // through it.
    s.simpleLegendOrder = simpleLegendOrder;
    setRedrawServices(s);
    compileLegend(); // an invalid legend only leaves the legend out
    return 0;
}

void registerLegendSteps() {
    // Only registers the step. The legend directory has to be set by the time startLegend runs,
    // because it compiles at once.
    setStartupStep(kStepLegend, startLegend);
}

CommandEnd runLegendPosition(Ui& ui) {
    LegendPositionHandler handler;
    // The handler has already stored the position by the time the dialog reports OK. Refused input
    // ends as a cancel, so it causes no redraw here.
    if (ui.runDialog(kLegendPositionDialog, handler) != kDialogOk) return CommandEnd::RefreshMetrics;
    return CommandEnd::Redraw;
}

CommandEnd runSimpleLegend(Ui& ui) {
    g.state.simpleLegendOrder = !g.state.simpleLegendOrder;
    // Done after the switch has been flipped, so that the menu mark shows the new state.
    ui.setCommandChecked(kCmdSimpleLegend, g.state.simpleLegendOrder);
    return CommandEnd::Redraw;
}

void registerLegendCommands() {
    registerCommand(kCmdLegendPosition, runLegendPosition);
    registerCommand(kCmdSimpleLegend, runSimpleLegend);
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"output/legend", [] { g = LegendModule{}; }};
} // namespace

} // namespace solvane
