// DM markers (held in memory) and user symbols (index in memory, shapes read on every draw).

#include "engine/marker/markers.h"

#include "platform/module_state.h"

#include "core/config/syspath.h"
#include "core/config/tables.h"
#include "core/startup/engine.h"
#include "engine/primitives/primitives.h"
#include "engine/surface/surface.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/types.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace solvane {
namespace {

// Loads two sets of vector figures and draws them at world points: DM marker glyphs held wholly in
// memory, and user symbols whose index is in memory while their shapes are read from a file kept
// open. All functions work on one shared state, g, which also holds the drawing attributes, so a
// setter affects each later draw until it is changed or reset. A draw finds the figure, selects
// the pen, then scales, rotates and shifts each point to the surface before it goes out as a
// polyline or a filled polygon. Loading must succeed before drawing, and marker numbers can be
// assigned to the feature styles only after the markers are loaded.
struct MarkerPoint {
    float x = 0;
    float y = 0;
};
using MarkerStroke = std::vector<MarkerPoint>;
using MarkerGlyph = std::vector<MarkerStroke>;

struct MarkerState {
    bool markersAvailable = false;
    std::vector<std::int32_t> index; // read, not used: the glyphs follow each other in order
    // Runs parallel to glyphs: codes[i] belongs to glyphs[i], but it may be the shorter of the
    // two, so check its size before using a glyph index here.
    std::vector<std::uint16_t> codes;
    std::vector<MarkerGlyph> glyphs;

    bool symbolsAvailable = false;
    std::vector<UserSymbolEntry> symbols;
    // Stays open from a successful load until release. Both shape readers move its position, so
    // each one seeks to its entry's offset first.
    File symbolShapes;

    MarkerAttributes attributes;
};

MarkerState g;

// Anchor + rotation by the marker angle of (sx, sy), on the surface.
struct Placement {
    // The sine and cosine are taken once per figure, so an angle set after construction has no
    // effect on this placement.
    double x0, y0, c, s, scale;
    Placement(double x, double y, double scaleFactor)
        : x0(x), y0(y), c(std::cos(g.attributes.angle * kPi / 180.0)),
          s(std::sin(g.attributes.angle * kPi / 180.0)), scale(scaleFactor) {}
    // Scales first, then turns counter-clockwise about the anchor, then shifts. With angle 90 and
    // scale 2, the point (1, 0) becomes (2, 0) and lands at (x0, y0 + 2).
    DevicePoint operator()(double fx, double fy) const {
        double sx = fx * scale, sy = fy * scale;
        return worldToSurface(x0 + sx * c - sy * s, y0 + sx * s + sy * c);
    }
};

void drawPieces(const std::vector<DevicePoint>& pts) {
    int n = static_cast<int>(pts.size());
    // The last piece may be shorter than the full size, so its length is cut to the points left;
    // otherwise the call would read past the end of pts.
    for (int start : polylinePieceStarts(n))
        devicePolyline(pts.data() + start, std::min(kPrimitivePieceSize, n - start));
}

void selectMarkerPen() {
    selectPrimitiveColour(g.attributes.colour);
    setPenWidth(g.attributes.penWidth);
}

// A short read counts as failure even if some bytes arrived, so callers never decode a partly
// filled buffer.
bool readExact(std::FILE* f, void* out, size_t n) {
    return std::fread(out, 1, n, f) == n;
}

} // namespace

// ---- MarkerFont ---------------------------------------------------------------------------------

