#pragma once
// The invented-but-plausible geography of the sample area: the metropolitan outline, the 23
// wards and the Tama municipalities, terrain, rivers, railways, main roads, parks, and the
// street lattice whose cells become the city blocks. Everything is a deterministic function
// of the seed, so every mesh sees the same world and features continue across mesh borders.

#include "tools/datagen/geom.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace solvane::datagen {

// Plane coordinates (x east, y north; zone IX, Tokyo datum) of a latitude and longitude in degrees.
P planeOf(double latDeg, double lonDeg);
// Latitude and longitude in degrees of a plane point.
void latLonOf(P p, double& latDeg, double& lonDeg);

enum class MuniKind { Ward, City, Town, Village };

struct Municipality {
    int code = 0;     // 1..23 wards; 201.. cities, 303.. towns and villages of the Tama area
    std::string name; // CP932
    MuniKind kind = MuniKind::Ward;
    P seed;            // about where its office stands
    double weight = 0; // squared reach in the power partition (m2)
};

struct Town {
    int muni = 0;     // index into municipalities
    std::string name; // CP932, without the block number
};

// A town block (町丁目): a cluster of lattice cells.
struct Chome {
    int muni = -1;
    int town = -1;
    int number = 0;   // 丁目 number; 0 when the town has a single block
    std::string name; // CP932 full name, e.g. 本町三丁目
    P centre;         // centroid of its cells
    int cells = 0;
};

enum class CorridorKind { River, Canal, Rail, MainRoad };

struct Station {
    std::string name; // CP932, without 駅
    double arc = 0;   // position along the line
    bool labelled = true;
};

// A linear feature that cuts the street lattice: its centre line and half width.
struct Corridor {
    CorridorKind kind = CorridorKind::MainRoad;
    std::string name; // CP932
    Line centre;      // resampled every few metres
    double halfWidth = 10;
    double halfWidthEnd = 10; // rivers widen downstream (linear along the line)
    bool jr = false;          // railways: JR lines are drawn heavier
    int railKind = 0;         // 0 ordinary, 1 tram, 2 monorail
    std::vector<Station> stations;
    Rect bounds;
    std::vector<double> arcs;                    // arc length at each centre point
    std::vector<std::pair<double, double>> beds; // rivers: (arc, water level) of the control points
    double valleyWidth = 0;
    double stationExtra = 0; // railways: the corridor widens by this much at stations
    // 0..1 around a station (1 at the station, 0 beyond 140 m).
    double stationBump(double arc) const;
    double halfWidthAt(double arc) const;
    double bedAt(double arc) const;
};

// A corridor segment: centre points index and index + 1 of corridor `corridor`.
struct SegmentRef {
    int corridor = 0;
    int index = 0;
};

struct Park {
    std::string name; // CP932
    std::vector<P> ring;
    int kind = 0; // 0 park, 1 garden, 2 cemetery, 3 palace, 4 shrine forest
    Rect bounds;
};

struct Landmark {
    std::string name; // CP932
    P pos;
    int kind = 0; // see geography.cpp
};

struct Peak {
    std::string name; // CP932
    P pos;
    double height = 0;
};

// Land use of a lattice cell.
enum class Cover { Outside, Water, Urban, Suburban, Field, Forest, Park };

// The street lattice: cell (i, j) spans the warped quad of vertices (i, j) .. (i + 1, j + 1).
inline constexpr double kLatticeDx = 92.0;
inline constexpr double kLatticeDy = 74.0;

// Road classes of a lattice edge.
enum class EdgeRoad { None, Local, Collector, Alley };

class Geography {
public:
    explicit Geography(std::uint64_t seed);

    std::uint64_t seed() const { return seed_; }
    const std::vector<P>& outline() const { return outline_; }
    // Per outline edge i (v[i] -> v[i + 1]): 0 land border, 1 coast, 2 border along a river.
    const std::vector<int>& outlineKinds() const { return outlineKinds_; }
    bool insideOutline(P p) const;
    bool isSea(P p) const;

    const std::vector<Municipality>& municipalities() const { return munis_; }
    const std::vector<Town>& towns() const { return towns_; }
    const std::vector<Chome>& chomes() const { return chomes_; }
    const std::vector<Corridor>& corridors() const { return corridors_; }
    const std::vector<Park>& parks() const { return parks_; }
    const std::vector<Landmark>& landmarks() const { return landmarks_; }
    const std::vector<Peak>& peaks() const { return peaks_; }
    const std::vector<Line>& lakes() const { return lakes_; }

