// Drawing text with the two stroke fonts. The font files are read into memory at start-up and
// stay there until shutdown; every draw reads the index entry and the glyph of each character.
// The outline font's glyphs are decoded once: the names of the whole map draw the same few
// dozen glyphs on every redraw.

#include "engine/font/stroke_font.h"

#include "platform/module_state.h"

#include "engine/primitives/primitives.h"
#include "engine/surface/surface.h"
#include "platform/files.h"
#include "platform/types.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace solvane {
namespace {

// A font file read into memory once: drawing text seeks to every glyph and reads it from there.
class MemoryFile {
public:
    // Closing first means that a failed read leaves an empty file at position 0, not the previous
    // content.
    bool open(const std::string& path) {
        close();
        std::optional<std::string> content = readWholeFile(path);
        if (!content) return false;
        data_ = std::move(*content);
        return true;
    }
    void close() {
        data_.clear();
        position_ = 0;
    }
    // False beyond the end (the position stays).
    bool seek(long offset) {
        // An offset equal to the size passes: the position then stands at the end, and the next
        // read of one byte or more fails.
        if (offset < 0 || static_cast<size_t>(offset) > data_.size()) return false;
        position_ = static_cast<size_t>(offset);
        return true;
    }
    // False when fewer than n bytes are left (the position goes to the end).
    bool read(void* out, size_t n) {
        // The position never passes the end of the data, so this subtraction cannot wrap below
        // zero. Keep that true in any new method that moves the position.
        if (data_.size() - position_ < n) {
            position_ = data_.size();
            return false;
        }
        std::memcpy(out, data_.data() + position_, n);
        position_ += n;
        return true;
    }

private:
    std::string data_;
    size_t position_ = 0;
};

// The index and glyph file of one font belong together: openFont sets the flag when both are in
// memory, and the text calls test just the flag before they use either file.
struct FontFiles {
    MemoryFile index;
    MemoryFile glyphs;
    bool available = false;

    void close() {
        index.close();
        glyphs.close();
        available = false;
    }
};

TextAttributes kanjiDefaults() {
    return TextAttributes{};
}

TextAttributes kolDefaults() {
    TextAttributes a;
    a.height = 1.0;
    a.width = 1.0;
    return a;
}

// One decoded glyph of the outline font: its contours (until the first unreadable or
// out-of-range one) with their outline modes, and their grid points in one list.
struct KolContour {
    int mode = 0;
    int first = 0; // index of its first point
    int count = 0;
};
// Contours refer to the shared list by point number, not by byte: a contour whose first is 4
// begins at byte 8 of grid.
struct KolGlyph {
    std::vector<KolContour> contours;
    std::vector<unsigned char> grid; // x, y byte pairs
};

struct StrokeFontState {
    FontFiles kanji;
    FontFiles kol;
    std::unordered_map<long, KolGlyph> kolGlyphs; // by glyph offset; emptied with the font
    TextAttributes kanjiAttr = kanjiDefaults();
    TextAttributes kolAttr = kolDefaults();
};

// Drawing changes this state too, as it moves the read positions of the files and fills the glyph
// cache, so two text calls must not overlap.
StrokeFontState g;

int openFont(FontFiles& font, const std::string& dir, const char* indexName, const char* glyphName) {
    font.close();
    // The cache is keyed by the offset alone, and the same offset can be another glyph in another
    // file, so the decoded glyphs go before the new file is read.
    if (&font == &g.kol) g.kolGlyphs.clear();
    if (!font.index.open(joinPath(dir, indexName)) || !font.glyphs.open(joinPath(dir, glyphName))) {
        // Drops an index that was read although its glyph file could not be, so a font is never
        // half open.
        font.close();
        return -1;
    }
    font.available = true;
    return 0;
}

bool readAt(MemoryFile& f, long offset, void* out, size_t n) {
    return f.seek(offset) && f.read(out, n);
}

bool readBytes(MemoryFile& f, void* out, size_t n) {
    return f.read(out, n);
}

bool readU16(MemoryFile& f, int& v) {
    unsigned char b[2];
    if (!readBytes(f, b, 2)) return false;
    // The low byte comes first: bytes 0x34 0x12 give 0x1234. The result lies in 0..65535, so
    // counts read this way are never negative.
    v = b[0] | b[1] << 8;
    return true;
}

// The glyph offset of a JIS code, or -1 (outside the code range, no glyph, unreadable entry).
long glyphOffset(FontFiles& font, int code) {
    if (code < kFontFirstCode || code > kFontLastCode) return -1;
    unsigned char b[4];
    // Entries are four bytes each: code 0x2121 is read at byte 4, and the last code, 0x7A20, at
    // byte 91136.
    if (!readAt(font.index, static_cast<long>(code - kFontFirstCode) * 4, b, 4)) return -1;
    // The bytes are joined as unsigned values because a top byte of 0x80 or more, shifted by 24,
    // does not fit a signed int. The cast then brings the sign back: FF FF FF FF becomes -1, no
    // glyph.
    auto v = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    return v < 0 ? -1 : static_cast<long>(v);
}

// The JIS codes of the first count byte pairs (missing bytes count as 0: an empty cell).
std::vector<int> jisCodes(std::string_view text, int count, bool vertical) {
    // Sized by count, not by the text: three bytes with a count of 3 give one full pair, one pair
    // with a zero trail byte and one empty cell. Callers check count first, since a negative one
    // would turn into a huge size here.
    std::vector<int> codes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        size_t at = static_cast<size_t>(i) * 2;
        int hi = at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
        int lo = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
        int code = sjisToJis(hi << 8 | lo);
        codes[static_cast<size_t>(i)] = vertical ? verticalForm(code) : code;
    }
    return codes;
}

