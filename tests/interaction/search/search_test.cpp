/*
 * Tests the searches that move the view to a town block, a latitude and longitude, or a plane
 * coordinate. The fixture writes small list files, town block files and a map header into a
 * temporary directory and loads them, so the tables and the map extent are known exactly. The
 * first tests call the file readers directly; the later ones script the dialogs and check the
 * result, the message and where the view ends up. The extent decides which plane coordinates are
 * accepted, and the catalog has to be read before it can be derived.
 */
#include "interaction/search/search.h"

#include "engine/catalog/catalog.h"
#include "engine/view/view_transform.h"
#include "core/coords/coords.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/test/scripted_ui.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace solvane {
namespace {

namespace fs = std::filesystem;

// The files and the loaded tables hold names in code page 932, while the literals here are UTF-8.
// Table entries are therefore compared through this helper; dialog items are compared as plain
// UTF-8.
std::string cp932(const std::string& utf8) {
    return utf8ToCp932(utf8).value();
}

// A town-block line: x in bytes 0..11, y in bytes 12..29, the name from byte 30.
std::string blockLine(double x, double y, const std::string& utf8Name) {
    char buf[64];
    // The two widths add up to the 30 bytes before the name: -15000.5 becomes three blanks and
    // "-15000.50". A value too wide for its field would push the name out of its column.
    std::snprintf(buf, sizeof buf, "%12.2f%18.2f", x, y);
    return buf + cp932(utf8Name);
}

// A definition directory with both lists, the town blocks of ward 1, ward 2 and Tama code 201,
// and a map extent of x -20000..-10000, y -38000..-30000.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs that go on at the same time out of each other's
        // directory.
        dir = (fs::temp_directory_path() / ("solvane_search_" + std::to_string(::getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir);
        // One list ends its lines with carriage return and line feed, the other with line feed
        // alone, so both forms are read.
        write("Name23k.dat", cp932("1   千代田区\r\n2   中央区\r\n"));
        write("Nametoka.dat", cp932("201 八王子市\n202 立川市\n"));
        write("choname.01", blockLine(-15000.5, -35000.25, "丸の内一丁目") + "\n" +
                                blockLine(-15100, -34900, "丸の内二丁目") + "\n");
        write("choname.02", blockLine(-14000, -36000, "銀座一丁目") + "\n");
        write("choname.201", blockLine(-19000, -31000, "八王子元町") + "\n");
        // Decoys: what a wrongly formatted extension would open.
        write("choname.1", blockLine(0, 0, "誤り") + "\n");
        write("choname.0201", blockLine(0, 0, "誤り") + "\n");

        // Builds the header byte by byte. The corner is given as west and north, so the other
        // edges are -20000 + 10000 = -10000 and -30000 - 8000 = -38000.
        ByteWriter w;
        w.f64(-20000.0); // west
        w.f64(-30000.0); // north
        w.f64(10000.0);  // width
        w.f64(8000.0);   // height
        // Fills up to byte 188, where the integer that follows has to start.
        w.data().resize(188, '\0');
        w.i32(629);
        w.zeros(8);
        write("areadef", w.data());

        resetView();
        setDeviceViewportSize(400, 300);
        setViewPhysicalWidth(0.1);
        // Starts rotated and away from the targets, so that expectShownAt proves that a search
        // undoes the rotation and moves the view.
        setRotatedWindow(-18000, -37000, 4000, 3000, 30.0);
        initCatalog(dir);
        // The extent is derived from the header, so the header has to be read first.
        ASSERT_EQ(catalogReadHeader(), 0);
        catalogDeriveExtent();
        setEllipsoid(kBessel);
        ASSERT_EQ(loadSearchTables(dir), 0);
    }
    void TearDown() override {
        releaseSearchTables();
        releaseCatalog();
        resetView();
        // Goes last, after the tables and the catalog have been released.
        fs::remove_all(dir);
    }
    void write(const std::string& name, const std::string& content) {
        ASSERT_EQ(writeFileAtomically(joinPath(dir, name), content), 0);
    }
    // The view is unrotated, centred on (x, y) at 1/2500.
    void expectShownAt(double x, double y) {
        EXPECT_EQ(viewTransform().rotated, 0);
        EXPECT_NEAR(viewCentre().x, x, 1e-3);
        EXPECT_NEAR(viewCentre().y, y, 1e-3);
        EXPECT_NEAR(updateScale(), 2500.0, 2500.0 * 1e-6);
        EXPECT_TRUE(scaleChanged());
    }

    std::string dir;
    ScriptedUi ui;
};

TEST_F(SearchTest, ListsAndTownBlockFilesByKind) {
    ASSERT_EQ(readAreaList(kArea23Wards), 2);
    EXPECT_EQ(searchTables().areas[0].code, 1);
    EXPECT_EQ(searchTables().areas[1].name, cp932("中央区")); // carriage return removed
    // The argument is the position in the list read last, not the area's code. After the Tama list
    // is read, the same 0 leads to code 201.
    ASSERT_EQ(readTownBlocks(0), 2);                          // choname.01
    EXPECT_EQ(searchTables().blocks[0].x, -15000.5);
    EXPECT_EQ(searchTables().blocks[0].y, -35000.25);
    EXPECT_EQ(searchTables().blocks[1].name, cp932("丸の内二丁目"));

    ASSERT_EQ(readAreaList(kAreaTama), 2);
    EXPECT_EQ(searchTables().areas[0].code, 201);
    ASSERT_EQ(readTownBlocks(0), 1); // choname.201
    EXPECT_EQ(searchTables().blocks[0].name, cp932("八王子元町"));
    EXPECT_EQ(readTownBlocks(1), -1); // choname.202 is missing
    // A failed read leaves no blocks from the area read before, so a list cannot show entries that
    // belong elsewhere.
    EXPECT_EQ(searchTables().blockCount, 0);
    // Position 5 lies beyond the two entries of the list.
    EXPECT_EQ(readTownBlocks(5), -1);

    // Ward codes are padded to two digits; Tama codes are written as they are.
    EXPECT_EQ(townBlockFileName(kArea23Wards, 1), "choname.01");
    EXPECT_EQ(townBlockFileName(kAreaTama, 201), "choname.201");
    EXPECT_EQ(readAreaList(3), -1);
}

TEST_F(SearchTest, MissingEmptyAndOversizedFiles) {
    fs::remove(joinPath(dir, "Nametoka.dat"));
    EXPECT_EQ(readAreaList(kAreaTama), -1);
    EXPECT_EQ(searchTables().areaCount, 0);
    write("Name23k.dat", "");
    // An empty file gives -2, distinct from the -1 of a missing one.
    EXPECT_EQ(readAreaList(kArea23Wards), -2);

    // 35 wards: the first 31 are kept. A 41-byte name is cut before its last whole character.
    std::string list;
    // The code takes four columns, so the padding shrinks from three blanks to two once the number
    // has two digits.
    for (int i = 1; i <= 35; ++i) list += std::to_string(i) + (i < 10 ? "   " : "  ") + "W\n";
    std::string longName = "1   A";
    for (int i = 0; i < 20; ++i) longName += cp932("あ");
    write("Name23k.dat", longName + "\n" + list);
    ASSERT_EQ(readAreaList(kArea23Wards), kAreaCapacity);
    // The name is "A" plus 20 characters of two bytes, 41 bytes. A cut at 40 would split the last
    // character, so 1 + 19 * 2 = 39 bytes remain.
    EXPECT_EQ(searchTables().areas[0].name.size(), 39u);
    // The long name comes first in the file, so entry 30 holds ward 30 and not ward 31.
    EXPECT_EQ(searchTables().areas[30].code, 30);

    // 310 town blocks, one line without coordinates and one of 200 bytes.
    std::string blocks = "no coordinates here\n" + blockLine(1, 2, std::string(170, 'x')) + "\n";
    for (int i = 0; i < 310; ++i) blocks += blockLine(i, i, "b") + "\n";
    write("choname.01", blocks);
    ASSERT_EQ(readTownBlocks(0), kTownBlockCapacity);
    // The line without coordinates takes up no entry, so the long line is entry 0, its 170-byte
    // name cut to 40. The first of the 310 short lines follows as entry 1.
    EXPECT_EQ(searchTables().blocks[0].name, std::string(40, 'x'));
    EXPECT_EQ(searchTables().blocks[1].x, 0.0);

    // Carriage returns end no name, also on a last line without its line feed.
    write("Name23k.dat", cp932("1   千代田区\r\n2   中央区\r"));
    ASSERT_EQ(readAreaList(kArea23Wards), 2);
    EXPECT_EQ(searchTables().areas[0].name, cp932("千代田区"));
    EXPECT_EQ(searchTables().areas[1].name, cp932("中央区"));
}

TEST_F(SearchTest, TownBlockDialogFlowShowsTheBlock) {
    ui.scriptDialog([](ScriptedDialog& d) {
        // Opened with the first ward selected and its blocks listed, OK disabled.
        EXPECT_EQ(d.listCount(1191), 2);
        EXPECT_EQ(d.listItem(1191, 0), "千代田区");
        EXPECT_EQ(d.listSelection(1191), 0);
        EXPECT_EQ(d.listCount(1192), 2);
        EXPECT_FALSE(d.isEnabled(1193));
        d.select(1192, 1);
        EXPECT_TRUE(d.isEnabled(1193));
        d.select(1191, 1); // another ward: its blocks, OK disabled again
        EXPECT_EQ(d.listCount(1192), 1);
        EXPECT_EQ(d.listItem(1192, 0), "銀座一丁目");
        EXPECT_FALSE(d.isEnabled(1193));
        d.select(1191, 0);
        d.select(1192, 1);
        d.pressOk();
    });
    EXPECT_EQ(searchTownBlock(ui, kArea23Wards), CommandEnd::Redraw);
    EXPECT_EQ(ui.dialogsOpened, std::vector<int>{kDlgTownBlock});
    // The second block of ward 1. Going to the other ward and back must not leave the selection
    // pointing into the wrong list.
    expectShownAt(-15100, -34900);

    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(d.listItem(1191, 0), "八王子市");
        EXPECT_EQ(d.listItem(1192, 0), "八王子元町");
        d.select(1192, 0);
        d.pressOk();
    });
    EXPECT_EQ(searchTownBlock(ui, kAreaTama), CommandEnd::Redraw);
    expectShownAt(-19000, -31000);

    ui.scriptDialog([](ScriptedDialog& d) { d.pressCancel(); });
    // Cancelling asks only for refreshed metrics, not for a redraw.
    EXPECT_EQ(searchTownBlock(ui, kAreaTama), CommandEnd::RefreshMetrics);
}

