// The mesh catalog and the selection of the meshes in view.

#include "engine/catalog/catalog.h"

#include "platform/module_state.h"

#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "platform/binio.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace solvane {
namespace {

// Answers which meshes meet a window, where their directories lie and what rectangles they cover,
// reading the catalog files again for each query. A positive count in "mosaic" puts the flat
// records in force; otherwise the hierarchical records are used, with mesh sizes from the header.
// The module state keeps the map root, the header read at start-up, the extent derived from it and
// the current selection. The root must therefore be set before the header is read, and the header
// read before its count is checked or the extent derived. The view functions change the view first
// and then bring the selection into line with it.
constexpr size_t kHeaderSize = 200;
constexpr size_t kMeshRecordSize = 96;
constexpr size_t kFlatRecordSize = 112;
constexpr size_t kNameSize = 64;

struct MeshRecord {
    int level = 0;
    int numbers[kMeshLevels] = {};
    double westX = 0.0;
    double southY = 0.0;
    std::string name;
};

struct FlatRecord {
    MeshRect rect;
    std::string name; // directory relative to the map root
};

struct CatalogModule {
    std::string mapRoot = ".";
    CatalogHeader header;
    bool headerRead = false;
    MeshRect extent;
    CatalogSelection selection;
    int highestLevel = 1;
};

// One instance for the whole module; the accessors return references and pointers into it, so what
// they show changes with the next refresh or reset.
CatalogModule c;

std::string rootFile(const char* name) {
    return joinPath(c.mapRoot, name);
}

// Reads `size` bytes at `offset` of a file; false when the file is missing or short.
bool readAt(const std::string& path, long offset, size_t size, std::string& out) {
    File f(path, "rb");
    if (!f) return false;
    if (std::fseek(f.get(), offset, SEEK_SET) != 0) return false;
    out.resize(size);
    return std::fread(out.data(), 1, size, f.get()) == size;
}

bool parseHeader(const std::string& bytes, CatalogHeader& h) {
    if (bytes.size() < kHeaderSize) return false;
    ByteReader r(bytes);
    h.westX = r.f64();
    h.northY = r.f64();
    h.width = r.f64();
    h.height = r.f64();
    for (int level = 1; level <= kMeshLevels; ++level) {
        // The sizes lie 24 bytes apart, starting at byte 48 for level 1 and at 168 for level 6.
        // Only the first 16 bytes of each slot are read.
        r.seek(24 * (level + 1));
        h.meshWidth[level] = r.f64();
        h.meshHeight[level] = r.f64();
    }
    r.seek(188);
    h.meshCount = r.i32();
    return r.ok();
}

bool loadHeader(CatalogHeader& h) {
    std::string bytes;
    return readAt(rootFile("areadef"), 0, kHeaderSize, bytes) && parseHeader(bytes, h);
}

// The fields fill the record exactly: 2 bytes of level, 12 of numbers, 2 skipped, 16 of
// coordinates and 64 of name make 96.
MeshRecord parseMeshRecord(ByteReader& r) {
    MeshRecord m;
    size_t start = r.position();
    m.level = r.i16();
    for (int& n : m.numbers) n = r.i16();
    r.skip(2);
    m.westX = r.f64();
    m.southY = r.f64();
    m.name = r.fixedString(kNameSize);
    // Sets the reader to the next record from the start position, so the loop over records stays
    // aligned however the fields were read.
    r.seek(start + kMeshRecordSize);
    return m;
}

FlatRecord parseFlatRecord(ByteReader& r) {
    FlatRecord f;
    size_t start = r.position();
    r.skip(8);
    double x = r.f64(), y = r.f64(), w = r.f64(), h = r.f64();
    // The file stores a corner and a size, while MeshRect holds two corners: x 100 with width 50
    // becomes 100 to 150.
    f.rect = {x, y, x + w, y + h};
    r.skip(8);
    f.name = r.fixedString(kNameSize);
    r.seek(start + kFlatRecordSize);
    return f;
}

// The number of "zmosaic" records in force: 0 without "mosaic" or for a count of 0 or below;
// never more than the capacity of the mesh list.
int readFlatCount() {
    std::string bytes;
    if (!readAt(rootFile("mosaic"), 0, 4, bytes)) return 0;
    ByteReader r(bytes);
    int n = r.i32();
    // A larger count is cut to 629, so record indices fit the fixed mesh list.
    return std::clamp(n, 0, kMeshCapacity);
}

// All mesh records of "meshdef" (at most count, never more than the capacity). false when
// the file is missing or shorter than count records.
bool loadMeshRecords(int count, std::vector<MeshRecord>& out) {
    out.clear();
    count = std::min(count, kMeshCapacity);
    // A count below 1 is a failure here, not an empty catalog; selectMeshes turns it into -3.
    if (count < 1) return false;
    std::string bytes;
    if (!readAt(rootFile("meshdef"), 0, static_cast<size_t>(count) * kMeshRecordSize, bytes)) return false;
    ByteReader r(bytes);
    out.reserve(count);
    for (int i = 0; i < count; ++i) out.push_back(parseMeshRecord(r));
    return true;
}

bool loadFlatRecords(int count, std::vector<FlatRecord>& out) {
    out.clear();
    std::string bytes;
    if (!readAt(rootFile("zmosaic"), 0, static_cast<size_t>(count) * kFlatRecordSize, bytes)) return false;
    ByteReader r(bytes);
    out.reserve(count);
    for (int i = 0; i < count; ++i) out.push_back(parseFlatRecord(r));
    return true;
}

MeshRect recordRect(const MeshRecord& m, const CatalogHeader& h) {
    // Keeps the index inside the size arrays, whose entry 0 is unused: a stored level of 0 takes
    // the sizes of level 1, and 9 those of level 6.
    int level = std::clamp(m.level, 1, kMeshLevels);
    return {m.westX, m.southY, m.westX + h.meshWidth[level], m.southY + h.meshHeight[level]};
}

bool meetsWindow(const MeshRect& m, const MeshRect& w) {
    const double t = kMeshTolerance;
    // The tolerance keeps out neighbours that merely touch the window. For a window from 0 to 100,
    // a mesh starting at 99.5 still meets it, and one starting at 99.6 does not.
    return m.minX <= w.maxX - t && m.maxX >= w.minX + t && m.minY <= w.maxY - t && m.maxY >= w.minY + t;
}

bool contains(const MeshRect& m, const PlanePoint& p) {
    return m.minX <= p.x && p.x <= m.maxX && m.minY <= p.y && p.y <= m.maxY;
}

void copyViewToSelection() {
    const ViewTransform& t = viewTransform();
    CatalogSelection& s = c.selection;
    s.originX = t.originX;
    s.originY = t.originY;
    s.viewWidth = t.viewWidth;
    s.viewHeight = t.viewHeight;
    s.angle = t.angle;
    s.rotated = t.rotated;
}

int selectionValidHook() {
    return c.selection.valid;
}

// Rectangles of the meshes of the catalog in force, by index.
struct CatalogRects {
    std::vector<MeshRect> rects;
    bool ok = false;
};

// Follows the same choice of catalog as selectMeshes, so a position in rects matches an index in
// the selection list. On failure ok stays false.
CatalogRects loadRects() {
    CatalogRects out;
    int flat = readFlatCount();
    if (flat > 0) {
        std::vector<FlatRecord> records;
        if (!loadFlatRecords(flat, records)) return out;
        for (const FlatRecord& f : records) out.rects.push_back(f.rect);
        out.ok = true;
        return out;
    }
    CatalogHeader h;
    std::vector<MeshRecord> records;
    // Uses a header read now, not the one kept from start-up, so sizes and records come from the
    // same state of the files.
    if (!loadHeader(h) || !loadMeshRecords(h.meshCount, records)) return out;
    for (const MeshRecord& m : records) out.rects.push_back(recordRect(m, h));
    out.ok = true;
    return out;
}

} // namespace

