// The PostScript export: the file, the DM layer loops, dialog 125 and the two commands.

#include "output/eps/eps_internal.h"

#include "engine/catalog/catalog.h"
#include "engine/dm/dm_map.h"
#include "engine/layerfile/layer_file.h"
#include "engine/view/view_transform.h"
#include "core/geometry/plane_geometry.h"
#include "interaction/navigation/navigation.h"
#include "platform/files.h"
#include "resources/command_ids.h"
#include "resources/output_dialogs.h"
#include "core/config/syspath.h"
#include "core/config/tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace solvane {
namespace {

constexpr const char* kCopyrightOwner = "(C) Solvane";
constexpr const char* kMessageCaption = "Solvane";

// A cheap test by bounding box before the record is written. The box can meet the view while the
// line itself misses it; the exact cut is made later by the clipping in writeLineRecord. An empty
// record is turned away before its box is asked for.
bool lineBoxMeetsView(int n, const PlanePoint* pts) {
    if (n < 1) return false;
    const PlaneBox b = boundingBox(n, pts);
    return boxMeetsView(b.xmin, b.ymin, b.xmax, b.ymax) != 0;
}

// Annotations and symbols are not clipped, so the anchor alone decides: with the anchor inside,
// the whole text or marker is written, even where it reaches over the edge. The converted point is
// dropped here because the record writers convert the anchor again.
bool anchorInRange(double x, double y) {
    PlanePoint frame;
    return pointInView(x, y) && toRangeFrame({x, y}, frame);
}

// Lines and areas of one mesh: a line record per piece inside the range.
void writeLineLayer(const std::string& dir, const char* layer) {
    auto visit = [&](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* pts) {
        // A feature code without a drawn row is skipped, so the file follows what the style table
        // draws.
        const FeatureStyle* row = dmDrawnRow(h.second);
        if (!row || !lineBoxMeetsView(h.pointCount, pts)) return true;
        // The header's second number is the feature code and its first the id; writeLineRecord
        // takes them in that order. One polyline may become several records when it leaves the
        // range and comes back.
        writeLineRecord(h.second, h.first, row->linePattern, h.pointCount, pts);
        return true;
    };
    readLineLayer(dir, layer, RecordFilter::Live, visit, {}, 2);
}

// Both formats fill the same EpsText from the record and its style row; they part only at the end,
// where the drawing gets strokes and the fixed format gets parameters.
void writeTextLayer(const std::string& dir, EpsFormat format) {
    auto visit = [&](int, std::int8_t, const TextRecord& r) {
        const FeatureStyle* row = dmDrawnRow(r.second);
        if (!row || !anchorInRange(r.x, r.y)) return true;
        EpsText t;
        t.featureCode = r.second;
        t.anchor = {r.x, r.y};
        t.text = r.text;
        // Any other kind counts as single-byte text, which the writers turn into full width before
        // counting its characters.
        t.twoByte = r.textKind == 1;
        t.vertical = r.direction > 0;
        t.angle = r.angle;
        t.height = r.height;
        t.width = r.width;
        t.spacing = r.spacing;
        // The slant comes from the style row, not from the record. When it is off, the angles keep
        // the EpsText defaults of 0 and 90 degrees.
        t.slant = row->extra1 > 0;
        if (t.slant) {
            t.baseAngle = row->extra2;
            t.includedAngle = row->extra3;
        }
        if (format == EpsFormat::Drawing)
            writeKanjiRecord(t);
        else
            writeTextParameterRecord(t);
        return true;
    };
    readTextLayer(dir, kDmTextLayer, RecordFilter::Live, visit);
}

void writePointLayer(const std::string& dir, EpsFormat format) {
    auto visit = [&](int, std::int8_t, const PointRecord& r) {
        const FeatureStyle* row = dmDrawnRow(r.second);
        if (!row || !anchorInRange(r.x, r.y)) return true;
        // The marker number lives in the symbol row when the row names one.
        const FeatureStyle* source = row->symbolRow > 0 ? featureStyleRow(row->symbolRow) : row;
        // A symbol row that cannot be found gives marker 0, and numbers below 1 write nothing in
        // either format.
        const int marker = source ? source->extra2 : 0;
        if (marker < 1) return true;
        if (format == EpsFormat::Drawing)
            writeMarkerRecord(r.second, r.first, marker, {r.x, r.y}, r.angle);
        else
            writePointParameterRecord(r.second, r.first, marker, {r.x, r.y}, r.angle);
        return true;
    };
    readPointLayer(dir, kDmPointLayer, RecordFilter::Live, visit);
}

// Needs the module's file and running state set by exportPostScript: without them epsWrite drops
// its output and the record writers return -1. The layers go out one kind at a time over all the
// meshes: lines, areas, texts, points, then the hooked objects and shadows.
void writeFile(EpsFormat format, const EpsDrawingSize& size, bool withBuildings) {
    epsWrite("%%!PS-Adobe-3.0 EPSF-3.0\n");
    // The size is cut to whole points, as the coordinates are: a width of 100 mm is 283.46 points
    // and is written as 283.
    epsWrite("%%%%BoundingBox: 0 0 %ld %ld\n", static_cast<long>(size.widthMm * kPostScriptPointsPerMm),
             static_cast<long>(size.heightMm * kPostScriptPointsPerMm));
    epsWrite("%%%%Creator: ZADE\n");
    epsWrite("%%%%Copyright: %s\n", kCopyrightOwner);
    epsWrite("%%%%Title: Illustrator World [@%.3f]\n", size.scale);

    int lineGroups[12];
    const bool lines = anyLineVisible(lineGroups);
    // withBuildings can only take the areas away; when it is true their visibility still decides.
    const bool areas = withBuildings && anyAreaVisible();
    const bool texts = anyTextVisible();
    const bool points = anyPointVisible();
    std::vector<std::string> dirs;
    // The list is that of the current selection, so the view must already be on the range and the
    // selection refreshed.
    meshDirectories(selectionMeshList(), selectionMeshCount(), dirs);
    if (lines)
        for (const std::string& dir : dirs) writeLineLayer(dir, kDmLineLayer);
    if (areas)
        for (const std::string& dir : dirs) writeLineLayer(dir, kDmAreaLayer);
    if (texts)
        for (const std::string& dir : dirs) writeTextLayer(dir, format);
    if (points)
        for (const std::string& dir : dirs) writePointLayer(dir, format);
    // Either hook may be unset and is then passed over. Both run while the export is still open,
    // so they can use the same record writers.
    if (EpsObjectsWriter objects = epsModule().objects) objects(format);
    if (EpsObjectsWriter shadows = epsModule().shadows) shadows(format);
    epsWrite("%%%%EOF\n");
}

// For display only: the dialog shows one decimal, while size_ keeps the full value for the export.
std::string format1(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Dialog 125: the drawing size by width, height or scale.
class EpsDrawingHandler : public DialogHandler {
public:
    EpsDrawingHandler(double rangeWidth, double rangeHeight)
        : rangeWidth_(rangeWidth), rangeHeight_(rangeHeight) {}
    const EpsDrawingSize& size() const { return size_; }

    void onInit(DialogContext& ctx) override {
        ctx.setChecked(kCtlEpsByWidth, true);
        ctx.setChecked(kCtlEpsByHeight, false);
        ctx.setChecked(kCtlEpsByScale, false);
        enableChosen(ctx);
    }
    void onCommand(DialogContext& ctx, int id) override {
        // The answer of compute is not needed for the button: with an unusable value the fields
        // and size_ stay as they were.
        if (id == kCtlEpsByWidth || id == kCtlEpsByHeight || id == kCtlEpsByScale) enableChosen(ctx);
        if (id == kCtlEpsShowOthers) compute(ctx);
    }
    // Computes again from the chosen field, so the export follows the last typing even if the
    // other values were never shown. An unusable value gives the warning and then closes the
    // dialog as cancelled, and the caller exports nothing.
    void onOk(DialogContext& ctx) override {
        if (!compute(ctx)) {
            ctx.messageBox("横幅か縦高あるは縮尺を入力してください", kEpsDrawingDialog.caption,
                           kMbOk | kMbIconWarning);
            ctx.end(kDialogCancel);
            return;
        }
        ctx.end(kDialogOk);
    }

private:
    // Indexed by the EpsSizeWay values 0, 1 and 2, so the order has to stay width, height, scale.
    static constexpr int kEdits[3] = {kCtlEpsWidth, kCtlEpsHeight, kCtlEpsScale};

    // Width is also the answer when no button is checked, which keeps the result a valid index
    // into kEdits.
    int way(const DialogContext& ctx) const {
        if (ctx.isChecked(kCtlEpsByHeight)) return kEpsSizeByHeight;
        if (ctx.isChecked(kCtlEpsByScale)) return kEpsSizeByScale;
        return kEpsSizeByWidth;
    }
    // Only the chosen way's field is open, and the typing goes there.
    void enableChosen(DialogContext& ctx) const {
        const int w = way(ctx);
        for (int i = 0; i < 3; ++i) ctx.setEnabled(kEdits[i], i == w);
        ctx.setFocus(kEdits[w]);
    }
    // Computes the other two values from the chosen one and shows all three.
    bool compute(DialogContext& ctx) {
        const int w = way(ctx);
        double value = 0.0;
        EpsDrawingSize s;
        if (!parseDecimal(ctx.text(kEdits[w]), value) ||
            epsDrawingSize(w, value, rangeWidth_, rangeHeight_, s) < 0)
            return false;
        // Reached only when the text was a number and the size could be computed, so size_ never
        // holds half a result.
        size_ = s;
        ctx.setText(kCtlEpsWidth, format1(s.widthMm));
        ctx.setText(kCtlEpsHeight, format1(s.heightMm));
        ctx.setText(kCtlEpsScale, format1(s.scale));
        return true;
    }

    double rangeWidth_, rangeHeight_;
    EpsDrawingSize size_;
};

// The range as the export takes it: the full screen is the view as it is now.
const ConversionRange& currentRange() {
    // A range in another mode is left as it was set; only the full screen is taken again from the
    // view.
    if (conversionRange().mode == kRangeFullScreen) setRangeFullScreen();
    return conversionRange();
}

// The question for ranges over 12 square kilometres: false when the user declines. buildings
// is cleared when the areas are to be left out.
bool confirmLargeRange(Ui& ui, const ConversionRange& range, bool& buildings) {
    buildings = true;
    // An area of exactly the limit still passes without the question, and the buildings stay in.
    if (range.area <= kRangeAreaLimitKm2) return true;
    const int answer = ui.messageBox("変換範囲が広いため建物は変換されません。\n変換を実行しますか",
                                     kMessageCaption, kMbYesNo | kMbIconQuestion);
    if (answer != kIdYes) return false;
    buildings = false;
    return true;
}

} // namespace

// For a range of 500 x 300 m, a width of 200 mm gives the scale 500 x 1000 / 200 = 2500 and the
// height 300 x 1000 / 2500 = 120 mm. A height of 120 mm or a scale of 2500 leads to the same three
// values.
int epsDrawingSize(int way, double value, double rangeWidth, double rangeHeight, EpsDrawingSize& out) {
    // Written as negated comparisons so that a NaN is refused along with zero and negative values.
    if (!(value > 0.0) || !(rangeWidth > 0.0) || !(rangeHeight > 0.0)) return -1;
    EpsDrawingSize s;
    switch (way) {
    case kEpsSizeByWidth:
        s.widthMm = value;
        s.scale = rangeWidth * 1000.0 / value;
        s.heightMm = rangeHeight * 1000.0 / s.scale;
        break;
    case kEpsSizeByHeight:
        s.heightMm = value;
        s.scale = rangeHeight * 1000.0 / value;
        s.widthMm = rangeWidth * 1000.0 / s.scale;
        break;
    case kEpsSizeByScale:
        s.scale = value;
        s.widthMm = rangeWidth * 1000.0 / value;
        s.heightMm = rangeHeight * 1000.0 / value;
        break;
    default:
        return -1;
    }
    out = s;
    return 0;
}

// At 1/100 a metre of ground is 10 mm, so a range 500 m wide gives a drawing 5000 mm wide. The
// extent is not checked here; exportPostScript refuses an empty one with kEpsBadSize.
EpsDrawingSize fixedEpsDrawingSize(double rangeWidth, double rangeHeight) {
    return {rangeWidth * 1000.0 / kFixedEpsScale, rangeHeight * 1000.0 / kFixedEpsScale, kFixedEpsScale};
}

std::string postScriptPath(EpsFormat format) {
    return joinPath(workDirectory(), format == EpsFormat::Drawing ? kEpsFileName : kFixedEpsFileName);
}

// The refusals come first, before the cursor, the view or the file is touched. After them there is
// no early return: a failure is kept in rc so that the view and the cursor are put back on every
// way out.
int exportPostScript(Ui* ui, EpsFormat format, const EpsDrawingSize& size, bool withBuildings,
                     const std::string& path) {
    EpsModule& m = epsModule();
    // There is one module state and one file for all exports, so a second export started during
    // the first would write into it. It gets the same code as a file that cannot be written.
    if (m.state.running) return kEpsCannotWrite;
    if (!(size.scale > 0.0) || !(size.widthMm > 0.0) || !(size.heightMm > 0.0)) return kEpsBadSize;
    if (!detailMode()) {
        if (ui) setPrompt(*ui, "全域図のデータは変換されません。");
        return kEpsWholeAreaMode;
    }
    if (ui) ui->setCursor(CursorKind::Wait);
    const ConversionRange& range = conversionRange();
    // The meshes in view are to be those under the range.
    const bool viewChanged = range.mode != kRangeFullScreen;
    if (viewChanged) {
        saveView();
        setRotatedWindow(range.origin.x, range.origin.y, range.width, range.height, range.angle);
        refreshSelection(1);
    }

    int rc = 0;
    File file(path, "w");
    if (!file) {
        rc = kEpsCannotWrite;
    } else {
        // The last value is k, points per metre of ground: at scale 2500 it is 2.8346 x 1000 /
        // 2500 = 1.1339, so 250 m become 283 points. It must be set before the first record, since
        // toDrawingCoordinates reads it.
        m.state = {true, format, size, kPostScriptPointsPerMm * 1000.0 / size.scale};
        m.file = file.get();
        m.failed = false;
        writeFile(format, size, withBuildings);
        // The module lets go of the file before it is closed, so a late epsWrite does nothing and
        // the record writers report that no export runs.
        m.file = nullptr;
        m.state.running = false;
        // Buffered output may fail only when it is flushed, so the result of closing counts as
        // well as the failures noted during the writing.
        if (m.failed || std::ferror(file.get()) || !file.close()) rc = kEpsCannotWrite;
    }

    if (viewChanged) {
        restoreView();
        // The selection was refreshed for the range and has to be brought back to the restored
        // view.
        refreshSelection(1);
    }
    if (ui) ui->setCursor(CursorKind::Arrow);
    return rc;
}

namespace {

// What the export left: the file and its size, or that it could not be written. The whole-area
// refusal has its own prompt already.
void reportPostScript(Ui& ui, int rc, const std::string& path) {
    if (rc == kEpsWholeAreaMode) return;
    reportFileWritten(ui, path, rc == 0);
}

} // namespace

// The range is brought up to date first because the dialog computes from its extent. Cancelling
// the dialog or declining the question returns before the file is opened, so an existing file
// keeps its contents.
CommandEnd runPostScriptExportTo(Ui& ui, const std::string& path) {
    const ConversionRange& range = currentRange();
    EpsDrawingHandler handler(range.width, range.height);
    if (ui.runDialog(kEpsDrawingDialog, handler) != kDialogOk) return CommandEnd::RefreshMetrics;
    bool buildings = true;
    if (!confirmLargeRange(ui, range, buildings)) return CommandEnd::RefreshMetrics;
    reportPostScript(ui, exportPostScript(&ui, EpsFormat::Drawing, handler.size(), buildings, path), path);
    return CommandEnd::RefreshMetrics;
}

// Has no dialog, as the scale is fixed; the question about a large range is the only one asked.
CommandEnd runFixedPostScriptExportTo(Ui& ui, const std::string& path) {
    const ConversionRange& range = currentRange();
    bool buildings = true;
    if (!confirmLargeRange(ui, range, buildings)) return CommandEnd::RefreshMetrics;
    reportPostScript(ui,
                     exportPostScript(&ui, EpsFormat::Fixed, fixedEpsDrawingSize(range.width, range.height),
                                      buildings, path),
                     path);
    return CommandEnd::RefreshMetrics;
}

CommandEnd runPostScriptExport(Ui& ui) {
    return runPostScriptExportTo(ui, postScriptPath(EpsFormat::Drawing));
}

CommandEnd runFixedPostScriptExport(Ui& ui) {
    return runFixedPostScriptExportTo(ui, postScriptPath(EpsFormat::Fixed));
}

// The bound commands write to the fixed names in the work directory; the forms with a path are
// called by them and by runExportAs.
void registerPostScriptCommands() {
    registerCommand(kCmdExportEps, runPostScriptExport);
    registerCommand(kCmdExportFixedEps, runFixedPostScriptExport);
}

} // namespace solvane