TEST_F(SearchTest, TownBlockDialogRefusesWhenTheListCannotBeFilled) {
    TownBlockDialogHandler handler(kArea23Wards);
    // The handler is called directly, without running the dialog, so that the list can be made to
    // refuse entries before onInit fills it.
    ScriptedDialog d(townBlockDialog(), handler, ui);
    d.refuseListAdd = true;
    handler.onInit(d);
    EXPECT_EQ(d.result(), kDialogCancel);
    EXPECT_EQ(ui.lastMessage(), "リストボックスが作れません");
}

struct LatLonCase {
    std::vector<std::string> fields; // latitude d m s ms, longitude d m s ms
    const char* message;             // nullptr when accepted
};

// The cases sit close to both sides of each bound. For example 35 degrees 29 minutes is 35 + 29/60
// = 35.48333 and accepted, while one second less is 35.48305 and refused. Fields out of range give
// the latitude or longitude message; valid fields that lie off the map give the third one.
TEST_F(SearchTest, LatLonDialogBounds) {
    const char* kLat = "緯度の設定が不適切です";
    const char* kLon = "経度の設定が不適切です";
    const char* kNoMap = "指定された緯経度地点には地図がありません";
    const std::vector<LatLonCase> cases{
        {{"35", "29", "0", "0", "139", "0", "0", "0"}, nullptr}, // 35.48333.. is inside
        {{"35", "28", "59", "0", "139", "0", "0", "0"}, kNoMap}, // 35.48305..
        {{"35", "52", "0", "0", "139", "0", "0", "0"}, nullptr}, // 35.86666..
        {{"35", "52", "1", "0", "139", "0", "0", "0"}, kNoMap},
        {{"35", "40", "0", "0", "138", "58", "0", "0"}, kNoMap}, // 138.9666666 < 138.96667
        {{"35", "40", "0", "0", "138", "58", "1", "0"}, nullptr},
        {{"35", "40", "0", "0", "139", "56", "0", "0"}, kNoMap},     // 139.9333333 > 139.93333
        {{"35", "40", "0", "0", "139", "55", "59", "987"}, nullptr}, // 139.93333 is 139°55'59.988"
        {{"35", "40", "0", "0", "139", "55", "59", "989"}, kNoMap},
        {{"35", "40", "0", "0", "138", "58", "0", "013"}, nullptr}, // 138.96667 is 138°58'00.012"
        {{"35", "40", "0", "0", "138", "58", "0", "011"}, kNoMap},
        {{"35.5", "30", "0", "0", "139", "0", "0", "0"}, nullptr}, // reads 35
        {{"29", "0", "0", "0", "139", "0", "0", "0"}, kLat},
        {{"41", "0", "0", "0", "139", "0", "0", "0"}, kLat},
        {{"35", "60", "0", "0", "139", "0", "0", "0"}, kLat},
        {{"35", "0", "-1", "0", "139", "0", "0", "0"}, kLat},
        {{"35", "0", "0", "1000", "139", "0", "0", "0"}, kLat},
        {{"", "", "", "", "", "", "", ""}, kLat},
        {{"35", "40", "0", "0", "151", "0", "0", "0"}, kLon},
        {{"35", "40", "0", "0", "139", "0", "60", "0"}, kLon},
        {{"35", "40", "0", "0", "99999999999", "0", "0", "0"}, kLon},
        {{"30", "0", "0", "0", "130", "0", "0", "0"}, kNoMap}, // valid fields, far from the map
    };
    for (const LatLonCase& c : cases) {
        // A new screen for each case, so the message count starts at zero and exactly one message
        // can be required.
        ScriptedUi u;
        LatLonDialogHandler handler;
        u.scriptDialog([&](ScriptedDialog& d) {
            // The eight fields have consecutive ids from 1202 to 1209, in the order of
            // LatLonCase::fields.
            for (int i = 0; i < 8; ++i) d.type(1202 + i, c.fields[static_cast<size_t>(i)]);
            d.pressOk();
        });
        const int result = u.runDialog(latLonDialog(), handler);
        const std::string where = c.fields[0] + "/" + c.fields[1] + "/" + c.fields[2] + " " + c.fields[4] +
                                  "/" + c.fields[5] + "/" + c.fields[6];
        if (c.message) {
            // A refused entry closes the dialog as if it had been cancelled, so the caller leaves
            // the view alone.
            EXPECT_EQ(result, kDialogCancel) << where;
            EXPECT_EQ(u.lastMessage(), c.message) << where;
            ASSERT_EQ(u.messages.size(), 1u) << where;
            EXPECT_EQ(u.messages[0].kind, kMbOk);
        } else {
            EXPECT_EQ(result, kDialogOk) << where;
            EXPECT_TRUE(u.messages.empty()) << where;
        }
    }
}

