#pragma once
// Searches that move the view to a place: a town block chosen from the lists of the 23 wards
// or of the Tama area, a latitude and longitude, or plane coordinates.
//
// The town-block lists are plain CP932 text files in the definition directory:
//   Name23k.dat, Nametoka.dat   one ward or city per line: an integer code at the start of the
//                               line, the name from byte 4 on
//   choname.<code>              the town blocks of one ward ("%02d") or city ("%d"): bytes
//                               0..11 x (east), bytes 12..29 y (north), name from byte 30 on
// Names are kept as CP932 bytes; the dialogs show them in UTF-8.
//
// Every search ends the same way: the view is unrotated, centred on the found point at
// 1/2500 and redrawn. A cancelled dialog only refreshes the client metrics.

#include "platform/dialog.h"
#include "platform/types.h"
#include "core/frame/command_frame.h"

#include <optional>
#include <string>

namespace solvane {

// The search dialogs.
inline constexpr int kDlgTownBlock = 110;
inline constexpr int kDlgLatLonSearch = 111;
inline constexpr int kDlgPlaneCoordSearch = 140;

inline constexpr int kAreaCapacity = 31;       // wards or cities per list file
inline constexpr int kTownBlockCapacity = 300; // town blocks per "choname" file
inline constexpr int kSearchNameBytes = 40;    // longest name kept (longer ones are cut)
inline constexpr int kSearchLineBytes = 127;   // longest line read (the rest is ignored)
inline constexpr double kSearchScale = 2500.0;

enum AreaKind { kArea23Wards = 1, kAreaTama = 2 };

struct AreaEntry {
    int code = 0;
    std::string name; // CP932
};

struct TownBlock {
    double x = 0.0;   // east
    double y = 0.0;   // north
    std::string name; // CP932
};

// The module's state: the last lists read.
struct SearchTables {
    std::string directory; // definition directory
    bool loaded = false;
    int kind = 0; // kind of the last area list read
    int areaCount = 0;
    AreaEntry areas[kAreaCapacity];
    int areaIndex = -1; // entry whose town blocks are held
    int blockCount = 0;
    TownBlock blocks[kTownBlockCapacity];
};

// Start-up: remembers the definition directory and clears the lists. 0 (the tables have a
// fixed size), or -1 when called twice without release.
int loadSearchTables(const std::string& definitionDirectory);
void releaseSearchTables();
const SearchTables& searchTables();

// Reads Name23k.dat (kind 1) or Nametoka.dat (kind 2): the number of entries (at most 31),
// -1 when the file is missing or the kind unknown, -2 when it holds no line. A failure
// leaves the list empty.
int readAreaList(int kind);
// Reads the town blocks of entry index of the last area list: their number (at most 300),
// -1 for a bad index or a missing file, -2 for an empty file. A failure leaves the list empty.
int readTownBlocks(int index);
// The name of the town-block file of an area code: "choname.01" for ward 1, "choname.201"
// for Tama code 201.
std::string townBlockFileName(int kind, int code);
// Centres the view unrotated on town block index of the last list at 1/2500. 0, or -1 for
// a bad index.
int showTownBlock(int index);
// The common ending of every search: unrotate, centre on (x, y) at 1/2500, mark the scale as
// changed (the layer visibility follows the new scale).
void showSearchResult(double x, double y);
// The place the last search found, marked on the screen until the next command starts.
bool foundPlace(PlanePoint& where);
void clearFoundPlace();
// The mark's redraw step and the command observer that clears it.
void registerFoundPlaceMark();

// --- dialogs ---------------------------------------------------------------------------

// 110 "町丁目選択": area list 1191, town-block list 1192, OK 1193, Cancel 2.
const DialogTemplate& townBlockDialog();
// 111 "経緯度地点検索": latitude 1202..1205, longitude 1206..1209 (degrees, minutes,
// seconds, thousandths), OK 1201, Cancel 2.
const DialogTemplate& latLonDialog();
// 140 "測地座標検索": X (north) 1572, Y (east) 1573, OK 1571, Cancel 2.
const DialogTemplate& planeCoordDialog();

// Decimal degrees from degrees, minutes, seconds and thousandths of a second.
double dmsToDegrees(int degrees, int minutes, int seconds, int thousandths);

class TownBlockDialogHandler : public DialogHandler {
public:
    explicit TownBlockDialogHandler(int kind) : kind_(kind) {}
    void onInit(DialogContext& ctx) override;
    void onCommand(DialogContext& ctx, int id) override;
    void onOk(DialogContext& ctx) override;
    int selectedBlock() const { return block_; } // valid after a confirmed dialog

private:
    bool fillBlocks(DialogContext& ctx);
    int kind_;
    int block_ = -1;
};

class LatLonDialogHandler : public DialogHandler {
public:
    // The fields start with the view centre's latitude and longitude (Tokyo datum).
    void onInit(DialogContext& ctx) override;
    void onOk(DialogContext& ctx) override;
    double latitude() const { return latitude_; } // decimal degrees, after a confirmed dialog
    double longitude() const { return longitude_; }

private:
    double latitude_ = 0.0;
    double longitude_ = 0.0;
};

class PlaneCoordDialogHandler : public DialogHandler {
public:
    // The fields start with the view centre's X (north) and Y (east).
    void onInit(DialogContext& ctx) override;
    void onOk(DialogContext& ctx) override;
    PlanePoint point() const { return point_; } // (x east, y north), after a confirmed dialog

private:
    PlanePoint point_;
};

// --- commands --------------------------------------------------------------------------

// 30101 (kind 1) and 30102 (kind 2).
CommandEnd searchTownBlock(Ui& ui, int kind);
// 30002.
CommandEnd searchLatLon(Ui& ui);
// 30003.
CommandEnd searchPlaneCoord(Ui& ui);
// Routes 30101, 30102, 30002 and 30003 to the commands above.
void registerSearchCommands();

} // namespace solvane
