// The layer settings: standard rule, selections, "laystat.bin", colour modes, buildings switch
// and emphasis.

#include "mapoptions/layers/layers.h"

#include "platform/module_state.h"

#include "core/config/tables.h"
#include "core/startup/engine.h"
#include "engine/dm/dm_map.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/text.h"
#include "resources/command_ids.h"
#include "resources/layer_dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace solvane {
namespace {

// Decides which DM feature codes are drawn and in what colours, by writing to the shared
// visibility and style tables. Visibility comes either from the standard rule, which depends on
// the scale, or from a fixed selection made in the dialogs or read from the saved file;
// selectedMode says which is in force. The colour modes rewrite workColour, and emphasis sets
// flags on the style rows. The functions share the module state m. initLayers hands the callbacks
// to the redraw and DM code, and the dialog commands refresh the selection flags from the
// visibility table before a handler copies them.
const LayerGroup kGroups[kLayerGroupCount] = {
    {"行政界", 11, {1101, 1103, 1104, 1106, 1107, 8110, 8111, 8112, 8114, 8115, 8116}},
    {"道路及び道路施設",
     17,
     {2101, 2103, 2106, 2110, 2203, 2205, 2211, 2213, 2214, 2215, 2219, 2226, 2228, 2238, 8121, 8122, 8125}},
    {"鉄道及び鉄道施設",
     15,
     {2301, 2303, 2304, 2305, 2306, 2401, 2411, 2419, 2421, 2424, 2426, 2428, 8123, 8124, 8126}},
    {"建物及び付属物",
     16,
     {3001, 3002, 3003, 3401, 3402, 3404, 8131, 8132, 8133, 8134, 8135, 8136, 8137, 8138, 8139, 8181}},
    {"建物記号", 32, {3503, 3504, 3505, 3507, 3509, 3510, 3515, 3516, 3517, 3519, 3521,
                      3522, 3523, 3524, 3525, 3526, 3528, 3529, 3531, 3532, 3534, 3536,
                      3538, 3539, 3545, 3546, 3548, 3549, 3550, 3556, 3560, 3570}},
    {"小物体", 25, {4201, 4202, 4203, 4207, 4219, 4220, 4221, 4222, 4225, 4231, 4232, 4233, 4234,
                    4235, 4236, 4241, 4242, 4243, 4251, 4261, 4262, 4263, 4264, 4265, 8142}},
    {"水部",
     19,
     {5101, 5102, 5103, 5202, 5203, 5211, 5221, 5225, 5226, 5227, 5228, 5231, 5232, 5233, 5239, 5241, 5242,
      8151, 8152}},
    {"構囲・被覆", 5, {6101, 6102, 6110, 6130, 6140}},
    {"場地", 13, {6201, 6205, 6212, 6214, 6216, 6221, 6222, 6225, 6231, 6233, 6240, 6241, 8162}},
    {"植生",
     19,
     {6301, 6302, 6311, 6313, 6317, 6318, 6319, 6321, 6323, 6331, 6332, 6333, 6334, 6335, 6336, 6337, 6338,
      6340, 8163}},
    {"等高線・地形",
     14,
     {7101, 7102, 7103, 7105, 7106, 7107, 7199, 7201, 7202, 7206, 7211, 7212, 7213, 8171}},
    {"基準点", 9, {7301, 7302, 7303, 7304, 7305, 7311, 7312, 8173, 8199}},
};

const char* const kExtraNames[2] = {"注記", "なし"};

// Colour codes and width numbers of the combo boxes of dialog 107.
const char* const kEmphasisColourNames[6] = {"赤", "緑", "青", "シアン", "マゼンタ", "黄"};
// Parallel to kEmphasisColourNames, so both must keep the same order: the third entry, "青" at
// index 2, gives colour code 1.
const int kEmphasisColourCodes[6] = {2, 4, 1, 5, 3, 6};
const char* const kEmphasisWidthNames[3] = {"細線", "太線", "極太線"};

struct LayerModule {
    LayerState state;
    // Kept outside LayerState so that resetLayers does not change the path.
    std::string statePath = kLayerStateFile;
};

LayerModule m;

// Builds a fresh copy from the current state at each call. The emphasised codes are not part of
// it; they travel as the emphasised flag on the style rows.
DmEmphasisSettings dmEmphasis() {
    DmEmphasisSettings s;
    s.on = m.state.emphasisOn;
    s.colour = m.state.emphasis.colour;
    s.widthNumber = m.state.emphasis.widthNumber;
    s.group = m.state.emphasis.group;
    return s;
}

bool monochromeService() {
    return m.state.monochrome;
}

// The two directions are not symmetrical. Off clears the flag on every style row, while on marks
// only the codes now in m.state.emphasis and leaves other rows as they are, so a change of group
// has to clear first. Codes without a style row are skipped.
void setEmphasisedFlags(bool on) {
    FeatureStyleTable& t = featureStyleTable();
    if (!on) {
        for (int i = 0; i < t.count; ++i) t.rows[static_cast<size_t>(i)].emphasised = 0;
        return;
    }
    for (int i = 0; i < m.state.emphasis.count; ++i)
        if (FeatureStyle* row = featureStyleRow(styleIndexOf(m.state.emphasis.codes[i]))) row->emphasised = 1;
}

// The pattern must hold exactly one %ld. A text longer than 95 bytes is cut off by snprintf.
std::string formatLong(const char* pattern, long value) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// ---- Dialog 108 -----------------------------------------------------------------------------

class ItemDialogHandler : public DialogHandler {
public:
    // g must be 1..12: layerGroup gives nullptr for anything else, and onInit and onCommand use
    // group_ unchecked. The flags are copied, so the caller's array stays as it was while the
    // dialog is open.
    ItemDialogHandler(int g, const std::int16_t flags[kLayerGroupCapacity]) : group_(layerGroup(g)) {
        for (int k = 0; k < kLayerGroupCapacity; ++k) flags_[k] = flags[k];
    }
    const std::int16_t* flags() const { return flags_; }

