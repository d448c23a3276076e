/*
 * Converts point-ring regions to GEOS geometries and back. On the way in, geosRing builds the
 * rings, geosFromRegion assembles them into one multipolygon and geosValid repairs it; on the way
 * out, addPolygons walks the geometry and ringPoints copies the rings in a fixed orientation. The
 * calls share the thread's context from geosContext. Raw pointers change owner when passed to the
 * GEOS constructors.
 */
#include "shadow/regulation/geos_region.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace solvane {
namespace {

struct ContextOwner {
    GEOSContextHandle_t handle = GEOS_init_r();
    ~ContextOwner() { GEOS_finish_r(handle); }
};

// Shoelace sum, positive for counterclockwise rings. Taking coordinates relative to the first
// point keeps the products small far from the origin and makes the closing edge contribute
// nothing.
double ringArea(const std::vector<PlanePoint>& r) {
    if (r.size() < 3) return 0.0;
    const PlanePoint o = r[0];
    double s = 0.0;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        s += (r[i].x - o.x) * (r[i + 1].y - o.y) - (r[i + 1].x - o.x) * (r[i].y - o.y);
    return s / 2.0;
}

std::vector<PlanePoint> ringPoints(GEOSContextHandle_t ctx, const GEOSGeometry* ring, bool counterclockwise) {
    std::vector<PlanePoint> out;
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, ring);
    unsigned int n = 0;
    if (!seq || !GEOSCoordSeq_getSize_r(ctx, seq, &n)) return out;
    out.resize(n);
    for (unsigned int i = 0; i < n; ++i) GEOSCoordSeq_getXY_r(ctx, seq, i, &out[i].x, &out[i].y);
    if ((ringArea(out) > 0) != counterclockwise) std::reverse(out.begin(), out.end());
    return out;
}

void addPolygons(GEOSContextHandle_t ctx, const GEOSGeometry* g, Region& out) {
    const int type = GEOSGeomTypeId_r(ctx, g);
    if (type == GEOS_POLYGON) {
        if (GEOSisEmpty_r(ctx, g)) return;
        RegionPolygon p;
        p.rings.push_back(ringPoints(ctx, GEOSGetExteriorRing_r(ctx, g), true));
        const int holes = GEOSGetNumInteriorRings_r(ctx, g);
        for (int i = 0; i < holes; ++i)
            p.rings.push_back(ringPoints(ctx, GEOSGetInteriorRingN_r(ctx, g, i), false));
        out.push_back(std::move(p));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        // The parts stay owned by g and are not freed here; the recursion flattens nested
        // collections.
        const int n = GEOSGetNumGeometries_r(ctx, g);
        for (int i = 0; i < n; ++i) addPolygons(ctx, GEOSGetGeometryN_r(ctx, g, i), out);
    }
}

} // namespace

GEOSContextHandle_t geosContext() {
    // Built on a thread's first call and finished when that thread ends, so the handle must not be
    // used beyond it.
    thread_local ContextOwner owner;
    return owner.handle;
}

GEOSGeometry* geosRing(const std::vector<PlanePoint>& ring) {
    GEOSContextHandle_t ctx = geosContext();
    std::vector<PlanePoint> pts = ring;
    if (!pts.empty() && !(pts.front() == pts.back())) pts.push_back(pts.front());
    // Checked after closing, so an open triangle passes with four points.
    if (pts.size() < 4) return nullptr;
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(pts.size()), 2);
    if (!seq) return nullptr;
    for (size_t i = 0; i < pts.size(); ++i)
        GEOSCoordSeq_setXY_r(ctx, seq, static_cast<unsigned>(i), pts[i].x, pts[i].y);
    return GEOSGeom_createLinearRing_r(ctx, seq);
}

GeosGeometry geosValid(GeosGeometry g) {
    GEOSContextHandle_t ctx = geosContext();
    // Any answer but 1, including the 2 GEOS returns on an error, leads to the repair. A failed
    // repair yields an empty wrapper.
    if (!g || GEOSisValid_r(ctx, g.get()) == 1) return g;
    return GeosGeometry(GEOSMakeValid_r(ctx, g.get()));
}

GeosGeometry geosFromRegion(const Region& region) {
    GEOSContextHandle_t ctx = geosContext();
    std::vector<GEOSGeometry*> polys;
    for (const RegionPolygon& p : region) {
        if (p.rings.empty()) continue;
        GEOSGeometry* shell = geosRing(p.rings[0]);
        if (!shell) continue;
        std::vector<GEOSGeometry*> holes;
        for (size_t i = 1; i < p.rings.size(); ++i)
            if (GEOSGeometry* h = geosRing(p.rings[i])) holes.push_back(h);
        // The polygon takes over the shell and holes, so neither is destroyed here.
        GEOSGeometry* poly =
            GEOSGeom_createPolygon_r(ctx, shell, holes.data(), static_cast<unsigned>(holes.size()));
        if (poly) polys.push_back(poly);
    }
    GeosGeometry all(GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, polys.data(),
                                                 static_cast<unsigned>(polys.size())));
    return geosValid(std::move(all));
}

Region regionFromGeos(const GEOSGeometry* g) {
    Region out;
    if (g) addPolygons(geosContext(), g, out);
    return out;
}

} // namespace solvane
