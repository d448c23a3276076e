#include "shadow/regulation/regulation.h"

#include "shadow/regulation/geos_region.h"
#include "shadow/sun/sun_geometry.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>

namespace solvane {
namespace {

// The sun's track, tabulated every minute: the events of a point are found on it, then placed on
// the exact sun.
constexpr double kTrackStep = 1.0 / 60.0; // hours
// Golden-section steps that place an extremum of an edge's tip function (to a few milliseconds).
constexpr int kExtremumSteps = 40;
// The raster sweep that estimates every grid node.
constexpr double kSweepStep = 1.0 / 120.0; // hours (thirty seconds)
// A sweep estimate is off by at most half a step per change of state at the node; nodes whose
// estimate lies within this of a level are evaluated exactly.
constexpr double kSweepTolerance = 4.0 * kSweepStep;
// The search that moves a crossing from the interpolated position onto the exact hours ends
// when the hours there are this close to the level, or the bracket this narrow (metres). Far
// from the buildings the hours change by only a minute or two per metre, hence seconds.
constexpr int kCrossingSteps = 16;
constexpr double kCrossingHours = 3.0 / 3600.0; // three seconds
constexpr double kCrossingWidth = 0.03;
// A first crossing is kept when its hours would place the line this close (metres) at the slope
// its two nodes show.
constexpr double kCrossingOffset = 0.03;
// How far off the middle of a chord the line may pass before a point is put in (metres).
constexpr double kBendCheck = 0.04;
// Chords whose turns from their two neighbours add up to less than this (radians) are not
// checked: on 1 m chords the line then strays at most some 4 cm from them, even with a bend in
// the middle. The sharp tips of the regions take several points, each chord beside a new point
// checked again, up to kBendDepth times.
constexpr double kBendTurn = 0.15;
constexpr int kBendDepth = 8;
constexpr size_t kMaxGridNodes = 6'000'000;
constexpr double kMaxShadowRatio = 50.0;
// The boundaries of the lines are sampled for the verdict at least this densely (metres).
constexpr double kLineSampleStep = 0.25;
// Vertices closer than this to the straight line through their neighbours are dropped.
constexpr double kSimplifyTolerance = 0.01;

// cross(e, w) for the edge vector e and the shadow w of a unit height under the sun s.
template <class Sun> double edgeValue(double ex, double ey, const Sun& s) {
    return s.invTan * (ex * s.dy - ey * s.dx);
}

double cross(PlanePoint o, PlanePoint a, PlanePoint b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool insideRing(const std::vector<PlanePoint>& r, PlanePoint p) {
    bool in = false;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
        const PlanePoint a = r[i], b = r[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Closed segments p-q and a-b meet (touching included).
bool segmentsMeet(PlanePoint p, PlanePoint q, PlanePoint a, PlanePoint b) {
    const double d1 = cross(p, q, a), d2 = cross(p, q, b);
    const double d3 = cross(a, b, p), d4 = cross(a, b, q);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    auto onSegment = [](PlanePoint s, PlanePoint e, PlanePoint x) {
        return std::min(s.x, e.x) <= x.x && x.x <= std::max(s.x, e.x) && std::min(s.y, e.y) <= x.y &&
               x.y <= std::max(s.y, e.y);
    };
    return (d1 == 0 && onSegment(p, q, a)) || (d2 == 0 && onSegment(p, q, b)) ||
           (d3 == 0 && onSegment(a, b, p)) || (d4 == 0 && onSegment(a, b, q));
}

// The angle (radians) by which the path a-b-c turns at b.
double turn(PlanePoint a, PlanePoint b, PlanePoint c) {
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    return std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
}

double ringSignedArea(const std::vector<PlanePoint>& r) {
    if (r.size() < 3) return 0.0;
    const PlanePoint o = r[0];
    double s = 0.0;
    for (size_t i = 0; i + 1 < r.size(); ++i) s += cross(o, r[i], r[i + 1]);
    return s / 2.0;
}

// The footprint without repeated points, counterclockwise and closed; empty when degenerate.
std::vector<PlanePoint> cleanRing(const std::vector<PlanePoint>& in) {
    std::vector<PlanePoint> r;
    for (const PlanePoint& p : in)
        if (std::isfinite(p.x) && std::isfinite(p.y) && (r.empty() || !(r.back() == p))) r.push_back(p);
    while (r.size() > 1 && r.front() == r.back()) r.pop_back();
    if (r.size() < 3) return {};
    r.push_back(r.front());
    const double area = ringSignedArea(r);
    if (!(std::fabs(area) > 1e-9)) return {};
    if (area < 0) std::reverse(r.begin(), r.end());
    return r;
}

// The corners of the footprints, bucketed by square cells, to find the one beside a chord of a
// traced line.
class CornerIndex {
public:
    CornerIndex(double x0, double y0, double cell) : x0_(x0), y0_(y0), cell_(cell) {}
    void add(PlanePoint p) { cells_[key(column(p.x), row(p.y))].push_back(p); }
    // Of the corners within a cell of the chord a-b whose foot on it lies inside, off both ends,
    // the one nearest to it; the foot in foot. False when there is none.
    bool besideChord(PlanePoint a, PlanePoint b, PlanePoint& foot) const {
        const double ex = b.x - a.x, ey = b.y - a.y, ll = ex * ex + ey * ey;
        if (!(ll > 0) || cells_.empty()) return false;
        const double margin = kCrossingWidth / std::sqrt(ll);
        double best = cell_ * cell_;
        bool found = false;
        for (long long i = column(std::min(a.x, b.x) - cell_); i <= column(std::max(a.x, b.x) + cell_); ++i)
            for (long long j = row(std::min(a.y, b.y) - cell_); j <= row(std::max(a.y, b.y) + cell_); ++j) {
                const auto it = cells_.find(key(i, j));
                if (it == cells_.end()) continue;
                for (const PlanePoint& v : it->second) {
                    const double t = ((v.x - a.x) * ex + (v.y - a.y) * ey) / ll;
                    if (t < margin || t > 1 - margin) continue;
                    const PlanePoint f{a.x + t * ex, a.y + t * ey};
                    const double d2 = (v.x - f.x) * (v.x - f.x) + (v.y - f.y) * (v.y - f.y);
                    if (d2 <= best) best = d2, foot = f, found = true;
                }
            }
        return found;
    }

private:
    long long column(double x) const { return static_cast<long long>(std::floor((x - x0_) / cell_)); }
    long long row(double y) const { return static_cast<long long>(std::floor((y - y0_) / cell_)); }
    static long long key(long long i, long long j) { return i * 0x100000000LL + j; }
    double x0_, y0_, cell_;
    std::unordered_map<long long, std::vector<PlanePoint>> cells_;
};

} // namespace

double regionArea(const Region& region) {
    double a = 0.0;
    for (const RegionPolygon& p : region)
        for (const auto& r : p.rings) a += ringSignedArea(r);
    return a;
}

bool regionContains(const Region& region, PlanePoint p) {
    for (const RegionPolygon& poly : region) {
        if (poly.rings.empty() || !insideRing(poly.rings[0], p)) continue;
        bool inHole = false;
        for (size_t i = 1; i < poly.rings.size() && !inHole; ++i) inHole = insideRing(poly.rings[i], p);
        if (!inHole) return true;
    }
    return false;
}

double relaxationShift(double width) {
    if (!(width > 0.0)) return 0.0;
    return width <= 10.0 ? width / 2.0 : width - 5.0;
}

Region siteOffsetLine(const std::vector<PlanePoint>& site, const std::vector<double>& widths,
                      double distance) {
    // Keep the stored edge numbering: edge k runs from point k to point k + 1.
    std::vector<PlanePoint> pts;
    std::vector<double> shifts;
    for (size_t k = 0; k < site.size(); ++k) {
        if (!std::isfinite(site[k].x) || !std::isfinite(site[k].y)) return {};
        const PlanePoint next = site[(k + 1) % site.size()];
        if (k + 1 == site.size() && next == site[k]) break; // closing point
        if (next == site[k]) continue;
        pts.push_back(site[k]);
        shifts.push_back(k < widths.size() ? relaxationShift(widths[k]) : 0.0);
    }
    if (pts.size() < 3) return {};
    std::vector<PlanePoint> closed = pts;
    closed.push_back(pts.front());
    const double orientation = ringSignedArea(closed) < 0 ? -1.0 : 1.0;
    const size_t n = pts.size();
    // Each edge moved along its outward normal; neighbouring moved edges meet at their lines'
    // crossing, or, for (nearly) parallel neighbours and very sharp corners, are joined directly.
    std::vector<PlanePoint> relaxed;
    auto moved = [&](size_t k, PlanePoint& a, PlanePoint& b) {
        const PlanePoint p = pts[k], q = pts[(k + 1) % n];
        const double dx = q.x - p.x, dy = q.y - p.y, len = std::hypot(dx, dy);
        const double nx = orientation * dy / len, ny = -orientation * dx / len;
        a = {p.x + shifts[k] * nx, p.y + shifts[k] * ny};
        b = {q.x + shifts[k] * nx, q.y + shifts[k] * ny};
    };
    double largest = 0.0;
    for (double s : shifts) largest = std::max(largest, s);
    for (size_t k = 0; k < n; ++k) {
        PlanePoint a0, b0, a1, b1;
        moved((k + n - 1) % n, a0, b0);
        moved(k, a1, b1);
        const double ex = b0.x - a0.x, ey = b0.y - a0.y, fx = b1.x - a1.x, fy = b1.y - a1.y;
        const double denom = ex * fy - ey * fx;
        const double scale = std::hypot(ex, ey) * std::hypot(fx, fy);
        bool joined = false;
        if (std::fabs(denom) > 1e-9 * scale) {
            const double t = ((a1.x - a0.x) * fy - (a1.y - a0.y) * fx) / denom;
            const PlanePoint at{a0.x + t * ex, a0.y + t * ey};
            if (std::hypot(at.x - pts[k].x, at.y - pts[k].y) <= 4.0 * largest + 1e-9) {
                relaxed.push_back(at);
                joined = true;
            }
        }
        if (!joined) {
            relaxed.push_back(b0);
            if (!(a1 == b0)) relaxed.push_back(a1);
        }
    }
    relaxed.push_back(relaxed.front());

    GEOSContextHandle_t ctx = geosContext();
    GEOSGeometry* shell = geosRing(relaxed);
    if (!shell) return {};
    GeosGeometry poly = geosValid(GeosGeometry(GEOSGeom_createPolygon_r(ctx, shell, nullptr, 0)));
    if (!poly) return {};
    // Round joins with 5.6 degree segments: a 10 m arc stays within 0.02 m of the circle.
    GeosGeometry line(GEOSBuffer_r(ctx, poly.get(), distance, 16));
    return regionFromGeos(line.get());
}

// ---- Shadow hours --------------------------------------------------------------------------------

struct ShadowHours::Grid {
    double x0 = 0, y0 = 0, c = 1;
    int nx = 0, ny = 0;
    std::vector<float> estimate;
    std::vector<double> exact; // NaN until evaluated
    size_t at(int i, int j) const { return static_cast<size_t>(j) * nx + i; }
    PlanePoint point(int i, int j) const { return {x0 + i * c, y0 + j * c}; }
};

ShadowHours::ShadowHours(std::vector<RegulationBuilding> buildings, double planeHeight,
                         const SunWindow& window)
    : window_(window) {
    if (!(window_.endHour > window_.startHour)) window_.endHour = window_.startHour;
    SunDate date;
    if (sunForDate(window.month, window.day, date) == 0) {
        declination_ = date.declination;
        equationOfTime_ = date.equationOfTime;
    }
    phi_ = window.latitude * kPi / 180.0;
    for (const RegulationBuilding& b : buildings) {
        if (!(b.height > planeHeight) || !std::isfinite(b.height)) continue;
        Prism p;
        p.ring = cleanRing(b.footprint);
        if (p.ring.empty()) continue;
        p.rise = b.height - planeHeight;
        p.convex = true;
        for (size_t i = 0; i + 2 < p.ring.size() + 1 && p.convex; ++i) {
            const size_t n = p.ring.size() - 1;
            if (cross(p.ring[i % n], p.ring[(i + 1) % n], p.ring[(i + 2) % n]) < 0) p.convex = false;
        }
        p.xmin = p.xmax = p.ring[0].x;
        p.ymin = p.ymax = p.ring[0].y;
        for (const PlanePoint& q : p.ring) {
            p.xmin = std::min(p.xmin, q.x), p.xmax = std::max(p.xmax, q.x);
            p.ymin = std::min(p.ymin, q.y), p.ymax = std::max(p.ymax, q.y);
        }
        prisms_.push_back(std::move(p));
    }
    buildTrack();
    // Where each prism's shadows can reach over the window.
    for (Prism& p : prisms_) {
        p.reachXmin = p.xmin, p.reachXmax = p.xmax, p.reachYmin = p.ymin, p.reachYmax = p.ymax;
        for (const SunSample& s : track_) {
            if (!s.up) continue;
            const double vx = p.rise * s.invTan * s.dx, vy = p.rise * s.invTan * s.dy;
            p.reachXmin = std::min(p.reachXmin, p.xmin + vx),
            p.reachXmax = std::max(p.reachXmax, p.xmax + vx);
            p.reachYmin = std::min(p.reachYmin, p.ymin + vy),
            p.reachYmax = std::max(p.reachYmax, p.ymax + vy);
        }
        // Suns between two samples throw slightly different shadows.
        const double margin = 0.05 * std::max(p.reachXmax - p.reachXmin, p.reachYmax - p.reachYmin) + 1.0;
        p.reachXmin -= margin, p.reachXmax += margin, p.reachYmin -= margin, p.reachYmax += margin;
        // Tighter: the convex hull of the footprint's hull and of that hull moved along every
        // shadow, a little enlarged.
        GEOSContextHandle_t ctx = geosContext();
        std::vector<double> xy, own;
        for (const PlanePoint& q : p.ring) own.insert(own.end(), {q.x, q.y});
        {
            GEOSCoordSequence* fs =
                GEOSCoordSeq_copyFromBuffer_r(ctx, own.data(), static_cast<unsigned>(own.size() / 2), 0, 0);
            GeosGeometry line(fs ? GEOSGeom_createLineString_r(ctx, fs) : nullptr);
            GeosGeometry h(line ? GEOSConvexHull_r(ctx, line.get()) : nullptr);
            const Region hr = regionFromGeos(h.get());
            if (hr.size() == 1) {
                own.clear();
                for (const PlanePoint& q : hr[0].rings[0]) own.insert(own.end(), {q.x, q.y});
            }
        }
        xy = own;
        for (const SunSample& s : track_) {
            if (!s.up) continue;
            const double vx = p.rise * s.invTan * s.dx, vy = p.rise * s.invTan * s.dy;
            for (size_t k = 0; k + 1 < own.size(); k += 2)
                xy.insert(xy.end(), {own[k] + vx, own[k + 1] + vy});
        }
        GEOSCoordSequence* seq =
            GEOSCoordSeq_copyFromBuffer_r(ctx, xy.data(), static_cast<unsigned>(xy.size() / 2), 0, 0);
        GeosGeometry cloud(seq ? GEOSGeom_createLineString_r(ctx, seq) : nullptr);
        GeosGeometry hull(cloud ? GEOSConvexHull_r(ctx, cloud.get()) : nullptr);
        GeosGeometry grown(hull ? GEOSBuffer_r(ctx, hull.get(), 0.5, 2) : nullptr);
        // Fewer corners make the test cheaper: simplified by less than it was grown, the outline
        // still holds the hull, and so does the convex hull of it.
        GeosGeometry fewer(grown ? GEOSSimplify_r(ctx, grown.get(), 0.4) : nullptr);
        GeosGeometry coarse(fewer ? GEOSConvexHull_r(ctx, fewer.get()) : nullptr);
        const Region r = regionFromGeos(coarse ? coarse.get() : grown.get());
        if (r.size() == 1) p.reach = r[0].rings[0];
        edgeKnots(p);
    }
}

void ShadowHours::buildTrack() {
    const double t0 = window_.startHour, t1 = window_.endHour;
    if (!(t1 > t0)) return;
    const int steps = std::max(1, static_cast<int>(std::ceil((t1 - t0) / kTrackStep - 1e-9)));
    trackStep_ = (t1 - t0) / steps;
    for (int k = 0; k <= steps; ++k) track_.push_back(sunAt(k == steps ? t1 : t0 + trackStep_ * k));
    // The sunward direction, unwrapped, cut into runs in which it turns one way (one run in a day
    // of any Japanese latitude).
    for (const SunSample& s : track_) {
        double a = std::atan2(-s.dy, -s.dx);
        if (!trackTheta_.empty()) {
            const double prev = trackTheta_.back();
            while (a - prev > kPi) a -= 2 * kPi;
            while (a - prev < -kPi) a += 2 * kPi;
        }
        trackTheta_.push_back(a);
    }
    // The range of shadow lengths (per metre of height) over the window; the shortest, near noon,
    // a little shorter than the samples show.
    trackInvTanMin_ = kMaxShadowRatio, trackInvTanMax_ = 0.0;
    for (const SunSample& s : track_) {
        trackInvTanMin_ = std::min(trackInvTanMin_, s.invTan);
        trackInvTanMax_ = std::max(trackInvTanMax_, s.invTan);
    }
    trackInvTanMin_ *= 0.99;
    thetaRuns_.push_back(0);
    for (size_t k = 1; k + 1 < trackTheta_.size(); ++k) {
        const double d1 = trackTheta_[k] - trackTheta_[k - 1], d2 = trackTheta_[k + 1] - trackTheta_[k];
        if ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) thetaRuns_.push_back(k);
    }
    thetaRuns_.push_back(track_.size() - 1);
    // Sunrise and sunset within the window.
    for (size_t k = 0; k + 1 < track_.size(); ++k) {
        if (track_[k].up == track_[k + 1].up) continue;
        double lo = track_[k].t, hi = track_[k + 1].t;
        for (int i = 0; i < 40; ++i) {
            const double m = 0.5 * (lo + hi);
            (sunAt(m).up == track_[k].up ? lo : hi) = m;
        }
        horizon_.push_back(0.5 * (lo + hi));
    }
}

// The tip of a shadow crosses the line of a footprint edge e (from A) when cross(e, q - A) = 0
// for the tip q = p - rise w(t), w the shadow of a unit height: when cross(e, w(t)) equals
// cross(e, p - A) / rise. That function of time depends on the edge's direction alone; its
// extrema, found once here, cut the window into runs where it is monotone.
void ShadowHours::edgeKnots(Prism& b) const {
    b.knotStart.clear();
    b.knots.clear();
    if (track_.empty()) return;
    const size_t T = track_.size();
    for (size_t k = 0; k + 1 < b.ring.size(); ++k) {
        const double ex = b.ring[k + 1].x - b.ring[k].x, ey = b.ring[k + 1].y - b.ring[k].y;
        auto tableValue = [&](size_t j) { return edgeValue(ex, ey, track_[j]); };
        b.knotStart.push_back(b.knots.size());
        b.knots.push_back({track_[0].t, tableValue(0)});
        for (size_t j = 1; j + 1 < T; ++j) {
            const double c0 = tableValue(j - 1), c1 = tableValue(j), c2 = tableValue(j + 1);
            const double d1 = c1 - c0, d2 = c2 - c1;
            if (!((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0))) continue;
            // The extremum lies between the neighbouring samples.
            const double sign = d1 > 0 ? 1.0 : -1.0;
            const double g = 0.5 * (std::sqrt(5.0) - 1.0);
            double lo = track_[j - 1].t, hi = track_[j + 1].t;
            double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
            double f1 = sign * edgeValue(ex, ey, sunAt(x1)), f2 = sign * edgeValue(ex, ey, sunAt(x2));
            for (int i = 0; i < kExtremumSteps; ++i) {
                if (f1 > f2) {
                    hi = x2, x2 = x1, f2 = f1;
                    x1 = hi - g * (hi - lo);
                    f1 = sign * edgeValue(ex, ey, sunAt(x1));
                } else {
                    lo = x1, x1 = x2, f1 = f2;
                    x2 = lo + g * (hi - lo);
                    f2 = sign * edgeValue(ex, ey, sunAt(x2));
                }
            }
            const double t = 0.5 * (lo + hi);
            double c = edgeValue(ex, ey, sunAt(t));
            // Keep the knot at least as far out as the samples beside it.
            c = sign > 0 ? std::max(c, c1) : std::min(c, c1);
            b.knots.push_back({t, c});
        }
        b.knots.push_back({track_[T - 1].t, tableValue(T - 1)});
    }
    b.knotStart.push_back(b.knots.size());
}

ShadowHours::SunSample ShadowHours::sunAt(double t) const {
    double hourAngle = 15.0 * t - 180.0;
    if (!window_.trueSolar)
        hourAngle += window_.longitude - kStandardMeridian + equationOfTime_ * kMinutesToDegrees;
    const SunPosition pos = sunAltitudeAzimuth(phi_, declination_, hourAngle * kPi / 180.0);
    SunSample s;
    s.t = t;
    s.up = pos.altitude > 0.0;
    const double a = shadowDirection(pos.azimuth) * kPi / 180.0;
    s.dx = std::cos(a);
    s.dy = std::sin(a);
    // A sun just over the horizon would throw shadows of kilometres: they are cut at 50 times the
    // height (the sun below 1.15 degrees), which keeps the grid of a wide window usable. Below
    // the horizon the cut length stays, so that the shadow tip moves continuously; such suns
    // are never taken as shading.
    s.invTan = s.up ? std::min(1.0 / std::tan(pos.altitude), kMaxShadowRatio) : kMaxShadowRatio;
    return s;
}

// p lies in the shadow of a prism when the horizontal segment from p towards the sun, as long as
// the shadow, meets the footprint; for p outside the footprint, when it crosses an edge.

namespace {
// A cheap angle substitute: increases with the angle of (x, y) over (-pi, pi], in (-2, 2].
double pseudoAngle(double x, double y) {
    const double sum = std::fabs(x) + std::fabs(y);
    if (!(sum > 0)) return 0.0;
    const double p = 1.0 - x / sum;
    return y < 0 ? -p : p;
}
double pointSegmentDistance2(PlanePoint p, PlanePoint a, PlanePoint b) {
    const double ex = b.x - a.x, ey = b.y - a.y, ll = ex * ex + ey * ey;
    double t = ll > 0 ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / ll : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = a.x + t * ex - p.x, dy = a.y + t * ey - p.y;
    return dx * dx + dy * dy;
}
} // namespace

// What one point needs to know of each prism that can reach it: whether it lies inside, the
// directions (turned by ref) in which the footprint is seen, so that only the suns in those
// directions are tested, and its nearest and farthest distances, so that most shadow lengths
// decide without the edges.
struct ShadowHours::PointView {
    struct Seen {
        const Prism* prism;
        bool inside;
        bool anyDirection; // the span could not be bounded: every sun is tested
        double refC, refS; // cos and sin of the reference direction
        double lo, hi;     // pseudo-angles of the span
        double nearest, farthest;
        size_t angles; // where the pseudo-angles of its vertices start in PointView::angles
    };
    std::vector<Seen> seen;
    std::vector<double> angles;
};

void ShadowHours::viewFrom(PlanePoint p, PointView& v) const {
    v.seen.clear();
    v.angles.clear();
    for (const Prism& b : prisms_) {
        if (p.x < b.reachXmin || p.x > b.reachXmax || p.y < b.reachYmin || p.y > b.reachYmax) continue;
        bool reached = true;
        for (size_t i = 0; i + 1 < b.reach.size() && reached; ++i)
            reached = cross(b.reach[i], b.reach[i + 1], p) >= 0;
        if (!reached) continue;
        PointView::Seen s{&b, insideRing(b.ring, p), true, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, v.angles.size()};
        if (!s.inside) {
            const double cx = 0.5 * (b.xmin + b.xmax) - p.x, cy = 0.5 * (b.ymin + b.ymax) - p.y;
            const double cl = std::sqrt(cx * cx + cy * cy);
            double nearest2 = std::numeric_limits<double>::max(), farthest2 = 0.0;
            for (size_t i = 0; i + 1 < b.ring.size(); ++i) {
                const double dx = b.ring[i].x - p.x, dy = b.ring[i].y - p.y;
                farthest2 = std::max(farthest2, dx * dx + dy * dy);
                nearest2 = std::min(nearest2, pointSegmentDistance2(p, b.ring[i], b.ring[i + 1]));
            }
            s.nearest = std::sqrt(nearest2);
            s.farthest = std::sqrt(farthest2);
            {
                if (cl > 0) s.refC = cx / cl, s.refS = cy / cl;
                for (size_t i = 0; i < b.ring.size(); ++i) {
                    const double dx = b.ring[i].x - p.x, dy = b.ring[i].y - p.y;
                    const double a = pseudoAngle(dx * s.refC + dy * s.refS, dy * s.refC - dx * s.refS);
                    s.lo = std::min(s.lo, a), s.hi = std::max(s.hi, a);
                    v.angles.push_back(a);
                }
                // An edge passing behind the point has ends whose pseudo-angles differ by more
                // than 2 (the pseudo-angle keeps p(pi - a) = 2 - p(a)); only then may the span
                // wrap, and every sun is tested on every edge.
                s.anyDirection = s.hi - s.lo >= 1.999;
                s.lo -= 1e-12, s.hi += 1e-12;
            }
        }
        v.seen.push_back(s);
    }
}

bool ShadowHours::seenShades(const PointView& v, size_t which, PlanePoint p, const SunSample& s) const {
    const PointView::Seen& seen = v.seen[which];
    if (seen.inside) return true;
    const double len = seen.prism->rise * s.invTan;
    if (len < seen.nearest) return false;
    // The direction towards the sun, -(dx, dy), turned by the reference direction.
    const double a = pseudoAngle(-s.dx * seen.refC - s.dy * seen.refS, -s.dy * seen.refC + s.dx * seen.refS);
    if (!seen.anyDirection) {
        if (a < seen.lo || a > seen.hi) return false;
        // Every ray within the span of a convex footprint meets it before its farthest corner.
        if (seen.prism->convex && len >= seen.farthest) return true;
    }
    // Only the edges seen in the sun's direction can be crossed on the way to it; an edge whose
    // ends differ by more than 2 in pseudo-angle passes behind the point and is seen outside them.
    const PlanePoint q{p.x - len * s.dx, p.y - len * s.dy};
    const std::vector<PlanePoint>& ring = seen.prism->ring;
    const double* ang = v.angles.data() + seen.angles;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const double lo = std::min(ang[i], ang[i + 1]), hi = std::max(ang[i], ang[i + 1]);
        const double width = hi - lo;
        const bool seenThere = width < 1.999   ? (a >= lo && a <= hi)
                               : width > 2.001 ? (a >= hi || a <= lo)
                                               : true;
        if (seenThere && segmentsMeet(q, p, ring[i], ring[i + 1])) return true;
    }
    return false;
}

bool ShadowHours::shadedSeen(const PointView& v, PlanePoint p, const SunSample& s) const {
    if (!s.up) return false;
    for (size_t i = 0; i < v.seen.size(); ++i)
        if (seenShades(v, i, p, s)) return true;
    return false;
}

// The times at which p may enter or leave the shadow of one prism it lies outside. The segment
// from p to the shadow tip moves continuously, so the state changes only where the tip crosses
// an edge, or where the segment's line sweeps over a vertex from which both edges go the same way
// (a silhouette corner as seen from p) while the tip lies beyond it. Both are found on the
// tabulated track and placed on the exact sun; between two consecutive times the state is one.
void ShadowHours::addEvents(const PointView& v, size_t which, PlanePoint p,
                            std::vector<double>& times) const {
    const Prism& b = *v.seen[which].prism;
    const size_t T = track_.size();
    const double t0 = track_[0].t;
    auto trackIndex = [&](double t) {
        return std::min(T - 1, static_cast<size_t>(std::max(0.0, std::floor((t - t0) / trackStep_))));
    };
    // Linear interpolation of the unit-height shadow along the track.
    auto shadowAt = [&](double t, double& wx, double& wy) {
        const size_t j = std::min(T - 2, trackIndex(t));
        const double u = std::clamp((t - track_[j].t) / (track_[j + 1].t - track_[j].t), 0.0, 1.0);
        const SunSample &s0 = track_[j], &s1 = track_[j + 1];
        wx = (1 - u) * s0.invTan * s0.dx + u * s1.invTan * s1.dx;
        wy = (1 - u) * s0.invTan * s0.dy + u * s1.invTan * s1.dy;
    };
    // Where a monotone run [ka, kb] of knots (times and values; the track samples between them
    // read through value) reaches target, or NaN.
    auto solve = [&](double ta, double ca, double tb, double cb, const auto& value, double target) {
        if (!((target - ca) * (target - cb) <= 0) || !(tb > ta))
            return std::numeric_limits<double>::quiet_NaN();
        // The samples strictly inside (ta, tb), bisected on the index.
        size_t lo = trackIndex(ta) + 1, hi = trackIndex(tb);
        if (hi < T && track_[hi].t >= tb) --hi;
        double ua = ta, va = ca, ub = tb, vb = cb;
        if (lo <= hi && hi < T) {
            const bool rising = cb > ca;
            size_t L = lo, H = hi + 1; // first sample at or past the target in [L, H)
            while (L < H) {
                const size_t m = (L + H) / 2;
                if ((value(m) >= target) == rising)
                    H = m;
                else
                    L = m + 1;
            }
            if (L > lo) ua = track_[L - 1].t, va = value(L - 1);
            if (L <= hi) ub = track_[L].t, vb = value(L);
        }
        return vb == va ? ua : ua + (ub - ua) * (target - va) / (vb - va);
    };
    auto keep = [&](double t, const auto& exact) {
        // One regula falsi step on the exact sun from the interpolated time.
        const double h = 0.5 / 3600.0;
        const double f = exact(t), g = exact(t + h);
        if (g != f) {
            const double better = t - f * h / (g - f);
            if (std::fabs(better - t) < 2 * trackStep_) t = better;
        }
        times.push_back(t);
    };

    // The times at which the sun stands in direction alpha (radians) from p.
    auto timesTowards = [&](double alpha, auto&& use) {
        auto theta = [&](size_t j) { return trackTheta_[j]; };
        for (size_t r = 0; r + 1 < thetaRuns_.size(); ++r) {
            const size_t ja = thetaRuns_[r], jb = thetaRuns_[r + 1];
            const double lo = std::min(trackTheta_[ja], trackTheta_[jb]),
                         hi = std::max(trackTheta_[ja], trackTheta_[jb]);
            for (double a = alpha + 2 * kPi * std::ceil((lo - alpha) / (2 * kPi)); a <= hi; a += 2 * kPi) {
                const double t =
                    solve(track_[ja].t, trackTheta_[ja], track_[jb].t, trackTheta_[jb], theta, a);
                if (!std::isnan(t)) use(t);
            }
        }
    };
    auto thetaAt = [&](double t) {
        const size_t j = std::min(T - 2, trackIndex(t));
        const double u = std::clamp((t - track_[j].t) / (track_[j + 1].t - track_[j].t), 0.0, 1.0);
        return (1 - u) * trackTheta_[j] + u * trackTheta_[j + 1];
    };

    // The tip can only meet the footprint while the sun stands within the directions under
    // which p sees it: from..to, widened by a step of the track for the interpolation.
    const PointView::Seen& seen = v.seen[which];
    double from = track_.front().t, to = track_.back().t;
    if (!seen.anyDirection && T > 1) {
        auto angleOf = [&](double pa) { // the inverse of pseudoAngle, turned back by the reference
            const double u = pa >= 0 ? 1 - pa : 1 + pa, x = u, y = (pa >= 0 ? 1 : -1) * (1 - std::fabs(u));
            return std::atan2(x * seen.refS + y * seen.refC, x * seen.refC - y * seen.refS);
        };
        const double lo = angleOf(seen.lo);
        double width = std::fmod(angleOf(seen.hi) - lo, 2 * kPi);
        if (width < 0) width += 2 * kPi;
        auto within = [&](double t) {
            double d = std::fmod(thetaAt(t) - lo, 2 * kPi);
            if (d < 0) d += 2 * kPi;
            return d <= width;
        };
        thread_local std::vector<double> cuts;
        cuts.assign({from, to});
        timesTowards(lo, [&](double t) { cuts.push_back(t); });
        timesTowards(lo + width, [&](double t) { cuts.push_back(t); });
        std::sort(cuts.begin(), cuts.end());
        double first = std::numeric_limits<double>::max(), last = -first;
        for (size_t k = 0; k + 1 < cuts.size(); ++k)
            if (cuts[k + 1] > cuts[k] && within(0.5 * (cuts[k] + cuts[k + 1])))
                first = std::min(first, cuts[k]), last = std::max(last, cuts[k + 1]);
        if (!(last >= first)) return; // the sun never looks at the footprint
        from = std::max(from, first - trackStep_), to = std::min(to, last + trackStep_);
    }
    auto valueAt = [&](double ex, double ey, double t) {
        double wx, wy;
        shadowAt(t, wx, wy);
        return ex * wy - ey * wx;
    };

    // The tip crossing each edge.
    const size_t n = b.ring.size() - 1;
    const double shortest2 = (b.rise * trackInvTanMin_) * (b.rise * trackInvTanMin_);
    for (size_t k = 0; k < n; ++k) {
        const PlanePoint A = b.ring[k], B = b.ring[k + 1];
        const double ex = B.x - A.x, ey = B.y - A.y, ll = ex * ex + ey * ey;
        const double side = (p.y - A.y) * ex - (p.x - A.x) * ey; // cross(e, p - A)
        // A tip crossing an edge that p sees from inside its line leaves the footprint while the
        // segment still meets it: only edges facing p count, and only those the tip can reach.
        if (side >= 0) continue;
        const double da2 = (A.x - p.x) * (A.x - p.x) + (A.y - p.y) * (A.y - p.y);
        const double db2 = (B.x - p.x) * (B.x - p.x) + (B.y - p.y) * (B.y - p.y);
        if (std::max(da2, db2) < shortest2) continue;
        const double target = side / b.rise;
        auto value = [&](size_t j) { return edgeValue(ex, ey, track_[j]); };
        for (size_t m = b.knotStart[k]; m + 1 < b.knotStart[k + 1]; ++m) {
            const Prism::Knot &ka = b.knots[m], &kb = b.knots[m + 1];
            if (kb.t <= from || ka.t >= to) continue;
            const double ta = std::max(ka.t, from), tb = std::min(kb.t, to);
            const double t = solve(ta, ta == ka.t ? ka.c : valueAt(ex, ey, ta), tb,
                                   tb == kb.t ? kb.c : valueAt(ex, ey, tb), value, target);
            if (std::isnan(t)) continue;
            double wx, wy;
            shadowAt(t, wx, wy);
            const double qx = p.x - b.rise * wx - A.x, qy = p.y - b.rise * wy - A.y;
            const double along = (qx * ex + qy * ey) / ll;
            const double slack = 0.05 / std::sqrt(ll) + 1e-3;
            if (along < -slack || along > 1 + slack) continue;
            keep(t, [&](double x) { return edgeValue(ex, ey, sunAt(x)) - target; });
        }
    }
    // The line from p sweeping over silhouette corners.
    for (size_t k = 0; k < n; ++k) {
        const PlanePoint v = b.ring[k], prev = b.ring[k == 0 ? n - 1 : k - 1], next = b.ring[k + 1];
        const double vx = v.x - p.x, vy = v.y - p.y;
        const double s1 = vx * (prev.y - p.y) - vy * (prev.x - p.x),
                     s2 = vx * (next.y - p.y) - vy * (next.x - p.x);
        if (s1 * s2 < 0) continue;
        const double dist = std::hypot(vx, vy);
        timesTowards(std::atan2(vy, vx), [&](double t) {
            double wx, wy;
            shadowAt(t, wx, wy);
            if (b.rise * std::hypot(wx, wy) < 0.999 * dist - 0.01) return;
            keep(t, [&](double x) {
                const SunSample s = sunAt(x);
                return -s.dx * vy + s.dy * vx; // cross(v - p, sunward)
            });
        });
    }
}

bool ShadowHours::shadedAt(PlanePoint p, double t) const {
    PointView v;
    viewFrom(p, v);
    return shadedSeen(v, p, sunAt(t));
}

double ShadowHours::hoursAt(PlanePoint p, std::vector<ShadowInterval>* intervals) const {
    if (intervals) intervals->clear();
    const double t0 = window_.startHour, t1 = window_.endHour;
    if (prisms_.empty() || !(t1 > t0) || track_.empty()) return 0.0;
    thread_local PointView view;
    viewFrom(p, view);
    if (view.seen.empty()) return 0.0;
    thread_local std::vector<double> times;
    times.assign(horizon_.begin(), horizon_.end());
    for (size_t i = 0; i < view.seen.size(); ++i)
        if (!view.seen[i].inside) addEvents(view, i, p, times);
    times.push_back(t0);
    times.push_back(t1);
    for (double& t : times) t = std::clamp(t, t0, t1);
    std::sort(times.begin(), times.end());
    double total = 0.0, start = t0;
    bool inShadow = false;
    for (size_t k = 0; k + 1 < times.size(); ++k) {
        const double a = times[k], b = times[k + 1];
        if (!(b > a)) continue;
        const bool now = shadedSeen(view, p, sunAt(0.5 * (a + b)));
        if (now == inShadow) continue;
        if (now) {
            start = a;
        } else {
            total += a - start;
            if (intervals) intervals->push_back({start, a});
        }
        inShadow = now;
    }
    if (inShadow) {
        total += t1 - start;
        if (intervals) intervals->push_back({start, t1});
    }
    return total;
}

void ShadowHours::buildGrid(Grid& g) const {
    const double t0 = window_.startHour, t1 = window_.endHour;
    const int sweeps = std::max(1, static_cast<int>(std::ceil((t1 - t0) / kSweepStep - 1e-9)));
    const double dt = (t1 - t0) / sweeps;
    std::vector<SunSample> suns;
    for (int k = 0; k < sweeps; ++k) suns.push_back(sunAt(t0 + (k + 0.5) * dt));
    suns.push_back(sunAt(t0));
    suns.push_back(sunAt(t1));

    // The nodes cover every shadow of the window, with two empty nodes around.
    double xmin = std::numeric_limits<double>::max(), ymin = xmin, xmax = -xmin, ymax = -xmin;
    for (const Prism& b : prisms_) {
        xmin = std::min(xmin, b.xmin), xmax = std::max(xmax, b.xmax);
        ymin = std::min(ymin, b.ymin), ymax = std::max(ymax, b.ymax);
        for (const SunSample& s : suns) {
            if (!s.up) continue;
            const double vx = b.rise * s.invTan * s.dx, vy = b.rise * s.invTan * s.dy;
            xmin = std::min(xmin, b.xmin + vx), xmax = std::max(xmax, b.xmax + vx);
            ymin = std::min(ymin, b.ymin + vy), ymax = std::max(ymax, b.ymax + vy);
        }
    }
    suns.resize(sweeps);
    double c = spacing_ > 0 ? spacing_ : 1.0;
    while ((static_cast<double>((xmax - xmin) / c) + 5) * ((ymax - ymin) / c + 5) >
           static_cast<double>(kMaxGridNodes))
        c *= 1.5;
    g.c = c;
    // A small odd shift keeps nodes off the whole-metre lines that footprints often follow.
    g.x0 = std::floor(xmin / c) * c - 2 * c - 0.0137 * c;
    g.y0 = std::floor(ymin / c) * c - 2 * c - 0.0291 * c;
    g.nx = static_cast<int>(std::ceil((xmax - g.x0) / c)) + 3;
    g.ny = static_cast<int>(std::ceil((ymax - g.y0) / c)) + 3;
    const size_t nodes = static_cast<size_t>(g.nx) * g.ny;
    std::vector<std::uint16_t> counts(nodes, 0);
    g.exact.assign(nodes, std::numeric_limits<double>::quiet_NaN());

    // Each step fills the union of the swept footprints row by row. The outline of a footprint
    // swept along v is its back edges, its front edges moved by v and the sides at the vertices
    // where the facing changes; overlapping parts of non-convex footprints wind twice, so a node
    // is shaded wherever the winding number is positive.
    struct Crossing {
        double x;
        int w;
    };
    std::vector<std::vector<Crossing>> rows(g.ny);
    std::vector<int> touched;
    auto addEdge = [&](PlanePoint p, PlanePoint q) {
        if (p.y == q.y) return;
        // Left to right, a counterclockwise ring is entered over an edge running south.
        const int w = q.y > p.y ? -1 : 1;
        const double lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
        const int jlo = std::max(0, static_cast<int>(std::ceil((lo - g.y0) / c)));
        const int jhi = std::min(g.ny - 1, static_cast<int>(std::ceil((hi - g.y0) / c)) - 1);
        for (int j = jlo; j <= jhi; ++j) {
            const double y = g.y0 + j * c;
            if (y < lo || y >= hi) continue;
            const double x = p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y);
            if (rows[j].empty()) touched.push_back(j);
            rows[j].push_back({x, w});
        }
    };
    std::vector<char> front;
    for (const SunSample& s : suns) {
        if (!s.up) continue;
        touched.clear();
        for (const Prism& b : prisms_) {
            const double vx = b.rise * s.invTan * s.dx, vy = b.rise * s.invTan * s.dy;
            const size_t n = b.ring.size() - 1;
            front.assign(n, 0);
            for (size_t k = 0; k < n; ++k) {
                const double ex = b.ring[k + 1].x - b.ring[k].x, ey = b.ring[k + 1].y - b.ring[k].y;
                front[k] = (ey * vx - ex * vy) > 0; // outward normal (ey, -ex) along v
            }
            for (size_t k = 0; k < n; ++k) {
                const PlanePoint a = b.ring[k], e = b.ring[k + 1];
                if (front[k])
                    addEdge({a.x + vx, a.y + vy}, {e.x + vx, e.y + vy});
                else
                    addEdge(a, e);
                const bool nextFront = front[(k + 1) % n];
                if (front[k] && !nextFront) addEdge({e.x + vx, e.y + vy}, e);
                if (!front[k] && nextFront) addEdge(e, {e.x + vx, e.y + vy});
            }
        }
        for (int j : touched) {
            std::vector<Crossing>& row = rows[j];
            std::sort(row.begin(), row.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            int winding = 0;
            double spanStart = 0.0;
            for (const Crossing& x : row) {
                const int before = winding;
                winding += x.w;
                if (before <= 0 && winding > 0) spanStart = x.x;
                if (before > 0 && winding <= 0) {
                    const int ilo = std::max(0, static_cast<int>(std::ceil((spanStart - g.x0) / c)));
                    const int ihi = std::min(g.nx - 1, static_cast<int>(std::ceil((x.x - g.x0) / c)) - 1);
                    std::uint16_t* line = counts.data() + g.at(0, j);
                    for (int i = ilo; i <= ihi; ++i) ++line[i];
                }
            }
            row.clear();
        }
    }
    g.estimate.resize(nodes);
    for (size_t k = 0; k < nodes; ++k) g.estimate[k] = static_cast<float>(counts[k] * dt);
}

const ShadowHours::Grid& ShadowHours::grid() const {
    if (!grid_) {
        grid_ = std::make_shared<Grid>();
        buildGrid(*grid_);
    }
    return *grid_;
}

double ShadowHours::exactAt(const Grid& g, int i, int j) const {
    double& v = const_cast<Grid&>(g).exact[g.at(i, j)];
    if (std::isnan(v)) v = hoursAt(g.point(i, j));
    return v;
}

// Marching squares over the node grid for one level. Segments keep the shaded side on their
// left, so outer rings run counterclockwise and holes clockwise; every grid edge crossed is the
// end of one segment and the start of the next. The tracing is our own rather than GDAL's contour
// generator because a line interpolated between the nodes of the same grid strays up to 0.6 m
// (7-9 cm on average) where the hours bend or jump, while crossings placed on the exact hours and
// the recovered bends keep within 6 cm.
std::vector<EqualTimeRegion> ShadowHours::equalTimeRegions(const std::vector<double>& hours) const {
    std::vector<EqualTimeRegion> out;
    for (double h : hours) out.push_back({h, {}});
    if (prisms_.empty()) return out;
    const Grid& g = grid();
    GEOSContextHandle_t ctx = geosContext();
    // Corners turning less than kBendTurn bend the line no more than the gentle turns left
    // unchecked below.
    CornerIndex corners(g.x0, g.y0, g.c);
    for (const Prism& b : prisms_) {
        const size_t n = b.ring.size() - 1;
        for (size_t k = 0; k < n; ++k)
            if (turn(b.ring[(k + n - 1) % n], b.ring[k], b.ring[k + 1]) > kBendTurn) corners.add(b.ring[k]);
    }

    for (EqualTimeRegion& level : out) {
        const double N = level.hours;
        if (!(N > 0.0) || N > windowHours() + 1e-9) continue;
        auto value = [&](int i, int j) -> double {
            const float e = g.estimate[g.at(i, j)];
            if (std::fabs(e - N) > kSweepTolerance) return e;
            return exactAt(g, i, j);
        };
        auto in = [&](int i, int j) { return value(i, j) >= N; };
        // Edge ids: 2 x node + 0 for the edge to the right, + 1 for the edge upwards.
        auto edgeId = [&](int i, int j, int dir) {
            return 2LL * (static_cast<long long>(j) * g.nx + i) + dir;
        };
        // Where the level is crossed between a and b, whose exact hours less the level are fa and fb
        // of opposite signs, as a fraction of the way. Illinois regula falsi; the hours jump where a
        // shadow's tip or a footprint's side passes, so the search also stops only once the bracket
        // is narrow, bisecting when the secant does not shrink it.
        auto locate = [&](PlanePoint a, PlanePoint b, double fa, double fb) {
            double ta = 0.0, tb = 1.0;
            const double width = kCrossingWidth / std::max(1e-9, std::hypot(b.x - a.x, b.y - a.y));
            double t = fa / (fa - fb);
            int side = 0;
            for (int k = 0; k < kCrossingSteps && tb - ta > width; ++k) {
                if (!(t > ta && t < tb) || (k > 1 && k % 3 == 2)) t = 0.5 * (ta + tb);
                const double f = hoursAt({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}) - N;
                if (std::fabs(f) < kCrossingHours) return t;
                if ((f >= 0) == (fa >= 0)) {
                    ta = t, fa = f;
                    if (side == -1) fb /= 2;
                    side = -1;
                } else {
                    tb = t, fb = f;
                    if (side == 1) fa /= 2;
                    side = 1;
                }
                t = ta + (tb - ta) * fa / (fa - fb);
            }
            return tb - ta <= width ? 0.5 * (ta + tb) : std::clamp(t, ta, tb);
        };
        // Within one cell the line may bend (a corner of the region, where two jumps meet, or a
        // curve): the chord between two crossings is checked and, when the line passes farther
        // off, the point where it does is put in between. The check is made at the chord's middle
        // and, first, beside the footprint corner nearest to it: the hours jump along the
        // footprint's sides, so the line bends there, and a chord cutting across the corner can
        // be right at its middle yet miss the ground shaded beyond a side near the corner.
        // A sharp corner takes a few such points: the chords on either side of each one are checked
        // again, up to kBendDepth times.
        auto misses = [&](PlanePoint m, double nx, double ny, PlanePoint& x) {
            const double e = kBendCheck;
            const PlanePoint out{m.x + e * nx, m.y + e * ny}, in{m.x - e * nx, m.y - e * ny};
            const double fo = hoursAt(out) - N;
            const double fi = fo >= 0 ? 0.0 : hoursAt(in) - N;
            if (fo < 0 && fi >= 0) return false;
            const double sign = fo >= 0 ? 1.0 : -1.0;
            const PlanePoint near = fo >= 0 ? out : in;
            const PlanePoint far{m.x + sign * g.c * nx, m.y + sign * g.c * ny};
            const double fn = fo >= 0 ? fo : fi, ff = hoursAt(far) - N;
            if ((ff >= 0) == (fn >= 0)) return false;
            const double t = locate(near, far, fn, ff);
            x = {near.x + (far.x - near.x) * t, near.y + (far.y - near.y) * t};
            return true;
        };
        std::function<void(PlanePoint, PlanePoint, std::vector<PlanePoint>&, int)> bend =
            [&](PlanePoint p1, PlanePoint p2, std::vector<PlanePoint>& ring, int depth) {
                const double len = std::hypot(p2.x - p1.x, p2.y - p1.y);
                if (len < 2 * kCrossingWidth) return;
                const double nx = (p2.y - p1.y) / len, ny = -(p2.x - p1.x) / len; // out of the region
                PlanePoint x, beside;
                const bool found = (corners.besideChord(p1, p2, beside) && misses(beside, nx, ny, x)) ||
                                   misses({(p1.x + p2.x) / 2, (p1.y + p2.y) / 2}, nx, ny, x);
                if (!found) return;
                if (depth < kBendDepth) bend(p1, x, ring, depth + 1);
                ring.push_back(x);
                if (depth < kBendDepth) bend(x, p2, ring, depth + 1);
            };
        std::unordered_map<long long, PlanePoint> crossing;
        auto crossingPoint = [&](long long id) -> PlanePoint {
            auto it = crossing.find(id);
            if (it != crossing.end()) return it->second;
            const long long node = id / 2;
            const int i = static_cast<int>(node % g.nx), j = static_cast<int>(node / g.nx);
            const int i2 = (id % 2 == 0) ? i + 1 : i, j2 = (id % 2 == 0) ? j : j + 1;
            const PlanePoint a = g.point(i, j), b = g.point(i2, j2);
            // The values that classified the two nodes place the crossing first. When the exact
            // hours there miss the level, the search goes on between that point and the node on
            // the other side of it.
            const double va = value(i, j) - N, vb = value(i2, j2) - N;
            double t = va / (va - vb);
            const double f = hoursAt({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}) - N;
            // Close enough when the hours there would place the line within a few centimetres
            // at the slope the two nodes show (and within half a minute of the level).
            const double slope = std::fabs(va - vb) / g.c;
            const double enough = std::clamp(kCrossingOffset * slope, kCrossingHours / 2, 3 * kCrossingHours);
            if (std::fabs(f) >= enough) {
                const double fa = exactAt(g, i, j) - N, fb = exactAt(g, i2, j2) - N;
                if ((f >= 0) != (fa >= 0)) {
                    const PlanePoint m{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
                    t = t * locate(a, m, fa, f);
                } else if ((f >= 0) != (fb >= 0)) {
                    const PlanePoint m{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
                    t = t + (1 - t) * locate(m, b, f, fb);
                }
            }
            t = std::clamp(t, 0.0, 1.0);
            const PlanePoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            crossing.emplace(id, p);
            return p;
        };

        std::unordered_map<long long, long long> next;
        std::vector<long long> starts;
        for (int j = 0; j + 1 < g.ny; ++j) {
            for (int i = 0; i + 1 < g.nx; ++i) {
                // Corners counterclockwise from the lower left, edges between them in that order.
                const bool c[4] = {in(i, j), in(i + 1, j), in(i + 1, j + 1), in(i, j + 1)};
                if (c[0] == c[1] && c[1] == c[2] && c[2] == c[3]) continue;
                const long long e[4] = {edgeId(i, j, 0), edgeId(i + 1, j, 1), edgeId(i, j + 1, 0),
                                        edgeId(i, j, 1)};
                int exits[2], entries[2], ne = 0, nn = 0;
                for (int k = 0; k < 4; ++k) {
                    if (c[k] && !c[(k + 1) % 4]) exits[ne++] = k;
                    if (!c[k] && c[(k + 1) % 4]) entries[nn++] = k;
                }
                if (ne == 1) {
                    next[e[exits[0]]] = e[entries[0]];
                    starts.push_back(e[exits[0]]);
                    continue;
                }
                // A saddle: the shaded corners join across the centre when it is shaded.
                const double centre =
                    0.25 * (value(i, j) + value(i + 1, j) + value(i + 1, j + 1) + value(i, j + 1));
                for (int x = 0; x < 2; ++x) {
                    const int k = exits[x];
                    const int joined = (k + 1) % 4, apart = (k + 3) % 4;
                    const int to = centre >= N ? joined : apart;
                    next[e[k]] = e[to];
                    starts.push_back(e[k]);
                }
            }
        }

        std::vector<GEOSGeometry*> polys;
        std::vector<std::vector<PlanePoint>> holes;
        std::unordered_map<long long, bool> used;
        for (long long s : starts) {
            if (used[s]) continue;
            std::vector<PlanePoint> ring;
            long long id = s;
            std::vector<PlanePoint> crossings;
            while (!used[id]) {
                used[id] = true;
                crossings.push_back(crossingPoint(id));
                auto it = next.find(id);
                if (it == next.end()) break;
                id = it->second;
            }
            if (crossings.size() < 3) continue;
            const size_t n = crossings.size();
            for (size_t k = 0; k < n; ++k) {
                ring.push_back(crossings[k]);
                // A chord whose neighbours continue it nearly straight holds no corner, unless a
                // footprint's corner lies beside it.
                const PlanePoint p0 = crossings[(k + n - 1) % n], p1 = crossings[k],
                                 p2 = crossings[(k + 1) % n], p3 = crossings[(k + 2) % n];
                PlanePoint beside;
                if (turn(p0, p1, p2) + turn(p1, p2, p3) > kBendTurn || corners.besideChord(p1, p2, beside))
                    bend(p1, p2, ring, 1);
            }
            ring.push_back(ring.front());
            if (ringSignedArea(ring) >= 0) {
                GEOSGeometry* shell = geosRing(ring);
                if (shell) polys.push_back(GEOSGeom_createPolygon_r(ctx, shell, nullptr, 0));
            } else {
                holes.push_back(std::move(ring));
            }
        }
        GeosGeometry shells(GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, polys.data(),
                                                        static_cast<unsigned>(polys.size())));
        GeosGeometry area(GEOSUnaryUnion_r(ctx, geosValid(std::move(shells)).get()));
        if (!holes.empty() && area) {
            std::vector<GEOSGeometry*> hp;
            for (const auto& r : holes)
                if (GEOSGeometry* h = geosRing(r)) hp.push_back(GEOSGeom_createPolygon_r(ctx, h, nullptr, 0));
            GeosGeometry holeSet(GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, hp.data(),
                                                             static_cast<unsigned>(hp.size())));
            GeosGeometry holeUnion(GEOSUnaryUnion_r(ctx, geosValid(std::move(holeSet)).get()));
            if (holeUnion) area = GeosGeometry(GEOSDifference_r(ctx, area.get(), holeUnion.get()));
        }
        if (!area) continue;
        // The footprints lie in shadow for the whole window; their sides and corners are jumps
        // of the hours that the grid would round off.
        {
            std::vector<GEOSGeometry*> fp;
            for (const Prism& b : prisms_)
                if (GEOSGeometry* r = geosRing(b.ring))
                    fp.push_back(GEOSGeom_createPolygon_r(ctx, r, nullptr, 0));
            GeosGeometry feet(GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOLYGON, fp.data(),
                                                          static_cast<unsigned>(fp.size())));
            GeosGeometry withFeet(GEOSUnion_r(ctx, area.get(), geosValid(std::move(feet)).get()));
            if (withFeet) area = std::move(withFeet);
        }
        GeosGeometry simple(GEOSTopologyPreserveSimplify_r(ctx, area.get(), kSimplifyTolerance));
        GeosGeometry valid = geosValid(simple ? std::move(simple) : std::move(area));
        level.region = regionFromGeos(valid.get());
    }
    return out;
}

RegulationVerdict ShadowHours::verdict(const Region& line5, const Region& line10, double limit5m,
                                       double limit10m) const {
    RegulationVerdict v;
    v.limit5m = limit5m;
    v.limit10m = limit10m;
    if (prisms_.empty()) return v;
    const Grid& g = grid();
    // The ground inside a footprint is not measured: it is the building (the combined shadow
    // puts the surrounding buildings beyond the lines).
    auto ground = [&](PlanePoint p) {
        for (const Prism& b : prisms_)
            if (insideRing(b.ring, p)) return false;
        return true;
    };
    auto largestBeyond = [&](const Region& line) {
        double best = 0.0;
        // Hours fall off away from the buildings, so the largest value beyond a line is mostly on
        // it: its boundary is sampled densely.
        for (const RegionPolygon& poly : line)
            for (const auto& ring : poly.rings)
                for (size_t k = 0; k + 1 < ring.size(); ++k) {
                    const PlanePoint a = ring[k], b = ring[k + 1];
                    const int parts = std::max(
                        1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / kLineSampleStep)));
                    for (int s = 0; s < parts; ++s) {
                        const PlanePoint p{a.x + (b.x - a.x) * s / parts, a.y + (b.y - a.y) * s / parts};
                        if (ground(p)) best = std::max(best, hoursAt(p));
                    }
                }
        // Farther out, combined shadows can make a larger value: every node whose estimate comes
        // near the best so far is evaluated.
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                const float e = g.estimate[g.at(i, j)];
                if (e + kSweepTolerance < best || e <= 0.0f) continue;
                const PlanePoint p = g.point(i, j);
                if (regionContains(line, p) || !ground(p)) continue;
                best = std::max(best, exactAt(g, i, j));
            }
        return best;
    };
    v.max5m = largestBeyond(line5);
    v.max10m = largestBeyond(line10);
    v.exceeded5m = v.max5m > limit5m;
    v.exceeded10m = v.max10m > limit10m;
    return v;
}

} // namespace solvane
