#pragma once
// The DM feature codes of the sample tree with their names and drawing styles: the source
// of hcname.tab, defcode.tab and the marker list.

#include "tools/fontgen/fontgen.h"

#include <string>
#include <vector>

namespace solvane::datagen {

inline constexpr int kKindPoint = 1, kKindLine = 2, kKindArea = 3, kKindText = 9;

struct FeatureDef {
    int code;
    const char* name; // UTF-8
    int kind;
    int scaleLimit; // < 1: every scale
    int pattern;
    int width;
    int screen, mono, print;
    int symbolRow; // 0 none, n: shared symbol row 195 + n
    MapSymbol symbol;
    int shown;
    int extra1, extra2, extra3; // annotations: slant, base angle, included angle
};

const std::vector<FeatureDef>& featureDefs(); // the 195 codes in layer-group order
const FeatureDef* featureDef(int code);

struct SymbolRowDef {
    int code;
    const char* name;
    MapSymbol symbol;
};
const std::vector<SymbolRowDef>& symbolRows();

// File contents (CP932 text).
std::string hcnameTab();
std::string defcodeTab();
std::string colourTab();
std::string patternTab();
// One marker per point code (and per symbol row through its first code).
std::vector<MarkerRequest> markerRequests();

} // namespace solvane::datagen
