#pragma once
// Regulation shadow diagrams: for the winter-solstice window on one horizontal measurement plane,
// how long each point of the ground lies in the shadow of a set of vertical prisms (building
// footprints extruded to their heights, any simple footprint, convex or not), and from that:
//   - the equal-time regions: the ground shaded at least N hours, as valid polygons with holes;
//   - the 5 m and 10 m lines: the site boundary, each edge first moved out by its road or water
//     relaxation, offset outwards with round corners;
//   - the verdict for a limit pair (A, B): the largest hours found beyond each line;
//   - the shadow intervals and total hours at single points.
//
// Hours at a point come from the geometry: the times where the shadow tip crosses a footprint
// edge or the line towards the sun sweeps over a silhouette corner, found on a track of the sun
// tabulated every minute and placed on the exact sun (to well under a second); between two such
// times the state is one, so no interval is missed however short.
// Shadows are cut at 50 times the height (the sun below 1.15 degrees). The regions come from a
// node grid of hours (1 m): a raster sweep of the shadow outlines every 30 s gives every node an
// estimate, the nodes near a level are evaluated exactly, the crossings on grid edges are then
// located on the exact hours, bends within a cell (corners where two jumps of the hours meet)
// are recovered, and the rings are assembled and validated with GEOS.
//
// Points are (x, y) = (east, north) in plane metres; times are hours of the chosen clock.

#include "platform/types.h"

#include <memory>
#include <string>
#include <vector>

namespace solvane {

struct RegulationBuilding {
    std::vector<PlanePoint> footprint; // closed or open ring, either orientation
    double height = 0.0;               // metres above the average ground level
};

struct SunWindow {
    int month = 12;
    int day = 22;
    double startHour = 8.0;
    double endHour = 16.0;
    bool trueSolar = true;     // false: Japan standard time (longitude and equation of time)
    double latitude = 35.68;   // degrees
    double longitude = 139.76; // degrees east
};

struct ShadowInterval {
    double start = 0.0; // hours
    double end = 0.0;
};

// One polygon: rings[0] the outer ring (counterclockwise), the others holes (clockwise); every
// ring closed (last point repeats the first).
struct RegionPolygon {
    std::vector<std::vector<PlanePoint>> rings;
};
using Region = std::vector<RegionPolygon>;

double regionArea(const Region& region);
bool regionContains(const Region& region, PlanePoint p);

struct EqualTimeRegion {
    double hours = 0.0;
    Region region;
};

// The distance by which a site edge facing a road, river, canal or railway of width w is moved
// out: half the width up to 10 m, the width less 5 m beyond; 0 for w <= 0.
double relaxationShift(double width);

// The site boundary with each edge k (point k to k + 1) moved outwards by
// relaxationShift(widths[k]) (missing widths count as 0), offset outwards by distance with round
// corners. Empty when the site has fewer than three distinct points.
Region siteOffsetLine(const std::vector<PlanePoint>& site, const std::vector<double>& widths,
                      double distance);

struct RegulationVerdict {
    double limit5m = 0.0;
    double limit10m = 0.0;
    double max5m = 0.0;  // the largest hours found beyond the 5 m line
    double max10m = 0.0; // ... beyond the 10 m line
    bool exceeded5m = false;
    bool exceeded10m = false;
    bool ok() const { return !exceeded5m && !exceeded10m; }
};

// The shadows of a set of buildings on one plane over one sun window.
class ShadowHours {
public:
    ShadowHours(std::vector<RegulationBuilding> buildings, double planeHeight, const SunWindow& window);

    // Hours in shadow at p; with intervals, the shadow intervals in time order.
    double hoursAt(PlanePoint p, std::vector<ShadowInterval>* intervals = nullptr) const;
    // Whether p is in the shadow of any building at time t.
    bool shadedAt(PlanePoint p, double t) const;

    // The ground shaded at least each of hours (in the order given).
    std::vector<EqualTimeRegion> equalTimeRegions(const std::vector<double>& hours) const;
    // The verdict against the two lines for the limits (limit5m beyond line5, limit10m beyond
    // line10).
    RegulationVerdict verdict(const Region& line5, const Region& line10, double limit5m,
                              double limit10m) const;

    double windowHours() const { return window_.endHour - window_.startHour; }
    bool empty() const { return prisms_.empty(); }
    // Spacing of the node grid (metres); the default suits the stated accuracy.
    void setGridSpacing(double metres) {
        spacing_ = metres;
        grid_.reset();
    }

private:
    struct Prism {
        std::vector<PlanePoint> ring; // counterclockwise, closed
        double rise = 0.0;            // height over the plane
        bool convex = false;
        double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
        double reachXmin = 0, reachYmin = 0, reachXmax = 0, reachYmax = 0; // of all its shadows
        std::vector<PlanePoint> reach; // convex, counterclockwise: holds all its shadows
        // Per edge k, knots[knotStart[k] .. knotStart[k + 1]): the times (with values) between
        // which the edge's tip function is monotone.
        struct Knot {
            double t, c;
        };
        std::vector<size_t> knotStart;
        std::vector<Knot> knots;
    };
    struct SunSample {
        double t = 0.0;
        bool up = false;
        double dx = 0.0, dy = 0.0; // unit shadow direction
        double invTan = 0.0;       // 1 / tan(altitude)
    };
    struct Grid;
    struct PointView;

    SunSample sunAt(double t) const;
    void viewFrom(PlanePoint p, PointView& v) const;
    bool seenShades(const PointView& v, size_t which, PlanePoint p, const SunSample& s) const;
    bool shadedSeen(const PointView& v, PlanePoint p, const SunSample& s) const;
    void buildTrack();
    void edgeKnots(Prism& b) const;
    void addEvents(const PointView& v, size_t which, PlanePoint p, std::vector<double>& times) const;
    void buildGrid(Grid& g) const;
    const Grid& grid() const;
    double exactAt(const Grid& g, int i, int j) const;

    std::vector<Prism> prisms_;
    std::vector<SunSample> track_;   // the sun every minute, start to end
    std::vector<double> trackTheta_; // the sunward direction there, unwrapped (radians)
    std::vector<size_t> thetaRuns_;  // track indices between which it turns one way
    std::vector<double> horizon_;    // sunrise and sunset within the window
    double trackStep_ = 0.0;
    double trackInvTanMin_ = 0.0, trackInvTanMax_ = 0.0; // shadow lengths per metre of height
    SunWindow window_;
    double phi_ = 0.0, declination_ = 0.0, equationOfTime_ = 0.0;
    double spacing_ = 1.0;
    mutable std::shared_ptr<Grid> grid_; // built on first use
};

} // namespace solvane
