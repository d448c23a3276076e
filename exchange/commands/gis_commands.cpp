/*
 * Runs the two window commands that write map data to GIS files and read it back. Each command
 * collects its choices through a dialog handler, which checks them and copies them out only on an
 * accepted OK, then fills a request and hands it to exportGis or importGis. The export choices
 * live in one file-level object, so an export starts from the last accepted ones, while an import
 * starts from a new request. A ProgressReporter in a scope of its own turns the step reports into
 * a progress dialog and is gone before the result is shown.
 */
#include "exchange/commands/gis_commands.h"

#include "core/config/syspath.h"
#include "engine/view/view_transform.h"
#include "output/range/conversion_range.h"
#include "platform/files.h"
#include "platform/module_state.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "resources/command_ids.h"
#include "resources/gis_dialogs.h"
#include "shadow/regulation/regulation_settings.h"
#include "shadow/regulation_view/regulation_view.h"
#include "usermap/category/category.h"

#include <algorithm>
#include <set>

namespace solvane {
namespace {

constexpr const char* kExportCaption = "GISファイルへ書出";
constexpr const char* kImportCaption = "GISファイルの取込";
// Added at index 0 of both field lists; chosenField turns that index into an empty field name.
constexpr const char* kNone = "（なし）";
constexpr const char* kAllLayers = "（すべて）";

// One row serves three places: the label in the dialog's list, the filter of the save dialog, and
// the extension, with its dot, for the proposed and the completed file name.
struct FormatEntry {
    GisFormat format;
    const char* label;
    const char* filter;
    const char* extension;
};
// The row order is also the order of the dialog's format list, so a list index is used directly as
// an index into this table.
constexpr FormatEntry kFormats[] = {
    {GisFormat::GeoPackage, "GeoPackage (.gpkg)", "GeoPackage (*.gpkg)", ".gpkg"},
    {GisFormat::GeoJson, "GeoJSON (.geojson)", "GeoJSON (*.geojson *.json)", ".geojson"},
    {GisFormat::Shapefile, "Shapefile (.shp)", "Shapefile (*.shp)", ".shp"},
    {GisFormat::Dxf, "DXF (.dxf)", "DXF (*.dxf)", ".dxf"},
};

const FormatEntry& formatEntry(GisFormat f) {
    for (const FormatEntry& e : kFormats)
        if (e.format == f) return e;
    // A format without a row, such as Kml, falls back to the GeoPackage row, so the reference
    // returned is always into kFormats.
    return kFormats[0];
}

// Needs at least one point, since the box starts from p[0]. The points (3,1) and (0,4) give
// minimum (0,1) and maximum (3,4).
GisBox boxOf(const PlanePoint* p, int n) {
    GisBox b{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 1; i < n; ++i) {
        b.minX = std::min(b.minX, p[i].x), b.minY = std::min(b.minY, p[i].y);
        b.maxX = std::max(b.maxX, p[i].x), b.maxY = std::max(b.maxY, p[i].y);
    }
    return b;
}

class ExportDialog : public DialogHandler {
public:
    explicit ExportDialog(GisExportChoice& choice) : choice_(choice) {}

    void onInit(DialogContext& ctx) override {
        // Exactly one of the two range buttons starts checked. A remembered choice of the
        // conversion range counts only while a range is set; otherwise the view is checked and the
        // other button is disabled.
        ctx.setChecked(kCtlGisRangeView, !choice_.conversionRange || !conversionRangeSet());
        ctx.setChecked(kCtlGisRangeConversion, choice_.conversionRange && conversionRangeSet());
        ctx.setEnabled(kCtlGisRangeConversion, conversionRangeSet());
        ctx.setChecked(kCtlGisLayerDm, choice_.dm);
        ctx.setChecked(kCtlGisLayerUser, choice_.user);
        ctx.setChecked(kCtlGisLayerCategory, choice_.category);
        ctx.setChecked(kCtlGisLayerShadow, choice_.shadow);
        ctx.setChecked(kCtlGisLayerRegulation, choice_.regulation);
        ctx.listClear(kCtlGisFormat);
        for (const FormatEntry& e : kFormats) ctx.listAdd(kCtlGisFormat, e.label);
        // formatEntry returns a reference into kFormats, so the pointer difference from its start
        // is the row number and with it the list index.
        ctx.setListSelection(kCtlGisFormat, static_cast<int>(&formatEntry(choice_.format) - kFormats));
        ctx.setText(kCtlGisCrs, "EPSG:" + std::to_string(choice_.epsg));
    }