int loadMarkers(const std::string& definitionDirectory) {
    // The old set goes first, so any failure below leaves the markers unavailable rather than
    // stale. The attributes return to their defaults even when loading then fails.
    releaseMarkers();
    resetMarkerAttributes();
    std::optional<std::string> idx = readWholeFile(joinPath(definitionDirectory, "dmstidx.bin"));
    if (!idx) return -1;
    std::optional<std::string> codes = readWholeFile(joinPath(definitionDirectory, "dmhcode.bin"));
    std::optional<std::string> strokes = readWholeFile(joinPath(definitionDirectory, "dmstrok.bin"));
    if (!codes || !strokes) return -1;
    size_t n = idx->size() / 4;
    try {
        ByteReader ir(*idx);
        g.index.resize(n);
        for (size_t i = 0; i < n; ++i) g.index[i] = ir.i32();
        // A code list shorter than the glyph count leaves the last glyphs without a code.
        ByteReader cr(*codes);
        for (size_t i = 0; i < n && cr.remaining() >= 2; ++i) g.codes.push_back(cr.u16());
        // Glyphs beyond the end of a short stroke file stay empty.
        ByteReader sr(*strokes);
        g.glyphs.resize(n);
        for (size_t i = 0; i < n && sr.ok(); ++i) {
            int strokeCount = sr.u16();
            for (int k = 0; k < strokeCount && sr.ok(); ++k) {
                int points = sr.u16();
                // Checked before the stroke is allocated: 100 points need 800 bytes, and if fewer
                // remain the stroke is dropped whole. Strokes already read stay in the glyph.
                if (!sr.ok() || sr.remaining() < static_cast<size_t>(points) * 8) {
                    // Asks for one byte more than is left to put the reader in its failed state,
                    // so that sr.ok() ends the outer loop as well; break alone leaves only the
                    // inner one.
                    sr.skip(sr.remaining() + 1);
                    break;
                }
                MarkerStroke stroke(static_cast<size_t>(points));
                for (MarkerPoint& p : stroke) {
                    p.x = sr.f32();
                    p.y = sr.f32();
                }
                g.glyphs[i].push_back(std::move(stroke));
            }
        }
    } catch (const std::bad_alloc&) {
        releaseMarkers();
        return -1;
    }
    g.markersAvailable = true;
    return 0;
}

int assignMarkerNumbers() {
    if (!g.markersAvailable) return -1;
    // The bound keeps i + 1 within 16 bits: the last index used is 32766, which gives marker
    // number 32767.
    for (size_t i = 0; i < g.codes.size() && i < 0x7FFF; ++i) {
        FeatureStyle* row = featureStyleRow(styleIndexOf(g.codes[i]));
        if (!row) continue;
        // A positive symbolRow redirects the number to that row, and only one such step is
        // followed. The row is looked up again, hence the second null check.
        if (row->symbolRow > 0) row = featureStyleRow(row->symbolRow);
        if (!row) continue;
        row->extra2 = static_cast<std::int16_t>(i + 1);
    }
    return 0;
}

void releaseMarkers() {
    g.markersAvailable = false;
    g.index.clear();
    g.codes.clear();
    g.glyphs.clear();
}

bool markersAvailable() {
    return g.markersAvailable;
}
int markerGlyphCount() {
    return static_cast<int>(g.glyphs.size());
}
const std::vector<std::uint16_t>& markerCodes() {
    return g.codes;
}

int drawMarker(double x, double y, int markerNumber) {
    if (!g.markersAvailable) return -1;
    // Tested before the pen is selected, so an unknown number changes no drawing state.
    if (markerNumber < 1 || markerNumber > static_cast<int>(g.glyphs.size())) return 0;
    selectMarkerPen();
    Placement place(x, y, g.attributes.scale);
    std::vector<DevicePoint> pts;
    for (const MarkerStroke& stroke : g.glyphs[static_cast<size_t>(markerNumber - 1)]) {
        pts.clear();
        for (const MarkerPoint& p : stroke) pts.push_back(place(p.x, p.y));
        drawPieces(pts);
    }
    return 0;
}

// The current scale and angle are not applied here; the caller has to do that. The output is
// cleared first, so it is empty when the result is false.
bool markerStrokes(int markerNumber, std::vector<std::vector<PlanePoint>>& strokes) {
    strokes.clear();
    if (!g.markersAvailable || markerNumber < 1 || markerNumber > static_cast<int>(g.glyphs.size()))
        return false;
    for (const MarkerStroke& stroke : g.glyphs[static_cast<size_t>(markerNumber - 1)]) {
        std::vector<PlanePoint> pts;
        pts.reserve(stroke.size());
        for (const MarkerPoint& p : stroke) pts.push_back({p.x, p.y});
        strokes.push_back(std::move(pts));
    }
    return true;
}

// ---- UserSymbolSet ------------------------------------------------------------------------------