// Placement of the glyph points of a text: advance per character, alignment offset and axes.
struct TextLayout {
    double dx = 0, dy = 0;   // advance
    double ax = 0, ay = 0;   // alignment offset in cells
    double xux = 1, xuy = 0; // glyph x axis (unit vector)
    double yux = 0, yuy = 1; // glyph y axis
    double sx = 1, sy = 1;   // width / 255, height / 255

    // The advance follows the text angle and the direction, while the glyph axes are worked out
    // separately below, so a slant changes the shape of the characters but not the line they run
    // along.
    TextLayout(const TextAttributes& a) {
        const double rad = kPi / 180.0;
        double t = a.angle * rad;
        double c = std::cos(t), s = std::sin(t);
        switch (a.direction) {
        case 1:
            // Vertical directions step by the height, horizontal ones by the width. At angle 0
            // with height 25 and spacing 5, direction 1 steps by (0, -30), straight down.
            dx = s * (a.height + a.spacing), dy = -c * (a.height + a.spacing);
            break;
        case 2:
            dx = -c * (a.width + a.spacing), dy = -s * (a.width + a.spacing);
            break;
        case 3:
            dx = -s * (a.height + a.spacing), dy = c * (a.height + a.spacing);
            break;
        default:
            dx = c * (a.width + a.spacing), dy = s * (a.width + a.spacing);
            break;
        }
        static const double kAlign[9][2] = {{0, 0},     {-0.5, 0}, {-1, 0},    {0, -0.5}, {-0.5, -0.5},
                                            {-1, -0.5}, {0, -1},   {-0.5, -1}, {-1, -1}};
        // Alignment 5 picks row 4, (-0.5, -0.5), which centres each cell on its origin. A value
        // outside 1..9 is treated as 1, the bottom-left corner.
        int k = (a.alignment >= 1 && a.alignment <= 9) ? a.alignment - 1 : 0;
        ax = kAlign[k][0];
        ay = kAlign[k][1];
        // With a slant the base angle replaces the text angle for the glyphs and is not added to
        // it. Base 0 with included angle 60 points the y axis to about (0.5, 0.87), so the
        // characters lean to the right.
        double alphaX = a.slant ? a.baseAngle : a.angle;
        double alphaY = a.slant ? a.baseAngle + a.includedAngle : a.angle + 90.0;
        xux = std::cos(alphaX * rad);
        xuy = std::sin(alphaX * rad);
        yux = std::cos(alphaY * rad);
        yuy = std::sin(alphaY * rad);
        sx = a.width / kFontGrid;
        sy = a.height / kFontGrid;
    }