void initCatalog(const std::string& mapRoot) {
    // Drops everything from an earlier map, including its header, extent and selection, before the
    // new root is set.
    c = CatalogModule{};
    c.mapRoot = mapRoot;
    c.highestLevel = 1;
}

int catalogReadHeader() {
    c.headerRead = loadHeader(c.header);
    return c.headerRead ? 0 : -2;
}

int catalogCheckMeshCount() {
    // Tested first so that an empty catalog gets its own code: 0 gives -21, while 628 gives -99.
    if (c.header.meshCount < 1) return -21;
    if (c.header.meshCount != kMeshCapacity) return -99;
    return 0;
}

int catalogAllocate() {
    c.selection = CatalogSelection{};
    return 0;
}

int catalogDeriveExtent() {
    const CatalogHeader& h = c.header;
    // The header gives the north edge and the height, so the south edge is a difference: north
    // 5000 and height 2000 give a minimum y of 3000.
    c.extent = {h.westX, h.northY - h.height, h.westX + h.width, h.northY};
    return 0;
}

int catalogBind() {
    bindSelectionServices(selectionValidHook, refreshSelection);
    return 0;
}

void releaseCatalog() {
    c.selection = CatalogSelection{};
    // Undoes catalogBind, so that the view no longer holds the hooks into this module after
    // shutdown.
    bindSelectionServices(nullptr, nullptr);
}