int loadUserSymbols(const std::string& definitionDirectory) {
    releaseUserSymbols();
    std::optional<std::string> idx = readWholeFile(joinPath(definitionDirectory, "Usymbol", "idx"));
    if (!idx) return -1;
    // Whole records only: an index of 100 bytes gives 2 entries, and the last 12 bytes are
    // ignored.
    size_t count = idx->size() / kUserSymbolRecordSize;
    if (count == 0) return -2;
    try {
        ByteReader r(*idx);
        g.symbols.resize(count);
        for (UserSymbolEntry& e : g.symbols) {
            e.number = r.i16();
            r.skip(2);
            e.offset = r.i32();
            e.name = r.fixedString(kUserSymbolNameSize);
        }
    } catch (const std::bad_alloc&) {
        g.symbols.clear();
        return -3;
    }
    // Opened into a local, so the shared state takes the file over only when it did open. On
    // failure the index is emptied too, as entries without shapes could not be drawn.
    File bin(joinPath(definitionDirectory, "Usymbol", "bin"), "rb");
    if (!bin) {
        g.symbols.clear();
        return -4;
    }
    g.symbolShapes = std::move(bin);
    g.symbolsAvailable = true;
    return 0;
}

void releaseUserSymbols() {
    g.symbolsAvailable = false;
    g.symbols.clear();
    g.symbolShapes.close();
}

bool userSymbolsAvailable() {
    return g.symbolsAvailable;
}
const std::vector<UserSymbolEntry>& listUserSymbols() {
    return g.symbols;
}

bool userSymbolShape(int symbolNumber, double& designSize, std::vector<UserSymbolPolyline>& polylines) {
    polylines.clear();
    if (!g.symbolsAvailable) return false;
    const UserSymbolEntry* entry = nullptr;
    for (const UserSymbolEntry& e : g.symbols) {
        // The stored number is signed, so the argument is narrowed the same way: 40000 becomes
        // -25536 on both sides and still matches.
        if (e.number == static_cast<std::int16_t>(symbolNumber)) {
            entry = &e;
            break;
        }
    }
    if (!entry || entry->offset < 0) return false;
    std::FILE* f = g.symbolShapes.get();
    unsigned char header[12];
    // Takes all 12 header bytes although the last 4 are not decoded, which leaves the file at the
    // first polyline.
    if (std::fseek(f, entry->offset, SEEK_SET) != 0 || !readExact(f, header, sizeof header)) return false;
    ByteReader hr(header, sizeof header);
    hr.u16();
    const int count = hr.u16();
    designSize = hr.f32();
    // Written as a negation so that NaN fails as well; the second test rejects infinity. By now
    // designSize has been overwritten, even though the result is false.
    if (!(designSize > 0) || !std::isfinite(designSize)) return false;
    std::vector<unsigned char> raw;
    for (int k = 0; k < count; ++k) {
        unsigned char head[6];
        // A file that ends early stops the loop, but the polylines read whole are kept and the
        // result is still true.
        if (!readExact(f, head, sizeof head)) break;
        ByteReader pr(head, sizeof head);
        pr.u16();
        UserSymbolPolyline line;
        line.filled = pr.u16() == 1;
        const int n = pr.u16();
        raw.resize(static_cast<size_t>(n) * 8);
        // An empty polyline skips the read, since an empty vector's data pointer may be null.
        if (n > 0 && !readExact(f, raw.data(), raw.size())) break;
        ByteReader points(raw.data(), raw.size());
        line.points.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            double px = points.f32();
            double py = points.f32();
            line.points.push_back({px, py});
        }
        polylines.push_back(std::move(line));
    }
    return true;
}