    void onInit(DialogContext& ctx) override {
        ctx.setText(kCtlItemGroupBox, group_->name);
        for (int k = 0; k < kLayerGroupCapacity; ++k) {
            const int check = kCtlItemFirstCheck + k, label = kCtlItemFirstLabel + k;
            // The dialog has 32 fixed rows, and those past the end of the group are hidden. Group
            // 8 with its 5 codes shows rows 0 to 4 and hides 5 to 31.
            if (k >= group_->count) {
                ctx.setVisible(check, false);
                ctx.setVisible(label, false);
                continue;
            }
            const int code = group_->codes[k];
            ctx.setText(check, featureNameUtf8(code));
            ctx.setText(label, standardDisplayText(code));
            ctx.setChecked(check, flags_[k] > 0);
        }
    }
    void onCommand(DialogContext& ctx, int id) override {
        // Check box ids run in sequence, so the distance from the first one is the index into both
        // codes and flags_.
        const int k = id - kCtlItemFirstCheck;
        if (k >= 0 && k < group_->count) {
            flags_[k] = ctx.isChecked(id) ? 1 : 0;
        } else if (id == kCtlItemCheckAll || id == kCtlItemClearAll) {
            const bool on = id == kCtlItemCheckAll;
            for (int r = 0; r < group_->count; ++r) {
                // The array is what flags() hands back after the dialog, so it has to change
                // together with the check boxes.
                flags_[r] = on ? 1 : 0;
                ctx.setChecked(kCtlItemFirstCheck + r, on);
            }
        }
    }

private:
    const LayerGroup* group_;
    std::int16_t flags_[kLayerGroupCapacity] = {};
};

// Runs dialog 108 for group g; on OK copies its flags into flags and returns true.
bool runItemDialog(Ui& ui, int g, std::int16_t flags[kLayerGroupCapacity]) {
    ItemDialogHandler handler(g, flags);
    // Any result other than OK leaves the caller's flags untouched.
    if (ui.runDialog(kLayerItemsDialog, handler) != kDialogOk) return false;
    for (int k = 0; k < kLayerGroupCapacity; ++k) flags[k] = handler.flags()[k];
    return true;
}

// ---- Dialog 109 -----------------------------------------------------------------------------

class SelectionDialogHandler : public DialogHandler {
public:
    // Works on copies of the selection state, which must therefore be up to date before
    // construction. Edits reach the map only when the caller passes groups and items to
    // applySelection.
    explicit SelectionDialogHandler(Ui& ui) : ui_(ui) {
        for (int g = 0; g < kLayerGroupCount; ++g) {
            groups[g] = m.state.groupFlags[g];
            for (int k = 0; k < kLayerGroupCapacity; ++k) items[g][k] = m.state.itemFlags[g][k];
        }
    }
    void onInit(DialogContext& ctx) override {
        for (int g = 0; g < kLayerGroupCount; ++g) {
            ctx.setText(kCtlSelectionFirstCheck + g, kGroups[g].name);
            ctx.setChecked(kCtlSelectionFirstCheck + g, groups[g] == 1);
            ctx.setEnabled(kCtlSelectionFirstDetail + g, groups[g] == 1);
        }
    }
    void onCommand(DialogContext& ctx, int id) override {
        int g = id - kCtlSelectionFirstCheck;
        if (g >= 0 && g < kLayerGroupCount) {
            // Only the group flag changes here. The item flags survive, so ticking the group again
            // brings back its earlier choice of items.
            groups[g] = ctx.isChecked(id) ? 1 : 0;
            ctx.setEnabled(kCtlSelectionFirstDetail + g, groups[g] == 1);
            return;
        }
        g = id - kCtlSelectionFirstDetail;
        // Groups are counted from 0 in the arrays but from 1 in runItemDialog. The result can be
        // ignored because a cancelled dialog leaves items[g] unchanged.
        if (g >= 0 && g < kLayerGroupCount) runItemDialog(ui_, g + 1, items[g]);
    }

