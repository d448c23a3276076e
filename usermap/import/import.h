#pragma once
// Import of external map files: "userfile.dat" into the user map and "catgfile.dat" into the
// input category. The whole file is checked first; a file with any error registers nothing.
//
// Lines (at most 127 bytes) are split into fields; lines without fields and lines whose first
// field begins with "/*" are skipped. Sections: "[Origin]", "[Point]", "[Polyline]",
// "[Polygon]", "[Kanji]", "[Text]", "[PointStyle]", "[LineStyle]", "[PolygonStyle]",
// "[TextStyle]", "[End]". Reading stops at "[End]", at the end of the file, or at the first
// line after a section that is no section header.

#include "core/frame/command_frame.h"
#include "usermap/store/user_map.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

class Ui;

inline constexpr int kImportLineBytes = 127;

// The styles an import gives its new objects.
struct ImportSymbolStyle {
    int colour = 1;
    int lineNumber = 1;
    double heightMm = 2.0;
};
struct ImportArrowStyle {
    int colour = 1;
    int arrowKind = 0;
    int lineNumber = 1;
    int lineType = 0;
};
struct ImportShapeStyle {
    int colour = 1;
    int paintCode = 0;
    int outlineLineNumber = 1;
};
struct ImportTextStyle {
    int colour = 1;
    int lineNumber = 1;
    int direction = 0;
    bool italic = false;
    double heightMm = 3.0;
    double widthMm = 3.0;
    double spacingMm = 0.0;
    double angle = 0.0;
    double baseAngle = 0.0;
    double includedAngle = 90.0;
};
// The annotation record of text (two-byte CP932) at the point, in the import's text style
// (sizes entered in millimetres on a 1/2500 drawing, stored in metres on the ground).
TextRecord importTextRecord(const ImportTextStyle& style, PlanePoint at, const std::string& text);

struct ImportStyles {
    ImportSymbolStyle symbol;
    ImportArrowStyle arrow;
    ImportShapeStyle shape;
    ImportTextStyle text;
};

// Where an import writes: the layer names and, for a category, the kind that carries keys.
struct ImportTarget {
    std::string directory;
    std::string symbolLayer, arrowLayer, shapeLayer, textLayer;
    bool symbolKeys = false, arrowKeys = false, shapeKeys = false;
};
ImportTarget userImportTarget(std::string_view directory);
// categoryKind as in usermap/category/category.h (0 line, 1 surface, 2 point, -1 none).
ImportTarget categoryImportTarget(std::string_view directory, int categoryNumber, int categoryKind);

// The extent every imported point and a non-zero origin must lie in (edges included).
struct ImportExtent {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
};

// What an import registered, by kind, and the box around it.
struct ImportCounts {
    int symbols = 0, arrows = 0, shapes = 0, texts = 0;
};
struct ImportReport {
    ImportCounts counts;
    bool any = false; // box holds every registered point
    ImportExtent box;
    // Of a refused file: the 1-based line (0 for the file as a whole), what is wrong with it
    // (UTF-8) and the line as read (CP932).
    int failedLine = 0;
    std::string failedReason;
    std::string failedText;
};

// Result of an import: 0 registered; -1 the file does not open; -2 the file is inconsistent or
// the layers cannot take all its records (nothing registered); -3 a layer write failed during
// registration (nothing registered either: the file is registered into copies of the layers
// first, which then replace the layer files as one change).
inline constexpr int kImportUnreadable = -1;
inline constexpr int kImportInvalid = -2;
inline constexpr int kImportWriteFailed = -3;

// Checks the lines (pass 1); 0 when the file may be registered, else kImportInvalid. failedLine
// receives the 1-based number of the offending line (0 when the fault is the file as a whole).
int checkImportLines(const std::vector<std::string>& lines, const ImportExtent& extent,
                     int* failedLine = nullptr);
// Pass 1 and, when it succeeds, pass 2 into target with the given starting styles.
// Style values that the records cannot hold (a colour beyond int32, a height whose size code
// overflows, lengths and angles beyond float) are refused by pass 1.
int importMapFile(const std::string& path, const ImportTarget& target, const ImportStyles& styles,
                  const ImportExtent& extent, ImportReport* report = nullptr);

// The commands' texts: "取り込みました: 記号 2、矢線 1、形状 0、注記 3", and the lines added to the
// refusal message ("12行目: 座標が地図データの範囲外です" and the line itself).
std::string importCountsText(const ImportCounts& counts);
std::string importFaultText(const ImportReport& report);
// Forgets which files were imported in this run (tests).
void resetImportHistory();

// The starting styles of an import (true: category import). Without a source the defaults of
// ImportStyles are used; the style module installs the current styles.
void setImportStyleSource(std::function<ImportStyles(bool category)> source);
ImportStyles importStartStyles(bool category);

// The extent of the map data (the catalog's whole-map extent).
ImportExtent mapDataExtent();

CommandEnd runImportUserFile(Ui& ui);     // 30700
CommandEnd runImportCategoryFile(Ui& ui); // 30750

void registerImportCommands();

} // namespace solvane
