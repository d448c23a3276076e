/*
 * Turns tables of geographic points and a seed into a model of land in plane metres, x to the east
 * and y to the north. The constructor runs the build steps once in a fixed order, each reading
 * what earlier ones stored: lines of rivers, rails and roads first, then the border ring, the
 * terrain grids, and last a warped lattice of cells grouped into town blocks. After that the const
 * queries answer for a point (height, municipality, density) or for a lattice cell or edge (cover,
 * road, block). Random choices come from hashes, noise or generators derived from the seed, so the
 * order of generator draws is part of the result.
 */
#include "tools/datagen/geography.h"

#include "platform/text.h"
#include "tools/datagen/catalog.h"
#include "tools/datagen/geography_data.h"
#include "tools/datagen/names.h"
#include "tools/datagen/rng.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace solvane::datagen {
namespace {

// Transverse Mercator (Gauss-Krueger) series on the Bessel ellipsoid, zone IX.
constexpr double kA = 6377397.155;
// Inverse flattening; the eccentricities in Ellipsoid are derived from it and from kA, the
// semi-major axis in metres.
constexpr double kInvF = 299.152813;
// Coefficients of the meridian arc series in arcOf. They belong to this ellipsoid, so they must
// change together with kA and kInvF.
constexpr double kCa = 1.005037306045518, kCb = 0.005047849237799, kCc = 1.0563786819e-05,
                 kCd = 2.0633321e-08, kCe = 3.8853e-11, kCf = 7e-14;
// Scale on the central meridian; planeOf multiplies by it and latLonOf divides by it.
constexpr double kM0 = 0.9999;
// Central meridian in radians, about 139.8333 degrees. Points west of it get a negative x.
constexpr double kLambda0 = 2.4405520707;
// Arc from the equator to the origin of y, already multiplied by kM0. That is why planeOf
// subtracts it after scaling and latLonOf adds it before dividing.
constexpr double kOriginArc = 3984747.539;
constexpr double kDeg = 3.14159265358979 / 180.0;

// Derived constants: e2 is the squared first eccentricity, ep the second eccentricity (not
// squared), and c the polar radius of curvature, from which both curvature radii follow by
// dividing by powers of sqrt(1 + n2).
struct Ellipsoid {
    double e2, ep, c;
    Ellipsoid() {
        double e = std::sqrt(2 * kInvF - 1) / kInvF;
        e2 = e * e;
        ep = std::sqrt(2 * kInvF - 1) / (kInvF - 1);
        c = kA * std::sqrt(ep * ep + 1);
    }
};
// The function-local static is built on first use, so the constants do not depend on the
// initialisation order of other globals.
const Ellipsoid& ell() {
    static const Ellipsoid e;
    return e;
}

// Length of the meridian from the equator to phi in metres, unscaled; phi is in radians.
double arcOf(double phi) {
    return kA * (1 - ell().e2) *
           (kCa * phi - kCb / 2 * std::sin(2 * phi) + kCc / 4 * std::sin(4 * phi) -
            kCd / 6 * std::sin(6 * phi) + kCe / 8 * std::sin(8 * phi) - kCf / 10 * std::sin(10 * phi));
}

std::string sj(const char* utf8) {
    return toCp932(utf8);
}

} // namespace

// Forward projection: the meridian arc plus series in dl, the longitude difference from the
// central meridian in radians. The series is only good near that meridian. For example 35.68 N,
// 139.70 E lies 0.1333 degrees west of it and comes out at an x of about -12 km.
P planeOf(double latDeg, double lonDeg) {
    double phi = latDeg * kDeg, dl = lonDeg * kDeg - kLambda0;
    double t = std::tan(phi), c = std::cos(phi), s = std::sin(phi);
    double n2 = std::pow(ell().ep * c, 2);
    double N = ell().c / std::sqrt(1 + n2);
    double X =
        kM0 * (arcOf(phi) +
               N / 2 * s * c * dl * dl * (1 + dl * dl * c * c * (5 - t * t + 9 * n2 + 4 * n2 * n2) / 12) +
               N / 720 * s * std::pow(c, 5) * (61 - 58 * t * t + t * t * t * t) * std::pow(dl, 6)) -
        kOriginArc;
    double Y = kM0 * N * c * dl *
               (1 + dl * dl * c * c * (1 - t * t + n2) / 6 +
                std::pow(dl, 4) * std::pow(c, 4) * (5 - 18 * t * t + t * t * t * t) / 120);
    // The local X is the northing and Y the easting, as in the survey convention; P holds the
    // easting first, hence the swap.
    return {Y, X};
}

// Inverse of planeOf. It first finds the latitude whose meridian arc equals the scaled northing,
// then corrects it for the distance from the central meridian with a series in y, the unscaled
// easting.
void latLonOf(P p, double& latDeg, double& lonDeg) {
    double b = (p.y + kOriginArc) / kM0;
    double phi = b / kA;
    // arcOf has no closed inverse, so phi is corrected by the remaining arc error over kA until
    // the step is at most 1e-11 radians, well under a millimetre on the ground. The limit of 16
    // rounds guarantees an end.
    for (int i = 0; i < 16; ++i) {
        double d = (b - arcOf(phi)) / kA;
        if (std::fabs(d) <= 1e-11) break;
        phi += d;
    }
    double y = p.x / kM0, t = std::tan(phi), c = std::cos(phi);
    double n2 = std::pow(ell().ep * c, 2);
    double N = ell().c / std::sqrt(1 + n2);
    // M is the radius of curvature along the meridian and N the one across it; the latitude term
    // needs both, the longitude term only N.
    double M = ell().c / std::pow(std::sqrt(1 + n2), 3);
    double lat =
        phi - y * y * t / (2 * M * N) +
        std::pow(y, 4) * t * (5 + 3 * t * t + n2 - 9 * t * t * n2 - 4 * n2 * n2) / (24 * M * std::pow(N, 3));
    double lon =
        kLambda0 + y / (N * c) *
                       (1 - y * y * (1 + 2 * t * t + n2) / (6 * N * N) +
                        std::pow(y, 4) * (5 + 28 * t * t + 24 * std::pow(t, 4)) / (120 * std::pow(N, 4)));
    latDeg = lat / kDeg;
    lonDeg = lon / kDeg;
}

// How much of the station widening applies at an arc position: 1 up to 90 m from a station, 0 from
// 140 m on, and 0.5 at 115 m. The largest value is taken, not the sum, so two close stations do
// not widen the track twice.
double Corridor::stationBump(double arc) const {
    double best = 0;
    for (const Station& s : stations) {
        double d = std::fabs(arc - s.arc);
        if (d < 140) best = std::max(best, 1 - smoothstep(90, 140, d));
    }
    return best;
}

// Half width in metres at a distance along the centre line. The change grows with the square of
// the position: from 10 at the start to 50 at the end, the midpoint has 10 + 40 * 0.25 = 20.
double Corridor::halfWidthAt(double arc) const {
    // A corridor without arcs or without length uses its start width instead of dividing by zero.
    double total = arcs.empty() ? 0 : arcs.back();
    double t = total > 0 ? std::clamp(arc / total, 0.0, 1.0) : 0.0;
    // Rivers widen mostly in their lower course.
    double w = halfWidth + (halfWidthEnd - halfWidth) * t * t;
    if (stationExtra > 0) w += stationExtra * stationBump(arc);
    return w;
}

// Water level at an arc position, linear between the stored levels and constant beyond the first
// and last. The list must be in ascending arc order; an empty list gives 0.
double Corridor::bedAt(double arc) const {
    if (beds.empty()) return 0;
    if (arc <= beds.front().first) return beds.front().second;
    for (size_t i = 0; i + 1 < beds.size(); ++i)
        if (arc <= beds[i + 1].first) {
            // Two levels at the same arc have no span, so the first is used instead of dividing by
            // zero.
            double span = beds[i + 1].first - beds[i].first;
            double t = span > 0 ? (arc - beds[i].first) / span : 0;
            return beds[i].second + (beds[i + 1].second - beds[i].second) * t;
        }
    return beds.back().second;
}

Geography::Geography(std::uint64_t seed) : seed_(seed) {
    // The mesh grid: 42 x 27 meshes of 2 km x 1.5 km; the lattice reaches a little beyond.
    extent_ = {-77000, -56000, 7000, -15500};
    // The order matters. The outline follows river centre lines, so corridors come first. The
    // plateau uses the grid size set by buildValleys. The lattice asks for municipality, park,
    // water and elevation of each cell, so all of those must be ready, and buildChomes regroups
    // what the lattice stored.
    buildCorridors();
    buildOutline();
    fitOutlineToCatalog();
    buildMunicipalities();
    buildParks();
    buildSegmentIndex();
    buildValleys();
    buildPlateau();
    buildLattice();
    buildChomes();
}