    std::int16_t groups[kLayerGroupCount] = {};
    std::int16_t items[kLayerGroupCount][kLayerGroupCapacity] = {};

private:
    Ui& ui_;
};

// ---- Dialog 107 -----------------------------------------------------------------------------

class EmphasisDialogHandler : public DialogHandler {
public:
    explicit EmphasisDialogHandler(Ui& ui) : ui_(ui) {}

    // Starts with no group chosen and all detail buttons disabled; a detail button becomes usable
    // only once its radio button is picked.
    void onInit(DialogContext& ctx) override {
        for (int g = 0; g < kLayerGroupCount; ++g) {
            ctx.setText(kCtlEmphasisFirstRadio + g, kGroups[g].name);
            ctx.setChecked(kCtlEmphasisFirstRadio + g, false);
            ctx.setEnabled(kCtlEmphasisFirstDetail + g, false);
        }
        ctx.listClear(kCtlEmphasisColour);
        for (const char* name : kEmphasisColourNames) ctx.listAdd(kCtlEmphasisColour, name);
        ctx.setListSelection(kCtlEmphasisColour, 0);
        ctx.listClear(kCtlEmphasisWidth);
        for (const char* name : kEmphasisWidthNames) ctx.listAdd(kCtlEmphasisWidth, name);
        ctx.setListSelection(kCtlEmphasisWidth, 0);
    }
    void onCommand(DialogContext& ctx, int id) override {
        int g = id - kCtlEmphasisFirstRadio;
        if (g >= 0 && g < kLayerGroupCount) {
            // A radio button that has just lost its mark must not become the chosen group.
            if (!ctx.isChecked(id)) return;
            if (chosen != g + 1) detailUsed = false; // detail flags belong to the group they were set for
            chosen = g + 1;
            for (int i = 0; i < kLayerGroupCount; ++i) ctx.setEnabled(kCtlEmphasisFirstDetail + i, i == g);
            return;
        }
        g = id - kCtlEmphasisFirstDetail;
        if (g < 0 || g >= kLayerGroupCount || chosen != g + 1) return;
        std::int16_t flags[kLayerGroupCapacity];
        // Each opening starts from the current visibility flags, not from the flags of an earlier
        // visit to the detail dialog.
        for (int k = 0; k < kLayerGroupCapacity; ++k) flags[k] = m.state.itemFlags[g][k];
        if (runItemDialog(ui_, g + 1, flags)) {
            for (int k = 0; k < kLayerGroupCapacity; ++k) items[k] = flags[k];
            detailUsed = true;
        } else {
            // Cancelling the detail dialog withdraws the whole choice of group, including detail
            // flags confirmed earlier. Unless a group is picked again, OK then ends the dialog as
            // a cancel.
            ctx.setChecked(kCtlEmphasisFirstRadio + g, false);
            ctx.setEnabled(kCtlEmphasisFirstDetail + g, false);
            chosen = 0;
            detailUsed = false;
        }
    }
    void onOk(DialogContext& ctx) override {
        // With no group chosen OK counts as cancel, so a caller that sees kDialogOk can rely on
        // chosen being 1..12.
        if (chosen == 0) {
            ctx.end(kDialogCancel);
            return;
        }
        const int c = ctx.listSelection(kCtlEmphasisColour), w = ctx.listSelection(kCtlEmphasisWidth);
        // A missing or out-of-range list selection falls back to the first entry, code 2.
        colour = kEmphasisColourCodes[c >= 0 && c < 6 ? c : 0];
        // Width numbers start at 1, so list index 2 ("極太線") becomes 3; an invalid index becomes 1.
        widthNumber = w >= 0 && w < 3 ? w + 1 : 1;
        ctx.end(kDialogOk);
    }

