#pragma once
// Object styles of the user and category maps: the current styles that new objects receive
// (set once at start-up from the options, constant afterwards), and the property sheet pages
// through which the look of one object is edited, with the mapping between the page controls
// and the record codes (usermap/store/record_codes.h).
//
// Pages: 114 colour list, 115 shape style, 116 arrow style, 117 text style, 118 extended text
// style, 119 enclosing-mark style, 132 symbol style; dialog 131 chooses a user symbol. Every
// page edits one working set; only one sheet is open at a time, for the user map or a category.

#include "engine/layerfile/layer_file.h"
#include "core/config/options.h"
#include "platform/dialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace solvane {

class Ui;
struct DialogTemplate;
class DialogHandler;

// ---- Current styles --------------------------------------------------------------------------

struct ObjectStyles {
    ShapeStyleOptions shape;
    AnnotationStyleOptions text;
    EnclosingMarkStyleOptions mark;
    ArrowStyleOptions arrow;
    SymbolStyleOptions symbol;
};

struct CurrentStyles {
    ObjectStyles user;
    ObjectStyles category;
    int lineWidths[3] = {1, 2, 3};   // pen widths of line numbers 1..3
    int smallScaleThreshold = 41000; // shapes become small squares at or above this denominator
    bool initialised = false;
};

// Copies the option defaults into the current styles. Returns 0.
int initCurrentStyles();
// Back to the built-in defaults (tests, a second start-up).
void resetCurrentStyles();
const CurrentStyles& currentStyles();
const ObjectStyles& currentObjectStyles(bool category);
// Pen width of line number 1..3 (other numbers: the width of line number 1); never below 1.
int styleLineWidth(int lineNumber);
int smallScaleThreshold();

// Adds initCurrentStyles to the user-map start-up step.
void registerUserStyleSteps();

// ---- Tables of the pages ---------------------------------------------------------------------

inline constexpr int kPaintChoiceCount = 9;
inline constexpr int kPatternPaintIndex = 8;
// Paint index 0..7 to paint code (index 8: 49 + pattern number).
int paintCodeOfIndex(int paintIndex, int patternNumber);
inline constexpr int kLineTypeChoiceCount = 4;
extern const int kLineTypeCodes[kLineTypeChoiceCount]; // 0 実線, 9 点線, 1 一点鎖線, 2 二点鎖線
inline constexpr int kMarkShapeCount = 17;
extern const char* const kMarkShapeNames[kMarkShapeCount]; // UTF-8, shape 1..17

// ---- Working set of an open sheet --------------------------------------------------------------

struct StyleWorkingSet {
    int colourIndex = 0; // row of the colour table
    // shape
    int paintIndex = 0; // 0..8
    int patternNumber = 1;
    int outlineLineIndex = 0; // 0..2
    // arrow
    int arrowKind = 0;     // 0..2
    int lineTypeIndex = 0; // 0..3
    int arrowLineIndex = 0;
    // text
    int direction = 0; // 0 横書き, 1 縦書き
    int textLineIndex = 0;
    double height = 0.0, width = 0.0, spacing = 0.0; // mm on a 1/2500 drawing
    double angle = 0.0;                              // string angle, degrees
    bool italic = false;
    double baseAngle = 0.0, includedAngle = 90.0;
    int textChars = 0; // characters of the text (direction is fixed below 2)
    // enclosing mark
    int markShapeIndex = 0; // 0..16
    int markLineIndex = 0;
    int whiteOut = 0;
    double magnification = 1.0;
    // symbol
    int symbolLineNumber = 1;
    double symbolHeight = 3.0; // mm
    double symbolAngle = 0.0;  // degrees
};

StyleWorkingSet& styleWorkingSet();

// Colour table row of a colour code (0 when the table does not hold it), and back (the code of
// the row; the first row, or 0 for an empty table, when the index is outside).
int colourIndexOf(int colourCode);
int colourCodeOfIndex(int colourIndex);

// Loading a record's look into the working set, and storing the working set back.
void loadShapeLook(std::int32_t styleCode, std::int32_t colourCode);
void storeShapeLook(std::int32_t& styleCode, std::int32_t& colourCode);
void loadArrowLook(std::int32_t styleCode, std::int32_t colourCode);
void storeArrowLook(std::int32_t& styleCode, std::int32_t& colourCode);
void loadTextLook(const TextRecord& record);
void storeTextLook(TextRecord& record); // text, position and kind stay
void loadMarkLook(std::int32_t markCode, std::int32_t colourCode);
void storeMarkLook(std::int32_t& markCode, std::int32_t& colourCode);
// A new enclosing mark: the working set from the current enclosing-mark style.
void loadNewMarkLook(bool category);
void loadSymbolLook(const PointRecord& record);
void storeSymbolLook(PointRecord& record); // size code, colour and angle

// ---- Pages and sheets ------------------------------------------------------------------------

enum StylePageId : int {
    kPageColour = 114,
    kPageShape = 115,
    kPageArrow = 116,
    kPageText = 117,
    kPageTextExtended = 118,
    kPageMark = 119,
    kDialogSymbolChoice = 131,
    kPageSymbol = 132,
};

// The template of a page (or of dialog 131); nullptr for another id.
const DialogTemplate* stylePageTemplate(int id);
// The handler of a page over the working set; nullptr for another id.
DialogHandler* stylePageHandler(int id);

// The sheets. Each loads the working set from the given values, runs the sheet and, when it is
// confirmed, stores the working set back into them and returns 1; 0 when cancelled (nothing is
// changed). category selects the category captions.
int editShapeLook(Ui& ui, bool category, std::int32_t& styleCode, std::int32_t& colourCode);
int editArrowLook(Ui& ui, bool category, std::int32_t& styleCode, std::int32_t& colourCode);
int editTextLook(Ui& ui, bool category, TextRecord& record);
int editSymbolLook(Ui& ui, bool category, PointRecord& record);
// "囲み記号表示変更" over a record's values.
int editMarkLook(Ui& ui, std::int32_t& markCode, std::int32_t& colourCode);
// "囲み記号入力": a new mark from the current style of the user map or of the categories.
int enterNewMarkLook(Ui& ui, bool category, std::int32_t& markCode, std::int32_t& colourCode);

// Dialog 131: the symbol number of the chosen user symbol, or -1 when cancelled.
int chooseUserSymbol(Ui& ui);
// The picture of user symbol symbolNumber for its item in the chooser: its polylines fitted
// into the unit square; empty when the symbol is unknown.
std::vector<PictureLine> symbolPicture(int symbolNumber);

} // namespace solvane
