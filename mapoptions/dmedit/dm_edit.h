#pragma once
// Edits of the DM map: single buildings, annotations, lines and map symbols are hidden by
// flagging them deleted in their layer's "afg" file and brought back by restoring the flag;
// a DM building can be measured and the attributes of a clicked DM element shown.
//
// The module also owns the interactive picks on the DM layers. Every pick reads the layer of
// the mesh under the click (findMeshAt), considers only records whose feature code is drawn
// (visibility above 0) and takes the first hit in file order. The picked element is kept in one
// module-level record (dmPick) until the next pick.
//
// Tolerances: 3 pixels converted to metres with the view's horizontal metres per pixel; a
// distance must be strictly below it.

#include "engine/layerfile/layer_file.h"
#include "platform/types.h"
#include "platform/ui.h"
#include "core/frame/command_frame.h"

#include <string>
#include <vector>

namespace solvane {

inline constexpr int kDmPickTolerancePixels = 3;
// Colour code of the display of deleted elements during a restore.
inline constexpr int kDeletedElementColour = 5;
// Colour code and pen width of the measured building and of the edge whose north angle is shown.
inline constexpr int kDmHighlightColour = 3;
inline constexpr int kDmMeasureFigureWidth = 2;

// The element kinds a pick looks for.
enum class DmElementKind {
    None,
    Building,   // "Sin1Srf": the click lies inside the figure
    Annotation, // "Sin1Tfg": anchor in the view, the click inside the text box
    Line,       // "Sin1Lin": distance to the line below the tolerance
    Symbol,     // "Sin1Pnt": position in the view, |dx| and |dy| below the tolerance
    Edge,       // "Sin1Srf" then "Sin1Lin": distance to the outline below the tolerance
    Point,      // "Sin1Pnt": |dx| and |dy| below the tolerance, no view test
};

// The verbs put in front of the pick prompts.
enum class DmPickVerb { None, Delete, Restore, Measure };

// The element picked last.
struct DmPick {
    int record = -1; // 0-based index of the record in its file; -1 none
    DmElementKind kind = DmElementKind::None;
    std::string meshDirectory; // of the mesh the record was found in
    const char* layer = nullptr;
    int code = 0;              // the DM feature code (second value of the record)
    int firstValue = 0;        // the first value of the record (element number; elevation x 100 for contours)
    int segment = 0;           // edge pick: nearest segment 1 .. points - 1
    PlanePoint segmentStart{}; // its end points in stored order
    PlanePoint segmentEnd{};
    PlanePoint symbolPosition{};    // point pick
    bool showCoordinates = false;   // set by the point pick
    std::vector<PlanePoint> figure; // building measurement: the figure's points
};

const DmPick& dmPick();
void resetDmPick();

// 3 pixels in metres at the current view.
double dmPickTolerance();

// ---- One click ----------------------------------------------------------------------------

// Tests the records of the mesh under p for one element kind. deleted selects the deleted
// records instead of the live ones (the restore picks; the edge and point kinds always look at
// live records). 1 with dmPick() filled, 0 nothing found (also outside every mesh, when the
// mesh lacks the layer's files, or while the view shows the whole-area map).
int findDmElement(DmElementKind kind, PlanePoint p, bool deleted = false);

// The text box test of an annotation: p, turned about the anchor by minus the string angle,
// lies in the box of the drawn text (horizontal: from the anchor to the right and up;
// vertical: from the anchor to the right by one character width and down). The character
// count is that of the drawing: bytes / 2 for two-byte text, bytes for single-byte text.
bool annotationContains(const TextRecord& r, PlanePoint p, double sizeFactor = 1.0);

// ---- Interactive picks --------------------------------------------------------------------

// The pick prompts, verb included ("%s%s").
std::string dmPickPrompt(DmElementKind kind, DmPickVerb verb);

// Prompt, then a click at a time until a hit (0, prompt cleared) or a right click or the end of
// the input (-1). A miss waits for the next click.
int pickDmElement(Ui& ui, DmElementKind kind, DmPickVerb verb);

// ---- Flags --------------------------------------------------------------------------------

// Changes the deletion flag of the picked record in the "afg" of its mesh: deleting adds 10 to
// a live flag, restoring subtracts 10 from a deleted one, other flags stay. 0, -1 nothing
// picked, -2 the file does not open (or has no byte for the record).
int deletePickedDmElement();
int restorePickedDmElement();

// ---- Display of deleted elements ----------------------------------------------------------

// Draws the deleted elements of one layer in every mesh in view in colour 5: lines and
// buildings with their code's line width, annotations in their own text style, symbols with
// their own marker, pen width and angle. Only codes that are drawn. Returns the number drawn.
int drawDeletedDmElements(DmElementKind kind);

// ---- Attribute texts ----------------------------------------------------------------------

// The layer group of a feature code (UTF-8).
std::string dmGroupName(int code);
// The code's name from the feature name table (UTF-8); contour and control-point codes
// (7101..7107, 7301..7312) with their elevation "%s ( 標高 : %.2f m)" from firstValue x 0.01.
std::string dmCodeName(int code, int firstValue);
// "[%s]  %s" for a line or area element.
std::string lineAreaAttributeText(int code, int firstValue);
// "[%s]  %s  （座標: %.3f,%.3f）" with X (north) and Y (east).
std::string pointAttributeText(int code, int firstValue, PlanePoint position);
// "建物の面積：%.3f（平方ｍ），%.2f（坪）、周長：%.3f（ｍ）"
std::string buildingMeasureText(double squareMetres, double perimetre);

// ---- Commands -----------------------------------------------------------------------------

// 30701, 30704, 30821, 30823: pick a live element, flag it deleted, redraw.
CommandEnd runDmDelete(Ui& ui, DmElementKind kind);
// 30702, 30705, 30822, 30824: show the deleted elements in colour 5, pick one, restore it;
// always redraw.
CommandEnd runDmRestore(Ui& ui, DmElementKind kind);
// 30703: area, tsubo and perimetre of a picked building; the figure drawn in colour 3.
CommandEnd runDmBuildingMeasure(Ui& ui);
// The north angle of a picked edge of a DM line or area (31210).
CommandEnd runEdgeNorthAngle(Ui& ui);
// 30201: group and code name of a picked line or area element.
CommandEnd runLineAreaAttributes(Ui& ui);
// 30202: group, code name and position of a picked point symbol.
CommandEnd runPointAttributes(Ui& ui);

// Routes the eleven commands above.
void registerDmEditCommands();

} // namespace solvane