    // Group number 1..12, or 0 while none is chosen.
    int chosen = 0;
    // True when items holds flags confirmed in the detail dialog for the chosen group; otherwise
    // the caller uses the flags from the selection state.
    bool detailUsed = false;
    std::int16_t items[kLayerGroupCapacity] = {};
    int colour = 2;
    int widthNumber = 1;

private:
    Ui& ui_;
};

} // namespace

// ---- Groups ---------------------------------------------------------------------------------

const LayerGroup* layerGroup(int g) {
    return g >= 1 && g <= kLayerGroupCount ? &kGroups[g - 1] : nullptr;
}

const char* layerGroupName(int index) {
    if (index >= 1 && index <= kLayerGroupCount) return kGroups[index - 1].name;
    // The two extra names follow the groups: index 13 gives kExtraNames[0] and 14 gives
    // kExtraNames[1].
    if (index == kLayerGroupCount + 1 || index == kLayerGroupCount + 2)
        return kExtraNames[index - kLayerGroupCount - 1];
    return "";
}

// ---- State ----------------------------------------------------------------------------------

const LayerState& layerState() {
    return m.state;
}

// Replaces only the state held here. The visibility table and the workColour and emphasised fields
// of the style rows keep their values.
void resetLayers() {
    m.state = LayerState{};
}

int initLayers() {
    resetLayers();
    // Reads the current services, changes three fields and writes the set back, so that the other
    // services stay bound.
    RedrawServices s = redrawServices();
    s.monochrome = monochromeService;
    s.applyStandardRule = applyStandardRule;
    s.usePrintColours = usePrintColours;
    setRedrawServices(s);
    setDmEmphasisSource(dmEmphasis);
    setDmVisibilityAtScale(visibilityAtScale);
    return 0;
}

int registerLayerSteps() {
    addStartupAction(kStepBindCatalog, initLayers);
    return 0;
}

int layerVisibility(int code) {
    return visibilityOf(code);
}
bool monochromeMode() {
    return m.state.monochrome;
}
bool emphasisOn() {
    return m.state.emphasisOn;
}
const EmphasisSettings& emphasisSettings() {
    return m.state.emphasis;
}