// ---- Outline ----

void Geography::buildOutline() {
    using namespace data;
    // Runs of river-border edges follow the river's own centre line.
    auto riverFor = [&](P a) -> const Corridor* {
        const Corridor* best = nullptr;
        // The starting distance is also the limit: a point 200 m or more from each river centre
        // line gets no river.
        double bd = 200;
        for (const Corridor& c : corridors_) {
            if (c.kind != CorridorKind::River) continue;
            double d = distanceToLine(c.centre, a);
            if (d < bd) {
                bd = d;
                best = &c;
            }
        }
        return best;
    };
    // Only the land borders draw from this generator, in outline order. Changing the number of
    // draws for one edge changes the shape of the land borders after it.
    Rng rng(hashInts(seed_, 7001));
    for (int i = 0; i < kOutlineCount; ++i) {
        const OutlinePoint& a = kOutline[i];
        // The ring closes from the last point to the first, and the kind stored at a point
        // describes the edge that starts there. outline_ and outlineKinds_ must therefore grow in
        // step.
        const OutlinePoint& b = kOutline[(i + 1) % kOutlineCount];
        P pa = planeOf(a.lat, a.lon), pb = planeOf(b.lat, b.lon);
        if (a.kind == 2) {
            const Corridor* r = riverFor(pa);
            const Corridor* r2 = riverFor(pb);
            // Both ends must belong to the same river. Otherwise the edge falls through below and
            // becomes one straight line, still of kind 2.
            if (r && r == r2) {
                // Positions of both ends along the centre line. sb may be smaller than sa when the
                // border runs against the river; the signed difference below handles both
                // directions.
                double sa = 0, sb = 0;
                distanceToLine(r->centre, pa, &sa);
                distanceToLine(r->centre, pb, &sb);
                outline_.push_back(pointAt(r->centre, sa));
                outlineKinds_.push_back(2);
                // One point about every 20 m: 350 m of river gives 17 steps and so 16 points
                // between the ends. Under 20 m there are no steps, and the loop, with its division
                // by steps, does not run. The end point is left to the next edge.
                int steps = static_cast<int>(std::fabs(sb - sa) / 20.0);
                for (int k = 1; k < steps; ++k) {
                    outline_.push_back(pointAt(r->centre, sa + (sb - sa) * k / steps));
                    outlineKinds_.push_back(2);
                }
                continue;
            }
        }
        outline_.push_back(pa);
        outlineKinds_.push_back(a.kind);
        if (a.kind == 0) {
            // A land border wanders: midpoint displacement down to about 40 m.
            std::vector<P> seg{pa, pb};
            // The first midpoints may move by a tenth of the edge length. Each round halves the
            // pieces and scales the reach by 0.55, so 1000 m starts with 100 m, then 55 m, then
            // about 30 m.
            double amp = distance(pa, pb) * 0.10;
            // Only the first piece is measured and stands for the rest, since each round splits
            // them all.
            while (distance(seg[0], seg[1]) > 40) {
                std::vector<P> next;
                for (size_t k = 0; k + 1 < seg.size(); ++k) {
                    P m = lerp(seg[k], seg[k + 1], 0.5);
                    P n = perpLeft(normalized(seg[k + 1] - seg[k]));
                    next.push_back(seg[k]);
                    next.push_back(m + n * (rng.uniform(-1, 1) * amp));
                }
                next.push_back(seg.back());
                seg.swap(next);
                amp *= 0.55;
            }
            // Both ends are skipped: the first is already stored as pa and the last is the start
            // of the next edge.
            for (size_t k = 1; k + 1 < seg.size(); ++k) {
                outline_.push_back(seg[k]);
                outlineKinds_.push_back(0);
            }
        }
    }
    // The index is needed at once, because fitOutlineToCatalog passes this object to
    // chooseMeshCells and insideOutline answers from the index.
    indexOutline();
    for (int i = 0; i < kOkutamaLakeCount; ++i) {
        if (lakes_.empty()) lakes_.emplace_back();
        lakes_[0].push_back(planeOf(kOkutamaLake[i].lat, kOkutamaLake[i].lon));
    }
    // Chaikin corner cutting in three rounds turns the coarse table polygon into a smooth shore.
    lakes_[0] = chaikin(lakes_[0], 3);
}

// Replaces the outline by one fitted to the rectangles of the chosen mesh cells. When the fit
// reports failure the outline and its index stay as they were.
void Geography::fitOutlineToCatalog() {
    std::vector<Rect> meshes;
    for (const MeshCell& c : chooseMeshCells(*this)) meshes.push_back(meshCellRect(c));
    std::vector<P> fitted;
    std::vector<int> kinds;
    if (!fitOutlineToMeshes(outline_, outlineKinds_, meshes, fitted, kinds)) return;
    outline_ = std::move(fitted);
    outlineKinds_ = std::move(kinds);
    // The coast list and the bands hold positions in the old ring, so they must be rebuilt
    // whenever outline_ changes.
    indexOutline();
}

// Sorts the edges into horizontal bands by the y range they span, so that insideOutline tests one
// band instead of the whole ring. Both lists are reset first, as this runs more than once.
void Geography::indexOutline() {
    outlineBounds_ = boundsOf(outline_);
    coastSegs_.clear();
    for (size_t k = 0; k < outline_.size(); ++k)
        if (outlineKinds_[k] == 1) coastSegs_.push_back(static_cast<int>(k));
    int bands = static_cast<int>((outlineBounds_.y1 - outlineBounds_.y0) / bandHeight_) + 1;
    outlineBands_.assign(bands, {});
    for (size_t k = 0; k < outline_.size(); ++k) {
        P a = outline_[k], b = outline_[(k + 1) % outline_.size()];
        // An edge is listed in each band it touches. With bands of 200 m, an edge from 250 to 520
        // above the lower bound goes into bands 1 and 2.
        int b0 = static_cast<int>((std::min(a.y, b.y) - outlineBounds_.y0) / bandHeight_);
        int b1 = static_cast<int>((std::max(a.y, b.y) - outlineBounds_.y0) / bandHeight_);
        for (int q = std::max(0, b0); q <= std::min(bands - 1, b1); ++q)
            outlineBands_[q].push_back(static_cast<int>(k));
    }
}

