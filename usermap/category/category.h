#pragma once
// Category maps: the category list read from "category.def" in the user-map directory, the
// input category and the shown flags, the key and attribute files ("usrDB<N>.csv"), the picks
// on category layers, and the commands of the category menu that are not editing commands.
//
// Definition lines (at most 79 bytes; "/" in the first column starts a comment): number
// (1..10000), kind by its first character (S/s surface, L/l line, P/p point, anything else no
// kind), name (cut to 40 bytes). Any other line with fewer than three fields, an empty one
// included, or a number out of range leaves the list empty.
//
// Attribute file lines hold at most 5,000 bytes; the first field is the key (compared on its
// first 40 bytes), the first line is a header and takes part in the key list.
//
// Return codes: 0 success; negative per failure, listed per function.

#include "core/frame/command_frame.h"
#include "usermap/store/user_map.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

class Ui;

// Category kinds: which object kind carries database keys.
inline constexpr int kCategoryKindLine = 0;    // arrows
inline constexpr int kCategoryKindSurface = 1; // shapes
inline constexpr int kCategoryKindPoint = 2;   // symbols
inline constexpr int kCategoryKindNone = -1;   // no object carries keys

inline constexpr int kCategoryNumberMin = 1;
inline constexpr int kCategoryNumberMax = 10000;
inline constexpr int kCategoryNameBytes = 40;
inline constexpr int kCategoryLineBytes = 79;
inline constexpr int kAttributeLineBytes = 5000;
inline constexpr int kAttributeKeyBytes = 40;
inline constexpr int kAttributeFieldBytes = 60; // field text in the attribute list
inline constexpr int kAttributeListPrefix = 7;  // "%4d:  " before the field text

struct CategoryEntry {
    std::int16_t shown = 1;
    std::int16_t number = 0;
    std::int16_t kind = kCategoryKindNone;
    std::string name; // CP932, at most 40 bytes
};

// ---- Definitions and lifecycle ----

// Parses definition lines (each already cut to 79 bytes). Fills out (cleared first) and
// returns the number of categories; 0 when the lines define none.
int parseCategoryDefinitions(const std::vector<std::string>& lines, std::vector<CategoryEntry>& out);
// Reads "category.def" of directory into the category list (a missing file: no categories);
// the input category is reset and the key display switched off. Returns the category count.
int readCategoryDefinitions(std::string_view directory);
// Start-up: the definitions of the user-map directory. Always 0 (a table that cannot be read
// stays empty); sets the category number source of the exit purge.
int initCategories();
// Shutdown: the list is emptied, the input category reset.
void releaseCategories();
// Start-up step 20 (failure code -13) and release step 5, plus a line for "solvane-tool info".
void registerCategorySteps();

int categoryCount();
const std::vector<CategoryEntry>& categoryList();
// The entry at index (0-based, definition order), nullptr when out of range.
const CategoryEntry* categoryAt(int index);
// The category numbers in definition order.
std::vector<int> categoryNumbers();
// Shown flag of the entry at index: 0, -1 for a bad index.
int setCategoryShown(int index, bool shown);

// The input category: an index into the list, -1 when none. setInputCategory returns -1 for an
// index out of range (the input category stays as it was).
int inputCategoryIndex();
int setInputCategory(int index);
const CategoryEntry* inputCategory();

// The key display switch (off at start-up).
bool categoryKeyDisplay();
void setCategoryKeyDisplay(bool on);

// The key-carrying object kind of a category kind: true with the layer kind for surface,
// line and point, false for no kind.
bool keyLayerKind(int categoryKind, CategoryLayerKind& out);
// True when objects of layer kind `objectKind` carry keys in a category of `categoryKind`.
bool carriesKeys(int categoryKind, CategoryLayerKind objectKind);

// ---- Keys and attributes ----

// "usrDB<N>.csv".
std::string attributeFileName(int categoryNumber);
// The first field (at most 40 bytes, empty when a line has no field) of every line of the
// attribute file after its header line, in file order. -1 the file does not open, -2 it is empty.
int readKeyList(std::string_view directory, int categoryNumber, std::vector<std::string>& keys);
// All fields of the first line whose key (first field cut to 40 bytes) equals keyText, however
// many the line holds; header, when given, receives the fields of the file's first line.
// -1 the file does not open, -2 no such line.
int findAttributeLine(std::string_view directory, int categoryNumber, std::string_view keyText,
                      std::vector<std::string>& fields, std::vector<std::string>* header = nullptr);
// The list lines of the attribute display: "%4d:  " per field, numbered from 1, then the column
// name from the header (cut to 40 bytes) and "：" when it has one, then the field cut to 60 bytes.
std::vector<std::string> attributeListLines(const std::vector<std::string>& fields,
                                            const std::vector<std::string>& header = {});
// The same lines without column names: "%4d:  %s", what attributeLinkPath reads.
std::vector<std::string> attributeLinkLines(const std::vector<std::string>& fields);

// The path of the document a list line links to: the user-map directory joined with the text
// after the first seven characters. Backslashes separate folders as slashes do. The link must
// stay inside the directory: -1 empty link, -2 an absolute path, a drive or a ".." step.
int attributeLinkPath(std::string_view directory, std::string_view listLine, std::string& path);

// ---- Picks on category layers ----

struct CategoryPick {
    int recordNumber = -1; // 1-based, -1 none
    CategoryLayerKind kind = CategoryLayerKind::Shape;
    LineRecordHeader header;
    std::vector<PlanePoint> points;
    PointRecord symbol;
    TextRecord text;
};

// Hit test of one layer at the world point p: the first live record in file order whose
// extent meets the current view and that p hits (shapes: inside the outline; marks: inside the
// drawn mark outline; arrows: nearer than 3 pixels; texts: inside the turned text box; symbols:
// inside the symbol's square). 1 on a hit (pick filled), 0 none.
int hitCategoryLayer(std::string_view directory, int categoryNumber, CategoryLayerKind kind, PlanePoint p,
                     CategoryPick& pick);
// The drawn outline of a mark record (set by the wiring from the object display); without one
// the mark's box turned by its angle stands in.
using CategoryMarkOutline =
    std::function<std::vector<PlanePoint>(const LineRecordHeader& h, const std::vector<PlanePoint>& points)>;
void setCategoryMarkOutline(CategoryMarkOutline outline);

// ---- Commands (each returns what the frame does afterwards) ----

CommandEnd runChooseInputCategory(Ui& ui);                    // 30752, dialog 127
CommandEnd runChooseShownCategories(Ui& ui);                  // 30753, dialog 128
CommandEnd runLinkKey(Ui& ui);                                // 30754, dialog 129
CommandEnd runShowAttributes(Ui& ui);                         // 30755, dialog 130
CommandEnd runSearchCategory(Ui& ui);                         // 30751, dialogs 127 and 129
CommandEnd runReportCategory(Ui& ui, CategoryLayerKind kind); // 30756..30760
CommandEnd runToggleKeyDisplay(Ui& ui);                       // 31208

// Routes the commands above. Calling it again changes nothing.
void registerCategoryCommands();

} // namespace solvane
