// The outline cut to the chosen meshes: the catalog holds a fixed number of meshes, fewer than
// the outline touches, so the land beyond them is left out and the border, the municipalities,
// the whole-area map and the meshes all end at the same line.

#include "tools/datagen/catalog.h"
#include "tools/datagen/geography.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace solvane::datagen {
namespace {

// One GEOS context for the duration of a fit; every geometry made with it is freed with it.
class GeosContext {
public:
    GeosContext() : h_(GEOS_init_r()) {}
    ~GeosContext() { GEOS_finish_r(h_); }
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;
    GEOSContextHandle_t get() const { return h_; }

private:
    GEOSContextHandle_t h_;
};

struct GeomDeleter {
    GEOSContextHandle_t h;
    void operator()(GEOSGeometry* g) const {
        if (g) GEOSGeom_destroy_r(h, g);
    }
};
using Geom = std::unique_ptr<GEOSGeometry, GeomDeleter>;

GEOSGeometry* polygonOf(GEOSContextHandle_t h, const std::vector<P>& ring) {
    const unsigned n = static_cast<unsigned>(ring.size());
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, n + 1, 2);
    for (unsigned i = 0; i <= n; ++i) GEOSCoordSeq_setXY_r(h, seq, i, ring[i % n].x, ring[i % n].y);
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
}

double segmentDistance(P p, P a, P b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
    double t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

} // namespace

bool fitOutlineToMeshes(const std::vector<P>& outline, const std::vector<int>& kinds,
                        const std::vector<Rect>& meshes, std::vector<P>& fitted,
                        std::vector<int>& fittedKinds) {
    if (outline.size() < 3 || kinds.size() != outline.size() || meshes.empty()) return false;
    GeosContext context;
    GEOSContextHandle_t h = context.get();
    const GeomDeleter del{h};
    Geom land(polygonOf(h, outline), del);
    if (!land) return false;
    if (!GEOSisValid_r(h, land.get())) land.reset(GEOSMakeValid_r(h, land.get()));
    std::vector<GEOSGeometry*> cells;
    for (const Rect& r : meshes)
        cells.push_back(polygonOf(h, {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}}));
    Geom all(
        GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, cells.data(), static_cast<unsigned>(cells.size())),
        del);
    Geom covered(all ? GEOSUnaryUnion_r(h, all.get()) : nullptr, del);
    // Where the land is cut, it ends a little inside the meshes along a line with rounded corners
    // rather than in the right-angled notches of the mesh grid: shrink the covered area by twice
    // the radius and grow it back by one.
    constexpr double kCutRadius = 300.0;
    Geom shrunk(covered ? GEOSBuffer_r(h, covered.get(), -2 * kCutRadius, 8) : nullptr, del);
    Geom rounded(shrunk ? GEOSBuffer_r(h, shrunk.get(), kCutRadius, 8) : nullptr, del);
    Geom kept(land && rounded ? GEOSIntersection_r(h, land.get(), rounded.get()) : nullptr, del);
    if (!kept) return false;

    // The largest piece; slivers cut off by the mesh edges are dropped with the land around them.
    const GEOSGeometry* best = nullptr;
    double bestArea = 0;
    const int parts = GEOSGetNumGeometries_r(h, kept.get());
    for (int i = 0; i < parts; ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(h, kept.get(), i);
        double area = 0;
        if (GEOSGeomTypeId_r(h, part) == GEOS_POLYGON && GEOSArea_r(h, part, &area) && area > bestArea) {
            best = part;
            bestArea = area;
        }
    }
    if (!best) return false;
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, GEOSGetExteriorRing_r(h, best));
    unsigned size = 0;
    if (!seq || !GEOSCoordSeq_getSize_r(h, seq, &size) || size < 4) return false;
    fitted.clear();
    for (unsigned i = 0; i + 1 < size; ++i) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(h, seq, i, &x, &y);
        fitted.push_back({x, y});
    }
    if ((signedArea(fitted) > 0) != (signedArea(outline) > 0)) std::reverse(fitted.begin(), fitted.end());

    // Edge kinds: an edge that lies on the old outline keeps the kind of the edge it lies on;
    // one along a mesh edge is a land border.
    std::map<std::pair<double, double>, size_t> at;
    for (size_t i = 0; i < outline.size(); ++i) at.emplace(std::make_pair(outline[i].x, outline[i].y), i);
    fittedKinds.assign(fitted.size(), 0);
    for (size_t i = 0; i < fitted.size(); ++i) {
        const P a = fitted[i], b = fitted[(i + 1) % fitted.size()];
        const auto ia = at.find({a.x, a.y}), ib = at.find({b.x, b.y});
        if (ia != at.end() && ib != at.end() && (ib->second == (ia->second + 1) % outline.size())) {
            fittedKinds[i] = kinds[ia->second];
            continue;
        }
        const P mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        for (size_t k = 0; k < outline.size(); ++k)
            if (segmentDistance(mid, outline[k], outline[(k + 1) % outline.size()]) < 1e-6) {
                fittedKinds[i] = kinds[k];
                break;
            }
    }
    return true;
}

} // namespace solvane::datagen
