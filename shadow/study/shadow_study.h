#pragma once
// The shadow study: the one sun-shadow study the program keeps at a time. The site with its
// planned height, up to ten main and ten surrounding influencing buildings with their heights,
// an optional target building for the forecast, up to five cliffs or walls, the date, the
// solar-time convention, the edge-line modes and the chosen diagram.
//
// The study is loaded from "shadedef.bin" and "shadefig.bin" in the user-map folder at start-up
// and written back at exit. Only the operations below change it; the diagram, forecast and
// command modules read it through shadowStudy().

#include "platform/types.h"
#include "shadow/sun/sun_geometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace solvane {

class Ui;

inline constexpr int kShadowMaxBuildings = 10;
inline constexpr int kShadowMaxCliffs = 5;
inline constexpr int kShadowMaxPoints = 256;
inline constexpr int kShadowSettingsBytes = 296;
inline constexpr int kShadowFigureHeaderBytes = 12;
inline constexpr int kShadowSiteEdgeCapacity = 256;
// A site needs at least this planned height for its edge lines.
inline constexpr double kMinPlannedHeight = 0.1;

// Fixed tables of the study.
inline constexpr int kMeasurementHeightCount = 14;
inline constexpr int kMeasurementHeights[kMeasurementHeightCount] = {0, 1, 2, 3,  4,  5,  6,
                                                                     7, 8, 9, 10, 12, 15, 20};
