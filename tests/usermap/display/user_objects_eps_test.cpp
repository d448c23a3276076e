// User and category objects in the PostScript export, from layers written with the store.
#include "usermap/display/user_objects_eps.h"

#include "usermap/display/user_display.h"
#include "usermap/store/record_codes.h"
#include "usermap/store/user_map.h"

#include "tests/output/output_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace solvane {
namespace {

using testing_support::OutputFixture;
using testing_support::square;
using Lines = std::vector<std::string>;

// One metre at 1/1000 is one millimetre on paper, and a millimetre is 72 / 25.4 points.
constexpr double kAtScale1000 = 2.834645669291339; // drawing points per metre at 1/1000

// One line per record: "LINE hcode id linetype np", "KANJI.PS code nc" or "KANJI hcode".
Lines recordTags(const Lines& file) {
    // Takes what follows the colon and the blank, so "% HCODE: 9100" gives "9100".
    auto value = [&](size_t i) {
        const std::string& l = file[i];
        return l.substr(l.find(':') + 2);
    };
    Lines tags;
    for (size_t i = 0; i < file.size(); ++i) {
        const std::string& l = file[i];
        // The bounds test comes with the match, so a record cut off at the end of the file is left
        // out instead of being read past the end.
        if (l == "%-LINE-" && i + 4 < file.size())
            tags.push_back("LINE " + value(i + 1) + " " + value(i + 2) + " " + value(i + 3) + " " +
                           value(i + 4));
        else if (l.rfind("%-KANJI.PS- ", 0) == 0 && i + 1 < file.size())
            tags.push_back("KANJI.PS " + l.substr(12) + " " + value(i + 1));
        else if (l == "%-KANJI-" && i + 1 < file.size())
            tags.push_back("KANJI " + value(i + 1));
    }
    return tags;
}

// With fewer than n entries the whole list comes back, so the comparison fails and prints it
// instead of stepping before the start.
Lines tail(const Lines& v, size_t n) {
    return n <= v.size() ? Lines(v.end() - static_cast<long>(n), v.end()) : v;
}

// The path lines of the line record that starts at line i, up to "stroke".
Lines pathAt(const Lines& file, size_t i) {
    // Stops at the end of the file as well, in case a record has no "stroke".
    Lines out;
    for (size_t k = i; k < file.size() && file[k] != "stroke"; ++k)
        if (file[k].find("moveto") != std::string::npos || file[k].find("lineto") != std::string::npos)
            out.push_back(file[k]);
    return out;
}

// moveto / lineto lines at 1/1000 of range-frame points.
Lines framePath(std::initializer_list<PlanePoint> frame) {
    // The cast cuts the fraction off, it does not round: 150 m gives 425.19 and so "425". The
    // first point becomes the moveto because the list is still empty then.
    Lines out;
    for (PlanePoint p : frame)
        out.push_back(std::to_string(static_cast<long>(p.x * kAtScale1000)) + " " +
                      std::to_string(static_cast<long>(p.y * kAtScale1000)) +
                      (out.empty() ? " moveto" : " lineto"));
    return out;
}

// Line numbers of the records with a given tag, in file order.
std::vector<size_t> recordsWith(const Lines& file, const std::string& hcode) {
    // Returns the index of the "%-LINE-" line, which is the start that pathAt expects.
    std::vector<size_t> at;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == "%-LINE-" && file[i + 1] == "% HCODE: " + hcode) at.push_back(i);
    return at;
}

// Kept outside the fixture so that the category source can read it without a capture. A change
// takes effect at the next export.
std::vector<int> gShownCategories;

