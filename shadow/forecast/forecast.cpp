/*
 * Finds, for 183 days spaced two apart, when the shadow of each main and surrounding building
 * reaches the target, and encodes the answer as a file. runForecastTo calls computeForecast, which
 * takes each day's sunrise and sunset from sunriseSunset and has dayRecord scan the hours between
 * them. dayRecord asks touches at sampled times and narrows each change with boundary. touches
 * builds the shadow outline for one moment and compares it with the target, with box tests ahead
 * of the costlier ones. encodeForecast then lays out the result in the order parseForecastFile
 * reads it.
 */
#include "shadow/forecast/forecast.h"

#include "core/geometry/plane_geometry.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "core/config/syspath.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace solvane {

// Only the first mainCount and surroundingCount rows are counted, because computeForecast leaves
// rows beyond them as they were.
int ForecastResult::intervalCount() const {
    int n = 0;
    for (int k = 0; k < kForecastDays; ++k) {
        for (int i = 0; i < mainCount; ++i) n += main[i][k].count;
        for (int i = 0; i < surroundingCount; ++i) n += surrounding[i][k].count;
    }
    return n;
}

int forecastDate(int dayIndex, int& month, int& day) {
    if (dayIndex < 0 || dayIndex >= kForecastDays) return -1;
    // Index 80 gives day number 161. The loop passes the month ends 31, 59, 90, 120 and 151 and
    // stops at 181 with m = 5, so the date is month 6, day 161 - 151 = 10.
    const int c = 2 * dayIndex + 1;
    int m = 0;
    while (kCumulativeMonthDays[m] < c) ++m;
    month = m + 1;
    day = m == 0 ? c : c - kCumulativeMonthDays[m - 1];
    return 0;
}

namespace {

// The hour angle is turned from degrees to radians here. phi and the returned altitude are in
// radians, the unit of kRootTolerance.
double altitudeAt(double phi, double longitude, const SunDate& sun, double t) {
    const double h = clockHourAngle(t, longitude, sun.equationOfTime) * kPi / 180.0;
    return sunAltitudeAzimuth(phi, sun.declination, h).altitude;
}

// Regula falsi on [t0, t1]; rising: the altitude goes up through the bracket.
double findRoot(double phi, double longitude, const SunDate& sun, double t0, double t1, bool rising) {
    double f0 = altitudeAt(phi, longitude, sun, t0);
    double f1 = altitudeAt(phi, longitude, sun, t1);
    double t = t0;
    for (int evaluation = 1; evaluation <= kRootEvaluations; ++evaluation) {
        // The next time is where the straight line through (t0, f0) and (t1, f1) crosses zero.
        // Equal altitudes would divide by zero, so t0 is used then.
        t = f1 != f0 ? t0 - (t1 - t0) * f0 / (f1 - f0) : t0;
        const double v = altitudeAt(phi, longitude, sun, t);
        if (std::fabs(v) < kRootTolerance || evaluation == kRootEvaluations) break;
        // The bracket end whose altitude has the same sign as v is replaced, so the root stays
        // enclosed. In the morning a negative v moves t0, in the evening it moves t1.
        if ((v < 0) == rising) {
            t0 = t;
            f0 = v;
        } else {
            t1 = t;
            f1 = v;
        }
    }
    return t;
}

} // namespace

int sunriseSunset(double phi, double longitude, const SunDate& sun, double& sunrise, double& sunset) {
    // The negated comparisons make a NaN altitude fail the check too. The sun must be at or below
    // the horizon at 4.0 and at or above it at 7.5, which gives findRoot its change of sign.
    if (!(altitudeAt(phi, longitude, sun, kSunriseBracketStart) <= 0) ||
        !(altitudeAt(phi, longitude, sun, kSunriseBracketEnd) >= 0))
        return -1;
    sunrise = findRoot(phi, longitude, sun, kSunriseBracketStart, kSunriseBracketEnd, true);
    // By now sunrise is already written, so on -2 the caller holds a new sunrise without a new
    // sunset.
    if (!(altitudeAt(phi, longitude, sun, kSunsetBracketStart) >= 0) ||
        !(altitudeAt(phi, longitude, sun, kSunsetBracketEnd) <= 0))
        return -2;
    sunset = findRoot(phi, longitude, sun, kSunsetBracketStart, kSunsetBracketEnd, false);
    return 0;
}

