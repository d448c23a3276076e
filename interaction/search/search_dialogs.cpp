// The search dialogs 110, 111 and 140 and the four search commands.

#include "interaction/search/search.h"

#include "core/coords/coords.h"
#include "engine/catalog/catalog.h"
#include "engine/view/view_transform.h"
#include "platform/text.h"
#include "platform/ui.h"

#include <climits>
#include <cstdio>
#include <string>
#include <cstdlib>

namespace solvane {
namespace {

// Carries a place search from the menu command to the moved view. Each command builds a handler on
// the stack, runs it with its dialog template and goes on only when the result is kDialogOk;
// otherwise it returns RefreshMetrics and the view stays as it was. The handlers check the input
// in onOk and keep the accepted values as members, which the command reads back after the dialog
// has closed. The town-block dialog keeps just a row number, so it depends on the shared search
// tables still holding the same list when showTownBlock looks it up.
constexpr const char* kCaption = "Solvane";

// Command ids of the search menu.
constexpr int kCmdLatLon = 30002;
constexpr int kCmdPlaneCoord = 30003;
constexpr int kCmdTownBlocks23 = 30101;
constexpr int kCmdTownBlocksTama = 30102;

// Control ids.
constexpr int kAreaList = 1191;
constexpr int kBlockList = 1192;
constexpr int kTownBlockOk = 1193;
constexpr int kLatLonOk = 1201;
// The four fields of an angle need consecutive ids, because the handler reaches them as first +
// 0..3.
constexpr int kLatitudeFirst = 1202;  // degrees, minutes, seconds, thousandths
constexpr int kLongitudeFirst = 1206; // the same
constexpr int kPlaneOk = 1571;
constexpr int kPlaneX = 1572;
constexpr int kPlaneY = 1573;

// Bounds of the map in latitude and longitude (decimal degrees, inclusive).
constexpr double kMinLatitude = 35.48333;
constexpr double kMaxLatitude = 35.86667;
constexpr double kMinLongitude = 138.96667;
constexpr double kMaxLongitude = 139.93333;

const DialogTemplate kTownBlockDialog{
    kDlgTownBlock,
    "町丁目選択",
    250,
    180,
    {
        {-1, ControlKind::GroupBox, "区選択", 7, 4, 110, 150, 0},
        {kAreaList, ControlKind::ListBox, "", 13, 16, 98, 132, 0},
        {-1, ControlKind::GroupBox, "町丁目", 125, 4, 118, 150, 0},
        {kBlockList, ControlKind::ListBox, "", 131, 16, 106, 132, 0},
        {kTownBlockOk, ControlKind::DefaultButton, "OK", 66, 160, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "キャンセル", 134, 160, 50, 14, 0},
    },
    kTownBlockOk,
    kDialogCancel,
};

const DialogTemplate kLatLonDialog{
    kDlgLatLonSearch,
    "経緯度地点検索",
    246,
    110,
    {
        {-1, ControlKind::GroupBox, "緯度", 7, 4, 232, 36, 0},
        {-1, ControlKind::Label, "北緯", 13, 20, 20, 8, 0},
        {kLatitudeFirst, ControlKind::Edit, "", 36, 18, 24, 12, 0},
        {-1, ControlKind::Label, "度", 62, 20, 10, 8, 0},
        {kLatitudeFirst + 1, ControlKind::Edit, "", 76, 18, 20, 12, 0},
        {-1, ControlKind::Label, "分", 98, 20, 10, 8, 0},
        {kLatitudeFirst + 2, ControlKind::Edit, "", 112, 18, 20, 12, 0},
        {-1, ControlKind::Label, "秒", 134, 20, 10, 8, 0},
        {kLatitudeFirst + 3, ControlKind::Edit, "", 148, 18, 26, 12, 0},
        {-1, ControlKind::Label, "1/1000 秒", 178, 20, 44, 8, 0},
        {-1, ControlKind::GroupBox, "経度", 7, 46, 232, 36, 0},
        {-1, ControlKind::Label, "東経", 13, 62, 20, 8, 0},
        {kLongitudeFirst, ControlKind::Edit, "", 36, 60, 24, 12, 0},
        {-1, ControlKind::Label, "度", 62, 62, 10, 8, 0},
        {kLongitudeFirst + 1, ControlKind::Edit, "", 76, 60, 20, 12, 0},
        {-1, ControlKind::Label, "分", 98, 62, 10, 8, 0},
        {kLongitudeFirst + 2, ControlKind::Edit, "", 112, 60, 20, 12, 0},
        {-1, ControlKind::Label, "秒", 134, 62, 10, 8, 0},
        {kLongitudeFirst + 3, ControlKind::Edit, "", 148, 60, 26, 12, 0},
        {-1, ControlKind::Label, "1/1000 秒", 178, 62, 44, 8, 0},
        {kLatLonOk, ControlKind::DefaultButton, "OK", 64, 90, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "キャンセル", 132, 90, 50, 14, 0},
    },
    kLatLonOk,
    kDialogCancel,
};

const DialogTemplate kPlaneCoordDialog{
    kDlgPlaneCoordSearch,
    "測地座標検索",
    200,
    96,
    {
        {-1, ControlKind::GroupBox, "測地座標", 7, 4, 186, 60, 0},
        {-1, ControlKind::Label, "Ｘ（北方向）：", 15, 20, 60, 8, 0},
        {kPlaneX, ControlKind::Edit, "", 80, 18, 90, 12, 0},
        {-1, ControlKind::Label, "m", 173, 20, 12, 8, 0},
        {-1, ControlKind::Label, "Ｙ（東方向）：", 15, 42, 60, 8, 0},
        {kPlaneY, ControlKind::Edit, "", 80, 40, 90, 12, 0},
        {-1, ControlKind::Label, "m", 173, 42, 12, 8, 0},
        {kPlaneOk, ControlKind::DefaultButton, "OK", 40, 74, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "キャンセル", 110, 74, 50, 14, 0},
    },
    kPlaneOk,
    kDialogCancel,
};

// An integer typed into an edit: leading blanks and a sign, digits up to the first other
// character ("35.5" reads 35); 0 when there is none. Values beyond int are clamped, so they
// are refused by the range checks.
int editInteger(const DialogContext& ctx, int id) {
    const std::string t = ctx.text(id);
    const long v = std::strtol(t.c_str(), nullptr, 10);
    // Where long is wider than int, a plain cast could wrap into the valid range: 4294967331 would
    // become 35. Where both have 32 bits, strtol has already stopped at the limit.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// A decimal number typed into an edit; 0 when there is none.
double editNumber(const DialogContext& ctx, int id) {
    const std::string t = ctx.text(id);
    // strtod also accepts texts such as "nan" and "inf", so the caller's range check has to refuse
    // them.
    return std::strtod(t.c_str(), nullptr);
}

// Only the degrees have limits of their own per angle. Minutes and seconds may reach 59 even at
// the highest degree, so 40°59' passes with maxDegrees 40; the finer map bounds are checked
// separately in onOk.
bool validAngle(int degrees, int minutes, int seconds, int thousandths, int minDegrees, int maxDegrees) {
    return degrees >= minDegrees && degrees <= maxDegrees && minutes >= 0 && minutes <= 59 && seconds >= 0 &&
           seconds <= 59 && thousandths >= 0 && thousandths <= 999;
}

// Shows the message and closes the dialog as cancelled, so after a refusal the user has to start
// the command again. Callers must return at once and leave their result members untouched.
void refuse(DialogContext& ctx, const char* message) {
    ctx.messageBox(message, kCaption, kMbOk);
    ctx.end(kDialogCancel);
}

} // namespace

const DialogTemplate& townBlockDialog() {
    return kTownBlockDialog;
}
const DialogTemplate& latLonDialog() {
    return kLatLonDialog;
}
const DialogTemplate& planeCoordDialog() {
    return kPlaneCoordDialog;
}

// The factors are 1/60, 1/3600 and 1/3600000. 35°41'22" and 500 thousandths give 35 + 0.683333 +
// 0.006111 + 0.000139 = 35.689583. Nothing is checked here, and the parts are simply added, so
// degrees must not be negative when the other parts are positive.
double dmsToDegrees(int degrees, int minutes, int seconds, int thousandths) {
    return degrees + minutes * 0.016666666666666666 + seconds * 0.0002777777777777778 +
           thousandths * 2.7777777777777776e-07;
}

// --- 110 -------------------------------------------------------------------------------

bool TownBlockDialogHandler::fillBlocks(DialogContext& ctx) {
    // Clearing comes first so that a failed read, which leaves blockCount at 0, shows an empty
    // list and not the blocks of the previous area.
    ctx.listClear(kBlockList);
    const SearchTables& s = searchTables();
    for (int i = 0; i < s.blockCount; ++i) {
        // Rows are added in table order because onOk takes the selected row number directly as the
        // index into blocks.
        if (ctx.listAdd(kBlockList, cp932ToUtf8Lossy(s.blocks[i].name)) < 0) {
            refuse(ctx, "リストボックスが作れません");
            return false;
        }
    }
    // False means the dialog has already been ended, so the caller must not go on working with the
    // controls.
    return true;
}

void TownBlockDialogHandler::onInit(DialogContext& ctx) {
    block_ = -1;
    // OK stays disabled until a town block is selected; choosing an area alone is not enough.
    ctx.setEnabled(kTownBlockOk, false);
    ctx.listClear(kAreaList);
    ctx.listClear(kBlockList);
    // A negative count (missing or empty file) skips the loop and leaves through the count test
    // below, with both lists empty and OK disabled.
    const int count = readAreaList(kind_);
    for (int i = 0; i < count; ++i) {
        if (ctx.listAdd(kAreaList, cp932ToUtf8Lossy(searchTables().areas[i].name)) < 0) {
            refuse(ctx, "リストボックスが作れません");
            return;
        }
    }
    if (count <= 0) return;
    ctx.setListSelection(kAreaList, 0);
    // The result can be ignored: a failed read leaves no blocks, and fillBlocks then shows an
    // empty list.
    readTownBlocks(0);
    fillBlocks(ctx);
}

void TownBlockDialogHandler::onCommand(DialogContext& ctx, int id) {
    if (id == kAreaList) {
        const int area = ctx.listSelection(kAreaList);
        if (area < 0) return;
        // The tables hold the blocks of one area at a time, so they must be read again before the
        // list is filled.
        readTownBlocks(area);
        ctx.setEnabled(kBlockList, true);
        if (!fillBlocks(ctx)) return;
        // The refilled list has no chosen block yet; without this, OK would stay enabled from a
        // choice made in the previous area.
        ctx.setEnabled(kTownBlockOk, false);
    } else if (id == kBlockList) {
        if (ctx.listSelection(kBlockList) >= 0) ctx.setEnabled(kTownBlockOk, true);
    }
}

void TownBlockDialogHandler::onOk(DialogContext& ctx) {
    const int area = ctx.listSelection(kAreaList);
    const int block = ctx.listSelection(kBlockList);
    // Without a valid row in both lists the dialog ends as cancelled, without a message, and
    // block_ stays -1.
    if (area < 0 || block < 0 || block >= searchTables().blockCount) {
        ctx.end(kDialogCancel);
        return;
    }
    block_ = block;
    // The button's own id is 1193, but the commands compare the dialog result with kDialogOk.
    ctx.end(kDialogOk);
}

// --- 111 -------------------------------------------------------------------------------

namespace {

// A view without width or height has no usable centre; the dialogs then leave their fields
// unfilled.
bool viewShown() {
    const ViewTransform& t = viewTransform();
    return t.viewWidth > 0.0 && t.viewHeight > 0.0;
}

} // namespace

void LatLonDialogHandler::onInit(DialogContext& ctx) {
    if (!viewShown()) return;
    const PlanePoint c = viewCentre();
    double phi = 0.0, lambda = 0.0;
    int iterations = 0;
    const int kind = projectionState().kind;
    // The fields show Tokyo datum angles, which need the Bessel ellipsoid. The setting is shared,
    // so the previous kind is put back right after the conversion, before the error test, and a
    // failed conversion cannot leave it changed.
    if (kind != kBessel) setEllipsoid(kBessel);
    // The plane coordinates go in north first, hence c.y before c.x; the angles come back in
    // radians.
    const int rc = planeToGeographic(kMapZone, c.y, c.x, phi, lambda, iterations);
    if (kind != kBessel) setEllipsoid(kind);
    if (rc < 0) return;
    const AngleDms a = radiansToDms(phi), b = radiansToDms(lambda);
    const int lat[4] = {a.degrees, a.minutes, a.seconds, a.thousandths};
    const int lon[4] = {b.degrees, b.minutes, b.seconds, b.thousandths};
    for (int i = 0; i < 4; ++i) {
        ctx.setText(kLatitudeFirst + i, std::to_string(lat[i]));
        ctx.setText(kLongitudeFirst + i, std::to_string(lon[i]));
    }
}

void LatLonDialogHandler::onOk(DialogContext& ctx) {
    int lat[4], lon[4];
    for (int i = 0; i < 4; ++i) {
        lat[i] = editInteger(ctx, kLatitudeFirst + i);
        lon[i] = editInteger(ctx, kLongitudeFirst + i);
    }
    // First a coarse check that names the wrong angle. Latitude 35°53' passes it, but at 35.88333
    // degrees it lies beyond kMaxLatitude and gets the "no map" message below.
    if (!validAngle(lat[0], lat[1], lat[2], lat[3], 30, 40)) return refuse(ctx, "緯度の設定が不適切です");
    if (!validAngle(lon[0], lon[1], lon[2], lon[3], 130, 150)) return refuse(ctx, "経度の設定が不適切です");
    const double latitude = dmsToDegrees(lat[0], lat[1], lat[2], lat[3]);
    const double longitude = dmsToDegrees(lon[0], lon[1], lon[2], lon[3]);
    if (longitude < kMinLongitude || longitude > kMaxLongitude || latitude < kMinLatitude ||
        latitude > kMaxLatitude)
        return refuse(ctx, "指定された緯経度地点には地図がありません");
    // Stored only after every check has passed, so a refused input leaves both members at 0.
    latitude_ = latitude;
    longitude_ = longitude;
    ctx.end(kDialogOk);
}

// --- 140 -------------------------------------------------------------------------------

void PlaneCoordDialogHandler::onInit(DialogContext& ctx) {
    if (!viewShown()) return;
    const PlanePoint c = viewCentre();
    char text[48];
    // The X field holds the north value, which is y in PlanePoint, and the Y field holds x. Three
    // decimals round the centre to the millimetre.
    std::snprintf(text, sizeof text, "%.3f", c.y);
    ctx.setText(kPlaneX, text);
    std::snprintf(text, sizeof text, "%.3f", c.x);
    ctx.setText(kPlaneY, text);
}

void PlaneCoordDialogHandler::onOk(DialogContext& ctx) {
    const double north = editNumber(ctx, kPlaneX);
    const double east = editNumber(ctx, kPlaneY);
    // The edges of the whole map count as inside.
    const MeshRect e = wholeMapExtent();
    // Written so that a value that is not a number is refused as well.
    const bool inside = east >= e.minX && east <= e.maxX && north >= e.minY && north <= e.maxY;
    if (!inside) return refuse(ctx, "指定された測地座標には地図がありません");
    // Back to the PlanePoint order, east first.
    point_ = {east, north};
    ctx.end(kDialogOk);
}

// --- commands --------------------------------------------------------------------------

CommandEnd searchTownBlock(Ui& ui, int kind) {
    TownBlockDialogHandler handler(kind);
    if (ui.runDialog(townBlockDialog(), handler) != kDialogOk) return CommandEnd::RefreshMetrics;
    // A block index that no longer fits the table moves nothing.
    if (showTownBlock(handler.selectedBlock()) < 0) return CommandEnd::RefreshMetrics;
    return CommandEnd::Redraw;
}

CommandEnd searchLatLon(Ui& ui) {
    LatLonDialogHandler handler;
    if (ui.runDialog(latLonDialog(), handler) != kDialogOk) return CommandEnd::RefreshMetrics;
    double north = 0.0, east = 0.0;
    // The conversion takes radians and returns north before east, while showSearchResult expects
    // east first. If it fails, the view is not touched.
    if (geographicToPlane(kMapZone, handler.latitude() * kRadiansPerDegree,
                          handler.longitude() * kRadiansPerDegree, north, east) < 0)
        return CommandEnd::RefreshMetrics;
    showSearchResult(east, north);
    return CommandEnd::Redraw;
}

CommandEnd searchPlaneCoord(Ui& ui) {
    PlaneCoordDialogHandler handler;
    if (ui.runDialog(planeCoordDialog(), handler) != kDialogOk) return CommandEnd::RefreshMetrics;
    showSearchResult(handler.point().x, handler.point().y);
    return CommandEnd::Redraw;
}

void registerSearchCommands() {
    // Needed along with the commands: it adds the step that draws the mark and the observer that
    // clears it when the next command starts.
    registerFoundPlaceMark();
    // A command handler receives only the Ui, so the lambda supplies the area kind.
    registerCommand(kCmdTownBlocks23, [](Ui& ui) { return searchTownBlock(ui, kArea23Wards); });
    registerCommand(kCmdTownBlocksTama, [](Ui& ui) { return searchTownBlock(ui, kAreaTama); });
    registerCommand(kCmdLatLon, searchLatLon);
    registerCommand(kCmdPlaneCoord, searchPlaneCoord);
}

} // namespace solvane
