#pragma once
// The definition tables read at start-up from the definition directory: feature names (hcname.tab),
// feature styles (defcode.tab), the style index and visibility per feature code, the colour table
// (color23.tab) and the fill patterns (pattern.tab). All tables live in one module-level record.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace solvane {

inline constexpr int kFeatureNameCapacity = 195;  // rows of hcname.tab
inline constexpr int kFeatureStyleCapacity = 223; // feature rows 1..195, symbol rows after them
inline constexpr int kSymbolRowBase = 195;        // symbolRow n refers to row 195 + n (1-based)
inline constexpr int kFeatureCodeCount = 10000;   // codes 0..9999
inline constexpr int kPatternCapacity = 50;
inline constexpr size_t kFeatureNameBytes = 43;
inline constexpr size_t kPatternNameBytes = 32;
inline constexpr size_t kFeatureTableLineChars = 79;
inline constexpr size_t kColourTableLineChars = 127;

struct FeatureName {
    std::int32_t featureCode = 0;
    std::string name; // CP932, at most 43 bytes
};

struct FeatureNameTable {
    std::array<FeatureName, kFeatureNameCapacity> rows;
    int count = 0;
};

struct FeatureStyle {
    std::int32_t featureCode = 0;
    std::int32_t scaleLimit = 0;     // largest scale denominator shown in the standard display; < 1: all
    std::int16_t elementKind = 0;    // 1 point, 2 line, 3 area, 9 annotation
    std::int16_t linePattern = 0;    // 0 solid
    std::int16_t shownByDefault = 0; // >= 1: shown in the standard display
    std::int16_t lineWidth = 0;
    std::int16_t screenColour = 0;
    std::int16_t monoColour = 0;
    std::int16_t printColour = 0;
    std::int16_t symbolRow = 0; // 0 none; after loading the 1-based row number (195 + n)
    std::int16_t extra1 = 0;    // annotations: slant when above 0
    std::int16_t extra2 = 0;    // annotations: base angle; points: marker glyph number
    std::int16_t extra3 = 0;    // annotations: included angle
    // Run-time fields.
    std::int16_t workColour = 0;    // starts as screenColour
    std::int16_t workLineWidth = 0; // starts as lineWidth
    std::int16_t emphasised = 0;    // starts 0
};

struct FeatureStyleTable {
    std::array<FeatureStyle, kFeatureStyleCapacity> rows; // row k (1-based) is rows[k - 1]
    int count = 0;
};

struct StyleIndex {
    std::array<std::int16_t, kFeatureCodeCount> entries; // 1-based row of each code, -1 none
};

struct VisibilityTable {
    std::array<std::int16_t, kFeatureCodeCount> entries; // above 0: the code is drawn
};

struct ColourRow {
    std::int16_t colourNumber = 0;
    std::int16_t red = 0;
    std::int16_t green = 0;
    std::int16_t blue = 0;
};

struct ColourTable {
    std::vector<ColourRow> rows; // palette order
};

struct FillPattern {
    std::int16_t number = 0;     // 1-based position among the data lines
    std::uint8_t bytes[16] = {}; // 8 rows: one byte of bits, then a zero byte
    std::string name;            // CP932, at most 32 bytes
};

struct PatternTable {
    std::array<FillPattern, kPatternCapacity> rows;
    int count = 0;
};

// ---- Readers (each returns 0 or a negative code) ----

// Clears VisibilityTable (all 0) and sets every StyleIndex entry to -1.
void clearFeatureIndex();
// hcname.tab: -1 when it cannot be opened, -2 for a line with fewer than 2 fields.
int readFeatureNames(const std::string& path);
// defcode.tab: -1 when it cannot be opened. Applies the loading rules (symbol rows, run-time fields,
// visibility of feature rows below 195) against the feature names already read.
int readFeatureStyles(const std::string& path);
// Both tables from the directory (hcname.tab, then defcode.tab): 0 or -20.
int readFeatureTables(const std::string& directory);
// color23.tab: 0 when read (the table may be empty), -1 when it cannot be opened, -2 when a bad line
// discarded the table. The table is empty after any failure.
int readColourTable(const std::string& path);
// pattern.tab: like readColourTable.
int readPatternTable(const std::string& path);

// ---- Accessors ----

FeatureStyleTable& featureStyleTable(); // mutable: run-time fields and extra2 are changed by others
int featureStyleCount();
// Row by 1-based row number; nullptr when outside 1..count.
FeatureStyle* featureStyleRow(int rowNumber);
const FeatureNameTable& featureNameTable();
int featureNameCount();
const StyleIndex& styleIndex();
// 1-based row of the code, -1 when the code has none or lies outside 0..9999.
int styleIndexOf(int code);
VisibilityTable& visibilityTable(); // mutable: owned by the layer settings after start-up
// Visibility of a code; 0 for codes outside 0..9999.
int visibilityOf(int code);
// Sets the visibility of a code; codes outside 0..9999 are ignored.
void setVisibility(int code, int value);

const ColourTable& colourTable();
int colourCount();
const ColourRow* colourRows(); // colourCount() rows (nullptr when empty)

const PatternTable& patternTable();
int patternCount();
// Copies the 16 bytes of the pattern with that number into out and returns true; leaves out
// unchanged and returns false when there is no such pattern.
bool patternBytes(int number, std::uint8_t out[16]);
// Name of the pattern at 0-based position i (empty when outside the table).
const std::string& patternName(int i);

// ---- Release ----

void releaseColourTable();
void releasePatternTable();
// Back to the initial state (empty tables, index -1, visibility 0).
void resetTables();

} // namespace solvane