inline constexpr int kDiagramHourCount = 9;
inline constexpr int kDiagramHours[kDiagramHourCount] = {8, 9, 10, 11, 12, 13, 14, 15, 16};
inline constexpr int kDiagramHourColours[kDiagramHourCount] = {1, 66, 5, 4, 42, 30, 3, 16, 2};
inline constexpr int kCumulativeMonthDays[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Return codes of loadShadowStudy.
inline constexpr int kShadowLoadNoMemory = -1;
inline constexpr int kShadowLoadNoMainMemory = -2;
inline constexpr int kShadowLoadNoSurroundingMemory = -3;

struct CliffHeights {
    double startDiff = 0.0;
    double endDiff = 0.0;
};

// The settings record; its fields in order are the 296 bytes of "shadedef.bin".
struct ShadowSettings {
    std::int16_t siteSet = 0;
    std::int16_t mainCount = 0;
    std::int16_t surroundingCount = 0;
    std::int16_t targetSet = 0;
    std::int16_t terrainKind = 0; // 0 flat, 1 cliffs/walls present
    std::int16_t cliffCount = 0;
    std::int16_t month = 0; // 0 = not set
    std::int16_t day = 0;
    std::int16_t siteEdgeMode = 2; // 0 none, 1 H, 2 2H, 3 H and 2H
    std::int16_t mainEdgeMode = 0; // 0 none, 1 H
    std::uint8_t reserved1[2] = {};
    std::int16_t diagramKind = 0;   // 0 none, 1 time-change, 2 height-change, 3 time/height
    std::int16_t diagramValue1 = 0; // kind 1: plane height (m); kinds 2, 3: the hour
    std::int16_t diagramValue2 = 0; // kind 3: plane height (m)
    std::uint8_t reserved2[4] = {};
    double longitude = 0.0; // degrees east (Tokyo datum)
    double latitude = 0.0;  // degrees north
    double plannedHeight = 0.0;
    double mainHeights[kShadowMaxBuildings] = {};
    double surroundingHeights[kShadowMaxBuildings] = {};
    CliffHeights cliffHeights[kShadowMaxCliffs] = {};
};

// The 12-byte header a figure keeps from the layer record it was picked from.
struct ShadowFigureHeader {
    std::int32_t first = 0;  // DM: element number; user layers: style code; cliffs: sequence number
    std::int32_t second = 0; // DM: feature code; user layers: colour or classification code
    std::int16_t pointCount = 0;
    std::int16_t spare = 0;
};

struct ShadowFigure {
    ShadowFigureHeader header;
    PlanePoint points[kShadowMaxPoints];
    int count() const { return header.pointCount; }
};

struct CliffWall {
    ShadowFigureHeader header; // made up: sequence number, code 0, two points
    PlanePoint points[2];
};

// Edge lines derived from a figure: its offset edges at one distance.
struct OffsetEdgeList {
    std::unique_ptr<OffsetEdge[]> edges;
    int count = 0;
};

struct ShadowStudy {
    ShadowSettings settings;
    ShadowFigure site;
    ShadowFigure target;
    ShadowFigure main[kShadowMaxBuildings];
    ShadowFigure surrounding[kShadowMaxBuildings];
    CliffWall cliffs[kShadowMaxCliffs];

    // Kept only while the program runs.
    int diagramShown = 0;      // 1 while a diagram is to be drawn
    int solarTimeMode = 0;     // 0 standard time, 1 true solar time
    CliffHeights pendingCliff; // heights for the next addCliffWall

    // Site edge lines at H and 2H (built only for a set site with plannedHeight >= 0.1).
    OffsetEdge siteH[kShadowSiteEdgeCapacity];
    OffsetEdge site2H[kShadowSiteEdgeCapacity];
    int siteEdgeCount = 0; // 0 when the site edge lines are not built
    // Main-building edge lines at each building's own height; present only while built.
    OffsetEdgeList mainEdges[kShadowMaxBuildings];
    bool mainEdgesBuilt = false;
    int largestMainPointCount = 0;

    std::string userMapDirectory = "."; // where the two files live
    std::string loadNote;               // why files were refused at the last load, else empty
};

// The study (created with defaults on first use).
const ShadowStudy& shadowStudy();
const ShadowSettings& shadowSettings();

// ---- Start-up and exit ------------------------------------------------------------------------

// Start-up: solar time to standard, the buffers, then the two files of userMapDirectory. Missing
// files give the defaults. Counts outside 0..10 (buildings) or 0..5 (cliffs), point counts
// outside 0..256 (2 for a cliff) and a "shadefig.bin" shorter than its counts need make the
// study refuse both files: it starts cleared and loadNote says why. A "shadedef.bin" shorter
// than 296 bytes leaves its missing fields zero. 0, or -1/-2/-3 when memory runs out.
int loadShadowStudy(const std::string& userMapDirectory);
// Exit: writes both files (always, also when nothing is set) and frees the study.
// The two files are written as one change (writeFilesTogether): after a crash the next load
// finds both old or both new files. 0, -1 when they could not be written (the old ones stay).
int saveShadowStudy();
// Frees the study without writing (tests, a failed start-up).
void releaseShadowStudy();

// The start-up step of the engine (USRMAP folder of the path file) and the exit step.
int initShadowStudyStep();
void releaseShadowStudyStep();
// Registers both with the engine's start-up and shutdown tables.
void registerShadowStudySteps();

// The two files as bytes (what saveShadowStudy writes) and their reading (what loadShadowStudy
// applies). decodeShadowFiles returns 0, or -1 with a note when the pair is refused; a refused
// pair may have overwritten figures of study, but never its settings or counts.
std::string encodeShadowSettings(const ShadowSettings& settings);
std::string encodeShadowFigures(const ShadowStudy& study);
int decodeShadowFiles(const std::string& settingsBytes, const std::string& figureBytes, ShadowStudy& study,
                      std::string& note);

// ---- Settings -----------------------------------------------------------------------------------

// The defaults: every int16 field 0 but siteEdgeMode 2, heights, cliffs, location 0,
// diagramShown 0; the edge lines are dropped. solarTimeMode is kept.
void clearShadowStudy();

// Site. setSiteFigure stores the shape (cut to 256 points) and clears siteSet and plannedHeight,
// as a new pick does; confirmSite sets it, takes the location from it and builds its edge lines.
int setSiteFigure(const ShadowFigureHeader& header, const PlanePoint* points, int count);
void setPlannedHeight(double height);
void confirmSite();
void dropSite();

// Main and surrounding buildings. beginMainBuildings / beginSurroundingBuildings reset the set
// before a pick (edge lines freed, count 0, heights 0); addMainBuilding / addSurroundingBuilding
// store the next picked figure and return the new count, or -1 when ten are set already or the
// figure has more than 256 points. endMainBuildings / endSurroundingBuildings finish a pick: the
// location is taken from the first building when neither a site (nor main buildings) gives it.
void beginMainBuildings();
int addMainBuilding(const ShadowFigureHeader& header, const PlanePoint* points, int count);
void endMainBuildings();
void confirmMainBuildings(); // builds the main-building edge lines from the heights
void dropMainBuildings();
void beginSurroundingBuildings();
int addSurroundingBuilding(const ShadowFigureHeader& header, const PlanePoint* points, int count);
void endSurroundingBuildings();
void dropSurroundingBuildings();
// The height arrays the heights dialog fills (10 entries).
double* mainHeightsArray();
double* surroundingHeightsArray();

// Target building: stores it and sets targetSet (-1 and targetSet 0 when the figure has more
// than 256 points or fewer than 2); clearTarget drops it.
int setTargetFigure(const ShadowFigureHeader& header, const PlanePoint* points, int count);
void clearTarget();

// Terrain.
void setFlatTerrain();
void setCliffHeights(double startDiff, double endDiff);
// Adds a cliff/wall from two plane points with the pending heights. -1 when five are set.
int addCliffWallAt(PlanePoint start, PlanePoint end);
// The same from two device points of the view (converted with the view transform).
int addCliffWall(DevicePoint start, DevicePoint end);

// Date, solar time, edge lines, diagrams. setShadowDate shows "日影日付が設定されました" in the
// command text pane when ui is given.
void setShadowDate(std::int16_t month, std::int16_t day, Ui* ui = nullptr);
int solarTimeMode();
void setSolarTimeMode(int mode);
void setSiteEdgeMode(std::int16_t mode);
void setMainEdgeMode(std::int16_t mode);
// kind 1: the 14 measurement heights; kind 2: the 9 hours. Returns the count, 0 for other kinds.
int diagramTable(int kind, const int** values);
// diagramKind = kind; diagramValue1 = heights[index] (kind 1) or hours[index] (kind 2).
// -1 (nothing changed) for another kind or an index outside the table.
int chooseDiagram(int kind, int index);
int chooseTimeHeightDiagram(int hourIndex, int heightIndex);
void setDiagramShown(int shown);
// Stores a diagram directly (batch use); no check against the tables.
void setDiagram(std::int16_t kind, std::int16_t value1, std::int16_t value2);
// Sets the location directly (batch use), in degrees.
void setStudyLocation(double latitude, double longitude);

// ---- Derived values -----------------------------------------------------------------------------

// The location rule: latitude and longitude (degrees) of the centre of the figure's bounding box
// (without its closing point; a figure of fewer than 3 points uses its first point) through the
// inverse conversion of zone 9. 0, or -1 for an empty figure.
int figureLocation(const PlanePoint* points, int count, double& latitude, double& longitude);
// Rebuilds the site edge lines (H and 2H) and the main-building edge lines from the study.
void rebuildSiteEdges();
int rebuildMainEdges();

} // namespace solvane
