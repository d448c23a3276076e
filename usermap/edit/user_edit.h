#pragma once
// The editing commands of the user map: entering, picking, moving, reshaping, restyling,
// deleting and restoring user buildings, shapes, texts (annotations, full-width symbols and
// serial numbers), enclosing marks, arrows and symbols.
//
// Every command works on one EditLayerSet: the layer names and the directory it edits. The
// user map's commands use userEditLayers(); a category map runs the very same commands with
// its own set (its "cg%d..." names, no building layer, its real-length pair).
//
// Commands read and write the layers through the store (usermap/store/user_map.h) only, take
// their points with the modal input loops (interaction/input/input.h) and return the frame's
// CommandEnd: Redraw when a layer changed, RefreshMetrics when a dialog was cancelled, Nothing
// when a pick was cancelled.

#include "engine/layerfile/layer_file.h"
#include "core/geometry/plane_geometry.h"
#include "platform/dialog.h"
#include "platform/types.h"
#include "platform/ui.h"
#include "core/frame/command_frame.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace solvane {

enum class EditObject { Building, Shape, Text, Mark, Arrow, Symbol };

struct EditLayerSet {
    std::string directory; // empty: the store's directory (userMapDirectory())
    std::string building;  // empty when the set has no buildings
    std::string shape;
    std::string text;
    std::string mark;
    std::string arrow;
    std::string symbol;
    int rectanglePair = 1; // aspect pair (output/range) holding the real-length rectangle size
    int deletedColour = 5; // colour of deleted objects offered for restore
    // A category's set: its prompts say "カテゴリー" instead of "ユーザ", and the style source and
    // the sheets take the category styles and captions.
    bool category = false;
    // Object kinds whose new records get an empty key record (key number 0, empty text) in the
    // layer's "dbr" file, so the keys stay aligned with the records.
    bool shapeKeys = false;
    bool arrowKeys = false;
    bool symbolKeys = false;
};

// "Uhome", "Usurf", "Utext", "Ucapsl", "Uarrow", "Usym" in the store's directory, pair 1.
EditLayerSet userEditLayers();
const std::string& editLayerName(const EditLayerSet& set, EditObject kind);
std::string editDirectory(const EditLayerSet& set);

// ---- Styles of new objects -------------------------------------------------------------------
// The current styles given to new objects; the style module supplies them through
// setEditStyleSource (until it does, these defaults are used). Sizes in mm on a 1/2500 drawing.
struct EditStyles {
    int shapePaint = 0;
    int shapeLineNumber = 1;
    int shapeColour = 1;
    int textColour = 1;
    int textLineNumber = 1;
    int textDirection = 0;
    double textAngle = 0.0;
    double textHeightMm = 4.0;
    double textWidthMm = 4.0;
    double textSpacingMm = 0.0;
    bool textItalic = false;
    double textBaseAngle = 0.0;
    double textIncludedAngle = 90.0;
    int markWhiteOut = 0;
    int markShape = 1;
    int markLineNumber = 1;
    double markMagnification = 1.0;
    int markColour = 1;
    int arrowLineNumber = 1;
    int arrowLineType = 0;
    int arrowKind = 0;
    int arrowColour = 1;
    int symbolLineNumber = 1;
    double symbolHeightMm = 4.0;
    int symbolColour = 1;
};
// The styles for a layer set (the user map and each category keep their own).
using EditStyleSource = std::function<EditStyles(const EditLayerSet&)>;
void setEditStyleSource(EditStyleSource source);
EditStyles currentEditStyles(const EditLayerSet& set);

// ---- Services of other modules ---------------------------------------------------------------
// The dialogs and drawings that belong to the style and display modules. Each may be left
// empty: a display change or symbol input without its dialog ends without change
// (RefreshMetrics); mark input without its sheet takes the current styles as they are.
struct EditServices {
    // Dialog 131: the chosen symbol number (>= 0), or negative when cancelled.
    std::function<int(Ui&)> chooseSymbol;
    // The property sheets. They edit the record in place and return kDialogOk when confirmed.
    // lineSheet serves shapes, arrows and marks (header only); markInput is the sheet of a new
    // enclosing mark, preset from the styles (it fills header.first and header.second).
    std::function<int(Ui&, const EditLayerSet&, EditObject, LineRecordHeader&)> lineSheet;
    std::function<int(Ui&, const EditLayerSet&, LineRecordHeader&)> markInputSheet;
    std::function<int(Ui&, const EditLayerSet&, TextRecord&)> textSheet;
    std::function<int(Ui&, const EditLayerSet&, PointRecord&)> symbolSheet;
    // The generated outline of an enclosing mark (world, closed); without it the stored text
    // box, turned by the stored angle, is the outline.
    std::function<std::vector<PlanePoint>(const LineRecordHeader&, const std::vector<PlanePoint>&)>
        markOutline;
    // Draws every deleted object of one layer in the deleted-object colour (restore commands).
    std::function<void(const EditLayerSet&, EditObject)> drawDeleted;
};
void setEditServices(EditServices services);
const EditServices& editServices();