const std::string& catalogMapRoot() {
    return c.mapRoot;
}
const CatalogHeader& catalogHeader() {
    return c.header;
}
MeshRect wholeMapExtent() {
    return c.extent;
}
const CatalogSelection& catalogSelection() {
    return c.selection;
}
int selectionMeshCount() {
    return c.selection.meshCount;
}
const std::uint16_t* selectionMeshList() {
    return c.selection.meshList;
}
int highestSelectionLevel() {
    return c.highestLevel;
}
void setHighestSelectionLevel(int level) {
    c.highestLevel = std::clamp(level, 1, kMeshLevels);
}
int flatCatalogCount() {
    return readFlatCount();
}

int selectMeshes(const MeshRect& window, int level, int& count, std::uint16_t* list) {
    count = 0;
    int flat = readFlatCount();
    // Flat records carry no level, so the level argument has no effect in this branch, not even
    // when it is below 1.
    if (flat > 0) {
        std::vector<FlatRecord> records;
        if (!loadFlatRecords(flat, records)) return -4;
        for (int i = 0; i < flat && count < kMeshCapacity; ++i)
            if (meetsWindow(records[i].rect, window)) list[count++] = static_cast<std::uint16_t>(i);
        return 0;
    }
    CatalogHeader h;
    if (!loadHeader(h)) return -1;
    if (level < 1 || h.meshCount < 1) return -3;
    std::vector<MeshRecord> records;
    if (!loadMeshRecords(h.meshCount, records)) return -3;
    for (size_t i = 0; i < records.size() && count < kMeshCapacity; ++i) {
        const MeshRecord& m = records[i];
        // Relies on "meshdef" being ordered by rising level. A deeper record placed earlier would
        // end the search and hide the matching ones after it.
        if (m.level > level) break;
        if (m.level == level && meetsWindow(recordRect(m, h), window))
            list[count++] = static_cast<std::uint16_t>(i);
    }
    return 0;
}

namespace {
// Each directory name repeats the numbers of its parents: level 3 with numbers 4, 7, 2 gives
// z4/z4-7/z4-7-2 below the map root. A level outside 1 to 6 gives the same fallback as an
// unreadable catalog.
std::string hierarchicalDirectory(const MeshRecord& m) {
    if (m.level < 1 || m.level > kMeshLevels) return c.mapRoot + "/";
    std::string relative, name;
    char part[16];
    for (int k = 0; k < m.level; ++k) {
        std::snprintf(part, sizeof part, k == 0 ? "z%d" : "-%d", m.numbers[k]);
        name += part;
        relative = k == 0 ? name : joinPath(relative, name);
    }
    return joinPath(c.mapRoot, relative);
}
} // namespace