namespace {
// The standard rule for one DM row: whether it is shown at the scale, or -1 when the rule leaves
// its visibility alone (the buildings switch was used).
int standardRowVisibility(const FeatureStyle& row, double scale) {
    const int code = row.featureCode;
    // 3001 and 3002 keep what the user set with the switch, whatever the scale.
    if (m.state.buildingsSwitched && (code == 3001 || code == 3002)) return -1;
    // With a scaleLimit of 2500 a row shows at 1/1000 and 1/2500 but not at 1/5000. A limit below
    // 1 means no limit, but shownByDefault must still be above 0.
    return row.shownByDefault > 0 && (row.scaleLimit < 1 || row.scaleLimit >= scale) ? 1 : 0;
}
} // namespace

void applyStandardRule() {
    if (m.state.selectedMode) return;
    const double scale = scaleDenominator();
    // Style rows are numbered from 1. The smaller count keeps the loop inside a short table and
    // leaves rows after the DM block alone.
    const int rows = std::min(featureStyleCount(), kDmFeatureRows);
    for (int r = 1; r <= rows; ++r) {
        const FeatureStyle* row = featureStyleRow(r);
        const int visible = standardRowVisibility(*row, scale);
        // A code found in several rows ends up with the result of the last one, which
        // visibilityAtScale has to reproduce.
        if (visible >= 0) setVisibility(row->featureCode, visible);
    }
}

int visibilityAtScale(int code, double scale) {
    if (m.state.selectedMode) return visibilityOf(code);
    int visible = -1; // as applyStandardRule: the last row of the code holds
    const int rows = std::min(featureStyleCount(), kDmFeatureRows);
    for (int r = 1; r <= rows; ++r) {
        const FeatureStyle* row = featureStyleRow(r);
        if (row->featureCode == code) visible = standardRowVisibility(*row, scale);
    }
    // Still -1 when no DM row has the code or the buildings switch holds it, so the current
    // visibility answers.
    return visible >= 0 ? visible : visibilityOf(code);
}

void setStandardRulePending() {
    setScaleChanged(true);
}

// Overwrites workColour in every style row but leaves the monochrome flag alone. setMonochromeMode
// writes the same field, so the latest call decides the colours.
void usePrintColours(bool print) {
    FeatureStyleTable& t = featureStyleTable();
    for (int i = 0; i < t.count; ++i) {
        FeatureStyle& row = t.rows[static_cast<size_t>(i)];
        row.workColour = print ? row.printColour : row.screenColour;
    }
}

void setColourMode() {
    m.state.monochrome = false;
    usePrintColours(false);
}

void setMonochromeMode() {
    m.state.monochrome = true;
    FeatureStyleTable& t = featureStyleTable();
    for (int i = 0; i < t.count; ++i) {
        FeatureStyle& row = t.rows[static_cast<size_t>(i)];
        row.workColour = row.monoColour;
    }
}

void switchBuildings() {
    // One visible code is enough to turn both off: with 3001 hidden and 3002 shown the value is 0.
    // Only when both are hidden does it become 1.
    const int value = visibilityOf(3001) > 0 || visibilityOf(3002) > 0 ? 0 : 1;
    setVisibility(3001, value);
    setVisibility(3002, value);
    // Keeps the standard rule from undoing the switch at the next scale change. runStandardLayers
    // clears it again.
    m.state.buildingsSwitched = true;
}

void recomputeSelectionState() {
    for (int g = 0; g < kLayerGroupCount; ++g) {
        m.state.groupFlags[g] = 0;
        for (int k = 0; k < kLayerGroupCapacity; ++k) {
            // The count is tested first because slots past the end of a group hold no code; their
            // flags become 0. A group is flagged as soon as one of its items is visible.
            const bool visible = k < kGroups[g].count && visibilityOf(kGroups[g].codes[k]) > 0;
            m.state.itemFlags[g][k] = visible ? 1 : 0;
            if (visible) m.state.groupFlags[g] = 1;
        }
    }
}