    void onOk(DialogContext& ctx) override {
        // The controls are read into a local copy, so a refused OK leaves the caller's choices,
        // which are those of the last export, untouched.
        GisExportChoice c;
        c.conversionRange = ctx.isChecked(kCtlGisRangeConversion);
        c.dm = ctx.isChecked(kCtlGisLayerDm);
        c.user = ctx.isChecked(kCtlGisLayerUser);
        c.category = ctx.isChecked(kCtlGisLayerCategory);
        c.shadow = ctx.isChecked(kCtlGisLayerShadow);
        c.regulation = ctx.isChecked(kCtlGisLayerRegulation);
        if (!c.dm && !c.user && !c.category && !c.shadow && !c.regulation) {
            ctx.messageBox("書き出すレイヤを選んでください", kExportCaption, kMbOk | kMbIconWarning);
            return;
        }
        const int format = ctx.listSelection(kCtlGisFormat);
        // The bound 4 is the number of rows in kFormats and has to change with it. No selection or
        // an index out of range gives the first row.
        c.format = kFormats[format >= 0 && format < 4 ? format : 0].format;
        if (!parseEpsg(ctx.text(kCtlGisCrs), c.epsg) || !knownEpsg(c.epsg)) {
            ctx.messageBox("座標参照系は EPSG:6677 のように EPSG 番号で指定してください", kExportCaption,
                           kMbOk | kMbIconWarning);
            return;
        }
        choice_ = c;
        ctx.end(kDialogOk);
    }

private:
    GisExportChoice& choice_;
};

// The categories of the target list, after the user map.
std::vector<const CategoryEntry*> targetCategories() {
    // The entries point into the category list. Both users ask for them anew and rely on the same
    // order: list index 1 is element 0 here, because index 0 is the user map.
    std::vector<const CategoryEntry*> out;
    for (const CategoryEntry& c : categoryList()) out.push_back(&c);
    return out;
}

class ImportDialog : public DialogHandler {
public:
    ImportDialog(const std::string& file, const std::vector<GisLayerInfo>& layers, GisImportRequest& request)
        : file_(file), layers_(layers), request_(request) {}

    void onInit(DialogContext& ctx) override {
        const size_t slash = file_.find_last_of('/');
        ctx.setText(kCtlGisFile, slash == std::string::npos ? file_ : file_.substr(slash + 1));
        ctx.listClear(kCtlGisLayer);
        ctx.listAdd(kCtlGisLayer, kAllLayers);
        for (const GisLayerInfo& l : layers_)
            ctx.listAdd(kCtlGisLayer, l.name + "（" + std::to_string(l.featureCount) + " 件）");
        // A file with a single layer starts with that layer chosen (index 1), any other with the
        // entry for all layers (index 0). fillFields reads this selection, so it has to be set
        // first.
        ctx.setListSelection(kCtlGisLayer, layers_.size() == 1 ? 1 : 0);
        ctx.listClear(kCtlGisTarget);
        ctx.listAdd(kCtlGisTarget, "ユーザマップ");
        for (const CategoryEntry* c : targetCategories())
            ctx.listAdd(kCtlGisTarget,
                        "カテゴリー " + std::to_string(c->number) + "：" + cp932ToUtf8Lossy(c->name));
        ctx.setListSelection(kCtlGisTarget, 0);
        fillFields(ctx);
        updateTarget(ctx);
    }

    void onCommand(DialogContext& ctx, int id) override {
        if (id == kCtlGisLayer) fillFields(ctx);
        if (id == kCtlGisTarget) updateTarget(ctx);
    }