// Reads just the one record at index times the record size, so index 10 of "meshdef" starts at
// byte 960. For many meshes meshDirectories saves opening the files each time.
std::string meshDirectory(int index) {
    const std::string unreadable = c.mapRoot + "/";
    if (index < 0 || index >= kMeshCapacity) return unreadable;
    int flat = readFlatCount();
    std::string bytes;
    if (flat > 0) {
        if (index >= flat ||
            !readAt(rootFile("zmosaic"), static_cast<long>(index) * kFlatRecordSize, kFlatRecordSize, bytes))
            return unreadable;
        ByteReader r(bytes);
        return joinPath(c.mapRoot, parseFlatRecord(r).name);
    }
    if (!readAt(rootFile("meshdef"), static_cast<long>(index) * kMeshRecordSize, kMeshRecordSize, bytes))
        return unreadable;
    ByteReader r(bytes);
    return hierarchicalDirectory(parseMeshRecord(r));
}

void meshDirectories(const std::uint16_t* list, int count, std::vector<std::string>& out) {
    // Filling in the fallback first means each early return below still leaves one entry per
    // listed mesh; a negative count leaves the list empty.
    out.assign(static_cast<size_t>(std::max(count, 0)), c.mapRoot + "/");
    if (count <= 0) return;
    int flat = readFlatCount();
    if (flat > 0) {
        std::vector<FlatRecord> records;
        if (!loadFlatRecords(flat, records)) return;
        for (int i = 0; i < count; ++i)
            if (list[i] < records.size())
                out[static_cast<size_t>(i)] = joinPath(c.mapRoot, records[list[i]].name);
        return;
    }
    // Only the records up to the highest index listed are needed.
    int highest = 0;
    for (int i = 0; i < count; ++i) highest = std::max(highest, static_cast<int>(list[i]));
    std::string bytes;
    const size_t wanted = static_cast<size_t>(highest + 1) * kMeshRecordSize;
    File f(rootFile("meshdef"), "rb");
    if (!f) return;
    bytes.resize(wanted);
    // Cuts the buffer to what was really read, so a short file still serves the records it holds.
    // With 900 bytes, index 8 (768 to 864) is found, and index 9, which would end at 960, keeps
    // the fallback.
    bytes.resize(std::fread(bytes.data(), 1, wanted, f.get()));
    for (int i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(list[i]) * kMeshRecordSize;
        if (at + kMeshRecordSize > bytes.size()) continue;
        ByteReader r(bytes.data() + at, kMeshRecordSize);
        out[static_cast<size_t>(i)] = hierarchicalDirectory(parseMeshRecord(r));
    }
}

// Gives -2 for an index outside the catalog and -1 for an unreadable file; rect is left untouched
// in both cases.
int meshBounds(int index, MeshRect& rect) {
    if (index < 0 || index >= kMeshCapacity) return -2;
    int flat = readFlatCount();
    std::string bytes;
    if (flat > 0) {
        if (index >= flat) return -2;
        if (!readAt(rootFile("zmosaic"), static_cast<long>(index) * kFlatRecordSize, kFlatRecordSize, bytes))
            return -1;
        ByteReader r(bytes);
        rect = parseFlatRecord(r).rect;
        return 0;
    }
    CatalogHeader h;
    if (!loadHeader(h)) return -1;
    if (index >= h.meshCount) return -2;
    if (!readAt(rootFile("meshdef"), static_cast<long>(index) * kMeshRecordSize, kMeshRecordSize, bytes))
        return -1;
    ByteReader r(bytes);
    rect = recordRect(parseMeshRecord(r), h);
    return 0;
}