// Even-odd test: counts the edges crossed by a ray from p towards larger x. An edge that can cross
// at this height is in the band of p, so one band is enough.
bool Geography::insideOutline(P p) const {
    if (!outlineBounds_.contains(p)) return false;
    int band = std::min(static_cast<int>((p.y - outlineBounds_.y0) / bandHeight_),
                        static_cast<int>(outlineBands_.size()) - 1);
    bool in = false;
    size_t n = outline_.size();
    for (int k : outlineBands_[band]) {
        const P& a = outline_[k];
        const P& b = outline_[(k + 1) % n];
        // The two strict comparisons count a vertex at the height of p for only one of its edges,
        // and they reject horizontal edges, which also keeps b.y - a.y from being zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

bool Geography::isSea(P p) const {
    // Land wins, so the rough line below only has to sort points outside the outline.
    if (insideOutline(p)) return false;
    // South-east of the shore between the Tama and the Edogawa mouths.
    P a = planeOf(35.533, 139.775), b = planeOf(35.640, 139.868);
    // The line runs north-east, so a negative cross product means its south-east side. The bound
    // on x keeps points far to the west, which can also lie right of the extended line, from
    // counting as sea.
    return cross(b - a, p - a) < 0 && p.x > a.x - 2000;
}

// ---- Municipalities ----

void Geography::buildMunicipalities() {
    using namespace data;
    for (int i = 0; i < kMunicipalityCount; ++i) {
        const MuniDef& d = kMunicipalities[i];
        Municipality m;
        m.code = d.code;
        m.name = sj(d.name);
        // The numbers in the table are cast directly, so they must follow the order of MuniKind.
        m.kind = static_cast<MuniKind>(d.kind);
        m.seed = planeOf(d.lat, d.lon);
        // An area of 10 km2 gives 250000, a reach of 500 m.
        m.weight = 0.025 * d.areaKm2 * 1e6; // squared reach in the power partition
        munis_.push_back(m);
    }
}

// Index of the municipality at p, or -1 outside the outline. The outline is tested with p itself,
// while the choice uses a copy shifted by noise at two scales, so inner borders wander but the
// outer border does not move.
int Geography::municipalityAt(P p) const {
    if (!insideOutline(p)) return -1;
    P q{p.x + 420 * valueNoise(seed_ + 21, p.x / 3200, p.y / 3200) +
            90 * valueNoise(seed_ + 22, p.x / 700, p.y / 700),
        p.y + 420 * valueNoise(seed_ + 23, p.x / 3200, p.y / 3200) +
            90 * valueNoise(seed_ + 24, p.x / 700, p.y / 700)};
    int best = -1;
    double bd = std::numeric_limits<double>::max();
    for (size_t i = 0; i < munis_.size(); ++i) {
        P dv = q - munis_[i].seed;
        // Squared distance minus weight, so a larger municipality reaches further. One 2000 m away
        // with weight 250000 scores 3750000 and beats one 1950 m away with weight 0, which scores
        // 3802500. The score may be negative.
        double d = dot(dv, dv) - munis_[i].weight;
        if (d < bd) {
            bd = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// ---- Corridors ----

namespace {
// Fills arcs with the running length at each centre point, starting at 0, and the bounds. It must
// run again if centre changes, because widths, beds and the segment index rely on arcs matching
// centre point for point.
void finishCorridor(Corridor& c) {
    c.arcs.resize(c.centre.size());
    double s = 0;
    for (size_t i = 0; i < c.centre.size(); ++i) {
        if (i) s += distance(c.centre[i - 1], c.centre[i]);
        c.arcs[i] = s;
    }
    c.bounds = boundsOf(c.centre);
}
} // namespace

// Stores rivers and canals, then rails, then main roads. Their positions in corridors_ are the
// numbers kept in each SegmentRef, so corridors must not be removed or reordered once
// buildSegmentIndex has run.
void Geography::buildCorridors() {
    using namespace data;
    for (int r = 0; r < kRiverCount; ++r) {
        const RiverDef& d = kRivers[r];
        Corridor c;
        c.kind = d.canal ? CorridorKind::Canal : CorridorKind::River;
        c.name = sj(d.name);
        Line controls;
        for (int k = 0; k < d.count; ++k) controls.push_back(planeOf(d.points[k].lat, d.points[k].lon));
        c.centre = resample(splineThrough(controls, 10), 10);
        c.halfWidth = d.halfWidthStart;
        c.halfWidthEnd = d.halfWidthEnd;
        c.valleyWidth = d.valleyWidth;
        finishCorridor(c);
        // The levels are given at the control points, so each point is projected onto the finished
        // centre line to get its arc. The table has to list the points along the course, as bedAt
        // expects ascending arcs.
        for (int k = 0; k < d.count; ++k) {
            double arc = 0;
            distanceToLine(c.centre, controls[k], &arc);
            c.beds.emplace_back(arc, d.points[k].bed);
        }
        corridors_.push_back(std::move(c));
    }
    // Labelled stations of the rail lines handled so far, kept across lines so that transfers can
    // be found.
    std::vector<std::pair<P, std::string>> placed;
    for (int r = 0; r < kRailCount; ++r) {
        const RailDef& d = kRails[r];
        Corridor c;
        c.kind = CorridorKind::Rail;
        c.name = sj(d.name);
        c.jr = d.jr != 0;
        c.railKind = d.kind;
        Line controls;
        for (int k = 0; k < d.count; ++k) controls.push_back(planeOf(d.stations[k].lat, d.stations[k].lon));
        // A loop line gets a closed spline, so that its end meets its start.
        if (d.loop) {
            c.centre = resample(splineClosed(controls, 8), 8);
        } else {
            c.centre = resample(splineThrough(controls, 8), 8);
        }
        // Half widths in metres by rail kind. With the station widening below, a kind 0 line grows
        // from 10 to 34 at a station.
        c.halfWidth = c.halfWidthEnd = d.kind == 1 ? 5 : 10;
        c.stationExtra = d.kind == 0 ? 24 : (d.kind == 2 ? 8 : 3);
        finishCorridor(c);
        for (int k = 0; k < d.count; ++k) {
            // An entry without a name only shapes the line and makes no station.
            if (!d.stations[k].name[0]) continue;
            Station st;
            st.name = sj(d.stations[k].name);
            distanceToLine(c.centre, controls[k], &st.arc);
            P pos = pointAt(c.centre, st.arc);
            // A station already placed nearby under the same name (a transfer) is labelled once.
            for (const auto& [q, n] : placed)
                if (n == st.name && distance(q, pos) < 600) st.labelled = false;
            // Only labelled stations are remembered. The unlabelled ones are still stored in the
            // corridor and still widen the track and count as commerce centres.
            if (st.labelled) placed.emplace_back(pos, st.name);
            c.stations.push_back(st);
        }
        corridors_.push_back(std::move(c));
    }
    for (int r = 0; r < kRoadCount; ++r) {
        const RoadDef& d = kRoads[r];
        Corridor c;
        c.kind = CorridorKind::MainRoad;
        c.name = sj(d.name);
        Line controls;
        for (int k = 0; k < d.count; ++k) controls.push_back(planeOf(d.points[k].lat, d.points[k].lon));
        c.centre = resample(splineThrough(controls, 10), 10);
        c.halfWidth = c.halfWidthEnd = d.halfWidth;
        finishCorridor(c);
        corridors_.push_back(std::move(c));
    }
    for (int i = 0; i < kEscarpmentCount; ++i)
        escarpment_.push_back(planeOf(kEscarpment[i].lat, kEscarpment[i].lon));
    // The table points serve as controls and are then replaced by the smooth line. buildPlateau
    // needs them listed from north to south.
    escarpment_ = resample(splineThrough(escarpment_, 50), 50);

    // Commercial centres: the big ones, then every station.
    struct C {
        double lat, lon, r, w;
    };
    static const C centres[] = {
        {35.684, 139.765, 1300, 1.0}, {35.671, 139.765, 700, 1.0}, {35.690, 139.697, 900, 1.0},
        {35.659, 139.701, 700, 0.95}, {35.730, 139.711, 700, 0.9}, {35.711, 139.776, 500, 0.8},
        {35.628, 139.739, 600, 0.85}, {35.663, 139.731, 500, 0.8}, {35.699, 139.771, 450, 0.75},
        {35.697, 139.814, 350, 0.65}, {35.749, 139.805, 350, 0.6}, {35.703, 139.580, 400, 0.7},
        {35.698, 139.414, 600, 0.8},  {35.656, 139.339, 500, 0.7}, {35.542, 139.446, 450, 0.7},
        {35.706, 139.666, 350, 0.6},  {35.562, 139.716, 400, 0.6}, {35.672, 139.480, 350, 0.6},
        {35.652, 139.544, 300, 0.5},  {35.625, 139.424, 400, 0.6}, {35.790, 139.258, 220, 0.45},
        {35.778, 139.721, 300, 0.5},  {35.620, 139.729, 350, 0.6}, {35.664, 139.761, 350, 0.9},
        {35.690, 139.690, 500, 0.95}, {35.655, 139.790, 450, 0.6}, {35.630, 139.790, 500, 0.6},
    };
    // Position, radius and weight live in three parallel arrays, so each centre must add one entry
    // to all of them.
    for (const C& c : centres) {
        commerceCentres_.push_back(planeOf(c.lat, c.lon));
        commerceRadius_.push_back(c.r);
        commerceWeight_.push_back(c.w);
    }
    for (const Corridor& c : corridors_)
        for (const Station& s : c.stations) {
            commerceCentres_.push_back(pointAt(c.centre, s.arc));
            // Only rail corridors have stations, so railKind is meaningful here. Kind 0 stations
            // get a wider and stronger centre than the other kinds.
            commerceRadius_.push_back(c.railKind == 0 ? 220 : 120);
            commerceWeight_.push_back(c.railKind == 0 ? 0.55 : 0.35);
        }
    for (int i = 0; i < kPeakCount; ++i) {
        Peak p;
        p.name = sj(kPeaks[i].name);
        p.pos = planeOf(kPeaks[i].lat, kPeaks[i].lon);
        p.height = kPeaks[i].height;
        peaks_.push_back(p);
    }
    for (int i = 0; i < kLandmarkCount; ++i) {
        Landmark l;
        l.name = sj(kLandmarks[i].name);
        l.pos = planeOf(kLandmarks[i].lat, kLandmarks[i].lon);
        l.kind = kLandmarks[i].kind;
        landmarks_.push_back(l);
    }
}

void Geography::buildParks() {
    using namespace data;
    for (int i = 0; i < kParkCount; ++i) {
        const ParkDef& d = kParks[i];
        Park p;
        p.name = sj(d.name);
        p.kind = d.kind;
        P c = planeOf(d.lat, d.lon);
        double rot = d.rotDeg * kDeg;
        // Each park is a ring of 48 points on an ellipse whose radius is varied by noise.
        for (int k = 0; k < 48; ++k) {
            double a = 2 * 3.14159265358979 * k / 48;
            // The noise is sampled on a circle, not by angle, so its value returns to the start
            // after a full turn and the ring closes without a jump. The park index in the seed
            // gives each park its own shape.
            double wobble = 1 + 0.12 * valueNoise(seed_ + 900 + i, std::cos(a) * 2, std::sin(a) * 2);
            // The radii are applied before the rotation, so rx and ry are measured along the
            // park's own axes; a positive angle turns counter-clockwise.
            P e{std::cos(a) * d.rx * wobble, std::sin(a) * d.ry * wobble};
            p.ring.push_back(
                c + P{e.x * std::cos(rot) - e.y * std::sin(rot), e.x * std::sin(rot) + e.y * std::cos(rot)});
        }
        p.bounds = boundsOf(p.ring);
        parks_.push_back(std::move(p));
    }
}

// ---- Spatial index of corridor segments ----

void Geography::buildSegmentIndex() {
    // Puts each centre line segment into every bucket its widened rectangle touches. A query for a
    // single point therefore still finds each corridor whose strip can cover that point.
    bnx_ = static_cast<int>(std::ceil((extent_.x1 - extent_.x0) / bucket_)) + 1;
    bny_ = static_cast<int>(std::ceil((extent_.y1 - extent_.y0) / bucket_)) + 1;
    buckets_.assign(static_cast<size_t>(bnx_) * bny_, {});
    for (size_t ci = 0; ci < corridors_.size(); ++ci) {
        const Corridor& c = corridors_[ci];
        // The widest the corridor can get anywhere, station widening included, plus 2 m of slack.
        // If halfWidthAt could exceed this, segmentsNear would miss segments.
        double w = std::max(c.halfWidth, c.halfWidthEnd) + c.stationExtra + 2;
        for (size_t k = 0; k + 1 < c.centre.size(); ++k) {
            Rect r = boundsOf({c.centre[k], c.centre[k + 1]}).expanded(w);
            int bx0 = std::max(0, static_cast<int>((r.x0 - extent_.x0) / bucket_));
            int bx1 = std::min(bnx_ - 1, static_cast<int>((r.x1 - extent_.x0) / bucket_));
            int by0 = std::max(0, static_cast<int>((r.y0 - extent_.y0) / bucket_));
            int by1 = std::min(bny_ - 1, static_cast<int>((r.y1 - extent_.y0) / bucket_));
            for (int by = by0; by <= by1; ++by)
                for (int bx = bx0; bx <= bx1; ++bx)
                    buckets_[static_cast<size_t>(by) * bnx_ + bx].push_back(
                        {static_cast<int>(ci), static_cast<int>(k)});
        }
    }
}

// Candidates only: the segments of all buckets that r touches, so callers must still measure the
// distance. A rectangle off the grid gives an empty list.
std::vector<SegmentRef> Geography::segmentsNear(const Rect& r) const {
    std::vector<SegmentRef> out;
    int bx0 = std::max(0, static_cast<int>(std::floor((r.x0 - extent_.x0) / bucket_)));
    int bx1 = std::min(bnx_ - 1, static_cast<int>(std::floor((r.x1 - extent_.x0) / bucket_)));
    int by0 = std::max(0, static_cast<int>(std::floor((r.y0 - extent_.y0) / bucket_)));
    int by1 = std::min(bny_ - 1, static_cast<int>(std::floor((r.y1 - extent_.y0) / bucket_)));
    for (int by = by0; by <= by1; ++by)
        for (int bx = bx0; bx <= bx1; ++bx)
            for (const SegmentRef& s : buckets_[static_cast<size_t>(by) * bnx_ + bx]) out.push_back(s);
    // A segment appears once per bucket it was put into. Sorting brings the copies together for
    // unique and gives callers an order independent of the bucket layout.
    std::sort(out.begin(), out.end(), [](const SegmentRef& a, const SegmentRef& b) {
        return a.corridor != b.corridor ? a.corridor < b.corridor : a.index < b.index;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const SegmentRef& a, const SegmentRef& b) {
                              return a.corridor == b.corridor && a.index == b.index;
                          }),
              out.end());
    return out;
}

// Index of the river or canal whose water covers p, or -1 when p is on none. The outputs are
// written only on a hit; distanceOut is measured from the centre line, not from the bank.
int Geography::nearestWater(P p, double maxDistance, double* distanceOut, double* arcOut) const {
    int best = -1;
    double bd = maxDistance;
    for (const SegmentRef& s : segmentsNear(Rect{p.x, p.y, p.x, p.y}.expanded(maxDistance))) {
        const Corridor& c = corridors_[s.corridor];
        if (c.kind != CorridorKind::River && c.kind != CorridorKind::Canal) continue;
        P a = c.centre[s.index], b = c.centre[s.index + 1];
        P ab = b - a;
        double l2 = dot(ab, ab);
        double t = l2 > 0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
        double d = distance(p, a + ab * t);
        double arc = c.arcs[s.index] + t * std::sqrt(l2);
        // The value compared is the distance from the bank, negative inside the water, so the
        // deepest cover wins: 30 m off the centre of a river with half width 50 gives -20 and
        // beats 5 m off a canal with half width 12, which gives -7.
        if (d < c.halfWidthAt(arc) && d - c.halfWidthAt(arc) < bd) {
            bd = d - c.halfWidthAt(arc);
            best = s.corridor;
            if (distanceOut) *distanceOut = d;
            if (arcOut) *arcOut = arc;
        }
    }
    return best;
}

// ---- Terrain ----

void Geography::buildValleys() {
    // Grid nodes every vstep_ metres. The extra nodes let the last cell in each direction reach
    // past the extent, so elevation finds four nodes for points up to the edge.
    vnx_ = static_cast<int>((extent_.x1 - extent_.x0) / vstep_) + 2;
    vny_ = static_cast<int>((extent_.y1 - extent_.y0) / vstep_) + 2;
    valley_.assign(static_cast<size_t>(vnx_) * vny_, {});
    for (const Corridor& c : corridors_) {
        if (c.valleyWidth <= 0) continue;
        // Two centre segments are taken as one chord, which halves the work. The width is read at
        // the start of the chord and the bed at the nearest position on it.
        for (size_t k = 0; k + 1 < c.centre.size(); k += 2) {
            P a = c.centre[k], b = c.centre[std::min(k + 2, c.centre.size() - 1)];
            double hw = c.halfWidthAt(c.arcs[k]);
            double reach = hw + c.valleyWidth;
            Rect r = boundsOf({a, b}).expanded(reach);
            int x0 = std::max(0, static_cast<int>((r.x0 - extent_.x0) / vstep_));
            int x1 = std::min(vnx_ - 1, static_cast<int>((r.x1 - extent_.x0) / vstep_) + 1);
            int y0 = std::max(0, static_cast<int>((r.y0 - extent_.y0) / vstep_));
            int y1 = std::min(vny_ - 1, static_cast<int>((r.y1 - extent_.y0) / vstep_) + 1);
            P ab = b - a;
            double l2 = dot(ab, ab);
            size_t kb = std::min(k + 2, c.centre.size() - 1);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    P p{extent_.x0 + x * vstep_, extent_.y0 + y * vstep_};
                    double t = l2 > 0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
                    double d = distance(p, a + ab * t);
                    // Nodes beyond the valley edge stay untouched, with a width of 0 that marks
                    // them as having no valley.
                    if (d > reach) continue;
                    ValleyNode& n = valley_[static_cast<size_t>(y) * vnx_ + x];
                    // The river whose valley reaches deepest here wins.
                    double score = (d - hw) / c.valleyWidth;
                    // The score is 0 at the bank, 1 at the valley edge and negative in the river.
                    // With half width 50 and valley width 400 a node at 150 m scores 0.25 and wins
                    // over a small river (10 and 100) at 60 m, which scores 0.5.
                    double old = n.width > 0 ? (n.distance - n.halfWidth) / n.width : 1e9;
                    if (score < old) {
                        double arc = c.arcs[k] + t * (c.arcs[kb] - c.arcs[k]);
                        n.distance = static_cast<float>(d);
                        n.bed = static_cast<float>(c.bedAt(arc));
                        n.halfWidth = static_cast<float>(hw);
                        n.width = static_cast<float>(c.valleyWidth);
                    }
                }
        }
    }
}

// Lowers h towards the bed of the node's river and never raises it: ground at or below the bed, or
// a node without a valley, is returned unchanged.
double Geography::carve(double h, const ValleyNode& n) const {
    if (n.width <= 0 || h <= n.bed) return h;
    // Continuous across the grid: the water surface at the centre line, rising over the valley width.
    double f = smoothstep(n.halfWidth * 0.3, n.halfWidth + n.width, n.distance);
    // Squaring f keeps the floor flat for longer. With bed 10, ground 50 and f 0.5 the result is
    // 10 + 40 * 0.25 = 20.
    return n.bed + (h - n.bed) * f * f;
}

// Distance to the centre line of the river stored at the nearest grid node, without interpolation,
// so it is only as fine as vstep_. 1e9 stands for no valley or a point off the grid.
double Geography::valleyDistance(P p) const {
    int x = static_cast<int>(std::lround((p.x - extent_.x0) / vstep_));
    int y = static_cast<int>(std::lround((p.y - extent_.y0) / vstep_));
    if (x < 0 || y < 0 || x >= vnx_ || y >= vny_) return 1e9;
    const ValleyNode& n = valley_[static_cast<size_t>(y) * vnx_ + x];
    return n.width > 0 ? n.distance : 1e9;
}

void Geography::buildPlateau() {
    // The escarpment, extended to the edges of the grid so that it splits the area in two.
    Line line = escarpment_;
    // Without these ends there would be a gap between the line and the grid border, and the flood
    // below would run around it into the upland.
    line.insert(line.begin(), P{line.front().x, extent_.y1 + 500});
    line.push_back(P{line.back().x, extent_.y0 - 500});
    line = resample(line, 25);
    const size_t n = static_cast<size_t>(vnx_) * vny_;
    // -1 marks an undecided node. Final values are 0 for lowland to 1 for upland, so the sign
    // alone tells whether a node is done.
    plateauBlend_.assign(n, -1.0f);
    const double band = 400;
    std::vector<float> dist(n, 1e9f);
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        P a = line[k], b = line[k + 1];
        Rect r = boundsOf({a, b}).expanded(band);
        int x0 = std::max(0, static_cast<int>((r.x0 - extent_.x0) / vstep_));
        int x1 = std::min(vnx_ - 1, static_cast<int>((r.x1 - extent_.x0) / vstep_) + 1);
        int y0 = std::max(0, static_cast<int>((r.y0 - extent_.y0) / vstep_));
        int y1 = std::min(vny_ - 1, static_cast<int>((r.y1 - extent_.y0) / vstep_) + 1);
        P ab = b - a;
        double l2 = dot(ab, ab);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                P p{extent_.x0 + x * vstep_, extent_.y0 + y * vstep_};
                double t = l2 > 0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
                double d = distance(p, a + ab * t);
                size_t i = static_cast<size_t>(y) * vnx_ + x;
                // Each node takes its side from the nearest segment, since at a bend another
                // segment may see it on the wrong side.
                if (d < band && d < dist[i]) {
                    dist[i] = static_cast<float>(d);
                    double side = cross(ab, p - a) < 0 ? d : -d; // right of the north-to-south line is upland
                    // The rise lies mostly on the upland side: 80 m into the upland the blend is
                    // (80 + 60) / 280 = 0.5 of the way.
                    plateauBlend_[i] = static_cast<float>(smoothstep(-60, 220, side));
                }
            }
    }
    // Everything else takes the side of the region it lies in: flood the lowland from the east.
    std::vector<size_t> stack;
    // Nodes already decided are left alone. This makes the band along the escarpment a wall for
    // the flood and visits each node at most once.
    auto visit = [&](int x, int y, float value) {
        size_t i = static_cast<size_t>(y) * vnx_ + x;
        if (plateauBlend_[i] >= 0) return;
        plateauBlend_[i] = value;
        stack.push_back(i);
    };
    // Uses its own stack instead of recursion, as the region can hold far more nodes than a call
    // stack would bear.
    auto flood = [&](float value) {
        while (!stack.empty()) {
            size_t i = stack.back();
            stack.pop_back();
            int x = static_cast<int>(i % vnx_), y = static_cast<int>(i / vnx_);
            if (x > 0) visit(x - 1, y, value);
            if (x + 1 < vnx_) visit(x + 1, y, value);
            if (y > 0) visit(x, y - 1, value);
            if (y + 1 < vny_) visit(x, y + 1, value);
        }
    };
    for (int y = 0; y < vny_; ++y) visit(vnx_ - 1, y, 0.0f);
    flood(0.0f);
    // What the flood from the east could not reach lies behind the escarpment and is upland.
    for (size_t i = 0; i < n; ++i)
        if (plateauBlend_[i] < 0) plateauBlend_[i] = 1.0f;
}

// Height of the plain before hills, mountains and valleys: a low and a high surface mixed by the
// interpolated blend.
double Geography::plateau(P p) const {
    // The upper limit stays just below the last node, so x + 1 and y + 1 are valid indices; points
    // off the grid take the value at its edge.
    double fx = std::clamp((p.x - extent_.x0) / vstep_, 0.0, vnx_ - 1.001);
    double fy = std::clamp((p.y - extent_.y0) / vstep_, 0.0, vny_ - 1.001);
    int x = static_cast<int>(fx), y = static_cast<int>(fy);
    double tx = fx - x, ty = fy - y;
    auto at = [&](int i, int j) {
        return static_cast<double>(plateauBlend_[static_cast<size_t>(j) * vnx_ + i]);
    };
    double s = (at(x, y) * (1 - tx) + at(x + 1, y) * tx) * (1 - ty) +
               (at(x, y + 1) * (1 - tx) + at(x + 1, y + 1) * tx) * ty;
    // About 1.8 m with gentle noise, less a hollow up to 2.8 m deep around (1500, -37500). At its
    // centre, with noise 0, the ground is at -1 m.
    double low = 1.8 + 1.2 * valueNoise(seed_ + 31, p.x / 900, p.y / 900) -
                 2.8 * std::exp(-(std::pow(p.x - 1500, 2) + std::pow(p.y + 37500, 2)) / (3500.0 * 3500.0));
    // The upland climbs westwards from x = -7000: at x = -37000 it is 17 + 0.0029 * 30000 = 104 m
    // before noise.
    double up = 17 + 0.0029 * std::max(0.0, -7000 - p.x) + 5 * fractalNoise(seed_ + 32, p.x, p.y, 1600, 3);
    return low + (up - low) * s;
}

// Ground height in metres. The order counts: hills, mountains and peaks build the height up, then
// the valleys cut into the sum, and the lake level caps it last. Cutting earlier would let later
// terms fill the rivers again.
double Geography::elevation(P p) const {
    double h = plateau(p);
    // Tama hills south of the Tama river, Sayama hills in the north.
    double hills = std::exp(-std::pow((p.y + 46000) / 4200, 2)) * smoothstep(-24500, -29000, p.x) *
                   smoothstep(-56000, -47000, p.x);
    // The threshold skips the costly noise where the hills would add next to nothing.
    if (hills > 0.01) h += hills * (45 + 55 * (1 - std::fabs(fractalNoise(seed_ + 33, p.x, p.y, 1400, 4))));
    double sayama = std::exp(-(std::pow(p.x + 37500, 2) + std::pow(p.y + 19600, 2)) / (2600.0 * 2600.0));
    if (sayama > 0.01) h += sayama * (55 + 30 * fractalNoise(seed_ + 34, p.x, p.y, 900, 3));
    // The mountains in the west.
    double m = smoothstep(-48500, -55000, p.x);
    if (m > 0) {
        double west = std::max(0.0, -p.x - 48500);
        double base = 140 + 0.028 * west;
        double amp = 180 + 0.018 * west;
        // One minus the absolute noise has its maximum where the noise passes zero, which draws
        // sharp crests instead of round bumps.
        double ridge = 1 - std::fabs(fractalNoise(seed_ + 35, p.x, p.y, 2600, 5, 0.55));
        // At x = -58500, where m is 1, base is 420 and amp 360, so a full crest adds 420 + 360 *
        // 1.3 = 888 m.
        h += m * (base + amp * (ridge * 2 - 0.7));
        for (const Peak& pk : peaks_) {
            double d2 = std::pow(p.x - pk.pos.x, 2) + std::pow(p.y - pk.pos.y, 2);
            // Beyond 3000 m the weight is below e^-4, about 0.02, so the peak is skipped.
            if (d2 > 9e6) continue;
            double g = std::exp(-d2 / (1500.0 * 1500.0));
            // Pulls lower ground up to the peak height: fully at the summit and by about 37
            // percent at 1500 m. Higher ground is not lowered. Later peaks work on the height left
            // by earlier ones.
            if (h < pk.height) h += (pk.height - h) * g;
        }
    }
    // River valleys, interpolated between the four nearest grid nodes.
    double fx = (p.x - extent_.x0) / vstep_, fy = (p.y - extent_.y0) / vstep_;
    int x = static_cast<int>(std::floor(fx)), y = static_cast<int>(std::floor(fy));
    if (x >= 0 && y >= 0 && x + 1 < vnx_ && y + 1 < vny_) {
        double tx = fx - x, ty = fy - y;
        auto node = [&](int i, int j) { return valley_[static_cast<size_t>(j) * vnx_ + i]; };
        // The height is cut once per node and the four results are mixed. Mixing the node data
        // instead would blend beds and widths of different rivers.
        double h00 = carve(h, node(x, y)), h10 = carve(h, node(x + 1, y)), h01 = carve(h, node(x, y + 1)),
               h11 = carve(h, node(x + 1, y + 1));
        h = (h00 * (1 - tx) + h10 * tx) * (1 - ty) + (h01 * (1 - tx) + h11 * tx) * ty;
    }
    if (!lakes_.empty() && boundsOf(lakes_[0]).contains(p) && pointInPolygon(lakes_[0], p))
        h = std::min(h, 530.0);
    return h;
}

// Strength of the strongest commercial centre at p, not a sum, so overlapping centres do not
// exceed the largest weight. At one radius from a centre about 37 percent of its weight is left.
double Geography::commerce(P p) const {
    double best = 0;
    for (size_t i = 0; i < commerceCentres_.size(); ++i) {
        double dx = p.x - commerceCentres_[i].x, dy = p.y - commerceCentres_[i].y;
        double r = commerceRadius_[i];
        if (std::fabs(dx) > 3 * r || std::fabs(dy) > 3 * r) continue;
        best = std::max(best, commerceWeight_[i] * std::exp(-(dx * dx + dy * dy) / (r * r)));
    }
    return best;
}

// Nearness to the coast edges of the outline: 1 up to 500 m, 0.5 at 1100 m, 0 from 1700 m. With no
// coast edges the distance stays huge and the result is 0.
double Geography::portness(P p) const {
    double best = 1e18;
    for (int k : coastSegs_) {
        P a = outline_[k], b = outline_[(k + 1) % outline_.size()];
        P ab = b - a;
        double l2 = dot(ab, ab);
        double t = l2 > 0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, distance(p, a + ab * t));
    }
    return 1 - smoothstep(500, 1700, best);
}