    PlanePoint place(double ox, double oy, int gx, int gy) const {
        // The alignment shift is applied in grid units before scaling. With width 25 and alignment
        // 5, grid x 255 becomes (255 - 127.5) * 25 / 255 = 12.5, and grid x 0 becomes -12.5.
        double xl = (gx + kFontGrid * ax) * sx;
        double yl = (gy + kFontGrid * ay) * sy;
        return {ox + xl * xux + yl * yux, oy + xl * xuy + yl * yuy};
    }
};

void drawDevicePolyline(const std::vector<DevicePoint>& pts) {
    const int n = static_cast<int>(pts.size());
    // The pieces of polylinePieceStarts, without making the list.
    for (int start = 0; n - start >= 2;) {
        const int len = std::min(kPrimitivePieceSize, n - start);
        devicePolyline(pts.data() + start, len);
        // The next piece starts at the last point of this one, so the line has no gap where it is
        // split. A single point left over ends the loop because it was already drawn as the end of
        // the previous piece. The piece size must be at least 2, or start would not advance.
        start += len - 1;
    }
}

// A glyph has no table of its strokes, so they are read one after another from the file position;
// nothing in the loop may move that position in between.
void drawKanjiGlyph(long offset, const TextLayout& layout, double ox, double oy) {
    MemoryFile& f = g.kanji.glyphs;
    if (!f.seek(offset)) return;
    int strokes = 0;
    if (!readU16(f, strokes)) return;
    // Scratch kept between glyphs.
    static std::vector<unsigned char> raw;
    static std::vector<PlanePoint> world;
    static std::vector<DevicePoint> pts;
    for (int s = 0; s < strokes; ++s) {
        int n = 0;
        if (!readU16(f, n)) return;
        raw.resize(static_cast<size_t>(n) * 2);
        // A stroke that cannot be read ends the glyph, as the start of the next one is then
        // unknown. The strokes drawn before it stay.
        if (n > 0 && !readBytes(f, raw.data(), raw.size())) return;
        world.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            world[static_cast<size_t>(i)] = layout.place(ox, oy, raw[2 * i], raw[2 * i + 1]);
        pts.resize(static_cast<size_t>(n));
        worldToSurfaceMany(world.data(), n, pts.data());
        drawDevicePolyline(pts);
    }
}

// Sets the area attributes of the primitives for KolFont and puts the previous ones back.
class KolAreaStyle {
public:
    // The copy is taken in the initialiser, before the first setter in the body runs, so it holds
    // the attributes of the caller and not those of the text.
    explicit KolAreaStyle(const TextAttributes& a) : saved_(primitiveState().area) {
        setFillKind(a.fillKind);
        setFillColor(a.fillColour);
        setOutlineColor(a.outlineColour);
        setOutlineWidth(a.outlinePenWidth);
        setOutlineOn();
        setFillPattern(0); // the outline font has no pattern number: kind 9 fills nothing
        setHatchAngle(a.hatchAngle);
    }
    ~KolAreaStyle() {
        setFillKind(saved_.fillKind);
        setFillColor(saved_.fillColour);
        setOutlineColor(saved_.outlineColour);
        setOutlineWidth(saved_.outlineWidth);
        if (saved_.outlineOn)
            setOutlineOn();
        else
            setOutlineOff();
        setFillPattern(saved_.patternNumber);
        setHatchAngle(saved_.hatchAngle);
        // The constructor does not set the outline mode, but drawKolGlyph changes it for each
        // contour, so it has to be put back here as well.
        setOutlineMode(saved_.outlineMode);
    }
    KolAreaStyle(const KolAreaStyle&) = delete;
    KolAreaStyle& operator=(const KolAreaStyle&) = delete;

private:
    AreaAttributes saved_;
};