    void onOk(DialogContext& ctx) override {
        // Starts from the request as given, which already holds the path, and replaces it only
        // after every check below has passed.
        GisImportRequest r = request_;
        const int layer = ctx.listSelection(kCtlGisLayer);
        // Index 0 stands for all layers and becomes an empty name; index 1 is layers_[0], and so
        // on.
        r.layer = layer >= 1 && layer <= static_cast<int>(layers_.size())
                      ? layers_[static_cast<size_t>(layer - 1)].name
                      : std::string();
        const int target = ctx.listSelection(kCtlGisTarget);
        const auto categories = targetCategories();
        if (target >= 1 && target <= static_cast<int>(categories.size())) {
            r.target = GisTarget::Category;
            r.categoryNumber = categories[static_cast<size_t>(target - 1)]->number;
            r.buildings = false;
        } else {
            r.target = GisTarget::User;
            r.buildings = ctx.isChecked(kCtlGisBuildings);
        }
        r.textField = chosenField(ctx, kCtlGisTextField);
        r.keyField = r.target == GisTarget::Category ? chosenField(ctx, kCtlGisKeyField) : std::string();
        const std::string crs = ctx.text(kCtlGisSourceCrs);
        // An empty text is accepted and leaves 0, meaning that no source system was given. The
        // check that follows decides whether the chosen layers can do without one.
        r.srcEpsg = 0;
        if (!crs.empty() && (!parseEpsg(crs, r.srcEpsg) || !knownEpsg(r.srcEpsg))) {
            ctx.messageBox("座標参照系は EPSG:4326 のように EPSG 番号で指定してください", kImportCaption,
                           kMbOk | kMbIconWarning);
            return;
        }
        // One layer without a reference system is enough to require a code when all layers are
        // taken; with a single layer chosen, just that one counts.
        bool needsCrs = false;
        for (const GisLayerInfo& l : layers_)
            if ((r.layer.empty() || r.layer == l.name) && !l.hasReferenceSystem) needsCrs = true;
        if (needsCrs && r.srcEpsg == 0) {
            ctx.messageBox(
                "座標参照系のないレイヤがあります。取込み元の座標参照系を EPSG 番号で指定してください",
                kImportCaption, kMbOk | kMbIconWarning);
            return;
        }
        request_ = r;
        ctx.end(kDialogOk);
    }

private:
    void fillFields(DialogContext& ctx) {
        const int layer = ctx.listSelection(kCtlGisLayer);
        // Collects the fields of the chosen layer, or of all layers, once each in order of first
        // appearance: {name, code} and {code, height} give name, code, height.
        std::vector<std::string> fields;
        std::set<std::string> seen;
        for (size_t i = 0; i < layers_.size(); ++i) {
            if (layer >= 1 && static_cast<size_t>(layer - 1) != i) continue;
            for (const std::string& f : layers_[i].fields)
                if (seen.insert(f).second) fields.push_back(f);
        }
        // Kept in the same order as the list entries, because chosenField maps list index i to
        // fields_[i - 1]. Changing the layer refills both lists and puts their selections back to
        // none.
        fields_ = fields;
        for (int id : {kCtlGisTextField, kCtlGisKeyField}) {
            ctx.listClear(id);
            ctx.listAdd(id, kNone);
            for (const std::string& f : fields) ctx.listAdd(id, f);
            ctx.setListSelection(id, 0);
        }
    }
    void updateTarget(DialogContext& ctx) {
        // No selection counts as the user map, as it does in onOk. Buildings exist for that target
        // alone, and a key field for categories alone.
        const bool user = ctx.listSelection(kCtlGisTarget) <= 0;
        ctx.setEnabled(kCtlGisBuildings, user);
        ctx.setEnabled(kCtlGisKeyField, !user);
    }
    std::string chosenField(DialogContext& ctx, int id) const {
        const int i = ctx.listSelection(id);
        return i >= 1 && i <= static_cast<int>(fields_.size()) ? fields_[static_cast<size_t>(i - 1)]
                                                               : std::string();
    }

