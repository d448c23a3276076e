// Joints of the user-map modules and the category map's object commands.

#include "usermap/commands/user_map_commands.h"

#include "resources/command_ids.h"
#include "usermap/category/category.h"
#include "usermap/display/user_display.h"
#include "usermap/import/import.h"
#include "usermap/store/user_map.h"
#include "usermap/style/user_style.h"

#include <functional>
#include <vector>

namespace solvane {
namespace {

// Translates the result of a look sheet, where any nonzero value means confirmed, into the dialog
// codes that the edit services return.
int sheetResult(int confirmed) {
    return confirmed ? kDialogOk : kDialogCancel;
}

UserObjectKind displayKind(EditObject kind) {
    switch (kind) {
    case EditObject::Building:
        return UserObjectKind::Building;
    case EditObject::Shape:
        return UserObjectKind::Shape;
    case EditObject::Text:
        return UserObjectKind::Text;
    case EditObject::Mark:
        return UserObjectKind::Mark;
    case EditObject::Arrow:
        return UserObjectKind::Arrow;
    case EditObject::Symbol:
        break;
    }
    // Symbol leaves the switch by its break and arrives here, as does a value outside the
    // enumerators. A new EditObject needs its own case, or its deleted objects would be drawn as
    // symbols.
    return UserObjectKind::Symbol;
}

// Builds the callbacks through which the editing commands reach the style sheets and the display.
// The lambdas capture nothing, so the returned set can be kept for as long as needed. Each one
// passes on the category flag of the layer set where its target takes one.
EditServices editServicesOfStylesAndDisplay() {
    EditServices s;
    s.chooseSymbol = [](Ui& ui) { return chooseUserSymbol(ui); };
    // Chooses the sheet by object kind and hands it the two look values of the line header. The
    // lambda declares no return type, so all its returns must have the same type.
    s.lineSheet = [](Ui& ui, const EditLayerSet& set, EditObject kind, LineRecordHeader& h) {
        switch (kind) {
        case EditObject::Shape:
            return sheetResult(editShapeLook(ui, set.category, h.first, h.second));
        case EditObject::Arrow:
            return sheetResult(editArrowLook(ui, set.category, h.first, h.second));
        case EditObject::Mark:
            return sheetResult(editMarkLook(ui, h.first, h.second));
        // Buildings, texts and symbols have no line sheet, so asking for one acts like a cancelled
        // dialog.
        default:
            return kDialogCancel;
        }
    };
    // Serves a mark that is being entered. Unlike editMarkLook, which lineSheet calls for an
    // existing mark, this sheet also takes the category flag.
    s.markInputSheet = [](Ui& ui, const EditLayerSet& set, LineRecordHeader& h) {
        return sheetResult(enterNewMarkLook(ui, set.category, h.first, h.second));
    };
    s.textSheet = [](Ui& ui, const EditLayerSet& set, TextRecord& r) {
        return sheetResult(editTextLook(ui, set.category, r));
    };
    s.symbolSheet = [](Ui& ui, const EditLayerSet& set, PointRecord& r) {
        return sheetResult(editSymbolLook(ui, set.category, r));
    };
    // The outline depends on the first header value and the points alone. registerUserMapCommands
    // gives the category module an equal callback, so change both together or the two outlines of
    // a mark would differ.
    s.markOutline = [](const LineRecordHeader& h, const std::vector<PlanePoint>& points) {
        return markRecordOutline(h.first, points);
    };
    s.drawDeleted = [](const EditLayerSet& set, EditObject kind) {
        drawDeletedObjects(nullptr, displayKind(kind), set.category);
    };
    return s;
}

// Copies the current styles at the moment of the call; a later style change does not reach a copy
// already handed out. Marks have no entry here, unlike in editStylesOf.
ImportStyles importStylesOf(bool category) {
    const ObjectStyles& o = currentObjectStyles(category);
    ImportStyles s;
    // These three lists are filled by position, so their order must follow the members of the
    // import structs. Swapping two members of similar type there would still compile and mix up
    // the styles, whereas the text members below are set by name.
    s.symbol = {o.symbol.colourCode, o.symbol.lineNumber, o.symbol.height};
    s.arrow = {o.arrow.colourCode, o.arrow.arrowKind, o.arrow.lineNumber, o.arrow.lineType};
    s.shape = {o.shape.colourCode, o.shape.paintCode, o.shape.outlineLineNumber};
    s.text.colour = o.text.colourCode;
    s.text.lineNumber = o.text.lineNumber;
    s.text.direction = o.text.direction;
    // The style keeps italic as a number, and any nonzero value means italic.
    s.text.italic = o.text.italic != 0;
    s.text.heightMm = o.text.height;
    s.text.widthMm = o.text.width;
    s.text.spacingMm = o.text.spacing;
    s.text.angle = o.text.angle;
    s.text.baseAngle = o.text.baseAngle;
    s.text.includedAngle = o.text.includedAngle;
    return s;
}

// Hands the display functions instead of values. The category state is read each time one is
// called, so installing the source once is enough and it follows later changes.
CategoryDisplaySource categoryDisplaySource() {
    CategoryDisplaySource s;
    s.shownCategories = [] {
        std::vector<int> shown;
        // Collects category numbers, not list indexes, in list order. The result is empty when no
        // category is shown.
        for (const CategoryEntry& c : categoryList())
            if (c.shown) shown.push_back(c.number);
        return shown;
    };
    s.keysShown = [] { return categoryKeyDisplay(); };
    s.inputCategory = [] {
        const CategoryEntry* c = inputCategory();
        // 0 tells the display that there is no input category.
        return c ? static_cast<int>(c->number) : 0;
    };
    return s;
}

using SetCommand = std::function<CommandEnd(Ui&, const EditLayerSet&)>;

// A category object command: the editing command on the input category's layers.
void routeCategory(int id, SetCommand run) {
    // Moves run into the registered handler, which keeps it for later calls. The layer set is not
    // captured but built on each run, so the command follows the input category that is set at
    // that time.
    registerCommand(id, [run = std::move(run)](Ui& ui) {
        EditLayerSet set;
        // Stops before the editing command is called, so run can rely on a filled layer set.
        if (!inputCategoryEditLayers(set)) {
            setCommandText(ui, "入力カテゴリーが設定されていません");
            return CommandEnd::Nothing;
        }
        return run(ui, set);
    });
}

void routeCategoryCommands() {
    using K = EditObject;
    // Each helper returns a command bound to one object kind. For example, del(K::Shape) gives a
    // callable that runs runDeleteObject(ui, s, K::Shape). k is captured by value because the
    // parameter is gone when the command runs.
    auto del = [](K k) { return [k](Ui& ui, const EditLayerSet& s) { return runDeleteObject(ui, s, k); }; };
    auto restore = [](K k) {
        return [k](Ui& ui, const EditLayerSet& s) { return runRestoreObject(ui, s, k); };
    };
    auto move = [](K k) { return [k](Ui& ui, const EditLayerSet& s) { return runMoveObject(ui, s, k); }; };
    auto vertex = [](K k) { return [k](Ui& ui, const EditLayerSet& s) { return runVertexMove(ui, s, k); }; };
    auto look = [](K k) { return [k](Ui& ui, const EditLayerSet& s) { return runDisplayChange(ui, s, k); }; };

    // Shapes.
    routeCategory(kCmdCategoryShapeRect, runShapeRectangleInput);
    routeCategory(kCmdCategoryShapeRealRect, runShapeRealRectangleInput);
    routeCategory(kCmdCategoryShapeRealRectSize, runRealRectangleSize);
    routeCategory(kCmdCategoryShapePolygon, runShapePolygonInput);
    routeCategory(kCmdCategoryShapeFromBuilding, runShapeFromBuilding);
    routeCategory(kCmdCategoryShapeStyle, look(K::Shape));
    routeCategory(kCmdCategoryShapeVertexMove, vertex(K::Shape));
    routeCategory(kCmdCategoryShapeDelete, del(K::Shape));
    routeCategory(kCmdCategoryShapeRestore, restore(K::Shape));
    // Texts.
    routeCategory(kCmdCategoryTextInput, runTextInput);
    routeCategory(kCmdCategoryFullWidthSymbol, runFullWidthSymbolInput);
    // The plain and the decorated serial numbers share one function, and the last argument selects
    // the decorated form. The lambda fixes that argument so that the call fits SetCommand.
    routeCategory(kCmdCategorySerialNumbers,
                  [](Ui& ui, const EditLayerSet& s) { return runSerialNumberInput(ui, s, false); });
    routeCategory(kCmdCategoryDecoratedSerialNumbers,
                  [](Ui& ui, const EditLayerSet& s) { return runSerialNumberInput(ui, s, true); });
    // Texts, marks and symbols are routed to the object move, while shapes and arrows are routed
    // to the vertex move.
    routeCategory(kCmdCategoryTextMove, move(K::Text));
    routeCategory(kCmdCategoryTextStyle, look(K::Text));
    routeCategory(kCmdCategoryTextDelete, del(K::Text));
    routeCategory(kCmdCategoryTextRestore, restore(K::Text));
    // Arrows.
    routeCategory(kCmdCategoryArrowInput, runArrowInput);
    routeCategory(kCmdCategoryArrowStyle, look(K::Arrow));
    routeCategory(kCmdCategoryArrowVertexMove, vertex(K::Arrow));
    routeCategory(kCmdCategoryArrowReshape, runArrowReshape);
    routeCategory(kCmdCategoryArrowMerge, runArrowMerge);
    routeCategory(kCmdCategoryArrowDelete, del(K::Arrow));
    routeCategory(kCmdCategoryArrowRestore, restore(K::Arrow));
    // Enclosing marks (no restore command).
    routeCategory(kCmdCategoryMarkInput, runMarkInput);
    routeCategory(kCmdCategoryMarkMove, move(K::Mark));
    routeCategory(kCmdCategoryMarkStyle, look(K::Mark));
    routeCategory(kCmdCategoryMarkDelete, del(K::Mark));
    // Symbols.
    routeCategory(kCmdCategorySymbolInput,
                  [](Ui& ui, const EditLayerSet& s) { return runSymbolInput(ui, s, false); });
    // Same function as the single input above, with the last argument switching to multiple input.
    routeCategory(kCmdCategorySymbolMultiInput,
                  [](Ui& ui, const EditLayerSet& s) { return runSymbolInput(ui, s, true); });
    routeCategory(kCmdCategorySymbolMove, move(K::Symbol));
    routeCategory(kCmdCategorySymbolStyle, look(K::Symbol));
    routeCategory(kCmdCategorySymbolDelete, del(K::Symbol));
    routeCategory(kCmdCategorySymbolRestore, restore(K::Symbol));
}

} // namespace

// Fills out with the layers of the input category. The set is built in a local copy and assigned
// at the end, so out stays untouched when the function returns false.
bool inputCategoryEditLayers(EditLayerSet& out) {
    const CategoryEntry* c = inputCategory();
    if (!c) return false;
    EditLayerSet s;
    // All five layer names are set whatever the kind of the category, because any of the object
    // commands may be run on it.
    s.shape = categoryLayerName(c->number, CategoryLayerKind::Shape);
    s.text = categoryLayerName(c->number, CategoryLayerKind::Text);
    s.mark = categoryLayerName(c->number, CategoryLayerKind::Mark);
    s.arrow = categoryLayerName(c->number, CategoryLayerKind::Arrow);
    s.symbol = categoryLayerName(c->number, CategoryLayerKind::Symbol);
    s.rectanglePair = kCategoryRectanglePair;
    // This flag makes editStylesOf and the style sheets work with the category styles instead of
    // the other set.
    s.category = true;
    // Whether an object carries a key depends on the category's kind as well as on the layer, so
    // the flags are worked out for each category. Texts and marks get no flag here.
    s.shapeKeys = carriesKeys(c->kind, CategoryLayerKind::Shape);
    s.arrowKeys = carriesKeys(c->kind, CategoryLayerKind::Arrow);
    s.symbolKeys = carriesKeys(c->kind, CategoryLayerKind::Symbol);
    out = s;
    return true;
}

// Flattens the styles chosen by set.category into the form the editing commands use. It is
// installed as a source and copies the values on each call, so a command sees the styles current
// at that time. A new style member has to be added here by hand to reach the commands.
EditStyles editStylesOf(const EditLayerSet& set) {
    const ObjectStyles& o = currentObjectStyles(set.category);
    EditStyles s;
    s.shapePaint = o.shape.paintCode;
    s.shapeLineNumber = o.shape.outlineLineNumber;
    s.shapeColour = o.shape.colourCode;
    s.textColour = o.text.colourCode;
    s.textLineNumber = o.text.lineNumber;
    s.textDirection = o.text.direction;
    s.textAngle = o.text.angle;
    s.textHeightMm = o.text.height;
    s.textWidthMm = o.text.width;
    s.textSpacingMm = o.text.spacing;
    // Number to flag, with the same nonzero rule as in importStylesOf.
    s.textItalic = o.text.italic != 0;
    s.textBaseAngle = o.text.baseAngle;
    s.textIncludedAngle = o.text.includedAngle;
    s.markWhiteOut = o.mark.whiteOut;
    s.markShape = o.mark.shapeCode;
    s.markLineNumber = o.mark.lineNumber;
    s.markMagnification = o.mark.magnification;
    s.markColour = o.mark.colourCode;
    s.arrowLineNumber = o.arrow.lineNumber;
    s.arrowLineType = o.arrow.lineType;
    s.arrowKind = o.arrow.arrowKind;
    s.arrowColour = o.arrow.colourCode;
    s.symbolLineNumber = o.symbol.lineNumber;
    s.symbolHeightMm = o.symbol.height;
    s.symbolColour = o.symbol.colourCode;
    return s;
}

// Connects the modules at startup: first the sources and services that the commands draw on, then
// the commands themselves.
void registerUserMapCommands() {
    // Passes the function itself, not a result, so styles are looked up whenever they are asked
    // for. setImportStyleSource below works the same way.
    setEditStyleSource(editStylesOf);
    setEditServices(editServicesOfStylesAndDisplay());
    setCategoryMarkOutline([](const LineRecordHeader& h, const std::vector<PlanePoint>& points) {
        return markRecordOutline(h.first, points);
    });
    setImportStyleSource(importStylesOf);
    setCategoryDisplaySource(categoryDisplaySource());
    routeCategoryCommands();
    // Registered directly and not through routeCategory, so the switch also works while no input
    // category is set.
    registerCommand(kCmdUserDataSwitch, [](Ui&) {
        toggleUserDataShown();
        return CommandEnd::Redraw;
    });
}

} // namespace solvane