// ---- Working values ---------------------------------------------------------------------------

// The object of the last pick: record number (-1 none), its record and its points.
struct EditPick {
    EditObject kind = EditObject::Shape;
    int record = -1;
    LineRecordHeader header;
    std::vector<PlanePoint> points;
    TextRecord text;
    PointRecord symbol;
};
const EditPick& editPick();

inline constexpr int kEditPickPixels = 3;
inline constexpr int kEditPolygonVertices = 256;
inline constexpr int kEditTextBytes = 40;
inline constexpr double kEditMergeSpacing = 0.5;
inline constexpr double kTsuboPerSquareMetre = 0.30249955381315813;

// ---- Hit tests and picks ----------------------------------------------------------------------

// The unrotated box of a text in world units, as an enclosing mark stores it: (x0, y0, x1, y1).
// Horizontal text runs from its origin right and up, vertical text from its origin downward.
PlaneBox textBox(const TextRecord& r);
bool textContains(const TextRecord& r, PlanePoint p);
bool symbolContains(const PointRecord& r, PlanePoint p);
// The points of an enclosing mark around a text: the closed box, then for a turned text the
// rotation origin and (direction, angle). 5 or 7 points.
std::vector<PlanePoint> markPointsForText(const TextRecord& r);
// The outline used for picking and moving a mark (the display service's, else the turned box).
std::vector<PlanePoint> markOutline(const LineRecordHeader& h, const std::vector<PlanePoint>& points);

// The first object of the layer (file order) at world point p: live ones, or deleted ones for
// restore; only records whose bounding box meets the view. Fills editPick(). 1 hit, 0 none.
int findEditObject(const EditLayerSet& set, EditObject kind, PlanePoint p, bool deleted);
// Prompts "label" + the layer's pick prompt and picks with left clicks until a hit; a right
// click cancels. 0 with editPick() filled, -1 cancelled.
int pickEditObject(Ui& ui, const EditLayerSet& set, EditObject kind, const std::string& label, bool deleted);

// ---- Pure parts of the commands (also used by the tests) --------------------------------------

// Closes a clicked ring, drops consecutive duplicates and turns it counter-clockwise.
// False when fewer than 4 points (3 vertices and the closure) remain.
bool normaliseRing(std::vector<PlanePoint>& ring);
// "%sの面積：%.3f（平方ｍ），%.2f（坪）、周長：%.3f（ｍ）" of a closed ring.
std::string areaReport(const std::string& what, const std::vector<PlanePoint>& ring);
// The joined, thinned list of two arrows (nearest ends joined, 0.5 m thinning).
std::vector<PlanePoint> mergeArrowPoints(const std::vector<PlanePoint>& a, const std::vector<PlanePoint>& b);
// The points of an arrow whose vertices s..e (either order) are replaced by input.
std::vector<PlanePoint> replaceArrowSection(const std::vector<PlanePoint>& old, int s, int e,
                                            const std::vector<PlanePoint>& input);
// A run of serial numbers from a to b with interval c, produced one at a time: a run can hold
// billions of numbers (1 to 2147483647), of which the user places a few and ends with a right
// click. Empty when c == 0 or a lies past b in the direction of c. Counted in 64 bits, so it
// never overflows.
struct SerialRun {
    SerialRun(int a, int b, int c);
    bool done() const;
    int number() const { return static_cast<int>(next_); }
    void advance() { next_ += step_; }

private:
    long long next_, end_, step_;
};
// The CP932 text of one serial number: prefix + full-width number + suffix, cut to 40 bytes.
std::string serialText(int number, const std::string& prefix, const std::string& suffix);
// The text record of a new text at p from the styles (character width = height and no slant
// and spacing for a full-width symbol).
TextRecord newTextRecord(const EditStyles& s, PlanePoint p, const std::string& cp932, bool fullWidthSymbol);

