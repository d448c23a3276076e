// The record writers of the PostScript export and the running export's state.

#include "output/eps/eps_internal.h"

#include "platform/module_state.h"

#include "core/geometry/plane_geometry.h"
#include "engine/font/stroke_font.h"
#include "engine/marker/markers.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

namespace solvane {

EpsModule& epsModule() {
    static EpsModule m;
    return m;
}

void epsWrite(const char* format, ...) {
    EpsModule& m = epsModule();
    if (!m.file) return;
    va_list args;
    va_start(args, format);
    if (std::vfprintf(m.file, format, args) < 0) m.failed = true;
    va_end(args);
}

namespace {

// newpath, moveto, lineto..., stroke through range-frame points.
void writePath(const PlanePoint* frame, int n) {
    epsWrite("newpath\n");
    for (int i = 0; i < n; ++i) {
        const DrawingPoint d = toDrawingCoordinates(frame[i]);
        epsWrite(i == 0 ? "%ld %ld moveto\n" : "%ld %ld lineto\n", d.x, d.y);
    }
    epsWrite("stroke\n");
}

void writeDash(int lineType) {
    switch (lineType) {
    case 1:
        epsWrite("[6 2 1 2] 0 setdash\n");
        break;
    case 2:
        epsWrite("[8 2 1 2 1 2] 0 setdash\n");
        break;
    case 3:
        epsWrite("[8 3 1 2 1 2 1 3] 0 setdash\n");
        break;
    default:
        epsWrite("[1 2] 0 setdash\n");
        break;
    }
}

void writeLinePiece(int featureCode, int id, int lineType, const PlanePoint* frame, int n) {
    epsWrite("%%-LINE-\n");
    epsWrite("%% HCODE: %d\n", featureCode);
    epsWrite("%% ID: %d\n", id);
    epsWrite("%% LINETYPE: %d\n", lineType);
    epsWrite("%% NP: %d\n", n);
    if (lineType > 0) writeDash(lineType);
    writePath(frame, n);
    if (lineType > 0) epsWrite("[] 0 setdash\n");
}

// The text as the stroke font takes it (full width for single-byte text) and its character count.
std::string strokeText(const EpsText& t, int& count) {
    const std::string stored(t.text.c_str()); // up to the first NUL
    if (t.twoByte) {
        count = static_cast<int>(stored.size() / 2);
        return stored;
    }
    count = static_cast<int>(stored.size());
    return toFullWidth(stored);
}

double frameAngle(double worldAngle) {
    return worldAngle - conversionRange().angle;
}

// Sets the stroke font's attributes for one annotation and puts the earlier ones back.
class KanjiLayout {
public:
    explicit KanjiLayout(const EpsText& t) {
        setKanjiHeight(t.height);
        setKanjiWidth(t.width);
        setKanjiSpacing(t.spacing);
        setKanjiDirection(t.vertical ? 1 : 0);
        setKanjiAlignment(t.vertical ? 7 : 1);
        setKanjiAngle(frameAngle(t.angle));
        // The slant's base angle is a world direction like the text angle: both turn with the frame.
        if (t.slant)
            setKanjiSlantOn(frameAngle(t.baseAngle), t.includedAngle);
        else
            setKanjiSlantOff();
    }

private:
    TextAttributeScope keep_;
};

} // namespace

const EpsExportState& epsExportState() {
    return epsModule().state;
}

DrawingPoint toDrawingCoordinates(PlanePoint frame) {
    const double k = epsModule().state.pointsPerMetre;
    return {static_cast<long>(frame.x * k), static_cast<long>(frame.y * k)};
}

int writeLineRecord(int featureCode, int id, int lineType, int n, const PlanePoint* world) {
    EpsModule& m = epsModule();
    if (!m.state.running) return -1;
    if (n < 1 || !world) return 0;
    try {
        m.frame.resize(static_cast<size_t>(n));
        if (!toRangeFrame(n, world, m.frame.data())) return 0;
        const int capacity = clipOutputCapacity(n);
        m.clipped.resize(static_cast<size_t>(capacity));
        m.pieces.resize(static_cast<size_t>(n) + 1);
    } catch (const std::bad_alloc&) {
        // Without memory for the clipping the whole polyline is one record.
        if (m.frame.size() < static_cast<size_t>(n)) return 0;
        writeLinePiece(featureCode, id, lineType, m.frame.data(), n);
        return 0;
    }
    int outCount = 0, pieceCount = 0;
    const int rc = clipPolylineToBox(n, m.frame.data(), conversionRange().box, m.clipped.data(),
                                     static_cast<int>(m.clipped.size()), outCount, m.pieces.data(),
                                     static_cast<int>(m.pieces.size()), pieceCount);
    if (rc < 0) {
        writeLinePiece(featureCode, id, lineType, m.frame.data(), n);
        return 0;
    }
    for (int i = 0; i < pieceCount; ++i) {
        const PolylinePiece& p = m.pieces[static_cast<size_t>(i)];
        writeLinePiece(featureCode, id, lineType, m.clipped.data() + p.first, p.last - p.first + 1);
    }
    return 0;
}

int writeKanjiRecord(const EpsText& t) {
    if (!epsModule().state.running) return -1;
    int count = 0;
    const std::string text = strokeText(t, count);
    // Without a positive size the stroke font would keep an earlier one: nothing to lay out.
    if (count < 1 || count > kEpsMaxTextChars || !(t.height > 0.0) || !(t.width > 0.0)) return 0;
    PlanePoint anchor;
    toRangeFrame(t.anchor, anchor);
    std::vector<KanjiGlyphStrokes> glyphs;
    int rc;
    {
        KanjiLayout layout(t);
        rc = kanjiTextStrokes(anchor.x, anchor.y, count, text, glyphs);
    }
    if (rc < 0) return 0;
    epsWrite("%%-KANJI.PS- %d\n", t.featureCode);
    epsWrite("%% NC: %d\n", count);
    for (const KanjiGlyphStrokes& g : glyphs) {
        epsWrite("%% GCNT: %d\n", static_cast<int>(g.strokes.size()));
        for (const std::vector<PlanePoint>& s : g.strokes) {
            epsWrite("%% PCNT: %d\n", static_cast<int>(s.size()));
            writePath(s.data(), static_cast<int>(s.size()));
        }
    }
    return 0;
}

int writeTextParameterRecord(const EpsText& t) {
    if (!epsModule().state.running) return -1;
    int count = 0;
    const std::string text = strokeText(t, count);
    if (count < 1) return 0;
    PlanePoint anchor;
    toRangeFrame(t.anchor, anchor);
    const DrawingPoint d = toDrawingCoordinates(anchor);
    epsWrite("%%-KANJI-\n");
    epsWrite("%% HCODE: %d\n", t.featureCode);
    epsWrite("%% X: %d\n", static_cast<int>(d.x));
    epsWrite("%% Y: %d\n", static_cast<int>(d.y));
    epsWrite("%% NC: %d\n", count);
    // The text is one comment line: a control byte (never part of a two-byte character) of a
    // damaged record is written as a blank, so that it cannot break the record.
    std::string line = text;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    epsWrite("%% KSTR: %s\n", line.c_str());
    epsWrite("%% TH: %.3f\n", t.height);
    epsWrite("%% TW: %.3f\n", t.width);
    epsWrite("%% TSP: %.3f\n", t.spacing);
    epsWrite("%% ANG: %.3f\n", frameAngle(t.angle));
    epsWrite("%% ORI: %d\n", t.vertical ? 1 : 0);
    epsWrite("%% ALGN: %d\n", t.vertical ? 7 : 1);
    epsWrite("%% VF: %d\n", t.slant ? 1 : 0);
    // Without slant the glyph axes are those of a slant of 0 and 90 degrees. The base angle is a
    // world direction and turns with the frame; the included angle lies between the glyph axes.
    epsWrite("%% XVA: %.3f\n", t.slant ? frameAngle(t.baseAngle) : 0.0);
    epsWrite("%% YVA: %.3f\n", t.slant ? t.includedAngle : 90.0);
    return 0;
}

int writeMarkerRecord(int featureCode, int id, int markerNumber, PlanePoint anchor, double angle) {
    if (!epsModule().state.running) return -1;
    std::vector<std::vector<PlanePoint>> strokes;
    if (markerNumber < 1 || !markerStrokes(markerNumber, strokes)) return 0;
    PlanePoint a;
    toRangeFrame(anchor, a);
    const double t = frameAngle(angle) * kPi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    epsWrite("%%-DMMARKER.PS- %d %d %d\n", featureCode, id, markerNumber);
    epsWrite("%% GCNT: %d\n", static_cast<int>(strokes.size()));
    for (std::vector<PlanePoint>& stroke : strokes) {
        for (PlanePoint& p : stroke) p = {a.x + p.x * c - p.y * s, a.y + p.x * s + p.y * c};
        epsWrite("%% PCNT: %d\n", static_cast<int>(stroke.size()));
        writePath(stroke.data(), static_cast<int>(stroke.size()));
    }
    return 0;
}

int writePointParameterRecord(int featureCode, int id, int markerNumber, PlanePoint anchor, double angle) {
    if (!epsModule().state.running) return -1;
    PlanePoint a;
    toRangeFrame(anchor, a);
    const DrawingPoint d = toDrawingCoordinates(a);
    epsWrite("%%-POINT-\n");
    epsWrite("%% HCODE: %d\n", featureCode);
    epsWrite("%% ID: %d\n", id);
    epsWrite("%% X: %d\n", static_cast<int>(d.x));
    epsWrite("%% Y: %d\n", static_cast<int>(d.y));
    epsWrite("%% ANG: %.3f\n", frameAngle(angle));
    epsWrite("%% NO: %d\n", markerNumber);
    return 0;
}

int writeSymbolRecords(int featureCode, int id, int symbolNumber, PlanePoint anchor, double size,
                       double angle) {
    if (!epsModule().state.running) return -1;
    double designSize = 0.0;
    std::vector<UserSymbolPolyline> polylines;
    if (!userSymbolShape(symbolNumber, designSize, polylines)) return 0;
    const double scale = size / designSize;
    const double t = angle * kPi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    for (UserSymbolPolyline& line : polylines) {
        for (PlanePoint& p : line.points) {
            const double x = p.x * scale, y = p.y * scale;
            p = {anchor.x + x * c - y * s, anchor.y + x * s + y * c};
        }
        writeLineRecord(featureCode, id, 0, static_cast<int>(line.points.size()), line.points.data());
    }
    return 0;
}

void setEpsObjectsWriter(EpsObjectsWriter writer) {
    epsModule().objects = writer;
}

void setEpsShadowWriter(EpsObjectsWriter writer) {
    epsModule().shadows = writer;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"output/eps", [] { epsModule() = EpsModule{}; }};
} // namespace

} // namespace solvane