void applySelection(const std::int16_t groupFlags[kLayerGroupCount],
                    const std::int16_t itemFlags[kLayerGroupCount][kLayerGroupCapacity]) {
    for (int g = 0; g < kLayerGroupCount; ++g) {
        m.state.groupFlags[g] = groupFlags[g];
        for (int k = 0; k < kGroups[g].count; ++k) {
            m.state.itemFlags[g][k] = itemFlags[g][k];
            // An item needs both flags. With the group flag at 0 all its codes are hidden, though
            // their item flags are still stored. Codes that belong to no group keep their
            // visibility.
            setVisibility(kGroups[g].codes[k], groupFlags[g] > 0 && itemFlags[g][k] >= 1 ? 1 : 0);
        }
    }
    // From here applyStandardRule returns at once, so a scale change cannot overwrite the
    // selection.
    m.state.selectedMode = true;
}

int setEmphasis(int colour, int widthNumber, int g, const std::int16_t items[kLayerGroupCapacity]) {
    // Checked before anything changes, so an invalid group leaves the present emphasis in place.
    const LayerGroup* group = layerGroup(g);
    if (!group) return -1;
    // Must come before the new codes are flagged; otherwise rows of the previous group would stay
    // emphasised.
    clearEmphasis();
    EmphasisSettings& e = m.state.emphasis;
    e.colour = colour;
    e.widthNumber = widthNumber;
    e.group = g;
    e.count = 0;
    // Packs the chosen codes at the front of the array. For group 8 with flags 1, 0, 1, 0, 0 the
    // codes are 6101 and 6110 and count is 2.
    for (int k = 0; k < group->count; ++k)
        if (items[k] > 0) e.codes[e.count++] = group->codes[k];
    setEmphasisedFlags(true);
    m.state.emphasisOn = true;
    return 0;
}

// Turns the emphasis off but keeps its colour, width, group and codes in the state, so readers
// have to check emphasisOn first.
void clearEmphasis() {
    m.state.emphasisOn = false;
    setEmphasisedFlags(false);
}

// ---- "laystat.bin" --------------------------------------------------------------------------

void setLayerStatePath(const std::string& path) {
    m.statePath = path;
}
const std::string& layerStatePath() {
    return m.statePath;
}

int saveLayerState() {
    ByteWriter w;
    const VisibilityTable& t = visibilityTable();
    // The position in the file is the feature code itself: code 3001 lies at byte 6002. Only
    // visibility is saved, not the colour mode or the emphasis.
    for (int code = 0; code < kLayerStateValues; ++code) w.i16(t.entries[static_cast<size_t>(code)]);
    return writeFileAtomically(m.statePath, w.data()) == 0 ? 0 : -1;
}

int loadLayerState() {
    if (::access(m.statePath.c_str(), R_OK | W_OK) != 0) return -1;
    const auto bytes = readWholeFile(m.statePath);
    // Checked before the table is touched, so a short file cannot leave it half loaded. At least
    // 20000 bytes are needed; anything beyond them is ignored.
    if (!bytes || bytes->size() < static_cast<size_t>(kLayerStateValues) * 2) return -1;
    ByteReader r(*bytes);
    VisibilityTable& t = visibilityTable();
    for (int code = 0; code < kLayerStateValues; ++code) t.entries[static_cast<size_t>(code)] = r.i16();
    // Without this the standard rule would replace the loaded visibility at the next scale change.
    m.state.selectedMode = true;
    return 0;
}

// ---- Texts ----------------------------------------------------------------------------------

std::string standardDisplayText(int code) {
    const FeatureStyle* row = featureStyleRow(styleIndexOf(code));
    // A code without a style row is described as hidden, the same as one not shown by default.
    if (!row || row->shownByDefault <= 0) return "標準 : 非表示";
    if (row->scaleLimit > 9) return formatLong("標準 : 1/%ld 以上表示", static_cast<long>(row->scaleLimit));
    return "標準 : 全縮尺表示";
}