// Reads as many contours as it can. An unreadable offset or contour count gives an empty glyph,
// which draws nothing.
KolGlyph decodeKolGlyph(long offset) {
    KolGlyph glyph;
    MemoryFile& f = g.kol.glyphs;
    int contours = 0;
    if (!f.seek(offset) || !readU16(f, contours)) return glyph;
    for (int c = 0; c < contours; ++c) {
        int n = 0, mode = 0;
        if (!readU16(f, n)) break;
        // The count is tested before any memory is reserved for the points. A count of 0 or 513
        // drops this contour and those after it, while the ones already decoded are kept.
        if (n < 1 || n > kMaxKolContourPoints) break; // ends the glyph
        if (!readU16(f, mode)) break;
        // Counted in bytes here and halved when stored: after a contour of 4 points the next one
        // starts at byte 8, which is point 4.
        const size_t first = glyph.grid.size();
        glyph.grid.resize(first + static_cast<size_t>(n) * 2);
        if (!readBytes(f, glyph.grid.data() + first, static_cast<size_t>(n) * 2)) {
            // Takes back the space of the failed contour, so the grid holds just the points of
            // listed contours and drawKolGlyph does not place stray ones.
            glyph.grid.resize(first);
            break;
        }
        glyph.contours.push_back(KolContour{mode, static_cast<int>(first / 2), n});
    }
    return glyph;
}

// The reference stays valid when further glyphs are added, because an unordered_map does not move
// its elements. Clearing the map, as opening or closing the font does, ends it.
const KolGlyph& kolGlyph(long offset) {
    auto it = g.kolGlyphs.find(offset);
    // An empty result of a failed decode is stored too, so the same bad offset is not read again
    // on each redraw.
    if (it == g.kolGlyphs.end()) it = g.kolGlyphs.emplace(offset, decodeKolGlyph(offset)).first;
    return it->second;
}

// All points of the glyph are placed in one pass, and each contour then passes its own stretch of
// the two arrays to drawArea, starting at its first point.
void drawKolGlyph(long offset, const TextLayout& layout, double ox, double oy) {
    const KolGlyph& glyph = kolGlyph(offset);
    // Scratch kept between glyphs: the world points of all contours of the glyph.
    static std::vector<double> xs, ys;
    const size_t points = glyph.grid.size() / 2;
    xs.resize(points);
    ys.resize(points);
    for (size_t i = 0; i < points; ++i) {
        const PlanePoint w = layout.place(ox, oy, glyph.grid[2 * i], glyph.grid[2 * i + 1]);
        xs[i] = w.x;
        ys[i] = w.y;
    }
    for (const KolContour& c : glyph.contours) {
        // The mode must be set before the contour it belongs to is drawn. The file holds it
        // unsigned, and the cast makes 0xFFFF arrive as -1.
        setOutlineMode(static_cast<std::int16_t>(c.mode));
        drawArea(c.count, xs.data() + c.first, ys.data() + c.first);
    }
}

} // namespace

// ---- lifecycle ---------------------------------------------------------------------------------

int openKanjiFont(const std::string& dir) {
    return openFont(g.kanji, dir, "kstidx.bin", "kstrok.bin");
}

int openKolFont(const std::string& dir) {
    return openFont(g.kol, dir, "kolidx.bin", "kol.bin");
}

// Resets the attributes of both fonts whether or not their files open; openKanjiFont and
// openKolFont on their own leave the attributes as they are.
int openStrokeFonts(const std::string& knjDir, const std::string& kolDir) {
    g.kanjiAttr = kanjiDefaults();
    g.kolAttr = kolDefaults();
    // The two results are dropped on purpose of the return value 0: a missing file shows in the
    // availability of its font, and the other font is still opened.
    openKanjiFont(knjDir);
    openKolFont(kolDir);
    return 0;
}