TEST_F(SearchTest, LatLonSearchCentresOnThePlanePoint) {
    ui.scriptDialog([](ScriptedDialog& d) {
        const char* f[] = {"35", "40", "48", "0", "139", "45", "36", "0"}; // 35.68, 139.76
        for (int i = 0; i < 8; ++i) d.type(1202 + i, f[i]);
        d.pressOk();
    });
    EXPECT_EQ(searchLatLon(ui), CommandEnd::Redraw);
    // The plane result has x to the east and y to the north.
    expectShownAt(-6637.157, -35496.135);

    ui.scriptDialog([](ScriptedDialog& d) {
        for (int i = 0; i < 8; ++i) d.type(1202 + i, ""); // empty fields are refused
        d.pressOk();
    });
    const PlanePoint before = viewCentre();
    EXPECT_EQ(searchLatLon(ui), CommandEnd::RefreshMetrics);
    // Compared exactly: a refused search must not move the view at all.
    EXPECT_EQ(viewCentre(), before);

    // Both searches start with the view centre in their fields: OK at once stays where it is
    // (within the thousandth of a second the fields hold).
    std::string planeX;
    // Two scripts are queued here and used in order, the first by searchLatLon and the second by
    // searchPlaneCoord further down.
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); });
    ui.scriptDialog([&](ScriptedDialog& d) {
        planeX = d.text(1572);
        d.pressCancel();
    });
    EXPECT_EQ(searchLatLon(ui), CommandEnd::Redraw);
    // A thousandth of a second of latitude is about 3 cm on the ground, so 5 cm allows for the
    // rounding in the fields.
    EXPECT_NEAR(viewCentre().x, before.x, 0.05);
    EXPECT_NEAR(viewCentre().y, before.y, 0.05);
    PlanePoint mark;
    ASSERT_TRUE(foundPlace(mark));
    EXPECT_NEAR(mark.x, before.x, 0.05);
    searchPlaneCoord(ui);
    ASSERT_FALSE(planeX.empty());
    // The field called X holds north, which is the y of the view centre.
    EXPECT_NEAR(std::stod(planeX), viewCentre().y, 0.0005);
}