ForecastTarget forecastTarget(const ShadowFigure& target) {
    ForecastTarget t;
    // The point pointer is borrowed, so the figure's points must outlive the ForecastTarget. The
    // box is worked out once here because touches compares against it at every sampled time.
    t.points = target.points;
    t.count = target.count();
    const PlaneBox b = boundingBox(t.count, t.points);
    t.xmin = b.xmin;
    t.ymin = b.ymin;
    t.xmax = b.xmax;
    t.ymax = b.ymax;
    return t;
}

namespace {

constexpr double kBoxMargin = 1e-7;

// pointInPolygon's answer without its angle sums where they are not needed. Away from the
// boundary the angle sum is 2 pi times the winding number, so a closed polygon's winding number
// decides; on or near the boundary (or for an open point list) the angle-sum test itself does.
constexpr double kNearBoundary = 1e-6;

int insidePolygon(int n, const PlanePoint* pts, PlanePoint p) {
    // A closed polygon repeats its first point at the end, so fewer than four points cannot
    // enclose an area.
    if (n < 4 || !(pts[0] == pts[n - 1])) return pointInPolygon(n, pts, p);
    int winding = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const PlanePoint a = pts[i], b = pts[i + 1];
        // A vertex at exactly p.y is treated as lying below, so an outline that passes through
        // that height at a vertex is counted once and not twice.
        const bool straddles = (a.y <= p.y) != (b.y <= p.y);
        const bool nearBox =
            p.x >= std::min(a.x, b.x) - kNearBoundary && p.x <= std::max(a.x, b.x) + kNearBoundary &&
            p.y >= std::min(a.y, b.y) - kNearBoundary && p.y <= std::max(a.y, b.y) + kNearBoundary;
        if (!straddles && !nearBox) continue;
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double px = p.x - a.x, py = p.y - a.y;
        if (nearBox) {
            const double len2 = ex * ex + ey * ey;
            // u is the nearest position on the edge, clamped to its ends. An edge of zero length
            // gives u = 0 and so the distance to a.
            const double u = std::clamp(len2 > 0.0 ? (px * ex + py * ey) / len2 : 0.0, 0.0, 1.0);
            const double dx = px - u * ex, dy = py - u * ey;
            if (dx * dx + dy * dy < kNearBoundary * kNearBoundary) return pointInPolygon(n, pts, p);
        }
        if (straddles) {
            // A positive cross means p lies left of the edge from a to b. For the square (0,0),
            // (4,0), (4,4), (0,4) and p = (1,2), the upward edge at x = 4 gives 0 * 2 - 4 * (1 -
            // 4) = 12 and adds one. The downward edge at x = 0 gives 4 and changes nothing, so the
            // winding is 1.
            const double cross = ex * py - ey * px;
            if (a.y <= p.y) {
                if (cross > 0) ++winding;
            } else if (cross < 0) {
                --winding;
            }
        }
    }
    return winding != 0 ? 1 : 0;
}

// Scratch for touches, refilled as each test needs it, which is why computeForecast can share one
// across all buildings and days. Two calls running at once would need one each.
struct Workspace {
    std::int16_t facing[kShadowMaxPoints];
    PlanePoint outline[prismOutlineCapacity(kShadowMaxPoints) + 1];
};