void closeStrokeFonts() {
    g.kanji.close();
    g.kol.close();
    // FontFiles::close knows nothing of the decoded glyphs, so they are cleared separately, or
    // they would outlive the file they came from.
    g.kolGlyphs.clear();
    g.kanjiAttr = kanjiDefaults();
    g.kolAttr = kolDefaults();
}

bool kanjiFontAvailable() {
    return g.kanji.available;
}
bool kolFontAvailable() {
    return g.kol.available;
}

// ---- drawing -----------------------------------------------------------------------------------

int drawKanjiText(double x, double y, int count, std::string_view text) {
    if (!g.kanji.available || count < 1 || count > kMaxTextChars) return -1;
    const TextAttributes& a = g.kanjiAttr;
    // Directions 1 and 3 run vertically, so the codes are exchanged for their vertical forms
    // before the glyphs are looked up.
    std::vector<int> codes = jisCodes(text, count, a.direction == 1 || a.direction == 3);
    TextLayout layout(a);
    // Colour and pen width are set once for the whole text and are not put back afterwards, unlike
    // the area attributes in drawKolText.
    selectPrimitiveColour(a.strokeColour);
    setPenWidth(a.strokePenWidth);
    for (int i = 0; i < count; ++i) {
        long offset = glyphOffset(g.kanji, codes[static_cast<size_t>(i)]);
        if (offset < 0) continue;
        // The origin comes from the character number, not from a running sum, so a skipped
        // character still takes up its cell: with an advance of 25 the third one starts at x + 50
        // even if the second has no glyph.
        drawKanjiGlyph(offset, layout, x + i * layout.dx, y + i * layout.dy);
    }
    return 0;
}

int kanjiTextStrokes(double x, double y, int count, std::string_view text,
                     std::vector<KanjiGlyphStrokes>& out) {
    // Emptied before the checks, so a call that returns -1 does not leave the strokes of an
    // earlier text in the list.
    out.clear();
    if (!g.kanji.available || count < 1 || count > kMaxTextChars) return -1;
    const TextAttributes& a = g.kanjiAttr;
    std::vector<int> codes = jisCodes(text, count, a.direction == 1 || a.direction == 3);
    TextLayout layout(a);
    MemoryFile& f = g.kanji.glyphs;
    std::vector<unsigned char> raw;
    for (int i = 0; i < count; ++i) {
        long offset = glyphOffset(g.kanji, codes[static_cast<size_t>(i)]);
        int strokes = 0;
        if (offset < 0 || !f.seek(offset) || !readU16(f, strokes)) continue;
        const double ox = x + i * layout.dx, oy = y + i * layout.dy;
        KanjiGlyphStrokes glyph;
        // Characters without a glyph get no entry, so the place in the list can differ from the
        // place in the text; this number keeps the link.
        glyph.character = i;
        for (int s = 0; s < strokes; ++s) {
            int n = 0;
            if (!readU16(f, n)) break;
            raw.resize(static_cast<size_t>(n) * 2);
            // Ends the glyph as drawKanjiGlyph does. The strokes read so far are kept and the
            // entry is still added.
            if (n > 0 && !readBytes(f, raw.data(), raw.size())) break;
            std::vector<PlanePoint> pts;
            pts.reserve(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) pts.push_back(layout.place(ox, oy, raw[2 * k], raw[2 * k + 1]));
            glyph.strokes.push_back(std::move(pts));
        }
        out.push_back(std::move(glyph));
    }
    return 0;
}

int drawAnkText(double x, double y, int count, std::string_view text) {
    if (count < 1 || count > kMaxTextChars) return -1;
    // The count is checked before this line because a negative one would become a huge length. A
    // shorter text is taken whole: "AB" with a count of 4 gives four bytes, and the last two cells
    // stay empty.
    std::string wide = toFullWidth(text.substr(0, static_cast<size_t>(count)));
    return drawKanjiText(x, y, count, wide);
}

