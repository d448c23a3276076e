#pragma once
// Reference tables of the sample geography: positions in degrees of latitude and longitude.

namespace solvane::datagen::data {

struct LL {
    double lat, lon;
};

struct OutlinePoint {
    double lat, lon;
    int kind; // of the edge that starts here: 0 land border, 1 coast, 2 border along a river
};

struct MuniDef {
    int code;
    const char* name;
    int kind; // 0 ward, 1 city, 2 town, 3 village
    double lat, lon;
    double areaKm2;
};

struct RiverPoint {
    double lat, lon, bed; // bed: elevation of the water surface in metres
};

struct RiverDef {
    const char* name;
    int canal;
    double halfWidthStart, halfWidthEnd;
    double valleyWidth; // 0: no valley carved into the terrain
    const RiverPoint* points;
    int count;
};

struct StationDef {
    const char* name;
    double lat, lon;
};

struct RailDef {
    const char* name;
    int jr;
    int kind; // 0 ordinary, 1 tram, 2 monorail
    int loop;
    const StationDef* stations; // the line runs through the stations (names may be empty: a bend)
    int count;
};

struct RoadDef {
    const char* name;
    double halfWidth;
    const LL* points;
    int count;
};

struct ParkDef {
    const char* name;
    double lat, lon, rx, ry, rotDeg;
    int kind; // 0 park, 1 garden, 2 cemetery, 3 palace, 4 shrine forest
};

struct LandmarkDef {
    const char* name;
    double lat, lon;
    int kind; // 0 office building, 1 tower, 2 temple, 3 shrine, 4 university, 5 stadium, 6 government, 7
              // airport
};

struct PeakDef {
    const char* name;
    double lat, lon, height;
};

extern const OutlinePoint kOutline[];
extern const int kOutlineCount;
extern const MuniDef kMunicipalities[];
extern const int kMunicipalityCount;
extern const RiverDef kRivers[];
extern const int kRiverCount;
extern const RailDef kRails[];
extern const int kRailCount;
extern const RoadDef kRoads[];
extern const int kRoadCount;
extern const ParkDef kParks[];
extern const int kParkCount;
extern const LandmarkDef kLandmarks[];
extern const int kLandmarkCount;
extern const PeakDef kPeaks[];
extern const int kPeakCount;
extern const LL kEscarpment[];
extern const int kEscarpmentCount;
extern const LL kOkutamaLake[];
extern const int kOkutamaLakeCount;

} // namespace solvane::datagen::data