    // Municipality index by the continuous partition; -1 outside the outline.
    int municipalityAt(P p) const;
    double elevation(P p) const;
    // 0 countryside .. 1 dense city.
    double urbanity(P p) const;
    // 0 .. 1: offices and shops (near stations, along main roads, in the centres).
    double commerce(P p) const;
    // 0 .. 1: the reclaimed port land along the bay shore.
    double portness(P p) const;

    // Corridor segments whose bounding box (widened by their half width) meets r, in a fixed order.
    std::vector<SegmentRef> segmentsNear(const Rect& r) const;
    // Nearest water corridor (river or canal) to p within maxDistance: its index, or -1.
    int nearestWater(P p, double maxDistance, double* distance = nullptr, double* arc = nullptr) const;
    // Distance from p to the centre line of the nearest mountain river (for valley villages).
    double valleyDistance(P p) const;

    // Lattice.
    P vertex(int i, int j) const;
    P cellCentre(int i, int j) const;
    bool cellInRange(int i, int j) const;
    int cellChome(int i, int j) const; // -1 outside
    int cellMuni(int i, int j) const;
    Cover cellCover(int i, int j) const;
    int cellPark(int i, int j) const; // park index or -1
    // Horizontal edge: from vertex (i, j) to (i + 1, j); vertical: (i, j) to (i, j + 1).
    EdgeRoad edgeRoad(int i, int j, bool horizontal) const;
    double edgeHalfWidth(int i, int j, bool horizontal) const;
    int latticeI0() const { return i0_; }
    int latticeJ0() const { return j0_; }
    int latticeNi() const { return ni_; }
    int latticeNj() const { return nj_; }

private:
    void buildOutline();
    // Cuts the outline to the meshes of the catalog, so that both end at the same line.
    void fitOutlineToCatalog();
    void indexOutline();
    void buildMunicipalities();
    void buildCorridors();
    void buildParks();
    void buildLattice();
    void buildChomes();
    double plateau(P p) const;
    int cellIndex(int i, int j) const { return (j - j0_) * ni_ + (i - i0_); }

    std::uint64_t seed_;
    std::vector<P> outline_;
    std::vector<int> outlineKinds_;
    Rect outlineBounds_;
    // Outline edges by horizontal band, for a quick inside test.
    double bandHeight_ = 100;
    std::vector<int> coastSegs_;
    std::vector<std::vector<int>> outlineBands_;
    std::vector<P> bay_;
    std::vector<Municipality> munis_;
    std::vector<Town> towns_;
    std::vector<Chome> chomes_;
    std::vector<Corridor> corridors_;
    std::vector<Park> parks_;
    std::vector<Landmark> landmarks_;
    std::vector<Peak> peaks_;
    std::vector<Line> lakes_;
    Line escarpment_;
    int i0_ = 0, j0_ = 0, ni_ = 0, nj_ = 0;
    std::vector<int> cellChome_;
    std::vector<signed char> cellCover_;
    std::vector<short> cellPark_;
    std::vector<P> vertices_; // (ni + 1) x (nj + 1) lattice vertices
    P computeVertex(int i, int j) const;
    // Segment buckets.
    Rect extent_;
    double bucket_ = 400;
    int bnx_ = 0, bny_ = 0;
    std::vector<std::vector<SegmentRef>> buckets_;
    // River valleys: per node of a 50 m grid the nearest valley river's distance, water level,
    // half width and valley width.
    struct ValleyNode {
        float distance = 1e9f, bed = 0, halfWidth = 0, width = 0;
    };
    double vstep_ = 50;
    int vnx_ = 0, vny_ = 0;
    std::vector<ValleyNode> valley_;
    void buildSegmentIndex();
    void buildValleys();
    void buildPlateau();
    std::vector<float> plateauBlend_; // on the valley grid: 0 lowland .. 1 upland
    double carve(double h, const ValleyNode& n) const;
    std::vector<P> commerceCentres_;
    std::vector<double> commerceRadius_, commerceWeight_;
};

} // namespace solvane::datagen
