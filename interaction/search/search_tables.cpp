// Reading the ward/city lists and the town-block files, and the common ending of a search.

#include "interaction/search/search.h"

#include "platform/module_state.h"

#include "interaction/navigation/navigation.h"

#include "core/config/fields.h"
#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "interaction/input/input.h"
#include "platform/files.h"
#include "platform/text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace solvane {
namespace {

SearchTables g_search;

// The non-empty lines of a text file, each cut to kSearchLineBytes and without carriage returns
// at its end (also on a last line without a line feed); nullopt when the file cannot be read.
std::optional<std::vector<std::string>> readLines(const std::string& path) {
    auto lines = readTextLines(path, static_cast<size_t>(kSearchLineBytes));
    if (!lines) return lines;
    for (std::string& line : *lines)
        while (!line.empty() && line.back() == '\r') line.pop_back();
    std::erase_if(*lines, [](const std::string& line) { return line.empty(); });
    return lines;
}

// The bytes of line from offset on, cut to kSearchNameBytes without splitting a double-byte
// character.
std::string nameFrom(const std::string& line, size_t offset) {
    if (line.size() <= offset) return {};
    return cutCp932(std::string_view(line).substr(offset), static_cast<size_t>(kSearchNameBytes));
}

// The integer at the start of the line (leading blanks and a sign allowed; 0 when none).
int leadingInteger(const std::string& line) {
    errno = 0;
    long v = std::strtol(line.c_str(), nullptr, 10);
    if (errno == ERANGE || v > 2147483647L || v < -2147483647L) return 0;
    return static_cast<int>(v);
}

// A decimal number in the field [offset, offset + width) of the line.
bool fieldNumber(const std::string& line, size_t offset, size_t width, double& value) {
    if (line.size() <= offset) return false;
    const std::string field = line.substr(offset, width);
    char* end = nullptr;
    value = std::strtod(field.c_str(), &end);
    return end != field.c_str() && std::isfinite(value);
}

void clearBlocks() {
    g_search.areaIndex = -1;
    g_search.blockCount = 0;
    for (TownBlock& b : g_search.blocks) b = TownBlock{};
}

void clearAreas() {
    g_search.areaCount = 0;
    for (AreaEntry& a : g_search.areas) a = AreaEntry{};
    clearBlocks();
}

} // namespace

int loadSearchTables(const std::string& definitionDirectory) {
    if (g_search.loaded) return -1;
    g_search.directory = definitionDirectory;
    g_search.kind = 0;
    clearAreas();
    g_search.loaded = true;
    return 0;
}

void releaseSearchTables() {
    clearAreas();
    g_search.kind = 0;
    g_search.directory.clear();
    g_search.loaded = false;
}

const SearchTables& searchTables() {
    return g_search;
}

int readAreaList(int kind) {
    clearAreas();
    g_search.kind = kind;
    const char* base = kind == kArea23Wards ? "Name23k" : kind == kAreaTama ? "Nametoka" : nullptr;
    if (!base) return -1;
    const auto lines = readLines(joinPath(g_search.directory, base, "dat"));
    if (!lines) return -1;
    if (lines->empty()) return -2;
    for (const std::string& line : *lines) {
        if (g_search.areaCount >= kAreaCapacity) break; // the rest does not fit
        AreaEntry& e = g_search.areas[g_search.areaCount++];
        e.code = leadingInteger(line);
        e.name = nameFrom(line, 4);
    }
    return g_search.areaCount;
}

std::string townBlockFileName(int kind, int code) {
    char ext[16];
    std::snprintf(ext, sizeof ext, kind == kArea23Wards ? "%02d" : "%d", code);
    return std::string("choname.") + ext;
}

int readTownBlocks(int index) {
    clearBlocks();
    if (index < 0 || index >= g_search.areaCount) return -1;
    const auto lines =
        readLines(joinPath(g_search.directory, townBlockFileName(g_search.kind, g_search.areas[index].code)));
    if (!lines) return -1;
    if (lines->empty()) return -2;
    g_search.areaIndex = index;
    for (const std::string& line : *lines) {
        if (g_search.blockCount >= kTownBlockCapacity) break;
        TownBlock b;
        // A line without readable coordinates cannot be shown and is left out.
        if (!fieldNumber(line, 0, 12, b.x) || !fieldNumber(line, 12, 18, b.y)) continue;
        b.name = nameFrom(line, 30);
        g_search.blocks[g_search.blockCount++] = b;
    }
    return g_search.blockCount;
}

namespace {

struct FoundPlace {
    bool set = false;
    PlanePoint where{};
};
FoundPlace g_found;

// A red ring with a cross through it, drawn on top of the map.
void drawFoundPlace(const RedrawContext&) {
    if (!g_found.set) return;
    Device* device = surfaceTargetDevice();
    if (!device) return;
    const DevicePoint c = worldToDevice(g_found.where.x, g_found.where.y);
    const DevicePoint o = drawingOrigin();
    const int x = c.x + o.x, y = c.y + o.y;
    constexpr int r = 14, arm = 22;
    device->setPen(Pen{PenStyle::Solid, 3, Rgb{230, 0, 0}});
    DevicePoint ring[kCirclePointCapacity];
    const int n = circlePoints({x, y}, r, ring);
    device->polyline(ring, n + 1);
    const DevicePoint h[2] = {{x - arm, y}, {x + arm, y}}, v[2] = {{x, y - arm}, {x, y + arm}};
    device->polyline(h, 2);
    device->polyline(v, 2);
    resetPenAndBrush();
}

} // namespace

void showSearchResult(double x, double y) {
    unrotateView();
    showAt(x, y, kSearchScale);
    setScaleChanged(true);
    g_found = {true, {x, y}};
}

bool foundPlace(PlanePoint& where) {
    where = g_found.where;
    return g_found.set;
}

void clearFoundPlace() {
    g_found = FoundPlace{};
}

void registerFoundPlaceMark() {
    registerRedrawStep(RedrawStep::FoundPlace, drawFoundPlace);
    setCommandObserver("found place", [](Ui&, int, bool starting) {
        if (starting) clearFoundPlace();
    });
}

int showTownBlock(int index) {
    if (index < 0 || index >= g_search.blockCount) return -1;
    showSearchResult(g_search.blocks[index].x, g_search.blocks[index].y);
    return 0;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"interaction/search", [] {
                                 releaseSearchTables();
                                 g_search = SearchTables{};
                                 clearFoundPlace();
                             }};
} // namespace

} // namespace solvane