int drawKolText(double x, double y, int count, std::string_view text) {
    if (!g.kol.available || count < 1 || count > kMaxTextChars) return -1;
    const TextAttributes& a = g.kolAttr;
    std::vector<int> codes = jisCodes(text, count, a.direction == 1 || a.direction == 3);
    TextLayout layout(a);
    // Created after the checks, so a refused call leaves the area attributes alone, and kept until
    // the return, when its destructor restores them.
    KolAreaStyle style(a);
    for (int i = 0; i < count; ++i) {
        long offset = glyphOffset(g.kol, codes[static_cast<size_t>(i)]);
        if (offset < 0) continue;
        drawKolGlyph(offset, layout, x + i * layout.dx, y + i * layout.dy);
    }
    return 0;
}

// ---- attributes --------------------------------------------------------------------------------

namespace {
void setHeight(TextAttributes& a, double v) {
    // Zero, negative values and NaN all fail this test, so the height stays positive; the same
    // holds for the width below.
    if (v > 0) a.height = v;
}
void setWidth(TextAttributes& a, double v) {
    if (v > 0) a.width = v;
}
void setDirection(TextAttributes& a, int v) {
    if (v >= 0 && v <= 3) a.direction = v;
}
void setAlignment(TextAttributes& a, int v) {
    if (v >= 1 && v <= 9) a.alignment = v;
}
void slantOn(TextAttributes& a, double base, double included) {
    a.slant = true;
    a.baseAngle = base;
    a.includedAngle = included;
}
// The angles return to their defaults so that the attributes read back plainly; TextLayout ignores
// both while slant is false.
void slantOff(TextAttributes& a) {
    a.slant = false;
    a.baseAngle = 0.0;
    a.includedAngle = 90.0;
}

// A style value taken by the rules of the single setters: a value outside its range keeps the
// current one.
void applyStyle(TextAttributes& a, const TextAttributes& s) {
    setHeight(a, s.height);
    setWidth(a, s.width);
    a.spacing = s.spacing;
    setDirection(a, s.direction);
    a.angle = s.angle;
    // Going through the two helpers means a style without slant also resets the angles: a base
    // angle of 30 with slant false ends up as 0.
    if (s.slant)
        slantOn(a, s.baseAngle, s.includedAngle);
    else
        slantOff(a);
    setAlignment(a, s.alignment);
    a.strokeColour = s.strokeColour;
    if (s.strokePenWidth > 0) a.strokePenWidth = s.strokePenWidth;
    if (s.fillKind >= 0) a.fillKind = s.fillKind;
    a.fillColour = s.fillColour;
    a.outlineColour = s.outlineColour;
    if (s.outlinePenWidth > 0) a.outlinePenWidth = s.outlinePenWidth;
    a.hatchAngle = s.hatchAngle;
}
} // namespace

// Like the other setters, this affects later text calls only, since each call builds its layout
// from the attributes when it starts.
void setKanjiHeight(double height) {
    setHeight(g.kanjiAttr, height);
}
void setKanjiWidth(double width) {
    setWidth(g.kanjiAttr, width);
}
// Any value is taken. A negative one draws the characters closer together, as it is added to the
// cell size in the advance.
void setKanjiSpacing(double spacing) {
    g.kanjiAttr.spacing = spacing;
}
void setKanjiDirection(int direction) {
    setDirection(g.kanjiAttr, direction);
}
// The angle is stored without being brought into one turn; 450 places text as 90 does.
void setKanjiAngle(double degrees) {
    g.kanjiAttr.angle = degrees;
}
void setKanjiSlantOn(double baseAngle, double includedAngle) {
    slantOn(g.kanjiAttr, baseAngle, includedAngle);
}
void setKanjiSlantOff() {
    slantOff(g.kanjiAttr);
}
void setKanjiAlignment(int alignment) {
    setAlignment(g.kanjiAttr, alignment);
}
void setKanjiColour(int colourCode) {
    g.kanjiAttr.strokeColour = colourCode;
}
void setKanjiPenWidth(int width) {
    if (width > 0) g.kanjiAttr.strokePenWidth = width;
}