    // The three references are not owned. runGisImport keeps the objects as locals for longer than
    // the handler.
    const std::string& file_;
    const std::vector<GisLayerInfo>& layers_;
    GisImportRequest& request_;
    std::vector<std::string> fields_;
};

// Progress of a run: the dialog opens at the first report, which gives the number of steps.
class ProgressReporter {
public:
    ProgressReporter(Ui& ui, std::string text) : ui_(ui), text_(std::move(text)) {}
    ~ProgressReporter() {
        // Without a report no dialog was opened, so there is none to close.
        if (open_) ui_.endProgress();
    }
    GisProgress callback() {
        // The callback holds this object's address. The copy left in the request must not be
        // called once the reporter's scope has ended.
        return [this](int done, int total) {
            if (!open_) {
                ui_.beginProgress(text_, total);
                open_ = true;
            }
            return ui_.stepProgress(done);
        };
    }

private:
    Ui& ui_;
    std::string text_;
    bool open_ = false;
};

// The choices of the last export, offered again by the next.
GisExportChoice g_lastExport;
// Registers how the remembered export choices go back to their defaults.
const StateReset kStateReset{"exchange/commands", [] { g_lastExport = GisExportChoice{}; }};

} // namespace

bool runGisExportDialog(Ui& ui, GisExportChoice& choice) {
    ExportDialog handler(choice);
    return ui.runDialog(kGisExportDialog, handler) == kDialogOk;
}

GisBox currentViewBox() {
    const auto corners = viewCorners();
    return boxOf(corners.data(), static_cast<int>(corners.size()));
}

bool conversionRangeSet() {
    const ConversionRange& r = conversionRange();
    return r.width > 0.0 && r.height > 0.0;
}

GisBox conversionRangeBox() {
    // Five points, matching the count given to boxOf below.
    PlanePoint outline[5];
    rangeOutline(outline);
    return boxOf(outline, 5);
}

CommandEnd runGisExport(Ui& ui) {
    // A reference, so the choices accepted in the dialog are remembered even when a later step
    // fails or is cancelled.
    GisExportChoice& choice = g_lastExport;
    if (!runGisExportDialog(ui, choice)) return CommandEnd::RefreshMetrics;
    // The regulation diagram: the one shown, else the equal-time one of the settings (refused
    // before the file is asked for when the study cannot give it).
    std::vector<RegulationResult> computed;
    std::vector<const RegulationResult*> diagrams;
    if (choice.regulation) {
        if (const RegulationResult* shown = shownRegulation()) {
            diagrams.push_back(shown);
        } else {
            std::string message;
            if (regulationDiagramsForExport(computed, message) != 0) {
                ui.messageBox("日影規制図を書き出せません: " + message, kExportCaption, kMbOk | kMbIconError);
                return CommandEnd::RefreshMetrics;
            }
            // The addresses are taken once the vector is complete; adding to it afterwards could
            // move the elements.
            for (const RegulationResult& d : computed) diagrams.push_back(&d);
        }
    }
    const FormatEntry& format = formatEntry(choice.format);
    int filter = 0;
    std::string path = ui.chooseSaveFile(kExportCaption,
                                         joinPath(workDirectory(), std::string("solvane") + format.extension),
                                         {format.filter}, filter);
    if (path.empty()) return CommandEnd::RefreshMetrics;
    GisFormat typed;
    // The chosen format wins over the typed ending. With GeoPackage chosen, "out" becomes
    // "out.gpkg" and "out.dxf" becomes "out.dxf.gpkg"; with GeoJSON chosen, "out.json" stays as
    // typed.
    if (!gisFormatOf(path, typed) || typed != choice.format) path += format.extension;

    GisExportRequest r;
    r.path = path;
    r.format = choice.format;
    r.whole = false;
    r.box = choice.conversionRange && conversionRangeSet() ? conversionRangeBox() : currentViewBox();
    r.dm = choice.dm, r.user = choice.user, r.category = choice.category, r.shadow = choice.shadow;
    r.epsg = choice.epsg;
    r.regulation = diagrams;
    GisResult result;
    int rc = 0;
    {
        // The inner scope ends the progress dialog before a message box or command text appears.
        ProgressReporter progress(ui, "GISファイルへ書き出しています…");
        r.progress = progress.callback();
        rc = exportGis(r, result);
    }
    if (rc == kGisCancelled) {
        setCommandText(ui, "GISファイルへの書出しを中止しました");
    } else if (rc != 0) {
        ui.messageBox(result.message, kExportCaption, kMbOk | kMbIconError);
    } else {
        ui.messageBox(path + "\n" + gisSummary(result, true), kExportCaption, kMbOk | kMbIconInformation);
    }
    return CommandEnd::RefreshMetrics;
}

CommandEnd runGisImport(Ui& ui) {
    std::string path;
    if (!ui.chooseOpenFile(kImportCaption,
                           "GISファイル (*.gpkg *.geojson *.json *.shp *.dxf *.kml);;すべてのファイル (*)",
                           path))
        return CommandEnd::RefreshMetrics;
    std::vector<GisLayerInfo> layers;
    std::string message;
    // The layers are read before the dialog opens, because its layer and field lists are built
    // from them.
    if (listGisLayers(path, layers, message) != 0 || layers.empty()) {
        ui.messageBox(message.empty() ? "ファイルにレイヤがありません" : message, kImportCaption,
                      kMbOk | kMbIconError);
        return CommandEnd::RefreshMetrics;
    }
    GisImportRequest r;
    r.path = path;
    ImportDialog handler(path, layers, r);
    if (ui.runDialog(kGisImportDialog, handler) != kDialogOk) return CommandEnd::RefreshMetrics;
    GisResult result;
    int rc = 0;
    {
        ProgressReporter progress(ui, "GISファイルを取り込んでいます…");
        r.progress = progress.callback();
        rc = importGis(r, result);
    }
    if (rc == kGisCancelled) {
        setCommandText(ui, "GISファイルの取込みを中止しました");
        return CommandEnd::RefreshMetrics;
    }
    if (rc != 0) {
        ui.messageBox(result.message, kImportCaption, kMbOk | kMbIconError);
        return CommandEnd::RefreshMetrics;
    }
    ui.messageBox(gisSummary(result, false), kImportCaption, kMbOk | kMbIconInformation);
    // Only a completed import changes the map, so it alone asks for a redraw.
    return CommandEnd::Redraw;
}

void registerGisCommands() {
    registerCommand(kCmdGisExport, runGisExport);
    registerCommand(kCmdGisImport, runGisImport);
}

} // namespace solvane