std::string featureNameUtf8(int code) {
    const FeatureNameTable& t = featureNameTable();
    // The first row with the code wins. Names in the table are CP932 and are converted for the
    // UTF-8 dialogs.
    for (int i = 0; i < t.count; ++i)
        if (t.rows[static_cast<size_t>(i)].featureCode == code)
            return cp932ToUtf8Lossy(t.rows[static_cast<size_t>(i)].name);
    return "";
}

// ---- Commands ---------------------------------------------------------------------------------

CommandEnd runStandardLayers(Ui&) {
    // Both flags must be cleared before the redraw: selectedMode would stop the standard rule
    // altogether, and buildingsSwitched would exempt 3001 and 3002 from it.
    m.state.selectedMode = false;
    m.state.buildingsSwitched = false;
    setStandardRulePending();
    return CommandEnd::Redraw;
}

CommandEnd runSelectedLayers(Ui& ui) {
    // Must run before the handler is built, since its constructor copies these flags.
    recomputeSelectionState();
    SelectionDialogHandler handler(ui);
    if (ui.runDialog(kLayerSelectionDialog, handler) == kDialogOk)
        applySelection(handler.groups, handler.items);
    return CommandEnd::Redraw;
}

CommandEnd runSaveLayers(Ui& ui) {
    // The message appears only on success; a failed save ends without any text.
    if (saveLayerState() == 0) setCommandText(ui, "表示レイヤが保存されました");
    return CommandEnd::Nothing;
}

CommandEnd runLoadLayers(Ui& ui) {
    if (loadLayerState() != 0) return CommandEnd::Nothing;
    setCommandText(ui, "保存されていたレイヤが呼び出されました");
    return CommandEnd::Redraw;
}

CommandEnd runColourMode(Ui&) {
    setColourMode();
    return CommandEnd::Redraw;
}

CommandEnd runMonochromeMode(Ui&) {
    setMonochromeMode();
    return CommandEnd::Redraw;
}

CommandEnd runBuildingsSwitch(Ui&) {
    switchBuildings();
    return CommandEnd::Redraw;
}

CommandEnd runLayerEmphasis(Ui& ui) {
    // The command is a toggle: with emphasis on it switches it off and opens no dialog.
    if (m.state.emphasisOn) {
        clearEmphasis();
        setCommandText(ui, "強調表示が解除されました");
        ui.setCommandChecked(kCmdLayerEmphasis, false);
        return CommandEnd::Redraw;
    }
    // Both the detail dialog and the default item flags below read this state, so it has to match
    // the map first.
    recomputeSelectionState();
    EmphasisDialogHandler handler(ui);
    if (ui.runDialog(kLayerEmphasisDialog, handler) != kDialogOk) return CommandEnd::RefreshMetrics;
    const int g = handler.chosen;
    // Without a confirmed detail dialog the emphasis covers the items of the group that are
    // visible now.
    const std::int16_t* items = handler.detailUsed ? handler.items : m.state.itemFlags[g - 1];
    std::int16_t copy[kLayerGroupCapacity];
    for (int k = 0; k < kLayerGroupCapacity; ++k) copy[k] = items[k];
    setEmphasis(handler.colour, handler.widthNumber, g, copy);
    setCommandText(ui, "レイヤが強調表示されました");
    ui.setCommandChecked(kCmdLayerEmphasis, true);
    return CommandEnd::Redraw;
}

void registerLayerCommands() {
    registerCommand(kCmdStandardLayers, runStandardLayers);
    registerCommand(kCmdSelectedLayers, runSelectedLayers);
    registerCommand(kCmdSaveLayers, runSaveLayers);
    registerCommand(kCmdLoadLayers, runLoadLayers);
    registerCommand(kCmdColourMode, runColourMode);
    registerCommand(kCmdMonochromeMode, runMonochromeMode);
    registerCommand(kCmdBuildingsSwitch, runBuildingsSwitch);
    registerCommand(kCmdLayerEmphasis, runLayerEmphasis);
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"mapoptions/layers", [] { m = LayerModule{}; }};
} // namespace

} // namespace solvane