// Building density from 0 to 1, and 0 outside the outline. buildLattice turns it into cover with
// limits at 0.55 and 0.3, so a change here moves the borders between town, field and forest.
double Geography::urbanity(P p) const {
    int m = municipalityAt(p);
    if (m < 0) return 0;
    double h = elevation(p);
    double u;
    double farm = fractalNoise(seed_ + 41, p.x, p.y, 1700, 3);
    if (munis_[m].kind == MuniKind::Ward) {
        // Farmland lowers this only in the western wards and never below 0.67, so a ward cell that
        // is neither water nor park stays above the urban limit.
        u = 0.97 - 0.3 * smoothstep(0.35, 0.6, farm) * smoothstep(-12000, -22000, p.x);
    } else {
        u = 0.86 - 0.22 * smoothstep(-30000, -52000, p.x);
        u -= 0.45 * smoothstep(0.2, 0.45, farm);
        // Building thins out with height: unchanged up to 130 m, half at 195 m, none from 260 m.
        u *= 1 - smoothstep(130, 260, h);
        // Villages along the mountain rivers.
        double vd = valleyDistance(p);
        // At most 0.5, so a riverside village alone makes a cell suburban, not urban.
        if (h < 650) u = std::max(u, 0.5 * (1 - smoothstep(40, 260, vd)));
    }
    // A centre of weight 0.55 lifts its middle to 0.66, which is urban; a weight of 0.35 gives
    // 0.42, suburban.
    u = std::max(u, std::min(1.0, commerce(p) * 1.2));
    return clamp01(u);
}