// The test on a counterclockwise footprint of n points.
bool touches(const PlanePoint* figure, int n, double height, const ForecastTarget& target, double phi,
             double longitude, const SunDate& sun, double t, Workspace& w) {
    if (n < 2 || target.count < 2) return false;
    const double h = clockHourAngle(t, longitude, sun.equationOfTime) * kPi / 180.0;
    const SunPosition pos = sunAltitudeAzimuth(phi, sun.declination, h);
    const double length = shadowLength(height, 0.0, std::tan(pos.altitude));
    if (length < 0) return false;
    const double a = shadowDirection(pos.azimuth);
    edgeFacing(n, figure, a, w.facing);
    int m = prismShadowOutline(n, figure, a, w.facing, length, w.outline);

    // Loop removal only takes points away or adds crossings on the outline's own edges, so an
    // outline whose raw box lies clearly apart from the target cannot touch it.
    PlaneBox raw = boundingBox(m, w.outline);
    // The margin demands a clear gap before rejecting, so that small rounding differences do not
    // drop an outline that just meets the target.
    if (raw.xmax + kBoxMargin < target.xmin || target.xmax + kBoxMargin < raw.xmin ||
        raw.ymax + kBoxMargin < target.ymin || target.ymax + kBoxMargin < raw.ymin)
        return false;
    m = removeOutlineLoops(m, w.outline);

    // Loop removal may have changed the extent, and the containment tests below rely on this box,
    // so it is measured again.
    const PlaneBox b = boundingBox(m, w.outline);
    if (!(b.xmax >= target.xmin && target.xmax >= b.xmin && b.ymax >= target.ymin && target.ymax >= b.ymin))
        return false;
    // The answer is yes when an outline edge crosses a target edge, when the target lies within
    // the outline's box and one of its vertices inside the outline, or when the outline lies within
    // the target's box and one of its vertices inside the target. The crossings, the cheapest
    // test, come first. Two segments whose boxes lie clearly apart cannot cross, so an outline
    // edge away from the target's box, and a pair of edges with separate boxes, are passed over.
    for (int i = 1; i < m; ++i) {
        const PlanePoint p = w.outline[i - 1], q = w.outline[i];
        const double pxmin = std::min(p.x, q.x) - kBoxMargin, pxmax = std::max(p.x, q.x) + kBoxMargin;
        const double pymin = std::min(p.y, q.y) - kBoxMargin, pymax = std::max(p.y, q.y) + kBoxMargin;
        if (pxmax < target.xmin || pxmin > target.xmax || pymax < target.ymin || pymin > target.ymax)
            continue;
        for (int j = 1; j < target.count; ++j) {
            const PlanePoint ta = target.points[j - 1], tb = target.points[j];
            if ((ta.x < pxmin && tb.x < pxmin) || (ta.x > pxmax && tb.x > pxmax) ||
                (ta.y < pymin && tb.y < pymin) || (ta.y > pymax && tb.y > pymax))
                continue;
            double u = 0.0;
            PlanePoint at;
            // A crossing counts only with u strictly between 0 and 1; a meeting at exactly 0 or 1
            // does not decide the answer by itself.
            if (segmentIntersection(p, q, ta, tb, u, at) && u > 0.0 && u < 1.0) return true;
        }
    }
    // No crossing was found, so what remains is one shape lying inside the other. The box
    // comparison skips the vertex tests where that containment is impossible.
    const bool targetWithin =
        target.xmin >= b.xmin && target.xmax <= b.xmax && target.ymin >= b.ymin && target.ymax <= b.ymax;
    if (targetWithin)
        for (int i = 0; i < target.count; ++i)
            if (insidePolygon(m, w.outline, target.points[i]) == 1) return true;
    const bool outlineWithin =
        b.xmin >= target.xmin && b.xmax <= target.xmax && b.ymin >= target.ymin && b.ymax <= target.ymax;
    if (outlineWithin)
        for (int i = 0; i < m; ++i)
            if (insidePolygon(target.count, target.points, w.outline[i]) == 1) return true;
    return false;
}

