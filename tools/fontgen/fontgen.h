#pragma once
// Generators of the font, marker and user-symbol files of a data tree. The stroke fonts
// are made from an installed Japanese TrueType font with FreeType; the markers and user
// symbols are drawn from built-in figures. All files are written in their exact formats
// (see engine/font/stroke_font.h and engine/marker/markers.h).

#include <string>
#include <vector>

namespace solvane {

// Locates the Japanese TrueType font used for the stroke fonts (the IPAex Gothic font in
// the usual system font folders, or a path from SOLVANE_TTF). Empty when none is found.
std::string findJapaneseTtf();

// Writes "kstidx.bin"/"kstrok.bin" into knjDir and "kolidx.bin"/"kol.bin" into kolDir for
// every JIS X 0208 code that the font has (plus the vertical-form cells 0x2321..0x232C).
// KolFont holds the flattened outlines as closed contours, KanjiFont centre-line strokes.
// An empty ttfPath means findJapaneseTtf(). Creates the directories when needed.
// 0; -1 no font / FreeType error; -2 a file cannot be written.
int generateStrokeFonts(const std::string& knjDir, const std::string& kolDir, const std::string& ttfPath);

// Kinds of map symbol (地図記号) that a DM point code can be drawn with.
enum class MapSymbol {
    School,                 // 文 小中学校
    HighSchool,             // 文 in a circle
    PostOffice,             // 〒 in a circle
    Shrine,                 // 鳥居
    Temple,                 // 卍
    PoliceBox,              // X (交番)
    PoliceStation,          // X in a circle
    Hospital,               // cross in a circle
    Clinic,                 // cross
    FireStation,            // fire hook (消防署)
    WardOffice,             // double circle (区役所)
    TownOffice,             // circle with a dot
    Court,                  // 裁判所
    TaxOffice,              // 税務署
    Factory,                // cogwheel
    PowerStation,           // 発電所
    Library,                // open book
    Museum,                 // 博物館
    NursingHome,            // 老人ホーム
    Lighthouse,             // 灯台
    Chimney,                // 煙突
    Monument,               // 記念碑
    Statue,                 // 立像
    TriangulationPoint,     // 三角点: triangle with a dot
    Benchmark,              // 水準点: square with a dot
    ElectronicControlPoint, // 電子基準点
    SpotHeight,             // 標高点: dot
    DeciduousTree,          // 広葉樹
    ConiferousTree,         // 針葉樹
    BambooGrove,            // 竹林
    Grassland,              // 荒地 / 草地
    Field,                  // 畑
    PaddyField,             // 田
    Orchard,                // 果樹園
    TeaField,               // 茶畑
    Cemetery,               // 墓地
    Well,                   // 井戸
    Tower,                  // 塔
    Gate,                   // 門
    Bridge,                 // 橋
    Spring,                 // 湧水
    Waterfall,              // 滝
    Generic,                // small circle (any other point feature)
};

struct MarkerRequest {
    int code = 0; // DM point code written into "dmhcode.bin"
    MapSymbol symbol = MapSymbol::Generic;
};

// The Japanese name of a symbol kind (UTF-8), e.g. for the feature names of a sample tree.
const char* mapSymbolName(MapSymbol symbol);

// A symbol for every DM point code that the map draws with a marker (the point codes of the
// layer groups), in code order: the assignment used by the sample data tree.
std::vector<MarkerRequest> defaultMarkerRequests();

// Writes "dmstidx.bin", "dmhcode.bin" and "dmstrok.bin" into defDir: glyph i is the symbol of
// requests[i] (marker number i + 1), about 7.5 m across at scale 1 (3 mm on a 1/2500 sheet). 0, or -2 on a
// write error.
int generateMarkers(const std::string& defDir, const std::vector<MarkerRequest>& requests);

// Writes "Usymbol.idx" and "Usymbol.bin" into dir: about twenty named user symbols (names
// CP932), numbered from 1. 0, or -2 on a write error.
int generateUserSymbols(const std::string& dir);

} // namespace solvane
