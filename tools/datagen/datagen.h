#pragma once
// The sample data tree generator: every file that start-up and the map read, generated
// from scratch and byte-for-byte deterministic for a preset and a seed.
//
//   DIR/syspath.def, opt.dat, svnprod.txt, hanrei.dat        (the program's current directory)
//   DIR/def/        hcname.tab, defcode.tab, color23.tab, pattern.tab, markers, Usymbol.*,
//                   Name23k.dat, Nametoka.dat, choname.*
//   DIR/map/        areadef, meshdef, z1 .. z629 (Sin1Lin, Sin1Srf, Sin1Pnt, Sin1Tfg), wholemap
//   DIR/font/kanji, DIR/font/kol   the two stroke fonts
//   DIR/usrmap/     category.def, usrDB1.csv (+ a linked image), userfile.dat, catgfile.dat
//   DIR/work/       the export folder
//   DIR/Varivaro.exe  a link to the forecast viewer, when one is given

#include <cstdint>
#include <string>

namespace solvane {

enum class DataPreset {
    Tiny,     // tables and catalog complete, content in a few meshes (unit tests)
    Small,    // content in a band of central meshes (integration tests)
    Standard, // the whole area
    Full,     // the whole area, denser (benchmarks)
};

// "tiny", "small", "standard", "full" -> preset; false for another name.
bool parseDataPreset(const std::string& name, DataPreset& out);
const char* dataPresetName(DataPreset preset);

struct DataGenOptions {
    DataPreset preset = DataPreset::Standard;
    std::uint64_t seed = 1;
    // Folder holding the generated stroke fonts between runs; empty: generate into the tree
    // directly, without caching.
    std::string fontCacheDir;
    // TrueType font for the stroke fonts; empty: the font generator's default search.
    std::string ttfPath;
    bool withFonts = true;
    int threads = 0; // 0: as many as the machine has
    // The forecast viewer program; when not empty the tree gets a link to it under the name the
    // map program starts the viewer by (kForecastViewerLink), replacing any file of that name.
    std::string forecastViewer;
};

struct DataGenReport {
    int meshesWithContent = 0;
    long long buildings = 0;
    long long lineRecords = 0;
    long long pointRecords = 0;
    long long textRecords = 0;
    bool fontsFromCache = false;
    std::string error; // set when the result is negative
};

inline constexpr const char* kForecastViewerLink = "Varivaro.exe";

// Places the link dir/Varivaro.exe to the viewer program (made absolute), replacing a link or
// file of that name. 0, or -1 with report.error set.
int linkForecastViewer(const std::string& dir, const std::string& viewer, DataGenReport& report);

// Writes the whole tree into dir (created when missing). 0, or -1 a file or folder cannot be
// written, -2 the fonts cannot be generated (see report.error).
int generateDataTree(const std::string& dir, const DataGenOptions& options, DataGenReport& report);

// The number of meshes of the catalog, and the mesh grid (east x north) in metres.
inline constexpr int kDataMeshCount = 629;
inline constexpr double kDataMeshWidth = 2000.0;
inline constexpr double kDataMeshHeight = 1500.0;

} // namespace solvane