// Adds a user map with its own directory to the output fixture and registers the writer for user
// objects. Tests store records, export, and compare the tags and path lines found in the file.
class UserObjectsEpsTest : public OutputFixture {
protected:
    void SetUp() override {
        // Has to run first, since the directory of the user map is placed below the root used on
        // the next line.
        OutputFixture::SetUp();
        users = joinPath(root, "usr");
        std::filesystem::create_directories(users);
        releaseUserMap();
        ASSERT_EQ(initUserMap(users), 0);
        setUserDataShown(true);
        gShownCategories.clear();
        setCategoryDisplaySource({[] { return gShownCategories; }, [] { return false; }, [] { return 0; }});
        registerUserObjectsEps();
    }
    // The writer and the category source are set for the whole process, so they are taken back,
    // and the user map released, before the base fixture clears up.
    void TearDown() override {
        setEpsObjectsWriter(nullptr);
        setCategoryDisplaySource({});
        releaseUserMap();
        OutputFixture::TearDown();
    }
    void addLine(const std::string& layer, int first, int second, std::vector<PlanePoint> pts) {
        // Called for each record, also when the layer is already there; it must then succeed and
        // leave the earlier records alone, as the test with two shapes relies on.
        ASSERT_EQ(usermap::createLayerSummary(users, layer, 2), 0);
        LineRecordHeader h{first, second, static_cast<std::int16_t>(pts.size()), 0};
        ASSERT_EQ(usermap::appendLineRecord(users, layer, h, pts), 0);
    }
    void addText(double x, double y) {
        ASSERT_EQ(usermap::createLayerSummary(users, kUserTextLayer, 7), 0);
        TextRecord t;
        t.first = italicCode(false, 0, 0);
        t.second = 1;
        t.x = x;
        t.y = y;
        t.height = t.width = 10.0f;
        // Texts are stored in CP932. These two full-width characters are the count 2 in the
        // expected KANJI.PS tag.
        t.text = utf8ToCp932("ＡＢ").value();
        ASSERT_EQ(usermap::appendTextRecord(users, kUserTextLayer, t), 0);
    }
    // Symbol 5 of the fixture (design size 15) at 7.5 m and line number 2.
    void addSymbol(double x, double y, float angle) {
        ASSERT_EQ(usermap::createLayerSummary(users, kUserSymbolLayer, 1), 0);
        PointRecord p;
        // Size 3.0 stands for 7.5 m on the ground. Against the design size of 15 that is 0.5 m per
        // design unit, so the 5 m legs expected in the paths are 10 units long.
        p.first = symbolSizeCode(2, 3.0);
        p.second = 1;
        p.x = x;
        p.y = y;
        p.angle = angle;
        p.symbolNumber = 5;
        ASSERT_EQ(usermap::appendPointRecord(users, kUserSymbolLayer, p), 0);
    }
    // The coordinate range (100, 100) .. (500, 400) at 1/1000.
    Lines exportRange(EpsFormat format) {
        // EXPECT is used here because ASSERT needs a function that returns void.
        EXPECT_EQ(setRangeFromCoordinates({100.0, 100.0}, 400.0, 300.0), 0);
        const EpsDrawingSize size = format == EpsFormat::Drawing ? EpsDrawingSize{400.0, 300.0, 1000.0}
                                                                 : fixedEpsDrawingSize(400.0, 300.0);
        EXPECT_EQ(exportPostScript(&ui, format, size, true, postScriptPath(format)), 0);
        return linesOf(postScriptPath(format));
    }
    std::string users;
};

const int kWhiteOutRectangle = markStyleCode(1, 2, 1, 1.0); // 1010010000

TEST_F(UserObjectsEpsTest, EachKindIsWrittenInTheExportOrderAndDeletedOrOutsideObjectsAreLeftOut) {
    addLine(kUserBuildingLayer, 1, kBuildingOrdinary, square(120, 120, 140, 140));
    addLine(kUserShapeLayer, shapeStyleCode(kPaintSolid, 2), 2, square(150, 150, 170, 170));
    addLine(kUserShapeLayer, shapeStyleCode(kPaintSolid, 1), 2, square(180, 150, 190, 170));
    ASSERT_EQ(usermap::markDeleted(users, kUserShapeLayer, 2), 0);
    addText(200, 200);
    addText(450, 450); // in the view, outside the range
    addLine(kUserArrowLayer, arrowStyleCode(1, kLineTypeDashDot, kArrowBothHeads), 1,
            {{300, 200}, {400, 200}});
    // Three corners are enough for the mark: the outline is built from their box, 20 by 10 m, and
    // is written as a closed rectangle of five points.
    addLine(kUserMarkLayer, kWhiteOutRectangle, 1, {{250, 250}, {270, 250}, {270, 260}});
    addSymbol(350, 300, 0.0f);
    addSymbol(600, 300, 0.0f); // in the view, outside the range

    for (EpsFormat format : {EpsFormat::Drawing, EpsFormat::Fixed}) {
        SCOPED_TRACE(format == EpsFormat::Drawing ? "drawing" : "fixed");
        const Lines file = exportRange(format);
        // Buildings come first, then shapes, texts, arrows, marks and symbols, whatever the order
        // in which they were stored. The formats differ in the text record alone: the drawing also
        // gives the character count.
        const Lines expected = {
            "LINE 3001 1 0 5",
            "LINE 9100 101 0 5",
            format == EpsFormat::Drawing ? "KANJI.PS 9200 2" : "KANJI 9200",
            "LINE 9300 211 1 2",
            "LINE 9300 211 1 3", // head at the last point
            "LINE 9300 211 1 3", // head at the first point
            "LINE 9400 1010010000 0 5",
            "LINE 9500 2 0 3",
        };
        // Only the end of the file is compared, since other records may precede the user objects.
        EXPECT_EQ(tail(recordTags(file), expected.size()), expected);
        ASSERT_EQ(file.back(), "%%EOF");
    }

    // The paths are checked in the drawing file because it was exported at 1/1000, the scale
    // framePath assumes.
    const Lines file = linesOf(postScriptPath(EpsFormat::Drawing));
    const std::vector<size_t> arrows = recordsWith(file, "9300");
    ASSERT_EQ(arrows.size(), 3u);
    // The tip comes first and the other end second, so swapping the two gives the head at the
    // opposite end of the shaft.
    const auto last = arrowHead({400, 200}, {300, 200});
    const auto first = arrowHead({300, 200}, {400, 200});
    // Frame coordinates count from the lower left corner of the range, (100, 100), so the tip
    // (400, 200) becomes (300, 100).
    auto frame = [](PlanePoint p) { return PlanePoint{p.x - 100, p.y - 100}; };
    EXPECT_EQ(pathAt(file, arrows[1]), framePath({frame(last[0]), {300, 100}, frame(last[2])}));
    EXPECT_EQ(pathAt(file, arrows[2]), framePath({frame(first[0]), {200, 100}, frame(first[2])}));
    EXPECT_EQ(pathAt(file, recordsWith(file, "9400").at(0)),
              framePath({{150, 150}, {170, 150}, {170, 160}, {150, 160}, {150, 150}}));
    EXPECT_EQ(pathAt(file, recordsWith(file, "9500").at(0)), framePath({{250, 200}, {255, 200}, {255, 205}}));
}