// ---- Dialogs ----------------------------------------------------------------------------------

enum UserEditDialogIds : int {
    kDlgUserText = 112,
    kCtlUserTextEdit = 1211,
    kCtlUserTextOk = 1212,
    kDlgFullWidthSymbol = 113,
    kCtlFullWidthList = 1411,
    kCtlFullWidthOk = 1421,
    kDlgSerialNumbers = 135,
    kCtlSerialStart = 1521,
    kCtlSerialEnd = 1522,
    kCtlSerialStep = 1523,
    kCtlSerialOk = 1524,
    kDlgDecoratedSerial = 136,
    kCtlDecoratedOk = 1531,
    kCtlDecoratedStart = 1532,
    kCtlDecoratedEnd = 1533,
    kCtlDecoratedStep = 1534,
    kCtlDecoratedPrefix = 1535,
    kCtlDecoratedSuffix = 1536,
};
extern const DialogTemplate kUserTextDialog;
extern const DialogTemplate kFullWidthSymbolDialog;
extern const DialogTemplate kSerialNumbersDialog;
extern const DialogTemplate kDecoratedSerialDialog;
// The 76 full-width symbols of dialog 113 (UTF-8), in list order.
extern const char* const kFullWidthSymbols[76];

// Dialog 112: the typed text as CP932, cut to 40 bytes. 0; -1 cancelled or empty.
int runUserTextDialog(Ui& ui, std::string& cp932);
// Dialog 113: the chosen symbol as CP932 (2 bytes). 0; -1 cancelled.
int runFullWidthSymbolDialog(Ui& ui, std::string& cp932);
struct SerialInput {
    int start = 0, end = 0, step = 0;
    std::string prefix, suffix; // CP932
};
// Dialogs 135 (decorated false) and 136. 0 when accepted; -1 cancelled or refused.
int runSerialDialog(Ui& ui, bool decorated, SerialInput& out);

// ---- Commands ---------------------------------------------------------------------------------

CommandEnd runBuildingInput(Ui& ui, const EditLayerSet& set, int classification); // 30706 / 30707
CommandEnd runShapePolygonInput(Ui& ui, const EditLayerSet& set);                 // 30742
CommandEnd runShapeRectangleInput(Ui& ui, const EditLayerSet& set);               // 30741
CommandEnd runShapeRealRectangleInput(Ui& ui, const EditLayerSet& set);           // 30748
CommandEnd runRealRectangleSize(Ui& ui, const EditLayerSet& set);                 // 30749
CommandEnd runShapeFromBuilding(Ui& ui, const EditLayerSet& set);                 // 30746
CommandEnd runTextInput(Ui& ui, const EditLayerSet& set);                         // 30711
CommandEnd runFullWidthSymbolInput(Ui& ui, const EditLayerSet& set);              // 30712
CommandEnd runSerialNumberInput(Ui& ui, const EditLayerSet& set, bool decorated); // 30717 / 30718
CommandEnd runMarkInput(Ui& ui, const EditLayerSet& set);                         // 30731
CommandEnd runArrowInput(Ui& ui, const EditLayerSet& set);                        // 30721
CommandEnd runSymbolInput(Ui& ui, const EditLayerSet& set, bool onExisting);      // 30901 / 30902
CommandEnd runDeleteObject(Ui& ui, const EditLayerSet& set, EditObject kind);
CommandEnd runRestoreObject(Ui& ui, const EditLayerSet& set, EditObject kind);
CommandEnd runMoveObject(Ui& ui, const EditLayerSet& set, EditObject kind); // text, mark, symbol
CommandEnd runVertexMove(Ui& ui, const EditLayerSet& set, EditObject kind); // building, shape, arrow
CommandEnd runArrowReshape(Ui& ui, const EditLayerSet& set);                // 30726
CommandEnd runArrowMerge(Ui& ui, const EditLayerSet& set);                  // 30727
CommandEnd runDisplayChange(Ui& ui, const EditLayerSet& set, EditObject kind);

// Routes the commands of the menu "ユーザマップ" (30706..30749, 30901..30906) on userEditLayers().
void registerUserEditCommands();

} // namespace solvane