// ---- Lattice ----

P Geography::vertex(int i, int j) const {
    // Reads the stored corner when there is one. Other indices are computed by the same function,
    // so both ways give the same point. The upper limits are inclusive because the corners number
    // one more than the cells in each direction.
    if (!vertices_.empty() && i >= i0_ && j >= j0_ && i <= i0_ + ni_ && j <= j0_ + nj_)
        return vertices_[static_cast<size_t>(j - j0_) * (ni_ + 1) + (i - i0_)];
    return computeVertex(i, j);
}

// Position of a lattice corner: the regular grid point moved by noise at three scales and a jitter
// of at most 5 m each way. It depends only on the seed and the indices, so neighbouring cells
// share their corners exactly.
P Geography::computeVertex(int i, int j) const {
    double bx = i * kLatticeDx, by = j * kLatticeDy;
    double wx = 700 * valueNoise(seed_ + 51, bx / 9000, by / 9000) +
                200 * valueNoise(seed_ + 53, bx / 2600, by / 2600) +
                40 * valueNoise(seed_ + 55, bx / 600, by / 600);
    double wy = 700 * valueNoise(seed_ + 52, bx / 9000, by / 9000) +
                200 * valueNoise(seed_ + 54, bx / 2600, by / 2600) +
                40 * valueNoise(seed_ + 56, bx / 600, by / 600);
    std::uint64_t h = hashInts(seed_ + 57, i, j);
    // The hash is mixed again for the second value, so that x and y do not jitter together.
    double jx = (unitFromHash(h) - 0.5) * 10, jy = (unitFromHash(mix64(h)) - 0.5) * 10;
    return {bx + wx + jx, by + wy + jy};
}

