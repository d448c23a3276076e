// Names of the map symbol kinds and the sample assignment of symbols to DM point codes.

#include "tools/fontgen/fontgen.h"

namespace solvane {

// Maps each kind to a string literal, so the pointer stays valid for the whole run and must not be
// freed or written to. The bytes follow the execution character set of the build, so the UTF-8
// promise holds only when the compiler is set to it. A new enumerator needs a case here and one in
// symbolFigure; without them it still works, but gets the general name and the plain circle.
const char* mapSymbolName(MapSymbol symbol) {
    switch (symbol) {
    case MapSymbol::School: return "小中学校";
    case MapSymbol::HighSchool: return "高等学校";
    case MapSymbol::PostOffice: return "郵便局";
    case MapSymbol::Shrine: return "神社";
    case MapSymbol::Temple: return "寺院";
    case MapSymbol::PoliceBox: return "交番";
    case MapSymbol::PoliceStation: return "警察署";
    case MapSymbol::Hospital: return "病院";
    case MapSymbol::Clinic: return "診療所";
    case MapSymbol::FireStation: return "消防署";
    case MapSymbol::WardOffice: return "区役所";
    case MapSymbol::TownOffice: return "町村役場";
    case MapSymbol::Court: return "裁判所";
    case MapSymbol::TaxOffice: return "税務署";
    case MapSymbol::Factory: return "工場";
    case MapSymbol::PowerStation: return "発電所";
    case MapSymbol::Library: return "図書館";
    case MapSymbol::Museum: return "博物館";
    case MapSymbol::NursingHome: return "老人ホーム";
    case MapSymbol::Lighthouse: return "灯台";
    case MapSymbol::Chimney: return "煙突";
    case MapSymbol::Monument: return "記念碑";
    case MapSymbol::Statue: return "立像";
    case MapSymbol::TriangulationPoint: return "三角点";
    case MapSymbol::Benchmark: return "水準点";
    case MapSymbol::ElectronicControlPoint: return "電子基準点";
    case MapSymbol::SpotHeight: return "標高点";
    // The two tree kinds are named as woods, with 林 at the end, although their figures show a
    // single tree.
    case MapSymbol::DeciduousTree: return "広葉樹林";
    case MapSymbol::ConiferousTree: return "針葉樹林";
    case MapSymbol::BambooGrove: return "竹林";
    case MapSymbol::Grassland: return "荒地";
    case MapSymbol::Field: return "畑";
    case MapSymbol::PaddyField: return "田";
    case MapSymbol::Orchard: return "果樹園";
    case MapSymbol::TeaField: return "茶畑";
    case MapSymbol::Cemetery: return "墓地";
    case MapSymbol::Well: return "井戸";
    case MapSymbol::Tower: return "塔";
    case MapSymbol::Gate: return "門";
    case MapSymbol::Bridge: return "橋";
    case MapSymbol::Spring: return "湧水";
    case MapSymbol::Waterfall: return "滝";
    // Generic has no name of its own and leaves the switch, as does a value cast from an integer
    // that matches no enumerator. Both reach the return below, so the result is never null.
    case MapSymbol::Generic: break;
    }
    return "記号";
}

// The position in this list matters as much as the code: generateMarkers writes one glyph per
// entry in this order, and the marker number is the position counted from 1. So 2219 is marker 1,
// 3404 is marker 4 and 3503 is marker 5. Inserting a row shifts the number of every later marker,
// and data that stores marker numbers must then be made anew.
std::vector<MarkerRequest> defaultMarkerRequests() {
    using M = MapSymbol;
    // The codes rise strictly, so no code occurs twice, and all of them fit the 16-bit field they
    // are written to. Several codes may share a kind: 7301 and 7304 both use the triangulation
    // point, and each still gets its own copy of the glyph. Keep the order when adding a code.
    return {
        {2219, M::Generic},        {2238, M::Generic},       {2419, M::Generic},
        {3404, M::Gate},           {3503, M::WardOffice},    {3504, M::TownOffice},
        {3505, M::Court},          {3507, M::TaxOffice},     {3509, M::PoliceStation},
        {3510, M::PoliceBox},      {3515, M::FireStation},   {3516, M::PostOffice},
        {3517, M::School},         {3519, M::HighSchool},    {3521, M::Hospital},
        {3522, M::Clinic},         {3523, M::Shrine},        {3524, M::Temple},
        {3525, M::Library},        {3526, M::Museum},        {3528, M::NursingHome},
        {3529, M::Factory},        {3531, M::PowerStation},  {3532, M::Lighthouse},
        {3534, M::Generic},        {3536, M::Generic},       {3538, M::Tower},
        {3539, M::Generic},        {3545, M::Generic},       {3546, M::Generic},
        {3548, M::Generic},        {3549, M::Generic},       {3550, M::Generic},
        {3556, M::Generic},        {3560, M::Generic},       {3570, M::Generic},
        {4201, M::Monument},       {4202, M::Statue},        {4203, M::Chimney},
        {4207, M::Tower},          {4219, M::Generic},       {4220, M::Generic},
        {4221, M::Generic},        {4222, M::Generic},       {4225, M::Generic},
        {4231, M::Generic},        {4232, M::Generic},       {4233, M::Generic},
        {4234, M::Generic},        {4235, M::Generic},       {4236, M::Generic},
        {4241, M::Generic},        {4242, M::Generic},       {4243, M::Generic},
        {4251, M::Generic},        {4263, M::Well},          {4264, M::Generic},
        {5101, M::Generic},        {5221, M::Waterfall},     {5226, M::Spring},
        {5227, M::Generic},        {5228, M::Generic},       {5241, M::Generic},
        {5242, M::Generic},        {6205, M::Generic},       {6212, M::Generic},
        {6214, M::Generic},        {6216, M::Cemetery},      {6221, M::Generic},
        {6222, M::Generic},        {6225, M::Generic},       {6231, M::Generic},
        {6233, M::Generic},        {6240, M::Generic},       {6241, M::Generic},
        {6311, M::PaddyField},     {6313, M::Field},         {6317, M::TeaField},
        {6318, M::Orchard},        {6319, M::Field},         {6321, M::DeciduousTree},
        {6323, M::ConiferousTree}, {6331, M::BambooGrove},   {6332, M::Grassland},
        {6333, M::Grassland},      {6334, M::Generic},       {6335, M::Generic},
        {6336, M::Generic},        {6337, M::Generic},       {6338, M::Generic},
        {6340, M::Generic},        {7199, M::SpotHeight},    {7201, M::Generic},
        {7202, M::Generic},        {7206, M::Generic},       {7211, M::Generic},
        {7213, M::Generic},        {7301, M::TriangulationPoint}, {7302, M::Benchmark},
        {7303, M::ElectronicControlPoint}, {7304, M::TriangulationPoint}, {7305, M::Benchmark},
        {7311, M::SpotHeight},     {7312, M::SpotHeight},    {8199, M::SpotHeight},
    };
}

} // namespace solvane