// Searches only the meshes now selected, in list order, so a point on a shared edge goes to the
// one listed first.
int findMeshAt(const PlanePoint& p, std::string* directory) {
    CatalogRects all = loadRects();
    if (!all.ok) return 0;
    const CatalogSelection& s = c.selection;
    for (int i = 0; i < s.meshCount; ++i) {
        int index = s.meshList[i];
        // The selection may be older than the files just read, so an index beyond the present
        // records is passed over.
        if (index >= static_cast<int>(all.rects.size())) continue;
        if (contains(all.rects[index], p)) {
            if (directory) *directory = meshDirectory(index);
            return index + 1;
        }
    }
    return 0;
}

void refreshSelection(int level) {
    copyViewToSelection();
    // With level 0 or below only the view values are copied; the mesh list, its count and its
    // level stay as they were.
    if (level <= 0) return;
    int useLevel = std::min(level, c.highestLevel);
    WorldBox b = viewBox();
    int count = 0;
    // A failed query leaves an empty selection, so a stale count is not paired with a list that no
    // longer belongs to it.
    if (selectMeshes({b.minX, b.minY, b.maxX, b.maxY}, useLevel, count, c.selection.meshList) < 0) count = 0;
    c.selection.meshCount = count;
    c.selection.level = useLevel;
}

void showWholeMap() {
    const ViewTransform& t = viewTransform();
    // The fit below divides by the device size, so it is measured first if that has not been done.
    // If it is still zero, the plain extent is used.
    if (t.deviceWidth <= 0 || t.deviceHeight <= 0) setDeviceViewport();
    const MeshRect e = c.extent;
    double x0 = e.minX, y0 = e.minY, x1 = e.maxX, y1 = e.maxY;
    const int dw = viewTransform().deviceWidth, dh = viewTransform().deviceHeight;
    if (dw > 0 && dh > 0) {
        const double f = 1.0;
        // Map units per pixel, taking the larger ratio so that both directions fit. A 1000 by 500
        // map on 200 by 200 pixels gives max(5, 2.5) = 5, so the window spans 1000 each way and
        // the height gets margins.
        const double u = std::max((e.maxX - e.minX) * f / dw, (e.maxY - e.minY) * f / dh);
        const double cx = (e.minX + e.maxX) / 2.0, cy = (e.minY + e.maxY) / 2.0;
        x0 = cx - u * dw / 2.0;
        x1 = cx + u * dw / 2.0;
        y0 = cy - u * dh / 2.0;
        y1 = cy + u * dh / 2.0;
    }
    CatalogSelection& s = c.selection;
    s.level = 1;
    s.valid = 1;
    int flat = readFlatCount();
    // Lists the catalog without a window test or reading its records; the clamp keeps the loop
    // within the fixed array.
    int count = flat > 0 ? flat : std::clamp(static_cast<int>(c.header.meshCount), 0, kMeshCapacity);
    s.meshCount = count;
    for (int i = 0; i < count; ++i) s.meshList[i] = static_cast<std::uint16_t>(i);
    setWindow(x0, y0, x1, y1);
    // Must follow setWindow, or the selection would keep the values of the view before.
    copyViewToSelection();
}

void showAt(double x, double y, double s) {
    centreOn(x, y);
    // The size is set from s itself, not reached by a zoom factor from the current scale, so
    // the view lands exactly on s whatever the window size and the view before.
    zoomToScale(s);
    refreshSelection(1);
    c.selection.valid = 1;
}

// The order matters: the surface and viewport come first because fitting needs the device size,
// and the whole map gives a defined view even when no centre is requested.
void showRequestedView(bool centred, double east, double north, double scale, double angle) {
    initSurface();
    setDeviceViewport();
    showWholeMap();
    if (centred) {
        showAt(east, north, scale);
        setScaleChanged(true);
    }
    if (angle != 0.0) {
        // This local point hides the module state of the same name inside the block.
        const PlanePoint c = viewCentre();
        rotateAbout(c.x, c.y, angle);
        // Turning the view changes its bounding box, so the meshes are selected again.
        refreshSelection(1);
    }
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"engine/catalog", [] {
                                 // Unbinds the view's hooks first, which assigning a fresh state
                                 // alone would not do.
                                 releaseCatalog();
                                 c = CatalogModule{};
                             }};
} // namespace

} // namespace solvane