TEST_F(UserObjectsEpsTest, CategoryObjectsFollowTheUserMapWhileShownAndNothingWithTheSwitchOff) {
    addLine(kUserShapeLayer, shapeStyleCode(kPaintSolid, 1), 2, square(150, 150, 170, 170));
    addLine(categoryLayerName(3, CategoryLayerKind::Shape), shapeStyleCode(kPaintOutline, 3), 4,
            square(200, 150, 220, 170));
    const Lines hidden = recordTags(exportRange(EpsFormat::Drawing));
    EXPECT_EQ(tail(hidden, 1), Lines{"LINE 9100 1 0 5"});
    // Code 200 is line number 3 with outline paint; the category shape must be missing until
    // category 3 is listed.
    EXPECT_EQ(std::count(hidden.begin(), hidden.end(), "LINE 9100 200 0 5"), 0);
    gShownCategories = {3};
    EXPECT_EQ(tail(recordTags(exportRange(EpsFormat::Drawing)), 2),
              (Lines{"LINE 9100 1 0 5", "LINE 9100 200 0 5"}));

    // Category 3 is still listed here, so the switch has to hide category objects along with those
    // of the user map.
    setUserDataShown(false);
    const Lines off = recordTags(exportRange(EpsFormat::Drawing));
    for (const std::string& tag : off) EXPECT_EQ(tag.find(" 9100 "), std::string::npos) << tag;
}

TEST_F(UserObjectsEpsTest, RotatedViewTurnsSymbolsOnceByTheMapRotation) {
    // The view turned by 90 degrees: the range's x axis points north.
    setRotatedWindow(600.0, 0.0, 800.0, 600.0, 90.0);
    refreshSelection(1);
    addSymbol(300, 200, 90.0f); // turned 90 degrees in the world: along the range's x axis
    ASSERT_EQ(setRangeFromCoordinates({500.0, 100.0}, 300.0, 400.0), 0);
    ASSERT_EQ(exportPostScript(&ui, EpsFormat::Drawing, {300.0, 400.0, 1000.0}, true,
                               postScriptPath(EpsFormat::Drawing)),
              0);
    const Lines file = linesOf(postScriptPath(EpsFormat::Drawing));
    PlanePoint a;
    toRangeFrame({300.0, 200.0}, a);
    // The turn of 90 degrees in the world and that of the view cancel out, so the first leg runs
    // along the frame's x axis. If the map rotation were applied twice or not at all, it would
    // point another way. The symbol lies 100 m north and 200 m west of the corner (500, 100),
    // inside the range.
    EXPECT_EQ(pathAt(file, recordsWith(file, "9500").at(0)),
              framePath({a, {a.x + 5, a.y}, {a.x + 5, a.y + 5}}));
}

} // namespace
} // namespace solvane
