/*
 * Exercises the shadow study, one process-wide object driven through free functions: figures,
 * heights and modes go in through setters, are saved to shadedef.bin and shadefig.bin, and are
 * read back after a reload. The fixture gives each test its own folder, and the folder passed to
 * loadShadowStudy is also where saveShadowStudy writes. The saved bytes are checked by offset, so
 * a change of the record layout fails here. Other tests cover refused files, capacities, and which
 * figure decides the latitude and longitude.
 */
#include "shadow/study/shadow_study.h"

#include "core/coords/coords.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/test/scripted_ui.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace solvane {
namespace {

namespace fs = std::filesystem;

// The tests share one study, so SetUp loads from an empty folder to get the defaults, and TearDown
// releases the study before its folder goes.
class StudyTest : public testing::Test {
protected:
    void SetUp() override {
        setEllipsoid(kBessel);
        dir_ = fs::temp_directory_path() /
               ("shadow_study_" + std::to_string(::getpid()) + "_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A folder left by an aborted run with the same process id would turn the empty start into
        // a reload.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_EQ(loadShadowStudy(dir_.string()), 0);
    }
    void TearDown() override {
        releaseShadowStudy();
        fs::remove_all(dir_);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    void writeFile(const char* name, const std::string& bytes) const {
        ASSERT_EQ(writeFileAtomically(path(name), bytes), 0);
    }

    fs::path dir_;
};

// Gives a closed ring, counterclockwise from the lower left corner, which is repeated at the end.
// Callers therefore pass a count of 5, and points[2] is the upper right corner.
std::vector<PlanePoint> box(double x0, double y0, double w, double h) {
    return {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}};
}

int addMain(const std::vector<PlanePoint>& pts, ShadowFigureHeader h = {}) {
    return addMainBuilding(h, pts.data(), static_cast<int>(pts.size()));
}

// A study with something in every slot kind.
void buildFullStudy() {
    const auto site = box(-6647, -35506, 20, 20);
    ASSERT_EQ(setSiteFigure({7, 8, 0, 0}, site.data(), 5), 0);
    // Set before confirmSite, because the site's edge lines are offset by this height and are not
    // built below 0.1 m.
    setPlannedHeight(12.5);
    confirmSite();
    beginMainBuildings();
    addMain(box(-6600, -35500, 10, 10), {101, 3001, 0, 0});
    addMain(box(-6580, -35500, 8, 12), {102, 3001, 0, 0});
    endMainBuildings();
    mainHeightsArray()[0] = 15;
    mainHeightsArray()[1] = 9;
    confirmMainBuildings();
    beginSurroundingBuildings();
    const auto s = box(-6700, -35520, 6, 6);
    addSurroundingBuilding({201, 3002, 0, 0}, s.data(), 5);
    endSurroundingBuildings();
    surroundingHeightsArray()[0] = 6;
    const auto t = box(-6650, -35450, 12, 12);
    ASSERT_EQ(setTargetFigure({301, 3003, 0, 0}, t.data(), 5), 0);
    // The start and end heights apply to the cliff added next, so they are set before each
    // addCliffWallAt.
    setCliffHeights(2.0, 0.5);
    addCliffWallAt({-6640, -35530}, {-6620, -35530});
    setCliffHeights(1.0, 3.0);
    addCliffWallAt({-6620, -35530}, {-6610, -35540});
    setShadowDate(12, 22);
    setSiteEdgeMode(3);
    setMainEdgeMode(1);
    ASSERT_EQ(chooseDiagram(1, 11), 0); // the 12 m plane
    // The shown flag and the solar time mode lie outside the settings record; they are switched on
    // so that the reload test can see them return to 0.
    setDiagramShown(1);
    setSolarTimeMode(1);
}

TEST_F(StudyTest, FreshInstallationDefaultsAndEmptyFiles) {
    const ShadowSettings& s = shadowSettings();
    EXPECT_EQ(s.siteEdgeMode, 2);
    EXPECT_EQ(s.siteSet + s.mainCount + s.surroundingCount + s.targetSet + s.cliffCount + s.month +
                  s.diagramKind,
              0);
    EXPECT_EQ(shadowStudy().loadNote, "");
    EXPECT_EQ(saveShadowStudy(), 0);
    EXPECT_EQ(fileSize(path("shadedef.bin")), kShadowSettingsBytes);
    EXPECT_EQ(fileSize(path("shadefig.bin")), 0);
}

TEST_F(StudyTest, SaveAndReloadKeepsTheStudyButNotTheShownDiagramNorTrueSolarTime) {
    buildFullStudy();
    const ShadowSettings before = shadowSettings();
    ASSERT_EQ(saveShadowStudy(), 0);

    // Byte layout of the settings record.
    const std::string def = *readWholeFile(path("shadedef.bin"));
    ASSERT_EQ(def.size(), 296u);
    ByteReader r(def);
    r.seek(2);
    EXPECT_EQ(r.i16(), 2); // mainCount
    // Reads run on from a seek: cliffCount at 10, the month at 12, the day at 14 and siteEdgeMode
    // at 16.
    r.seek(10);
    EXPECT_EQ(r.i16(), 2); // cliffCount
    EXPECT_EQ(r.i16(), 12);
    EXPECT_EQ(r.i16(), 22);
    EXPECT_EQ(r.i16(), 3); // siteEdgeMode
    r.seek(22);
    EXPECT_EQ(r.i16(), 1);  // diagramKind
    EXPECT_EQ(r.i16(), 12); // diagramValue1
    r.seek(32);
    EXPECT_DOUBLE_EQ(r.f64(), before.longitude);
    EXPECT_DOUBLE_EQ(r.f64(), before.latitude);
    EXPECT_DOUBLE_EQ(r.f64(), 12.5);
    EXPECT_DOUBLE_EQ(r.f64(), 15.0); // mainHeights[0] at 56
    // Ten main heights of 8 bytes start at 56, so the surrounding heights start at 56 + 80 = 136
    // and the cliffs at 136 + 80 = 216.
    r.seek(136);
    EXPECT_DOUBLE_EQ(r.f64(), 6.0); // surroundingHeights[0]
    // A cliff has two doubles, so the second starts 16 bytes on; five cliffs end the record at 216
    // + 80 = 296.
    r.seek(216 + 16);
    EXPECT_DOUBLE_EQ(r.f64(), 1.0); // cliff 2 start
    EXPECT_DOUBLE_EQ(r.f64(), 3.0);
    // site, target, 2 main, 1 surrounding of 5 points, 2 cliffs of 2 points.
    EXPECT_EQ(fileSize(path("shadefig.bin")), 5 * (12 + 5 * 16) + 2 * (12 + 2 * 16));
    const std::string fig = *readWholeFile(path("shadefig.bin"));
    ByteReader f(fig);
    EXPECT_EQ(f.i32(), 7); // the site's header is kept as picked
    // A figure is a 12-byte header plus 16 bytes a point, 92 for five points. The target follows
    // the site at 92, and the cliffs follow the five buildings and outlines at 460.
    f.seek(92);
    EXPECT_EQ(f.i32(), 301); // then the target
    f.seek(5 * 92);
    EXPECT_EQ(f.i32(), 1); // the first cliff's made-up header: sequence 1, code 0, 2 points
    EXPECT_EQ(f.i32(), 0);
    EXPECT_EQ(f.i16(), 2);

    ASSERT_EQ(loadShadowStudy(dir_.string()), 0);
    const ShadowStudy& st = shadowStudy();
    // Comparing encoded bytes covers all the stored settings at once, including those without a
    // check of their own below.
    EXPECT_EQ(encodeShadowSettings(st.settings), def);
    EXPECT_EQ(st.diagramShown, 0);
    EXPECT_EQ(st.solarTimeMode, 0);
    EXPECT_EQ(st.settings.diagramKind, 1);
    EXPECT_EQ(st.settings.diagramValue1, 12);
    EXPECT_EQ(st.main[1].header.first, 102);
    EXPECT_EQ(st.main[1].points[2], (PlanePoint{-6572, -35488}));
    EXPECT_EQ(st.cliffs[1].points[1], (PlanePoint{-6610, -35540}));
    // Edge lines are rebuilt at load.
    EXPECT_EQ(st.siteEdgeCount, 4);
    // Edge 0 is the lower side of the counterclockwise box, so its offset lies below it: 12.5 down
    // gives -35518.5, and twice the height gives -35531.
    EXPECT_NEAR(st.siteH[0].start.offset.y, -35506 - 12.5, 1e-9);
    EXPECT_NEAR(st.site2H[0].start.offset.y, -35506 - 25.0, 1e-9);
    ASSERT_TRUE(st.mainEdgesBuilt);
    EXPECT_EQ(st.mainEdges[0].count, 4);
    EXPECT_NEAR(st.mainEdges[0].edges[0].start.offset.y, -35500 - 15.0, 1e-9);
    EXPECT_EQ(st.largestMainPointCount, 5);
}

TEST_F(StudyTest, StudyFilledToEveryCapacityReloadsWhole) {
    const auto t = box(-6650, -35450, 12, 12);
    ASSERT_EQ(setTargetFigure({301, 3003, 0, 0}, t.data(), 5), 0);
    // Both lists are open at once and filled in turn, so each has to keep its own count. The add
    // calls maintain it; no end call precedes the save.
    beginMainBuildings();
    beginSurroundingBuildings();
    for (int i = 0; i < kShadowMaxBuildings; ++i) {
        ASSERT_EQ(addMain(box(-6600 + 20 * i, -35500, 10, 10), {100 + i, 3001, 0, 0}), i + 1);
        const auto s = box(-6700 + 20 * i, -35520, 6, 6);
        ASSERT_EQ(addSurroundingBuilding({200 + i, 3002, 0, 0}, s.data(), 5), i + 1);
        mainHeightsArray()[i] = 10 + i;
        surroundingHeightsArray()[i] = 20 + i;
    }
    for (int i = 0; i < kShadowMaxCliffs; ++i)
        addCliffWallAt({-6640.0 + 10 * i, -35530}, {-6635.0 + 10 * i, -35540});
    ASSERT_EQ(shadowSettings().cliffCount, kShadowMaxCliffs);
    ASSERT_EQ(saveShadowStudy(), 0);

    ASSERT_EQ(loadShadowStudy(dir_.string()), 0);
    const ShadowStudy& st = shadowStudy();
    EXPECT_EQ(st.loadNote, "");
    EXPECT_EQ(st.settings.mainCount, kShadowMaxBuildings);
    EXPECT_EQ(st.settings.surroundingCount, kShadowMaxBuildings);
    EXPECT_EQ(st.settings.cliffCount, kShadowMaxCliffs);
    EXPECT_EQ(st.main[9].header.first, 109);
    EXPECT_EQ(st.surrounding[9].points[2], (PlanePoint{-6700 + 180 + 6, -35520 + 6}));
    EXPECT_DOUBLE_EQ(st.settings.surroundingHeights[9], 29.0);
    EXPECT_EQ(st.cliffs[4].points[1], (PlanePoint{-6595, -35540}));
}

// A fault in either file empties the whole study and brings back the defaults. loadShadowStudy
// still returns 0 in that case, and loadNote is what tells the caller.
TEST_F(StudyTest, OutOfRangeFilesAreRefused) {
    buildFullStudy();
    const std::string def = encodeShadowSettings(shadowSettings());
    const std::string fig = encodeShadowFigures(shadowStudy());
    // Takes the string by value, so each case damages a fresh copy. The low byte goes first, as in
    // the file; -1 becomes FF FF.
    auto patch16 = [](std::string s, size_t at, std::int16_t v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
        return s;
    };
    ByteWriter nan;
    nan.f64(std::nan(""));
    // Latitude is at byte 40. Replacing 8 bytes with 8 keeps the record's length, so only the
    // value can cause the refusal.
    const std::string nanLatitude = std::string(def).replace(40, 8, nan.data());
    struct Case {
        const char* what;
        std::string def, fig;
    };
    // Bytes 2, 4 and 10 of the settings hold counts. A figure header has its point count at byte
    // 8, so the site's is at 8 and the first cliff's at 460 + 8 = 468. The shortened file lacks
    // the last coordinate of the last cliff.
    const Case cases[] = {
        {"11 main buildings", patch16(def, 2, 11), fig},
        {"negative surrounding count", patch16(def, 4, -1), fig},
        {"6 cliffs", patch16(def, 10, 6), fig},
        {"site of 257 points", def, patch16(fig, 8, 257)},
        {"cliff of 3 points", def, patch16(fig, 5 * 92 + 8, 3)},
        {"figures cut short", def, fig.substr(0, fig.size() - 8)},
        {"latitude not a number", nanLatitude, fig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("shadedef.bin", c.def);
        writeFile("shadefig.bin", c.fig);
        ASSERT_EQ(loadShadowStudy(dir_.string()), 0);
        const ShadowSettings& s = shadowSettings();
        EXPECT_NE(shadowStudy().loadNote, "");
        EXPECT_EQ(s.siteSet + s.mainCount + s.surroundingCount + s.targetSet + s.cliffCount, 0);
        EXPECT_EQ(s.siteEdgeMode, 2);
    }
}

TEST_F(StudyTest, ShortSettingsFileLeavesTheRestZero) {
    ByteWriter w;
    // Seven values make 14 bytes, the month being the last at byte 12; siteEdgeMode at 16 is past
    // the end.
    for (std::int16_t v : {0, 0, 0, 0, 0, 0, 7}) w.i16(v); // up to the month
    writeFile("shadedef.bin", w.data());
    writeFile("shadefig.bin", "");
    ASSERT_EQ(loadShadowStudy(dir_.string()), 0);
    EXPECT_EQ(shadowStudy().loadNote, "");
    EXPECT_EQ(shadowSettings().month, 7);
    // 0 and not the default 2: the defaults serve an absent or refused file, and a short one is
    // neither.
    EXPECT_EQ(shadowSettings().siteEdgeMode, 0);
}

// In a PlanePoint x is the easting and y the northing, the reverse of the X and Y quoted below.
TEST_F(StudyTest, LocationRule) {
    // The plane point of 35.68 N, 139.76 E (X north -35496.135, Y east -6637.157).
    const double cx = -6637.157, cy = -35496.135;
    double lat = 0, lon = 0;
    // The closing point is left out of the box: without it the box is centred on (cx, cy).
    const std::vector<PlanePoint> open = {
        {cx - 5, cy - 5}, {cx + 5, cy - 5}, {cx + 5, cy + 5}, {cx - 5, cy + 5}, {cx + 500, cy + 500}};
    // If the last point counted, the box would reach cx + 500 and its centre would move to cx +
    // 247.5.
    ASSERT_EQ(figureLocation(open.data(), 5, lat, lon), 0);
    EXPECT_NEAR(lat, 35.68, 1e-6);
    EXPECT_NEAR(lon, 139.76, 1e-6);
    // Fewer than 3 points: the first point alone.
    const std::vector<PlanePoint> two = {{cx, cy}, {cx + 800, cy + 800}};
    ASSERT_EQ(figureLocation(two.data(), 2, lat, lon), 0);
    EXPECT_NEAR(lat, 35.68, 1e-6);

    // Without a site the first main building gives the location; the surrounding buildings
    // only when neither a site nor main buildings are set; a confirmed site always.
    beginSurroundingBuildings();
    // 20 km to the north is about 0.18 degrees, which gives roughly 35.86 and clears the 35.8
    // checked below.
    const auto far = box(cx + 20000, cy + 20000, 10, 10);
    addSurroundingBuilding({}, far.data(), 5);
    endSurroundingBuildings();
    const double farLat = shadowSettings().latitude;
    EXPECT_GT(farLat, 35.8);
    beginMainBuildings();
    addMain(box(cx - 5, cy - 5, 10, 10));
    addMain(far);
    endMainBuildings();
    EXPECT_NEAR(shadowSettings().latitude, 35.68, 1e-6);
    beginSurroundingBuildings();
    addSurroundingBuilding({}, far.data(), 5);
    endSurroundingBuildings();
    EXPECT_NEAR(shadowSettings().latitude, 35.68, 1e-6);
    ASSERT_EQ(setSiteFigure({}, far.data(), 5), 0);
    confirmSite();
    // Exact equality holds because the same figure goes through the same computation as the
    // surrounding building did.
    EXPECT_DOUBLE_EQ(shadowSettings().latitude, farLat);
    dropSite(); // the location stays
    EXPECT_DOUBLE_EQ(shadowSettings().latitude, farLat);
}

TEST_F(StudyTest, CapacitiesAndSetters) {
    const auto b = box(0, 0, 5, 5);
    beginMainBuildings();
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(addMain(b), i);
    EXPECT_EQ(addMain(b), -1);
    std::vector<PlanePoint> big(257, PlanePoint{1, 1});
    beginSurroundingBuildings();
    EXPECT_EQ(addSurroundingBuilding({}, big.data(), 257), -1);
    EXPECT_EQ(setTargetFigure({}, big.data(), 257), -1);
    EXPECT_EQ(shadowSettings().targetSet, 0);

    // A sixth cliff/wall is not stored; the terrain stays cliffs.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(addCliffWallAt({0, 0}, {1, 1}), 0);
    EXPECT_EQ(addCliffWallAt({0, 0}, {1, 1}), -1);
    EXPECT_EQ(shadowSettings().cliffCount, 5);
    EXPECT_EQ(shadowSettings().terrainKind, 1);
    EXPECT_EQ(shadowStudy().cliffs[4].header.first, 5);
    setFlatTerrain();
    EXPECT_EQ(shadowSettings().terrainKind + shadowSettings().cliffCount, 0);

    // The date shows its message; the diagram tables.
    ScriptedUi ui;
    setShadowDate(2, 29, &ui);
    EXPECT_EQ(ui.topPane[0], "日影日付が設定されました");
    const int* values = nullptr;
    // Returns the number of entries and points values at them. Indexes start at 0, so 9 is the
    // first past the end of table 2 and is refused below.
    EXPECT_EQ(diagramTable(1, &values), 14);
    EXPECT_EQ(values[13], 20);
    EXPECT_EQ(diagramTable(2, &values), 9);
    EXPECT_EQ(chooseDiagram(2, 4), 0);
    EXPECT_EQ(shadowSettings().diagramValue1, 12);
    EXPECT_EQ(chooseDiagram(2, 9), -1);
    // Kind 3 takes two indexes and stores two values; 13 gives 20, like the last entry of table 1.
    EXPECT_EQ(chooseTimeHeightDiagram(8, 13), 0);
    EXPECT_EQ(shadowSettings().diagramKind, 3);
    EXPECT_EQ(shadowSettings().diagramValue1, 16);
    EXPECT_EQ(shadowSettings().diagramValue2, 20);

    // A site below 0.1 m planned height gets no edge lines; clearing keeps the solar time.
    ASSERT_EQ(setSiteFigure({}, b.data(), 5), 0);
    setPlannedHeight(0.05);
    confirmSite();
    EXPECT_EQ(shadowStudy().siteEdgeCount, 0);
    setSolarTimeMode(1);
    setDiagramShown(1);
    // A reload sets the solar time mode back to 0, but clearing leaves it alone while it resets
    // the shown flag, the counts and the site edge mode.
    clearShadowStudy();
    EXPECT_EQ(solarTimeMode(), 1);
    EXPECT_EQ(shadowStudy().diagramShown, 0);
    EXPECT_EQ(shadowSettings().siteEdgeMode, 2);
    EXPECT_EQ(shadowSettings().mainCount, 0);
}

} // namespace
} // namespace solvane
