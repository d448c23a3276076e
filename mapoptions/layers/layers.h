#pragma once
// The layer settings: which DM features are drawn (the standard display by scale, a user
// selection of layer groups and items, a saved selection, the buildings switch), the emphasis
// of one layer group, and the colour mode. The renderer only reads the results: the
// VisibilityTable and the workColour and emphasised fields of the feature style rows
// (shell/config/tables.h), and the emphasis settings through setDmEmphasisSource.

#include "core/frame/command_frame.h"
#include "platform/ui.h"

#include <cstdint>
#include <string>

namespace solvane {

inline constexpr int kLayerGroupCount = 12;
inline constexpr int kLayerGroupCapacity = 32; // codes of the largest group, rows of dialog 108
inline constexpr int kDmFeatureRows = 195;     // the DM rows at the head of the style table
inline constexpr const char* kLayerStateFile = "laystat.bin";
inline constexpr int kLayerStateValues = 10000; // little-endian 16-bit values, no header

struct LayerGroup {
    const char* name; // UTF-8
    int count;
    int codes[kLayerGroupCapacity];
};

// Group g = 1..12; nullptr outside.
const LayerGroup* layerGroup(int g);
// The names of the group table, 1..14 (13 "注記" and 14 "なし" are names only); "" outside.
const char* layerGroupName(int index);

struct EmphasisSettings {
    int colour = 2;      // colour code
    int widthNumber = 1; // 1..3
    int group = 0;       // 1..12
    int count = 0;       // emphasised codes
    int codes[kLayerGroupCapacity] = {};
};

struct LayerState {
    bool selectedMode = false;      // a user or recalled selection is in force
    bool buildingsSwitched = false; // the standard rule leaves 3001 and 3002 alone
    // Selection state, recomputed from the VisibilityTable whenever a layer dialog opens.
    std::int16_t groupFlags[kLayerGroupCount] = {};
    std::int16_t itemFlags[kLayerGroupCount][kLayerGroupCapacity] = {};
    bool monochrome = false;
    bool emphasisOn = false;
    EmphasisSettings emphasis;
};

const LayerState& layerState();

// Start-up: flags off, colour mode, emphasis off, and the redraw services (standard rule,
// monochrome, print colours) and the DM emphasis source bound to this module. 0.
int initLayers();
// Back to the start-up state without binding anything (tests, shutdown).
void resetLayers();
// Adds initLayers to the start-up step that binds the catalog to the view (after the feature
// tables have set the visibility). Calling it again changes nothing. 0.
int registerLayerSteps();

// ---- Operations used by other modules -------------------------------------------------------

int layerVisibility(int code);
bool monochromeMode();
bool emphasisOn();
const EmphasisSettings& emphasisSettings();

// The standard display rule, run by the redraw when the scale changed. Does nothing in
// selected-layer mode; otherwise each DM row (except 3001 and 3002 once the buildings switch was
// used) is visible when shown by default and its scale limit is below 1 or at least the current
// scale denominator.
void applyStandardRule();
// The visibility a code would have at another scale denominator: the standard rule's in standard
// mode, the current one in selected-layer mode (and for 3001 and 3002 once the buildings switch
// was used). Changes nothing.
int visibilityAtScale(int code, double scale);
// The next redraw applies the standard rule (the view's scale-changed flag).
void setStandardRulePending();

// Every workColour from the print colours (true) or the screen colours (false).
void usePrintColours(bool print);
// Colour mode (workColour from screenColour) or monochrome mode (from monoColour).
void setColourMode();
void setMonochromeMode();

// Buildings switch: both 3001 and 3002 off when either is visible, else both on.
void switchBuildings();

// Recomputes the selection state from the VisibilityTable.
void recomputeSelectionState();
// Applies group and item flags: each code of a group is visible when the group flag is above 0
// and its item flag is at least 1; selected-layer mode on.
void applySelection(const std::int16_t groupFlags[kLayerGroupCount],
                    const std::int16_t itemFlags[kLayerGroupCount][kLayerGroupCapacity]);

// Emphasis of group g with the given item flags (codes with a flag above 0 are emphasised).
// 0, or -1 for a group outside 1..12.
int setEmphasis(int colour, int widthNumber, int g, const std::int16_t items[kLayerGroupCapacity]);
void clearEmphasis();

// "laystat.bin": where it is written and read (the current directory by default).
void setLayerStatePath(const std::string& path);
const std::string& layerStatePath();
// 0, or -1 when the file cannot be written.
int saveLayerState();
// 0 with selected-layer mode on; -1 when the file is missing, not readable and writable, or
// shorter than 10000 values (nothing changes then).
int loadLayerState();

// The standard display text of a code in dialog 108 (UTF-8).
std::string standardDisplayText(int code);
// The code's name from the feature name table, as UTF-8 ("" when the table has none).
std::string featureNameUtf8(int code);

// ---- Commands ---------------------------------------------------------------------------------

CommandEnd runStandardLayers(Ui& ui);  // 30301
CommandEnd runSelectedLayers(Ui& ui);  // 30302, dialogs 109 and 108
CommandEnd runSaveLayers(Ui& ui);      // 30305
CommandEnd runLoadLayers(Ui& ui);      // 30306
CommandEnd runColourMode(Ui& ui);      // 30303
CommandEnd runMonochromeMode(Ui& ui);  // 30304
CommandEnd runBuildingsSwitch(Ui& ui); // 31201
CommandEnd runLayerEmphasis(Ui& ui);   // 31202, dialogs 107 and 108

// Routes every command above. Calling it again changes nothing.
void registerLayerCommands();

} // namespace solvane