P Geography::cellCentre(int i, int j) const {
    P a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1), d = vertex(i, j + 1);
    return (a + b + c + d) * 0.25;
}

bool Geography::cellInRange(int i, int j) const {
    return i >= i0_ && j >= j0_ && i < i0_ + ni_ && j < j0_ + nj_;
}

// Town block index of a cell, or -1 outside. It has this meaning only once buildChomes has
// finished; before that the same array holds municipality indices.
int Geography::cellChome(int i, int j) const {
    return cellInRange(i, j) ? cellChome_[cellIndex(i, j)] : -1;
}
int Geography::cellMuni(int i, int j) const {
    int c = cellChome(i, j);
    return c >= 0 ? chomes_[c].muni : -1;
}
// Cells beyond the lattice count as Outside, so edgeRoad can ask for the neighbours of a border
// cell without a check of its own.
Cover Geography::cellCover(int i, int j) const {
    return cellInRange(i, j) ? static_cast<Cover>(cellCover_[cellIndex(i, j)]) : Cover::Outside;
}
int Geography::cellPark(int i, int j) const {
    return cellInRange(i, j) ? cellPark_[cellIndex(i, j)] : -1;
}

void Geography::buildLattice() {
    // The margin of 1200 m makes up for the corner shifts, so that the warped cells still cover
    // the extent.
    i0_ = static_cast<int>(std::floor((extent_.x0 - 1200) / kLatticeDx));
    j0_ = static_cast<int>(std::floor((extent_.y0 - 1200) / kLatticeDy));
    ni_ = static_cast<int>(std::ceil((extent_.x1 + 1200) / kLatticeDx)) - i0_;
    nj_ = static_cast<int>(std::ceil((extent_.y1 + 1200) / kLatticeDy)) - j0_;
    size_t n = static_cast<size_t>(ni_) * nj_;
    cellChome_.assign(n, -1);
    cellCover_.assign(n, static_cast<signed char>(Cover::Outside));
    cellPark_.assign(n, -1);
    std::vector<P> vs(static_cast<size_t>(ni_ + 1) * (nj_ + 1));
    for (int j = j0_; j <= j0_ + nj_; ++j)
        for (int i = i0_; i <= i0_ + ni_; ++i)
            vs[static_cast<size_t>(j - j0_) * (ni_ + 1) + (i - i0_)] = computeVertex(i, j);
    vertices_.swap(vs);
    // Municipality per cell is kept in cellChome_ until the town blocks replace it.
    for (int j = j0_; j < j0_ + nj_; ++j)
        for (int i = i0_; i < i0_ + ni_; ++i) {
            P c = cellCentre(i, j);
            // Cells further out keep the defaults set above: no municipality, no park and cover
            // Outside.
            if (!extent_.expanded(200).contains(c)) continue;
            int m = municipalityAt(c);
            size_t k = static_cast<size_t>(cellIndex(i, j));
            cellChome_[k] = m;
            if (m < 0) continue;
            Cover cover;
            int park = -1;
            // Where parks overlap, the first in the table wins.
            for (size_t pi = 0; pi < parks_.size(); ++pi)
                if (parks_[pi].bounds.contains(c) && pointInPolygon(parks_[pi].ring, c)) {
                    park = static_cast<int>(pi);
                    break;
                }
            double wd = 0, warc = 0;
            // With a half width of 60 m, only cells whose centre is within 40 m of the centre line
            // become water.
            int w = nearestWater(c, 0.5, &wd, &warc);
            // Only the wide rivers swallow whole cells; the others cut the blocks they cross.
            if (w >= 0 && corridors_[w].halfWidthAt(warc) > 35 && wd < corridors_[w].halfWidthAt(warc) - 20)
                cover = Cover::Water;
            else if (!lakes_.empty() && pointInPolygon(lakes_[0], c))
                cover = Cover::Water;
            else if (park >= 0)
                cover = Cover::Park;
            else {
                double u = urbanity(c);
                if (u >= 0.55)
                    cover = Cover::Urban;
                else if (u >= 0.3)
                    cover = Cover::Suburban;
                else {
                    double h = elevation(c);
                    // Height change over 20 m to the east plus that over 20 m to the north. Field
                    // needs less than 2.2 m in total and ground below 320 m; the rest is forest.
                    double slope =
                        std::fabs(elevation(c + P{20, 0}) - h) + std::fabs(elevation(c + P{0, 20}) - h);
                    cover = (h < 320 && slope < 2.2) ? Cover::Field : Cover::Forest;
                }
            }
            cellCover_[k] = static_cast<signed char>(cover);
            // The park is stored even where water took the cell, so the park index alone does not
            // mean that the cover is Park.
            cellPark_[k] = static_cast<short>(park);
        }
}