int drawUserSymbol(double x, double y, int symbolNumber) {
    if (!g.symbolsAvailable) return -1;
    const UserSymbolEntry* entry = nullptr;
    for (const UserSymbolEntry& e : g.symbols) {
        if (e.number == static_cast<std::int16_t>(symbolNumber)) {
            entry = &e;
            break;
        }
    }
    if (!entry || entry->offset < 0) return -2;
    std::FILE* f = g.symbolShapes.get();
    unsigned char header[12];
    if (std::fseek(f, entry->offset, SEEK_SET) != 0 || !readExact(f, header, sizeof header)) return -2;
    ByteReader hr(header, sizeof header);
    hr.u16();
    int polylines = hr.u16();
    double designSize = hr.f32();
    // A shape without a usable design size cannot be scaled.
    if (!(designSize > 0) || !std::isfinite(designSize)) return -2;
    selectMarkerPen();
    // Brings the design size to the current symbol size: 7.5 over a design size of 30 gives 0.25,
    // so a point 10 units out lands 2.5 from the anchor. A symbol size of 0 collapses the figure
    // onto the anchor.
    Placement place(x, y, g.attributes.symbolSize / designSize);
    std::vector<unsigned char> raw;
    std::vector<DevicePoint> pts;
    for (int k = 0; k < polylines; ++k) {
        unsigned char head[6];
        if (!readExact(f, head, sizeof head)) break;
        ByteReader pr(head, sizeof head);
        pr.u16();
        int fill = pr.u16();
        int n = pr.u16();
        raw.resize(static_cast<size_t>(n) * 8);
        // Polylines before this point are already drawn, so a truncated shape appears in part and
        // the result is still 0.
        if (n > 0 && !readExact(f, raw.data(), raw.size())) break;
        ByteReader points(raw.data(), raw.size());
        pts.clear();
        for (int i = 0; i < n; ++i) {
            double px = points.f32();
            double py = points.f32();
            pts.push_back(place(px, py));
        }
        if (fill == 1) {
            // A filled shape with fewer than 3 points encloses no area and is left out; its bytes
            // have been read, so the next polyline still starts in the right place.
            if (n >= 3) fillSolid(pts.data(), n);
        } else {
            drawPieces(pts);
        }
    }
    return 0;
}

// ---- attributes ---------------------------------------------------------------------------------

void setMarkerColor(int colourCode) {
    g.attributes.colour = colourCode;
}
void setMarkerPenWidth(int width) {
    // Zero or a negative width keeps the previous value, unlike the symbol sizes, which turn
    // negative input into 0.
    if (width > 0) g.attributes.penWidth = width;
}
void setMarkerAngle(double degrees) {
    g.attributes.angle = degrees;
}
void setMarkerScale(double factor) {
    g.attributes.scale = factor;
}
void setSymbolSize(double size) {
    g.attributes.symbolSize = size < 0 ? 0.0 : size;
}
void setSymbolSize2(double size) {
    g.attributes.symbolSize2 = size < 0 ? 0.0 : size;
}
const MarkerAttributes& markerAttributes() {
    return g.attributes;
}
void resetMarkerAttributes() {
    g.attributes = MarkerAttributes{};
}
MarkerAttributeScope::~MarkerAttributeScope() {
    // Puts back all attributes at once, including any reset made by loadMarkers during the scope.
    // Nested scopes unwind correctly because the inner one is destroyed first.
    g.attributes = saved_;
}

// ---- start-up ----------------------------------------------------------------------------------

void registerMarkerSteps() {
    setStartupStep(kStepUserSymbolIndex, [] { return loadUserSymbols(definitionDirectory()); });
    // Returns 0 whatever loadMarkers gives, so missing marker files are not reported as a failed
    // step, while the symbol index step passes its code on. Numbers are assigned only after a
    // successful load.
    setStartupStep(kStepMarkers, [] {
        if (loadMarkers(definitionDirectory()) == 0) assignMarkerNumbers();
        return 0;
    });
    setReleaseStep(kReleaseMarkers, [] { releaseMarkers(); });
    setReleaseStep(kReleaseUserSymbols, [] { releaseUserSymbols(); });
    // The state is read when the reporter runs, not when it is registered, so the lines show what
    // is loaded at that moment.
    addInfoReporter([](std::vector<std::string>& lines) {
        lines.push_back("DM markers: " + (markersAvailable() ? std::to_string(markerGlyphCount()) + " glyphs"
                                                             : std::string("unavailable")));
        lines.push_back("user symbols: " + (userSymbolsAvailable() ? std::to_string(listUserSymbols().size())
                                                                   : std::string("unavailable")));
    });
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"engine/marker", [] {
                                 releaseMarkers();
                                 releaseUserSymbols();
                                 // The releases leave the attributes alone; this assignment brings
                                 // them back to their defaults too.
                                 g = MarkerState{};
                             }};
} // namespace

} // namespace solvane
