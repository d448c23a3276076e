#pragma once
// The bridge between regions (polygons with holes as point rings) and GEOS geometries. One
// reentrant GEOS context per thread; geometries are owned by GeosGeometry and freed with it.

#include "shadow/regulation/regulation.h"

#include <geos_c.h>

namespace solvane {

GEOSContextHandle_t geosContext();

class GeosGeometry {
public:
    GeosGeometry() = default;
    explicit GeosGeometry(GEOSGeometry* g) : g_(g) {}
    ~GeosGeometry() { reset(); }
    GeosGeometry(GeosGeometry&& o) noexcept : g_(o.g_) { o.g_ = nullptr; }
    GeosGeometry& operator=(GeosGeometry&& o) noexcept {
        if (this != &o) {
            reset();
            g_ = o.g_;
            o.g_ = nullptr;
        }
        return *this;
    }
    GeosGeometry(const GeosGeometry&) = delete;
    GeosGeometry& operator=(const GeosGeometry&) = delete;

    GEOSGeometry* get() const { return g_; }
    GEOSGeometry* release() {
        GEOSGeometry* g = g_;
        g_ = nullptr;
        return g;
    }
    explicit operator bool() const { return g_ != nullptr; }
    void reset(GEOSGeometry* g = nullptr) {
        if (g_) GEOSGeom_destroy_r(geosContext(), g_);
        g_ = g;
    }

private:
    GEOSGeometry* g_ = nullptr;
};

// A closed ring of points as a GEOS linear ring (closed here when it is not); null for fewer than
// four points.
GEOSGeometry* geosRing(const std::vector<PlanePoint>& ring);
// The region as a GEOS (multi)polygon, made valid; an empty collection for an empty region.
GeosGeometry geosFromRegion(const Region& region);
// Polygons of a GEOS geometry (others ignored) with counterclockwise outer rings and clockwise
// holes.
Region regionFromGeos(const GEOSGeometry* g);
// A valid form of g (g itself when already valid).
GeosGeometry geosValid(GeosGeometry g);

} // namespace solvane