namespace {
// Parks count as road bearing, so streets run along their borders.
bool roadBearing(Cover c) {
    return c == Cover::Urban || c == Cover::Suburban || c == Cover::Park;
}
} // namespace

// Road class of the edge that starts at corner (i, j): a horizontal edge separates cells (i, j -
// 1) and (i, j), a vertical one (i - 1, j) and (i, j). The answer depends only on the seed, the
// indices and the cover, so it is the same from whichever side an edge is looked at.
EdgeRoad Geography::edgeRoad(int i, int j, bool horizontal) const {
    // The cells on both sides of the edge.
    int ai = horizontal ? i : i - 1, aj = horizontal ? j - 1 : j;
    Cover a = cellCover(ai, aj), b = cellCover(i, j);
    if (a == Cover::Outside || b == Cover::Outside || a == Cover::Water || b == Cover::Water)
        return EdgeRoad::None;
    // No street crosses a park, but two different parks may have one between them.
    if (a == Cover::Park && b == Cover::Park && cellPark(ai, aj) == cellPark(i, j)) return EdgeRoad::None;
    // Each sixth row and seventh column is a through road, which keeps the network connected where
    // local streets are dropped.
    bool collector = horizontal ? (j % 6 == 0) : (i % 7 == 0);
    std::uint64_t h = hashInts(seed_ + 61, i, j, horizontal ? 1 : 2);
    double r = unitFromHash(h);
    bool urbanA = roadBearing(a), urbanB = roadBearing(b);
    if (a == Cover::Forest || b == Cover::Forest) {
        return collector && (urbanA || urbanB) && r < 0.6 ? EdgeRoad::Collector : EdgeRoad::None;
    }
    if (!urbanA && !urbanB) return collector && r < 0.55 ? EdgeRoad::Collector : EdgeRoad::None; // farm roads
    if (collector) return EdgeRoad::Collector;
    bool suburban = a == Cover::Suburban || b == Cover::Suburban || !urbanA || !urbanB;
    // In the city about 20 percent of the edges have no road, 70 percent a local street and 10
    // percent an alley. With a suburban or open cell on one side 45 percent have none and the rest
    // are local.
    double removal = suburban ? 0.45 : 0.2;
    if (r < removal) return EdgeRoad::None;
    if (!suburban && r > 0.9) return EdgeRoad::Alley;
    return EdgeRoad::Local;
}

// Half the road width in metres, 0 where the edge has no road: 4.5 to 6.3 for collectors, 2.4 to
// 3.4 for local streets and 1.5 for alleys.
double Geography::edgeHalfWidth(int i, int j, bool horizontal) const {
    EdgeRoad r = edgeRoad(i, j, horizontal);
    // One width per lattice line, so a street keeps its width from block to block.
    std::uint64_t h = hashInts(seed_ + 62, horizontal ? j : i, horizontal ? 1 : 2);
    double u = unitFromHash(h);
    switch (r) {
    case EdgeRoad::Collector:
        return 4.5 + 1.8 * u;
    case EdgeRoad::Local:
        return 2.4 + 1.0 * u;
    case EdgeRoad::Alley:
        return 1.5;
    case EdgeRoad::None:
        break;
    }
    return 0;
}

// ---- Town blocks ----