// Bisects [lo, hi] where the state changes; rising: not touching at lo, touching at hi.
template <typename Touch> double boundary(double lo, double hi, bool rising, Touch&& touch) {
    // Each pass halves the bracket: four passes reduce 0.5 h to 0.03125 h, and returning the
    // middle leaves an error of at most 0.015625 h, about 56 seconds. For a rising change at 9.3
    // in [9.0, 9.5] the bracket shrinks to [9.28125, 9.3125] and 9.296875 is returned.
    for (int i = 0; i < kBoundaryBisections; ++i) {
        const double m = (lo + hi) / 2.0;
        if (touch(m) == rising)
            hi = m;
        else
            lo = m;
    }
    return (lo + hi) / 2.0;
}

template <typename Touch> ForecastRecord dayRecord(double tStart, double tEnd, Touch&& touch) {
    ForecastRecord r;
    double t = tStart;
    double start = tStart;
    if (!touch(t)) {
        for (;;) {
            t += kScanStep;
            if (t >= tEnd) return r;
            if (touch(t)) break;
        }
        start = boundary(t - kScanStep, t, true, touch);
    }
    for (;;) {
        // Inside an interval: find its end.
        double end = tEnd;
        bool last = false;
        for (;;) {
            t += kScanStep;
            // tEnd itself is not sampled. An interval still open there ends at tEnd, and last
            // stops the search for another.
            if (t >= tEnd) {
                last = true;
                break;
            }
            if (!touch(t)) {
                end = boundary(t - kScanStep, t, false, touch);
                break;
            }
        }
        r.intervals[r.count++] = ForecastInterval{start, end};
        // The cap is tested right after the append, because one more append would write past
        // intervals. Later contacts of that day are dropped.
        if (last || r.count == kForecastMaxIntervals) return r;
        // Outside: find the next start.
        for (;;) {
            t += kScanStep;
            if (t >= tEnd) return r;
            if (touch(t)) break;
        }
        start = boundary(t - kScanStep, t, true, touch);
    }
}

} // namespace

bool shadowTouchesTarget(const ShadowFigure& building, double height, const ForecastTarget& target,
                         double phi, double longitude, const SunDate& sun, double t) {
    Workspace w;
    PlanePoint ccw[kShadowMaxPoints];
    // Points beyond kShadowMaxPoints are ignored, which keeps the copy within ccw and the
    // Workspace buffers.
    const int n = std::clamp(building.count(), 0, kShadowMaxPoints);
    // touches expects a counterclockwise footprint. This turns it on every call, whereas
    // computeForecast does so once per building and calls touches directly.
    counterclockwiseCopy(n, building.points, ccw);
    return touches(ccw, n, height, target, phi, longitude, sun, t, w);
}

