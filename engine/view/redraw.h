#pragma once
// redrawMap: the one entry that paint, print and export use to draw all map content.
//
// The content comes from several modules. Each registers its step into one ordered list;
// redrawMap walks the list in this fixed order and applies the conditions noted:
//
//   UserObjectsPass0         user and category objects, pass 0 (skipped with the simple-legend order)
//   ShadowStudy              the shadow study diagrams
//   BaseMap                  DM layers or the whole-area map (engine/dm registers it)
//   UserObjectsPass1         user and category objects, pass 1 (skipped with the simple-legend order)
//   RangeFrame               the pending conversion-range frame (not while printing)
//   ClippingWhiteOut         clipping and white-out
//   SpecialRegions           the special regions
//   SimpleLegendUserObjects  with the simple-legend order only: user objects pass 0, then pass 1
//                            (the two pass hooks run again unless a hook is registered here)
//   PrintDecorations         while printing only: legend, scale bar, scale notation, north mark
//
// While printing, the frame of the view (its four corners, colour 0, solid) follows the
// print decorations. An empty slot is skipped.

#include <atomic>

namespace solvane {

enum class RedrawStep : int {
    UserObjectsPass0 = 0,
    ShadowStudy,
    BaseMap,
    UserObjectsPass1,
    RangeFrame,
    ClippingWhiteOut,
    SpecialRegions,
    SimpleLegendUserObjects,
    PrintDecorations,
    FoundPlace, // on the screen only: the mark of the place a search found
    DiagramKey, // the key of a shown shadow diagram, on the screen and on paper
    Count
};

struct RedrawContext {
    bool printing = false;
    bool monochrome = false;
    double scaleDenominator = 0.0;
    int detailMode = 1;
};

using RedrawHook = void (*)(const RedrawContext& context);

// Puts hook into its slot (replacing what was there); nullptr empties the slot.
void registerRedrawStep(RedrawStep step, RedrawHook hook);
RedrawHook redrawStep(RedrawStep step);
void clearRedrawSteps();

// What the redraw asks of other modules. Every member may stay null: the selection is then
// taken as invalid (nothing is drawn), the simple-legend order and monochrome as off, and
// the layer and colour steps do nothing.
struct RedrawServices {
    // The catalog selection: valid after the first paint, and its refresh after a view change.
    int (*selectionValid)() = nullptr;
    void (*refreshSelection)(int level) = nullptr;
    // The layer settings: simple-legend order, monochrome mode, the standard display rule
    // (run when the scale-changed flag is set), and the colour switch (true: print colours,
    // false: screen colours) around a print page.
    bool (*simpleLegendOrder)() = nullptr;
    bool (*monochrome)() = nullptr;
    void (*applyStandardRule)() = nullptr;
    void (*usePrintColours)(bool print) = nullptr;
};

// What draws at a fixed place of the view (a key in a corner) registers a query that says when
// it does: a scroll cannot then keep the picture shown. The queries are kept with the steps.
void addFixedPlaceQuery(bool (*drawsFixed)());
bool anyStepDrawsAtFixedPlace();

// Replaces the services; a member left null keeps its default meaning above.
void setRedrawServices(const RedrawServices& services);
const RedrawServices& redrawServices();
// The catalog registers its two members at start-up (bind step) without touching the rest.
void bindSelectionServices(int (*selectionValid)(), void (*refreshSelection)(int level));

// Draws everything in order (see above); returns 0. Does nothing before the selection is valid.
// Outside printing, enforces the zoom limits first: below 1/50 shows "最大拡大を超えました"
// and zooms to 50; above 1/300000 shows "最小縮小を超えました" and zooms to 300000.
int redrawMap();

// ---- Drawing on another thread --------------------------------------------------------------
//
// redrawMap in its two halves, for the window that draws off its event loop. prepareRedraw does
// everything that changes the view, the scale state and the layer visibility (the zoom limits
// with their prompts, the standard display rule) and must run where the engine is used. The
// steps that drawPreparedRedraw runs read the view, the catalog selection and the layer and user
// map settings, and change only the drawing surface, the drawing attributes, the decoded layer
// cache and the pending range frame; so while it runs on a drawing thread the caller's thread
// leaves the engine alone (it may read the view transform).

struct PreparedRedraw {
    bool draw = false; // false before the selection is valid: nothing is drawn
    bool simpleLegend = false;
    RedrawContext context;
};

PreparedRedraw prepareRedraw();
// The steps in their order (see above); stops between steps and inside long loops when the
// cancel flag is set, leaving the picture unfinished.
void drawPreparedRedraw(const PreparedRedraw& prepared);

// The flag that a drawing thread watches; nullptr (the default) for none.
void setRedrawCancelFlag(const std::atomic<bool>* flag);
// True when the running redraw should stop: the drawing loops check it every few records.
bool redrawCancelled();

} // namespace solvane