void Geography::buildChomes() {
    // Seeds: one candidate per 6 x 6 cells, kept densely in the city and sparsely outside.
    struct Seed {
        int muni;
        P pos;
        int chome = -1;
    };
    // Grouped by municipality, as towns and blocks never cross its border. The groups keep the row
    // order of the lattice scan.
    std::vector<std::vector<Seed>> seedsByMuni(munis_.size());
    const int step = 6;
    for (int bj = j0_; bj < j0_ + nj_; bj += step)
        for (int bi = i0_; bi < i0_ + ni_; bi += step) {
            std::uint64_t h = hashInts(seed_ + 71, bi, bj);
            // Different bits of one hash pick the column and the row inside the 6 x 6 group, so
            // the seeds do not line up.
            int i = bi + static_cast<int>(h % step), j = bj + static_cast<int>((h >> 8) % step);
            if (!cellInRange(i, j)) continue;
            // Still a municipality index at this point; the cell loop further down replaces it.
            int m = cellChome_[cellIndex(i, j)];
            if (m < 0) continue;
            Cover c = cellCover(i, j);
            double keep = (c == Cover::Urban || c == Cover::Park || c == Cover::Water) ? 1.0
                          : c == Cover::Suburban                                       ? 0.5
                                                                                       : 0.07;
            // Urban cells outside the wards keep 60 percent of their candidates, which makes their
            // blocks larger than those in the wards.
            if (munis_[m].kind != MuniKind::Ward && c == Cover::Urban) keep = 0.6;
            if (unitFromHash(mix64(h)) >= keep) continue;
            seedsByMuni[m].push_back({m, cellCentre(i, j)});
        }
    // Each municipality needs at least one seed. The search for the nearest seed below relies on
    // this to find one for every cell.
    for (size_t m = 0; m < munis_.size(); ++m)
        if (seedsByMuni[m].empty()) seedsByMuni[m].push_back({static_cast<int>(m), munis_[m].seed});
    // At most 300 blocks per municipality (the capacity of a town-block list).
    for (auto& seeds : seedsByMuni)
        while (seeds.size() > 290) {
            // Dropping one seed in five thins the list evenly over the area instead of cutting off
            // one end: 400 become 320, then 256.
            std::vector<Seed> kept;
            for (size_t k = 0; k < seeds.size(); ++k)
                if (k % 5 != 4) kept.push_back(seeds[k]);
            seeds.swap(kept);
        }
    // Towns: groups of neighbouring seeds.
    std::vector<std::vector<P>> townSeeds(munis_.size());
    std::vector<std::vector<int>> townIds(munis_.size());
    // One generator names all towns in turn, so one more town, or one more repeated try, changes
    // the names that follow.
    Rng nameRng(hashInts(seed_, 7101));
    for (size_t m = 0; m < munis_.size(); ++m) {
        std::set<std::string> used;
        for (size_t k = 0; k < seedsByMuni[m].size(); ++k) {
            std::uint64_t h = hashInts(seed_ + 72, static_cast<int>(m), static_cast<int>(k));
            // The first seed is made a town without a draw, so each municipality has one; of the
            // others about a third become towns.
            if (k != 0 && unitFromHash(h) > 0.33) continue;
            townSeeds[m].push_back(seedsByMuni[m][k].pos);
            Town t;
            t.muni = static_cast<int>(m);
            // Names are made unique within a municipality only. After 50 tries the last name is
            // kept even if it repeats.
            for (int tries = 0; tries < 50; ++tries) {
                t.name = makeTownName(nameRng);
                if (used.insert(t.name).second) break;
            }
            townIds[m].push_back(static_cast<int>(towns_.size()));
            towns_.push_back(t);
        }
    }
    // Each seed becomes a town block of the nearest town.
    for (size_t m = 0; m < munis_.size(); ++m) {
        std::vector<std::vector<int>> members(townSeeds[m].size());
        for (size_t k = 0; k < seedsByMuni[m].size(); ++k) {
            P p = seedsByMuni[m][k].pos;
            size_t best = 0;
            double bd = 1e18;
            for (size_t t = 0; t < townSeeds[m].size(); ++t) {
                double d = distance(p, townSeeds[m][t]);
                if (d < bd) {
                    bd = d;
                    best = t;
                }
            }
            members[best].push_back(static_cast<int>(k));
        }
        for (size_t t = 0; t < members.size(); ++t) {
            auto& mem = members[t];
            // Numbered from the north-west.
            std::sort(mem.begin(), mem.end(), [&](int a, int b) {
                P pa = seedsByMuni[m][a].pos, pb = seedsByMuni[m][b].pos;
                // y grows to the north, so x - y is smallest in the north-west. Equal keys fall
                // back to the seed order to keep the result fixed.
                double ka = pa.x - pa.y, kb = pb.x - pb.y;
                return ka != kb ? ka < kb : a < b;
            });
            for (size_t q = 0; q < mem.size(); ++q) {
                Chome c;
                c.muni = static_cast<int>(m);
                c.town = townIds[m][t];
                // A town with a single block has number 0 and carries no suffix.
                c.number = mem.size() > 1 ? static_cast<int>(q + 1) : 0;
                c.name = towns_[c.town].name + (c.number ? chomeSuffix(c.number) : std::string());
                // The seed remembers its block, so a cell that finds its nearest seed gets the
                // block index directly.
                seedsByMuni[m][mem[q]].chome = static_cast<int>(chomes_.size());
                chomes_.push_back(c);
            }
        }
    }
    // Cells: nearest seed of the same municipality (seeds looked up in buckets of 600 m).
    const double b = 600;
    int nbx = static_cast<int>((extent_.x1 - extent_.x0 + 4000) / b) + 1;
    int nby = static_cast<int>((extent_.y1 - extent_.y0 + 4000) / b) + 1;
    // Holds pointers into seedsByMuni, so those vectors must not grow or move from here on.
    std::vector<std::vector<const Seed*>> grid(static_cast<size_t>(nbx) * nby);
    auto bucketOf = [&](P p, int& bx, int& by) {
        // Positions off the grid are clamped to the border buckets, so seeds and cells there are
        // still found.
        bx = std::clamp(static_cast<int>((p.x - extent_.x0 + 2000) / b), 0, nbx - 1);
        by = std::clamp(static_cast<int>((p.y - extent_.y0 + 2000) / b), 0, nby - 1);
    };
    for (const auto& seeds : seedsByMuni)
        for (const Seed& s : seeds) {
            int bx, by;
            bucketOf(s.pos, bx, by);
            grid[static_cast<size_t>(by) * nbx + bx].push_back(&s);
        }
    std::vector<double> sx(chomes_.size(), 0), sy(chomes_.size(), 0);
    for (int j = j0_; j < j0_ + nj_; ++j)
        for (int i = i0_; i < i0_ + ni_; ++i) {
            size_t k = static_cast<size_t>(cellIndex(i, j));
            int m = cellChome_[k];
            if (m < 0) continue;
            P c = cellCentre(i, j);
            // The lookup point is shifted by noise so that block borders are not straight. The
            // sums further down use the true centre.
            P q{c.x + 60 * valueNoise(seed_ + 73, c.x / 400, c.y / 400),
                c.y + 60 * valueNoise(seed_ + 74, c.x / 400, c.y / 400)};
            int bx, by;
            bucketOf(q, bx, by);
            const Seed* best = nullptr;
            double bd = 1e18;
            // Looks in squares of 1, 2, 3, 4 and 8 buckets around the cell and stops at the first
            // that holds a seed of this municipality.
            for (int r = 1; r <= 12 && !best; r = r < 4 ? r + 1 : r * 2) {
                for (int y = std::max(0, by - r); y <= std::min(nby - 1, by + r); ++y)
                    for (int x = std::max(0, bx - r); x <= std::min(nbx - 1, bx + r); ++x)
                        for (const Seed* s : grid[static_cast<size_t>(y) * nbx + x]) {
                            if (s->muni != m) continue;
                            double d = distance(q, s->pos);
                            if (d < bd) {
                                bd = d;
                                best = s;
                            }
                        }
            }
            // A seed further away than the largest square is found by going through the whole
            // municipality.
            if (!best) {
                for (const Seed& s : seedsByMuni[m]) {
                    double d = distance(q, s.pos);
                    if (d < bd) {
                        bd = d;
                        best = &s;
                    }
                }
            }
            int ch = best->chome;
            // The municipality index was read at the top of the loop and each cell is visited
            // once, so the array can change its meaning in place.
            cellChome_[k] = ch;
            sx[ch] += c.x;
            sy[ch] += c.y;
            ++chomes_[ch].cells;
        }
    // Centroid of the member cells. Blocks without cells are skipped, as the division would be by
    // zero.
    for (size_t c = 0; c < chomes_.size(); ++c) {
        if (chomes_[c].cells > 0) chomes_[c].centre = {sx[c] / chomes_[c].cells, sy[c] / chomes_[c].cells};
    }
    // The representative point of a block is its cell nearest to the centroid, so it always
    // lies inside the block (and its municipality).
    std::vector<double> bestD(chomes_.size(), 1e18);
    std::vector<P> bestP(chomes_.size());
    for (int j = j0_; j < j0_ + nj_; ++j)
        for (int i = i0_; i < i0_ + ni_; ++i) {
            int ch = cellChome_[static_cast<size_t>(cellIndex(i, j))];
            if (ch < 0) continue;
            P c = cellCentre(i, j);
            double d = distance(c, chomes_[ch].centre);
            // The strict comparison keeps the first cell in row order when two are equally near.
            if (d < bestD[ch]) {
                bestD[ch] = d;
                bestP[ch] = c;
            }
        }
    // The centroids are replaced only after the scan, because it measures against them.
    for (size_t c = 0; c < chomes_.size(); ++c)
        if (chomes_[c].cells > 0) chomes_[c].centre = bestP[c];
    // Blocks that received no cell disappear from their town: number the rest again.
    std::vector<std::vector<int>> byTown(towns_.size());
    // Empty blocks stay in chomes_ with a cell count of 0, since removing them would shift the
    // indices held by the cells. They keep their old number and name, so a reader of the list has
    // to check cells.
    for (size_t c = 0; c < chomes_.size(); ++c)
        if (chomes_[c].cells > 0) byTown[chomes_[c].town].push_back(static_cast<int>(c));
    for (size_t t = 0; t < byTown.size(); ++t) {
        auto& list = byTown[t];
        // The old numbers still follow the order from the north-west, so sorting by them keeps it.
        std::sort(list.begin(), list.end(),
                  [&](int a, int b) { return chomes_[a].number < chomes_[b].number; });
        for (size_t q = 0; q < list.size(); ++q) {
            Chome& c = chomes_[list[q]];
            // Survivors 1, 3 and 4 become 1, 2 and 3, and a sole survivor loses its number and
            // suffix.
            c.number = list.size() > 1 ? static_cast<int>(q + 1) : 0;
            c.name = towns_[t].name + (c.number ? chomeSuffix(c.number) : std::string());
        }
    }
}

} // namespace solvane::datagen
