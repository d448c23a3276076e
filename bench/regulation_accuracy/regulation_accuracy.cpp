// How far the equal-time lines lie from the true ones. The truth is an independent brute force
// (tests/fixtures/brute_force_shadows.h, shared with the regulation tests): the sun every three
// seconds, the shadow outline of each convex part of each building from the swept-prism rule,
// points counted inside. For every line a point each metre is moved along the line's normal
// until the brute-force hours pass the level; the distance is its error. Near the sharp corners
// of the regions a fine patch of points also looks for ground the region leaves out or takes in
// wrongly. The same node grid is also contoured by GDAL for comparison.
//
//   regulation_accuracy [--show] [STEP_SECONDS [CASE [LEVEL]]]
// STEP_SECONDS is the brute force's sun step (3 s by default), CASE one of box, turned, L, U,
// combined.

#include "shadow/regulation/regulation.h"
#include "shadow/sun/sun_geometry.h"
#include "tests/fixtures/brute_force_shadows.h"

#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace solvane {
namespace {

using Ring = std::vector<PlanePoint>;

Ring rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

using testing::BruteForceShadows;
using Part = testing::ConvexPart;

struct Stats {
    double sum = 0, worst = 0;
    int count = 0, lost = 0; // lost: no crossing found within the search
    void add(double e) { sum += e, worst = std::max(worst, e), ++count; }
    void merge(const Stats& o) {
        sum += o.sum, worst = std::max(worst, o.worst), count += o.count, lost += o.lost;
    }
    double mean() const { return count ? sum / count : 0.0; }
};

bool gShow = false; // print every point off by more than 9 cm

Stats measureLines(const std::vector<Ring>& lines, double level, const BruteForceShadows& brute,
                   double spacing, const std::vector<Ring>& skipNear = {}, double skipDistance = 0.0,
                   bool show = false) {
    Stats st;
    for (const Ring& line : lines)
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            const PlanePoint a = line[k], b = line[k + 1];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            if (len < 1e-9) continue;
            const double nx = (b.y - a.y) / len, ny = -(b.x - a.x) / len;
            const int parts = std::max(1, static_cast<int>(std::floor(len / spacing)));
            for (int s = 0; s < parts; ++s) {
                const double u = (s + 0.5) / parts;
                const PlanePoint p{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
                bool skip = false;
                for (const Ring& r : skipNear)
                    for (size_t i = 0; i + 1 < r.size() && !skip; ++i) {
                        const PlanePoint c = r[i], e = r[i + 1];
                        const double ex = e.x - c.x, ey = e.y - c.y;
                        const double t =
                            std::clamp(((p.x - c.x) * ex + (p.y - c.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
                        skip = std::hypot(c.x + t * ex - p.x, c.y + t * ey - p.y) < skipDistance;
                    }
                if (skip) continue;
                const double d = brute.distanceToLevel(p, nx, ny, level);
                if (d < 0)
                    ++st.lost;
                else
                    st.add(d);
                if (show && (d < 0 || d > 0.09))
                    std::printf("    line N=%g at %.3f,%.3f off %.3f\n", level, p.x, p.y, d);
            }
        }
    return st;
}

double distanceToRings(const std::vector<Ring>& rings, PlanePoint p) {
    double best = 1e9;
    for (const Ring& r : rings)
        for (size_t i = 0; i + 1 < r.size(); ++i) {
            const PlanePoint c = r[i], e = r[i + 1];
            const double ex = e.x - c.x, ey = e.y - c.y, ll = ex * ex + ey * ey;
            const double t = ll > 0 ? std::clamp(((p.x - c.x) * ex + (p.y - c.y) * ey) / ll, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(c.x + t * ex - p.x, c.y + t * ey - p.y));
        }
    return best;
}

// Around every corner where a ring turns by more than 60 degrees: the points of a fine patch on
// the wrong side of the region, by their distance from its boundary.
Stats measureCorners(const Region& region, const std::vector<Ring>& rings, double level,
                     const BruteForceShadows& brute) {
    Stats st;
    for (const Ring& r : rings) {
        const size_t n = r.size() - 1;
        for (size_t k = 0; k < n; ++k) {
            const PlanePoint a = r[(k + n - 1) % n], b = r[k], c = r[(k + 1) % n];
            const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
            if (std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy)) < kPi / 3) continue;
            double worst = 0.0;
            for (double dx = -0.3; dx <= 0.3 + 1e-9; dx += 0.03)
                for (double dy = -0.3; dy <= 0.3 + 1e-9; dy += 0.03) {
                    const PlanePoint p{b.x + dx, b.y + dy};
                    if ((brute.hours(p) >= level) != regionContains(region, p))
                        worst = std::max(worst, distanceToRings(rings, p));
                }
            st.add(worst);
            if (gShow && worst > 0.09)
                std::printf("    corner N=%g at %.3f,%.3f off %.3f\n", level, b.x, b.y, worst);
        }
    }
    return st;
}

// The lines of GDAL's contour generator on a node grid of the exact hours.
std::vector<Ring> gdalContours(double level, double x0, double y0, int nx, int ny, double c,
                               const std::vector<double>& values) {
    GDALDriverH mem = GDALGetDriverByName("MEM");
    GDALDatasetH ds = GDALCreate(mem, "", nx, ny, 1, GDT_Float64, nullptr);
    // Pixel centres on the nodes; rows from north to south.
    double gt[6] = {x0 - c / 2, c, 0, y0 + (ny - 1) * c + c / 2, 0, -c};
    GDALSetGeoTransform(ds, gt);
    std::vector<double> rows(values.size());
    for (int j = 0; j < ny; ++j)
        std::memcpy(&rows[static_cast<size_t>(ny - 1 - j) * nx], &values[static_cast<size_t>(j) * nx],
                    sizeof(double) * nx);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (GDALRasterIO(band, GF_Write, 0, 0, nx, ny, rows.data(), nx, ny, GDT_Float64, 0, 0) != CE_None)
        return {};
    OGRSFDriverH drv = OGRGetDriverByName("Memory");
    OGRDataSourceH out = OGR_Dr_CreateDataSource(drv, "", nullptr);
    OGRLayerH layer = OGR_DS_CreateLayer(out, "c", nullptr, wkbLineString, nullptr);
    OGRFieldDefnH id = OGR_Fld_Create("id", OFTInteger), elev = OGR_Fld_Create("elev", OFTReal);
    OGR_L_CreateField(layer, id, 0);
    OGR_L_CreateField(layer, elev, 0);
    OGR_Fld_Destroy(id);
    OGR_Fld_Destroy(elev);
    const std::string levels = "FIXED_LEVELS=" + std::to_string(level);
    const char* options[] = {levels.c_str(), "ID_FIELD=0", "ELEV_FIELD=1", nullptr};
    GDALContourGenerateEx(band, layer, options, nullptr, nullptr);
    std::vector<Ring> lines;
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        Ring line;
        for (int i = 0; g && i < OGR_G_GetPointCount(g); ++i)
            line.push_back({OGR_G_GetX(g, i), OGR_G_GetY(g, i)});
        if (line.size() > 1) lines.push_back(std::move(line));
        OGR_F_Destroy(f);
    }
    OGR_DS_Destroy(out);
    GDALClose(ds);
    return lines;
}

struct Case {
    const char* name;
    std::vector<RegulationBuilding> buildings;
    std::vector<Part> parts;
    double plane;
};

double seconds(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

void run(const Case& c, const std::vector<double>& levels, double brutestep) {
    const SunWindow w;
    const BruteForceShadows brute(c.parts, w, brutestep);
    auto t = std::chrono::steady_clock::now();
    ShadowHours shadows(c.buildings, c.plane, w);
    const auto regions = shadows.equalTimeRegions(levels);
    const double own = seconds(t);
    std::vector<Ring> feet;
    for (const RegulationBuilding& b : c.buildings) feet.push_back(b.footprint);

    // The node grid over every region (1 m, exact hours at every node) for GDAL.
    double xmin = 1e9, ymin = 1e9, xmax = -1e9, ymax = -1e9;
    for (const EqualTimeRegion& l : regions)
        for (const RegionPolygon& p : l.region)
            for (const PlanePoint& q : p.rings[0]) {
                xmin = std::min(xmin, q.x), xmax = std::max(xmax, q.x);
                ymin = std::min(ymin, q.y), ymax = std::max(ymax, q.y);
            }
    const double gc = 1.0, gx0 = std::floor(xmin) - 3 - 0.0137, gy0 = std::floor(ymin) - 3 - 0.0291;
    const int nx = static_cast<int>(std::ceil(xmax - gx0)) + 4,
              ny = static_cast<int>(std::ceil(ymax - gy0)) + 4;
    t = std::chrono::steady_clock::now();
    std::vector<double> values(static_cast<size_t>(nx) * ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            values[static_cast<size_t>(j) * nx + i] = shadows.hoursAt({gx0 + i * gc, gy0 + j * gc});
    const double gridTime = seconds(t);
    double contourTime = 0.0;

    Stats ownAll, ownCorners, gdalAll, gdalAway;
    for (const EqualTimeRegion& l : regions) {
        std::vector<Ring> rings;
        for (const RegionPolygon& p : l.region)
            for (const Ring& r : p.rings) rings.push_back(r);
        const Stats s = measureLines(rings, l.hours, brute, 1.0, {}, 0.0, gShow);
        const Stats corners = measureCorners(l.region, rings, l.hours, brute);
        t = std::chrono::steady_clock::now();
        const std::vector<Ring> g = gdalContours(l.hours, gx0, gy0, nx, ny, gc, values);
        contourTime += seconds(t);
        const Stats gs = measureLines(g, l.hours, brute, 1.0);
        const Stats ga = measureLines(g, l.hours, brute, 1.0, feet, 1.0);
        std::printf("  %-8s N=%-4g own mean %.4f worst %.4f (%d points, %d lost) corners worst %.4f (%d) | "
                    "gdal mean %.4f worst %.4f (%d lost), away from footprints mean %.4f worst %.4f\n",
                    c.name, l.hours, s.mean(), s.worst, s.count, s.lost, corners.worst, corners.count,
                    gs.mean(), gs.worst, gs.lost, ga.mean(), ga.worst);
        ownAll.merge(s);
        ownCorners.merge(corners);
        gdalAll.merge(gs);
        gdalAway.merge(ga);
    }
    // The times at points spread over the ground the diagram covers.
    int compared = 0, mismatched = 0;
    double worstEnd = 0.0, sumEnd = 0.0;
    int ends = 0;
    for (int k = 0; k < 600; ++k) {
        // A fixed low-discrepancy spread over the grid's box.
        const double u = std::fmod(k * 0.6180339887, 1.0), v = std::fmod(k * 0.7548776662, 1.0);
        const PlanePoint p{gx0 + u * nx * gc, gy0 + v * ny * gc};
        std::vector<ShadowInterval> got;
        shadows.hoursAt(p, &got);
        const std::vector<ShadowInterval> want = brute.intervals(p);
        ++compared;
        if (got.size() != want.size()) {
            ++mismatched;
            continue;
        }
        for (size_t i = 0; i < got.size(); ++i)
            for (double e : {std::fabs(got[i].start - want[i].start), std::fabs(got[i].end - want[i].end)}) {
                worstEnd = std::max(worstEnd, e * 3600), sumEnd += e * 3600, ++ends;
            }
    }
    std::printf(
        "%-8s times: %d points, %d with another count of intervals, interval ends mean %.2f s worst %.2f s "
        "(brute force step %.0f s)\n",
        c.name, compared, mismatched, ends ? sumEnd / ends : 0.0, worstEnd, brutestep);
    std::printf("%-8s own: mean %.4f m, worst %.4f m, corners worst %.4f m, lost %d; %.3f s\n", c.name,
                ownAll.mean(), ownAll.worst, ownCorners.worst, ownAll.lost, own);
    std::printf(
        "%-8s gdal: mean %.4f m, worst %.4f m (away from footprints: mean %.4f, worst %.4f), lost %d; "
        "grid of %d exact nodes %.3f s, contours %.4f s\n",
        c.name, gdalAll.mean(), gdalAll.worst, gdalAway.mean(), gdalAway.worst, gdalAll.lost, nx * ny,
        gridTime, contourTime);
    std::fflush(stdout);
}

} // namespace
} // namespace solvane

int main(int argc, char** argv) {
    using namespace solvane;
    std::vector<const char*> args(argv + 1, argv + argc);
    if (!args.empty() && std::strcmp(args[0], "--show") == 0) gShow = true, args.erase(args.begin());
    const double step = args.size() > 0 ? std::atof(args[0]) : 3.0;
    const char* only = args.size() > 1 ? args[1] : nullptr;
    std::vector<double> levels{1, 2, 2.5, 3, 4, 5};
    if (args.size() > 2) levels = {std::atof(args[2])};
    GDALAllRegister();
    const Ring box = rect(0, 0, 20, 10);
    // The box turned by 0.7 radians about the origin: its sides cross the grid's cells slantwise
    // and its corners fall inside cells.
    Ring turned = box;
    for (PlanePoint& p : turned)
        p = {p.x * std::cos(0.7) - p.y * std::sin(0.7), p.x * std::sin(0.7) + p.y * std::cos(0.7)};
    const Ring l{{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 30}, {0, 30}, {0, 0}};
    const Ring u{{0, 0}, {30, 0}, {30, 24}, {22, 24}, {22, 8}, {8, 8}, {8, 24}, {0, 24}, {0, 0}};
    const Ring tower = rect(35, -5, 43, 3), low = rect(-25, 5, -12, 15);
    const std::vector<Case> cases = {
        {"box", {{box, 20.0}}, {{box, 16.0}}, 4.0},
        {"turned", {{turned, 20.0}}, {{turned, 16.0}}, 4.0},
        {"L", {{l, 18.0}}, {{rect(0, 0, 30, 8), 16.5}, {rect(0, 0, 8, 30), 16.5}}, 1.5},
        {"U",
         {{u, 15.0}},
         {{rect(0, 0, 30, 8), 11.0}, {rect(0, 0, 8, 24), 11.0}, {rect(22, 0, 30, 24), 11.0}},
         4.0},
        {"combined",
         {{box, 20.0}, {tower, 35.0}, {low, 12.0}},
         {{box, 16.0}, {tower, 31.0}, {low, 8.0}},
         4.0},
    };
    for (const Case& c : cases)
        if (!only || std::strcmp(only, c.name) == 0) run(c, levels, step);
    return 0;
}