int computeForecast(const ShadowStudy& study, ForecastResult& result) {
    const ShadowSettings& s = study.settings;
    if (s.targetSet < 1) return kForecastNoTarget;
    const ForecastTarget target = forecastTarget(study.target);
    const double phi = s.latitude * kPi / 180.0;
    const double lon = s.longitude;
    // The clamped counts bound the loops below, and with them the indexes into feet and into the
    // result's rows.
    result.mainCount = std::clamp<int>(s.mainCount, 0, kShadowMaxBuildings);
    result.surroundingCount = std::clamp<int>(s.surroundingCount, 0, kShadowMaxBuildings);
    Workspace w;
    // The footprints turned counterclockwise once, for the shadow rules.
    struct Footprint {
        PlanePoint points[kShadowMaxPoints];
        int count = 0;
        double height = 0.0;
    };
    // Main footprints start at slot 0 and surrounding ones at slot kShadowMaxBuildings, whatever
    // the counts are.
    std::unique_ptr<Footprint[]> feet(new (std::nothrow) Footprint[2 * kShadowMaxBuildings]);
    if (!feet) return kForecastNoMemory;
    auto prepare = [&](Footprint& f, const ShadowFigure& building, double height) {
        f.count = std::clamp(building.count(), 0, kShadowMaxPoints);
        f.height = height;
        counterclockwiseCopy(f.count, building.points, f.points);
    };
    for (int i = 0; i < result.mainCount; ++i) prepare(feet[i], study.main[i], s.mainHeights[i]);
    for (int i = 0; i < result.surroundingCount; ++i)
        prepare(feet[kShadowMaxBuildings + i], study.surrounding[i], s.surroundingHeights[i]);
    for (int k = 0; k < kForecastDays; ++k) {
        int month = 0, day = 0;
        forecastDate(k, month, day);
        SunDate sun;
        sunForDate(month, day, sun);
        double rise = 12.0, set = 12.0;
        result.sunStatus[k] = sunriseSunset(phi, lon, sun, rise, set);
        // sunriseSunset may have written one of the two times. Setting both to 12 keeps sunrise <=
        // sunset, which parseForecastFile demands of every day.
        if (result.sunStatus[k] < 0) rise = set = 12.0;
        result.sunrise[k] = rise;
        result.sunset[k] = set;
        auto record = [&](const Footprint& f) {
            if (result.sunStatus[k] < 0) return ForecastRecord{};
            auto touch = [&](double t) {
                return touches(f.points, f.count, f.height, target, phi, lon, sun, t, w);
            };
            // The brackets put sunrise at 7.5 or earlier and sunset at 16 or later, so the scan
            // runs at least from 7.75 to 15.75. The margin keeps it away from the horizon, where
            // the tangent of the altitude nears zero.
            return dayRecord(rise + kScanMargin, set - kScanMargin, touch);
        };
        for (int i = 0; i < result.mainCount; ++i) result.main[i][k] = record(feet[i]);
        for (int i = 0; i < result.surroundingCount; ++i)
            result.surrounding[i][k] = record(feet[kShadowMaxBuildings + i]);
    }
    return 0;
}

// Two main and three surrounding buildings take 2928 + 4 + 2 * 24888 + 4 + 3 * 24888 = 127376
// bytes.
std::string encodeForecast(const ForecastResult& r) {
    ByteWriter w;
    for (double v : r.sunrise) w.f64(v);
    for (double v : r.sunset) w.f64(v);
    auto records = [&w](int count, const ForecastRecord(*set)[kForecastDays]) {
        w.i32(count);
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < kForecastDays; ++k) {
                const ForecastRecord& rec = set[i][k];
                for (int j = 0; j < kForecastMaxIntervals; ++j) {
                    // Only the valid intervals carry values; the rest are written as zero.
                    const bool valid = j < rec.count;
                    w.f64(valid ? rec.intervals[j].start : 0.0);
                    w.f64(valid ? rec.intervals[j].end : 0.0);
                }
                w.i32(rec.count);
                // Four filler bytes after the count bring the record to 8 * 16 + 4 + 4 = 136
                // bytes. readBuilding skips them.
                w.zeros(4);
            }
    };
    records(r.mainCount, r.main);
    records(r.surroundingCount, r.surrounding);
    return w.data();
}

int runForecastTo(const std::string& path, ForecastResult* out) {
    std::unique_ptr<ForecastResult> own;
    ForecastResult* result = out;
    if (!result) {
        // The records alone take 2 * kShadowMaxBuildings * 24888 bytes, so the result goes on the
        // heap and not on the stack.
        own.reset(new (std::nothrow) ForecastResult());
        if (!own) return kForecastNoMemory;
        result = own.get();
    }
    const int rc = computeForecast(shadowStudy(), *result);
    // A failed computation returns before path is touched, so an earlier file there stays as it
    // was.
    if (rc < 0) return rc;
    return writeFileAtomically(path, encodeForecast(*result)) < 0 ? kForecastWriteFailed : 0;
}

int runForecast() {
    // forecastFileOfPathFile forms its path in the same way for the reading side, so the two must
    // change together.
    return runForecastTo(joinPath(workDirectory(), kForecastFileName));
}

} // namespace solvane