void setKolHeight(double height) {
    setHeight(g.kolAttr, height);
}
void setKolWidth(double width) {
    setWidth(g.kolAttr, width);
}
void setKolSpacing(double spacing) {
    g.kolAttr.spacing = spacing;
}
void setKolDirection(int direction) {
    setDirection(g.kolAttr, direction);
}
void setKolAngle(double degrees) {
    g.kolAttr.angle = degrees;
}
void setKolSlantOn(double baseAngle, double includedAngle) {
    slantOn(g.kolAttr, baseAngle, includedAngle);
}
void setKolSlantOff() {
    slantOff(g.kolAttr);
}
void setKolAlignment(int alignment) {
    setAlignment(g.kolAttr, alignment);
}
// Only negative kinds are refused; there is no upper limit here.
void setKolFillKind(int kind) {
    if (kind >= 0) g.kolAttr.fillKind = kind;
}
void setKolFillColour(int colourCode) {
    g.kolAttr.fillColour = colourCode;
}
void setKolOutlineColour(int colourCode) {
    g.kolAttr.outlineColour = colourCode;
}
void setKolOutlineWidth(int width) {
    if (width > 0) g.kolAttr.outlinePenWidth = width;
}
// Stored here and handed to the primitives by KolAreaStyle at the next drawKolText.
void setKolHatchAngle(double degrees) {
    g.kolAttr.hatchAngle = degrees;
}

// Refers to the live attributes, so what it shows changes with each later setter. Copy the value
// to keep it.
const TextAttributes& kanjiTextAttributes() {
    return g.kanjiAttr;
}
const TextAttributes& kolTextAttributes() {
    return g.kolAttr;
}

// Saves both fonts even if the caller changes one. Scopes can be nested, since the inner one is
// destroyed first and gives back what the outer one had set.
TextAttributeScope::TextAttributeScope() : kanji_(g.kanjiAttr), kol_(g.kolAttr) {}
TextAttributeScope::~TextAttributeScope() {
    g.kanjiAttr = kanji_;
    g.kolAttr = kol_;
}

int drawKanjiText(const TextAttributes& style, double x, double y, int count, std::string_view text) {
    // Must come before applyStyle, or it would save the style itself. It is destroyed after the
    // drawing has returned its result, so early failures restore the attributes too.
    TextAttributeScope keep;
    applyStyle(g.kanjiAttr, style);
    return drawKanjiText(x, y, count, text);
}
int drawAnkText(const TextAttributes& style, double x, double y, int count, std::string_view text) {
    TextAttributeScope keep;
    // Single-byte text is drawn with KanjiFont, so the style goes to the attributes of that font.
    applyStyle(g.kanjiAttr, style);
    return drawAnkText(x, y, count, text);
}
int drawKolText(const TextAttributes& style, double x, double y, int count, std::string_view text) {
    TextAttributeScope keep;
    // The style may be the reference from kolTextAttributes itself; applyStyle then writes each
    // value back onto itself.
    applyStyle(g.kolAttr, style);
    return drawKolText(x, y, count, text);
}
int kanjiTextStrokes(const TextAttributes& style, double x, double y, int count, std::string_view text,
                     std::vector<KanjiGlyphStrokes>& out) {
    TextAttributeScope keep;
    applyStyle(g.kanjiAttr, style);
    // The points are worked out before the scope ends, so the strokes in out keep the look of the
    // style.
    return kanjiTextStrokes(x, y, count, text, out);
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"engine/font", [] { g = StrokeFontState{}; }};
} // namespace

} // namespace solvane
