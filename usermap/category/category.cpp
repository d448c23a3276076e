// The category list, keys and attributes, and the category picks.

#include "usermap/category/category.h"

#include "platform/module_state.h"

#include "core/config/fields.h"
#include "core/geometry/plane_geometry.h"
#include "core/startup/engine.h"
#include "engine/layerfile/layer_file.h"
#include "engine/view/view_transform.h"
#include "platform/files.h"
#include "usermap/store/record_codes.h"

#include <cmath>
#include <cstdio>

namespace solvane {
namespace {

// Keeps the categories of a user map in memory and answers questions about them: which exist,
// which one receives input, what attributes belong to a key, and which object lies under a point.
// The list, the input index and the key display switch share one module state, which start-up
// fills from the definition file and release empties. Attribute files are not cached; each query
// reads its file again. Picks stream through the records of a layer and stop at the first hit. The
// steps have to be registered before start-up runs them.
constexpr double kDegreeToRadian = 3.14159265358979 / 180.0;
// Measured on screen; hitCategoryLayer multiplies it by the pixel size, so the reach in world
// units follows the zoom.
constexpr double kPickTolerancePixels = 3.0;

// The input field is an index into list, so whatever replaces or empties the list must also set it
// back to -1, or it would select a different category.
struct CategoryState {
    std::vector<CategoryEntry> list;
    int input = -1;
    bool keyDisplay = false;
};
CategoryState g;

// Uses the same cut as findAttributeLine, so a key taken from the key list finds its line again. A
// line without fields gives an empty key.
std::string firstFieldKey(const std::string& line) {
    const FieldList f = splitLine(line);
    if (f.count < 1) return std::string();
    return cutCp932(f.text(line, 0), kAttributeKeyBytes);
}

// p turned by -angle degrees about o, relative to o.
PlanePoint unrotated(PlanePoint p, PlanePoint o, double angle) {
    // The negative angle undoes the object's rotation, so the hit tests can compare against an
    // upright box. With an angle of 90 and p one unit above o, (0, 1) becomes (1, 0).
    const double a = -angle * kDegreeToRadian;
    const double dx = p.x - o.x, dy = p.y - o.y;
    return {dx * std::cos(a) - dy * std::sin(a), dx * std::sin(a) + dy * std::cos(a)};
}

bool textHit(const TextRecord& r, PlanePoint p) {
    // The size in bytes is halved because the text is counted in double-byte characters. Text
    // shorter than two bytes has no box and cannot be hit.
    const int n = static_cast<int>(r.text.size()) / 2;
    if (n <= 0) return false;
    const PlanePoint q = unrotated(p, {r.x, r.y}, r.angle);
    // A positive direction means vertical text: the box runs down from the anchor, so its y range
    // is negative, and the character height sets the advance.
    if (r.direction > 0) {
        const double length = (n - 1) * r.spacing + n * r.height;
        return q.x >= 0.0 && q.x <= r.width && q.y <= 0.0 && q.y >= -length;
    }
    // There is one gap fewer than there are characters: three characters of width 4 with spacing 1
    // give 2 * 1 + 3 * 4 = 14.
    const double length = (n - 1) * r.spacing + n * r.width;
    return q.x >= 0.0 && q.x <= length && q.y >= 0.0 && q.y <= r.height;
}

// The view test and the hit test both take their half edge from here, so they agree on the
// symbol's size.
double symbolSizeHalf(std::int32_t sizeCode) {
    return symbolSizeMetres(sizeCode) / 2.0;
}

// The point is turned back into the symbol's own axes, so the square rotates with the symbol. Its
// edges count as hits.
bool symbolHit(const PointRecord& r, PlanePoint p) {
    const double half = symbolSizeHalf(r.first);
    const PlanePoint q = unrotated(p, {r.x, r.y}, r.angle);
    return std::fabs(q.x) <= half && std::fabs(q.y) <= half;
}

} // namespace

// ---- Definitions ----

int parseCategoryDefinitions(const std::vector<std::string>& lines, std::vector<CategoryEntry>& out) {
    // Cleared first, and again on each rejected line, so the caller does not see part of a list. A
    // result of 0 therefore stands for empty input as well as for a rejected line.
    out.clear();
    for (const std::string& raw : lines) {
        const std::string line = raw.substr(0, kCategoryLineBytes);
        if (!line.empty() && line[0] == '/') continue;
        const FieldList f = splitLine(line);
        if (f.count < 3) {
            out.clear();
            return 0;
        }
        // The range is checked on the wide value before it is narrowed; the upper limit of 10000
        // fits in 16 bits, so the cast below loses nothing.
        const long long number = parseDecimal(f.text(line, 0));
        if (number < kCategoryNumberMin || number > kCategoryNumberMax) {
            out.clear();
            return 0;
        }
        CategoryEntry e;
        e.shown = 1;
        e.number = static_cast<std::int16_t>(number);
        const std::string kind = f.text(line, 1);
        // An empty kind field becomes a NUL character, which matches none of the letters and ends
        // up as no kind.
        const char k = kind.empty() ? '\0' : kind[0];
        if (k == 'S' || k == 's')
            e.kind = kCategoryKindSurface;
        else if (k == 'L' || k == 'l')
            e.kind = kCategoryKindLine;
        else if (k == 'P' || k == 'p')
            e.kind = kCategoryKindPoint;
        else
            e.kind = kCategoryKindNone;
        e.name = cutCp932(f.text(line, 2), kCategoryNameBytes);
        out.push_back(std::move(e));
    }
    return static_cast<int>(out.size());
}

// The state is reset before the file is opened, so a missing file leaves no categories from an
// earlier directory behind.
int readCategoryDefinitions(std::string_view directory) {
    g.list.clear();
    g.input = -1;
    g.keyDisplay = false;
    const auto lines = readTextLines(joinPath(directory, "category.def"), kCategoryLineBytes);
    if (!lines) return 0;
    return parseCategoryDefinitions(*lines, g.list);
}

int initCategories() {
    readCategoryDefinitions(userMapDirectory());
    // The callback builds the numbers when it is called, so it reflects a list that was read again
    // later.
    setCategoryNumberSource([] { return categoryNumbers(); });
    return 0;
}

void releaseCategories() {
    g.list.clear();
    g.list.shrink_to_fit();
    g.input = -1;
    g.keyDisplay = false;
}

// Nothing is loaded here; the functions are only handed over to be run later. The reporter
// likewise counts the categories when the report is made.
void registerCategorySteps() {
    setStartupStep(kStepCategories, initCategories);
    setReleaseStep(kReleaseCategories, releaseCategories);
    addInfoReporter([](std::vector<std::string>& lines) {
        lines.push_back("categories: " + std::to_string(categoryCount()));
    });
}

int categoryCount() {
    return static_cast<int>(g.list.size());
}

const std::vector<CategoryEntry>& categoryList() {
    return g.list;
}

// The pointer refers into the live list, so it must not be kept across another read of the
// definitions or a release.
const CategoryEntry* categoryAt(int index) {
    if (index < 0 || index >= categoryCount()) return nullptr;
    return &g.list[static_cast<size_t>(index)];
}

std::vector<int> categoryNumbers() {
    std::vector<int> numbers;
    for (const CategoryEntry& e : g.list) numbers.push_back(e.number);
    return numbers;
}

// The flag lives in memory only; reading the definitions again sets each entry back to shown.
int setCategoryShown(int index, bool shown) {
    if (index < 0 || index >= categoryCount()) return -1;
    g.list[static_cast<size_t>(index)].shown = shown ? 1 : 0;
    return 0;
}

int inputCategoryIndex() {
    return g.input;
}

// Unlike the other index checks, this one accepts -1, which clears the input category.
int setInputCategory(int index) {
    if (index < -1 || index >= categoryCount()) return -1;
    g.input = index;
    return 0;
}

// With no input category the index is -1, which categoryAt turns into nullptr.
const CategoryEntry* inputCategory() {
    return categoryAt(g.input);
}

bool categoryKeyDisplay() {
    return g.keyDisplay;
}

void setCategoryKeyDisplay(bool on) {
    g.keyDisplay = on;
}

// When the result is false, out is left unchanged, so callers must test the result before using
// it.
bool keyLayerKind(int categoryKind, CategoryLayerKind& out) {
    switch (categoryKind) {
    case kCategoryKindSurface:
        out = CategoryLayerKind::Shape;
        return true;
    case kCategoryKindLine:
        out = CategoryLayerKind::Arrow;
        return true;
    case kCategoryKindPoint:
        out = CategoryLayerKind::Symbol;
        return true;
    default:
        return false;
    }
}

bool carriesKeys(int categoryKind, CategoryLayerKind objectKind) {
    CategoryLayerKind k;
    // The order of the two conditions matters, because k has a value only once keyLayerKind has
    // returned true.
    return keyLayerKind(categoryKind, k) && k == objectKind;
}

// ---- Keys and attributes ----

std::string attributeFileName(int categoryNumber) {
    return "usrDB" + std::to_string(categoryNumber) + ".csv";
}

int readKeyList(std::string_view directory, int categoryNumber, std::vector<std::string>& keys) {
    keys.clear();
    const auto lines =
        readTextLines(joinPath(directory, attributeFileName(categoryNumber)), kAttributeLineBytes);
    if (!lines) return -1;
    if (lines->empty()) return -2;
    // Lines with an empty key are kept too, so a position in keys equals the position of the line
    // in the file.
    for (const std::string& line : *lines) keys.push_back(firstFieldKey(line));
    return 0;
}

// With duplicate keys the first line in the file wins. The fields come back uncut, although the
// key is compared in its cut form.
int findAttributeLine(std::string_view directory, int categoryNumber, std::string_view keyText,
                      std::vector<std::string>& fields) {
    fields.clear();
    const auto lines =
        readTextLines(joinPath(directory, attributeFileName(categoryNumber)), kAttributeLineBytes);
    if (!lines) return -1;
    for (const std::string& line : *lines) {
        const FieldList f = splitLine(line);
        // Only the file's side is cut, so keyText has to arrive already cut to the same length. An
        // empty keyText matches the first line whose first field is empty.
        if (f.count < 1 || cutCp932(f.text(line, 0), kAttributeKeyBytes) != keyText) continue;
        for (int i = 0; i < f.count; ++i) fields.push_back(f.text(line, i));
        return 0;
    }
    return -2;
}

std::vector<std::string> attributeListLines(const std::vector<std::string>& fields) {
    std::vector<std::string> out;
    for (size_t i = 0; i < fields.size(); ++i) {
        char prefix[16];
        // Up to field 9999 the prefix is exactly seven characters, as in "   1:  ", and
        // attributeLinkPath skips that same number to reach the text.
        std::snprintf(prefix, sizeof prefix, "%4d:  ", static_cast<int>(i + 1));
        out.push_back(prefix + cutCp932(fields[i], kAttributeFieldBytes));
    }
    return out;
}

int attributeLinkPath(std::string_view directory, std::string_view listLine, std::string& path) {
    path.clear();
    if (listLine.size() <= static_cast<size_t>(kAttributeListPrefix)) return -1;
    std::string link(listLine.substr(kAttributeListPrefix));
    // CP932 trail bytes can be 0x5C: only a backslash outside a double-byte character separates.
    std::string normal;
    // A lead byte is copied together with its trail byte, and the extra step keeps the trail from
    // being examined alone. The pair 0x95 0x5C thus stays intact, while a single 0x5C becomes a
    // slash.
    for (size_t i = 0; i < link.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(link[i]);
        if (isCp932LeadByte(c) && i + 1 < link.size()) {
            normal += link.substr(i, 2);
            ++i;
        } else {
            normal += c == '\\' ? '/' : static_cast<char>(c);
        }
    }
    while (!normal.empty() && normal.back() == ' ') normal.pop_back();
    // Trailing blanks are gone by now, so a field made only of spaces counts as an empty link.
    if (normal.empty()) return -1;
    // This runs after the separators are unified, so a leading backslash is recognised as an
    // absolute path too.
    if (normal[0] == '/' || (normal.size() >= 2 && normal[1] == ':')) return -2;
    size_t start = 0;
    // Letting start equal the size examines the empty step after a trailing slash; the next start
    // is then past the end and the loop stops.
    while (start <= normal.size()) {
        size_t end = normal.find('/', start);
        if (end == std::string::npos) end = normal.size();
        // The whole step is compared, so "docs/../a.txt" is refused while "docs/..notes/a.txt"
        // passes.
        if (normal.compare(start, end - start, "..") == 0) return -2;
        start = end + 1;
    }
    path = joinPath(directory, normal);
    return 0;
}

// ---- Picks ----

int hitCategoryLayer(std::string_view directory, int categoryNumber, CategoryLayerKind kind, PlanePoint p,
                     CategoryPick& pick) {
    const std::string layer = categoryLayerName(categoryNumber, kind);
    int hit = 0;
    switch (kind) {
    case CategoryLayerKind::Shape:
    case CategoryLayerKind::Mark:
    case CategoryLayerKind::Arrow: {
        // With a pixel size of 0.5 world units, an arrow is hit at distances below 1.5.
        const double tolerance = kPickTolerancePixels * pixelSize().x;
        readLineLayer(
            directory, layer, RecordFilter::Live,
            [&](int number, std::int8_t, const LineRecordHeader& h, const PlanePoint* pts) {
                const int n = h.pointCount;
                const PlaneBox box = boundingBox(n, pts);
                // The cheap box test comes first and spares the exact geometry for lines out of
                // view. In these callbacks true moves on to the next record and false ends the
                // reading.
                if (!boxMeetsView(box.xmin, box.ymin, box.xmax, box.ymax)) return true;
                bool inside = false;
                if (kind == CategoryLayerKind::Arrow) {
                    NearestOnPolyline near;
                    // The distance is looked at only after the search reports success with 0,
                    // since near is not otherwise known to be filled.
                    inside = nearestOnPolyline(p, n, pts, near) == 0 && near.distance < tolerance;
                } else {
                    // A mark's first five points are its closed text box.
                    const int outline = kind == CategoryLayerKind::Mark && n > 5 ? 5 : n;
                    inside = pointInPolygon(outline, pts, p) == 1;
                }
                if (!inside) return true;
                pick.recordNumber = number;
                pick.header = h;
                // The points are copied, so the pick does not depend on the reader's buffer after
                // the callback returns.
                pick.points.assign(pts, pts + n);
                hit = 1;
                return false;
            },
            kUserLayerLimits, 2);
        break;
    }
    case CategoryLayerKind::Symbol:
        readPointLayer(
            directory, layer, RecordFilter::Live,
            [&](int number, std::int8_t, const PointRecord& r) {
                const double half = symbolSizeHalf(r.first);
                if (!boxMeetsView(r.x - half, r.y - half, r.x + half, r.y + half)) return true;
                if (!symbolHit(r, p)) return true;
                pick.recordNumber = number;
                pick.symbol = r;
                hit = 1;
                return false;
            },
            kUserLayerLimits);
        break;
    case CategoryLayerKind::Text:
        readTextLayer(
            directory, layer, RecordFilter::Live,
            [&](int number, std::int8_t, const TextRecord& r) {
                if (!pointInView(r.x, r.y) || !textHit(r, p)) return true;
                pick.recordNumber = number;
                pick.text = r;
                hit = 1;
                return false;
            },
            kUserLayerLimits);
        break;
    }
    // The kind is set only on a hit, so after a miss the caller's pick is as it was before.
    if (hit) pick.kind = kind;
    return hit;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"usermap/category", [] { g = CategoryState{}; }};
} // namespace

} // namespace solvane