// Values exactly on an edge of the extent are accepted and those a thousandth beyond are refused.
// "nan" needs its own case because it is neither below the lower nor above the upper bound, so a
// check that looks only for values outside would let it through.
TEST_F(SearchTest, PlaneCoordDialogBoundsAreInclusive) {
    const char* kNoMap = "指定された測地座標には地図がありません";
    struct Case {
        const char* x; // north
        const char* y; // east
        bool accepted;
    };
    const Case cases[] = {
        {"-30000", "-20000", true},
        {"-38000", "-10000", true},
        {"-29999.999", "-15000", false},
        {"-38000.001", "-15000", false},
        {"-34000", "-20000.001", false},
        {"-34000", "-9999.999", false},
        {"", "", false},
        {"nan", "-15000", false},
        {"-34000", "abc", false},
    };
    for (const Case& c : cases) {
        ScriptedUi u;
        PlaneCoordDialogHandler handler;
        u.scriptDialog([&](ScriptedDialog& d) {
            d.type(1572, c.x);
            d.type(1573, c.y);
            d.pressOk();
        });
        const int result = u.runDialog(planeCoordDialog(), handler);
        EXPECT_EQ(result, c.accepted ? kDialogOk : kDialogCancel) << c.x << "," << c.y;
        // An accepted case shows no message, which reads here as an empty text.
        EXPECT_EQ(u.lastMessage(), c.accepted ? "" : kNoMap) << c.x << "," << c.y;
    }

    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(1572, "-34000.5");
        d.type(1573, "-12000.25");
        d.pressOk();
    });
    EXPECT_EQ(searchPlaneCoord(ui), CommandEnd::Redraw);
    // The fields are north and then east, so they arrive in the view in the opposite order.
    expectShownAt(-12000.25, -34000.5);
}

TEST_F(SearchTest, CommandsAreRoutedThroughTheFrame) {
    registerSearchCommands();
    // Checks that all four ids have a route; only the plane coordinate search is then run through
    // its own.
    for (int id : {30101, 30102, 30002, 30003}) EXPECT_TRUE(isCommandRouted(id)) << id;
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(1572, "-31000");
        d.type(1573, "-11000");
        d.pressOk();
    });
    ASSERT_EQ(runCommand(ui, 30003), 0);
    EXPECT_EQ(ui.dialogsOpened, std::vector<int>{kDlgPlaneCoordSearch});
    expectShownAt(-11000, -31000);
    // The routes outlive the test and this fixture's TearDown does not clear them.
    clearCommandRoutes();
}

} // namespace
} // namespace solvane
