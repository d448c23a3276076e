/*
 * Checks the mesh catalog against small binary files written for each test. areadef holds the
 * map's extent, the mesh sizes per level and the record count, and meshdef holds the meshes; a
 * positive count in mosaic switches to the flat records of zmosaic. Selection picks the meshes
 * that a window touches, and the view functions refresh that selection as they move the map. Tests
 * that show the whole map first read the header and derive the extent. View and catalog state is
 * global, so the fixture resets it.
 */
#include "engine/catalog/catalog.h"

#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "platform/binio.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace solvane {
namespace {

namespace fs = std::filesystem;

// One meshdef record as the tests write it: the level, the numbers that form its directory path,
// and its corner with the smallest x and y.
struct Mesh {
    int level;
    std::vector<int> numbers;
    double x, y;
};

// A catalog of level-1 meshes of 2000 x 1500 m (level-2 meshes 1000 x 750 m).
class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. Tests in one process
        // share the name, so leftovers are removed first.
        root = (fs::temp_directory_path() / ("solvane_catalog_" + std::to_string(::getpid()))).string();
        fs::remove_all(root);
        fs::create_directories(root);
        resetView();
        setDeviceViewportSize(400, 300);
        setViewPhysicalWidth(0.1);
        initCatalog(root);
    }
    void TearDown() override {
        releaseCatalog();
        fs::remove_all(root);
    }

    // Writes the 200 byte header. The defaults give a map from x 0 to 4000 and from y 0 to 3000,
    // since north is the upper edge and the height runs down from it.
    void writeHeader(int count, double west = 0.0, double north = 3000.0, double width = 4000.0,
                     double height = 3000.0) {
        ByteWriter w;
        w.f64(west);
        w.f64(north);
        w.f64(width);
        w.f64(height);
        w.zeros(16); // level 1 starts at 48
        for (int level = 1; level <= 6; ++level) {
            // Each level halves the one before: 2000 x 1500 m at level 1, 1000 x 750 at level 2,
            // 62.5 x 46.875 at level 6.
            w.f64(2000.0 / (1 << (level - 1)));
            w.f64(1500.0 / (1 << (level - 1)));
            if (level < 6) w.zeros(8);
        }
        // The levels end at 48 + 6 * 16 + 5 * 8 = 184. Padding to 188 puts the count at its
        // offset, and 8 more bytes after it complete the 200.
        w.data().resize(188, '\0');
        w.i32(count);
        w.zeros(200 - 192);
        ASSERT_EQ(w.size(), 200u);
        ASSERT_EQ(writeFileAtomically(joinPath(root, "areadef"), w.data()), 0);
    }
    // A record takes 2 + 12 + 2 + 16 + 64 = 96 bytes. Six numbers are stored whatever the level,
    // with 0 for the unused ones.
    void writeMeshes(const std::vector<Mesh>& meshes) {
        ByteWriter w;
        for (const Mesh& m : meshes) {
            w.i16(static_cast<std::int16_t>(m.level));
            for (int k = 0; k < 6; ++k)
                w.i16(static_cast<std::int16_t>(k < static_cast<int>(m.numbers.size()) ? m.numbers[k] : 0));
            w.zeros(2);
            w.f64(m.x);
            w.f64(m.y);
            w.fixedString("mesh", 64);
        }
        ASSERT_EQ(writeFileAtomically(joinPath(root, "meshdef"), w.data()), 0);
    }
    // Four level-1 meshes in a 2 x 2 block, and one level-2 mesh in the upper left quarter of the
    // last. Indexes start at 0 but directory numbers at 1, so mesh 0 lies in z1.
    void writeStandard() {
        writeHeader(5);
        writeMeshes({{1, {1}, 0, 0},
                     {1, {2}, 2000, 0},
                     {1, {3}, 0, 1500},
                     {1, {4}, 2000, 1500},
                     {2, {4, 1}, 2000, 2250}});
    }
    void writeMosaic(int count) {
        ByteWriter w;
        w.i32(count);
        ASSERT_EQ(writeFileAtomically(joinPath(root, "mosaic"), w.data()), 0);
    }
    std::vector<int> select(const MeshRect& window, int level = 1) {
        int count = -1;
        std::uint16_t list[kMeshCapacity];
        EXPECT_EQ(selectMeshes(window, level, count, list), 0);
        return std::vector<int>(list, list + count);
    }

    std::string root;
};

TEST_F(CatalogTest, MeshesMustReachHalfAMetreIntoTheWindow) {
    writeStandard();
    // The windows span y 100 to 2000 and so reach both rows of meshes; only minX decides whether
    // the left column is included.
    struct Case {
        double minX;
        std::vector<int> expected;
    } cases[] = {
        {2000.0, {1, 3}},       // only shares the edge x = 2000 with meshes 0 and 2
        {1999.6, {1, 3}},       // 0.4 m into meshes 0 and 2: not enough
        {1999.4, {0, 1, 2, 3}}, // 0.6 m: drawn
    };
    for (const Case& c : cases) EXPECT_EQ(select({c.minX, 100.0, 3000.0, 2000.0}), c.expected) << c.minX;
    // Level 2 meshes are only found at level 2; a level-1 walk stops before them.
    EXPECT_EQ(select({2100.0, 2300.0, 2200.0, 2400.0}, 2), (std::vector<int>{4}));
}

TEST_F(CatalogTest, RotatedViewsSelectByTheirBoundingBox) {
    writeStandard();
    setWindow(1550.0, 1050.0, 1950.0, 1450.0); // a 400 m square inside mesh 0
    refreshSelection(1);
    EXPECT_EQ(std::vector<int>(selectionMeshList(), selectionMeshList() + selectionMeshCount()),
              (std::vector<int>{0}));
    // Turned by 45 degrees it becomes a diamond reaching into meshes 1 and 2; mesh 3 lies
    // beyond its edge x + y = 3283 but within its bounding box (up to 2033, 1533).
    rotateAbout(1750.0, 1250.0, 45.0);
    // The corners lie 200 * sqrt(2) = 282.8 m from the centre, so the box ends 32.8 m beyond the
    // mesh edges at x 2000 and y 1500, well over the half metre needed.
    refreshSelection(1);
    EXPECT_EQ(std::vector<int>(selectionMeshList(), selectionMeshList() + selectionMeshCount()),
              (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(catalogSelection().rotated, 1);
    EXPECT_DOUBLE_EQ(catalogSelection().angle, 45.0);
    EXPECT_EQ(catalogSelection().level, 1);
}

TEST_F(CatalogTest, DirectoriesFollowTheMeshNumbers) {
    writeHeader(3);
    writeMeshes({{1, {12}, 0, 0}, {3, {3, 5, 2}, 0, 0}, {2, {7, 1}, 0, 0}});
    EXPECT_EQ(meshDirectory(0), root + "/z12");
    // Each directory repeats the numbers of its parents, so a level-3 mesh lies three directories
    // deep.
    EXPECT_EQ(meshDirectory(1), root + "/z3/z3-5/z3-5-2");
    EXPECT_EQ(meshDirectory(2), root + "/z7/z7-1");
    EXPECT_EQ(meshDirectory(3), root + "/"); // beyond the file
    std::vector<std::string> dirs;
    // The result keeps the order of the list, and the index beyond the file still yields an entry,
    // so both stay aligned.
    const std::uint16_t list[] = {2, 0, 3};
    meshDirectories(list, 3, dirs);
    EXPECT_EQ(dirs, (std::vector<std::string>{root + "/z7/z7-1", root + "/z12", root + "/"}));
    fs::remove(joinPath(root, "meshdef"));
    EXPECT_EQ(meshDirectory(0), root + "/");
}

TEST_F(CatalogTest, PointLookupTakesTheFirstMeshOfTheList) {
    writeStandard();
    catalogReadHeader();
    catalogDeriveExtent();
    // Fills the selection with every mesh, which gives the lookup its list.
    showWholeMap();
    std::string dir;
    // findMeshAt counts from 1 and returns 0 for no mesh, whereas meshBounds takes an index from
    // 0. Edges belong to a mesh, so mesh 0 already contains its far corner.
    EXPECT_EQ(findMeshAt({2000.0, 1500.0}, &dir), 1); // corner shared by four meshes
    EXPECT_EQ(dir, root + "/z1");
    EXPECT_EQ(findMeshAt({2500.0, 1000.0}, &dir), 2);
    EXPECT_EQ(dir, root + "/z2");
    EXPECT_EQ(findMeshAt({4000.1, 1000.0}, &dir), 0);
    MeshRect r;
    ASSERT_EQ(meshBounds(3, r), 0);
    EXPECT_EQ(r.minX, 2000.0);
    EXPECT_EQ(r.maxY, 3000.0);
    EXPECT_LT(meshBounds(5, r), 0);
}

TEST_F(CatalogTest, WholeMapListsEveryMeshUntilTheFirstViewChange) {
    writeStandard();
    ASSERT_EQ(catalogReadHeader(), 0);
    catalogDeriveExtent();
    MeshRect e = wholeMapExtent();
    EXPECT_EQ(e.minY, 0.0);
    EXPECT_EQ(e.maxX, 4000.0);
    EXPECT_EQ(catalogSelection().valid, 0);

    // Fitting the height gives 3000 / 300 = 10 m per pixel and a width of 5000 m. The 1000 m left
    // over are split evenly, hence the origin at -500.
    setDeviceViewportSize(500, 300); // wider than the map: fitted by the height, centred
    showWholeMap();
    // References, not copies: the checks after showAt read the updated selection through s.
    const CatalogSelection& s = catalogSelection();
    EXPECT_EQ(s.valid, 1);
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.meshCount, 5);
    EXPECT_EQ(s.meshList[4], 4);
    const ViewTransform& t = viewTransform();
    EXPECT_DOUBLE_EQ(t.viewHeight, 3000.0);
    EXPECT_DOUBLE_EQ(t.viewWidth, 5000.0);
    EXPECT_DOUBLE_EQ(t.originX, -500.0);
    EXPECT_EQ(t.rotated, 0);

    // Centre on mesh 3 at 1/2500: the device is 0.1 m wide, so the view 250 m.
    showAt(3000.0, 2500.0, 2500.0);
    EXPECT_NEAR(updateScale(), 2500.0, 1e-3);
    EXPECT_NEAR(viewCentre().x, 3000.0, 1e-9);
    // The view is 250 x 150 m around the centre and also lies within mesh 4, but that one is level
    // 2 and is not listed.
    EXPECT_EQ(s.meshCount, 1);
    EXPECT_EQ(s.meshList[0], 3);
}

TEST_F(CatalogTest, JumpLandsExactlyOnTheScaleFromAnyViewAndWindow) {
    writeStandard();
    ASSERT_EQ(catalogReadHeader(), 0);
    catalogDeriveExtent();
    setWholeAreaTransitionScale(41000);
    // Window sizes in pixels with the physical width of a 0.2646 mm pixel, as the first paint
    // measures it; starting views of many sizes, centres and rotations.
    const int windows[][2] = {{1920, 1080}, {1366, 768}, {1024, 768}, {1280, 1024}, {801, 599}};
    const double scales[] = {50.0, 2500.0, 12500.0, 41000.0, 300000.0, 2500.5};
    // A fixed seed gives the same views on every run, so a failure can be repeated from its trace.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Dropping 8 of the 32 bits leaves 24, and dividing by 2^24 gives a value from 0 up to but
        // not including 1.
        return (seed >> 8) / 16777216.0;
    };
    for (const auto& w : windows) {
        setDeviceViewportSize(w[0], w[1]);
        setViewPhysicalWidth(w[0] * 0.2646 / 1000.0);
        for (int view = 0; view < 40; ++view) {
            const double width = 10.0 + next() * 90000.0;
            const double height = width * w[1] / w[0];
            // Every third view is rotated, by less than 90 degrees; the others stay upright.
            setRotatedWindow(next() * 4000.0, next() * 3000.0, width, height, view % 3 ? 0.0 : next() * 90.0);
            if (view % 5 == 0) updateScale(); // a view that was drawn, or one that was not
            for (double s : scales) {
                SCOPED_TRACE(::testing::Message() << w[0] << "x" << w[1] << " view " << view << " 1/" << s);
                // Taken before the jump, which must keep the proportions of the view.
                const double ratio = viewTransform().viewHeight / viewTransform().viewWidth;
                showAt(1234.5, 2345.5, s);
                // Compared exactly, not nearly: the scale stored by the jump and the one measured
                // again from the view must both equal the request, even for 2500.5.
                EXPECT_EQ(scaleDenominator(), s);
                EXPECT_EQ(updateScale(), s);
                // The transition scale itself still counts as detail.
                EXPECT_EQ(detailMode(), s <= 41000.0 ? 1 : 0);
                EXPECT_NEAR(viewCentre().x, 1234.5, 1e-6);
                EXPECT_NEAR(viewCentre().y, 2345.5, 1e-6);
                EXPECT_NEAR(viewTransform().viewHeight / viewTransform().viewWidth, ratio, 1e-12);
            }
        }
    }
}

TEST_F(CatalogTest, FlatCatalogOnlyWhenMosaicHoldsAPositiveCount) {
    writeStandard();
    ByteWriter z;
    // Two flat records of 112 bytes, each 100 x 100 m, side by side from x 10000. They lie far
    // from the ordinary meshes, so a result shows which catalog was used.
    for (int i = 0; i < 2; ++i) {
        z.zeros(8);
        z.f64(10000.0 + i * 100.0);
        z.f64(0.0);
        z.f64(100.0);
        z.f64(100.0);
        z.zeros(8);
        z.fixedString(i == 0 ? "flat/a" : "flat/b", 64);
    }
    ASSERT_EQ(writeFileAtomically(joinPath(root, "zmosaic"), z.data()), 0);
    // zmosaic is present here, but a count of 0 or less leaves the ordinary catalog in use.
    for (int n : {0, -3}) {
        writeMosaic(n);
        EXPECT_EQ(flatCatalogCount(), 0);
        EXPECT_EQ(select({0.0, 0.0, 100.0, 100.0}), (std::vector<int>{0})) << n;
    }
    writeMosaic(2);
    // The window starts at 10150, past the end of the first record at 10100, so only the second is
    // found.
    EXPECT_EQ(select({10150.0, 10.0, 10300.0, 50.0}), (std::vector<int>{1}));
    EXPECT_EQ(meshDirectory(0), root + "/flat/a");
    MeshRect r;
    EXPECT_LT(meshBounds(2, r), 0);
    writeMosaic(3); // more records than the file holds
    // Starts at a nonzero value to show that a failed selection sets it to 0.
    int count = 7;
    std::uint16_t list[kMeshCapacity];
    EXPECT_EQ(selectMeshes({0, 0, 1, 1}, 1, count, list), -4);
    EXPECT_EQ(count, 0);
}

TEST_F(CatalogTest, StartupStepCodes) {
    EXPECT_EQ(catalogReadHeader(), -2); // no areadef
    struct Case {
        int count;
        int expected;
    } cases[] = {{0, -21}, {-5, -21}, {628, -99}, {630, -99}, {629, 0}};
    // Reading the header accepts any count; the separate check then passes only 629. Counts of 0
    // or less get -21 and other wrong ones -99.
    for (const Case& c : cases) {
        writeHeader(c.count);
        ASSERT_EQ(catalogReadHeader(), 0);
        EXPECT_EQ(catalogCheckMeshCount(), c.expected) << c.count;
    }
}

TEST_F(CatalogTest, ShortOrMissingMeshRecordsSelectNothing) {
    writeHeader(5);
    writeMeshes({{1, {1}, 0, 0}}); // 1 of 5 records
    int count = 9;
    std::uint16_t list[kMeshCapacity];
    EXPECT_EQ(selectMeshes({0, 0, 4000, 3000}, 1, count, list), -3);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(selectMeshes({0, 0, 4000, 3000}, 0, count, list), -3);
    fs::remove(joinPath(root, "areadef"));
    // meshdef is still too short, but the missing header is reported instead.
    EXPECT_EQ(selectMeshes({0, 0, 4000, 3000}, 1, count, list), -1);
}

TEST_F(CatalogTest, BindingLetsTheRedrawSeeTheSelection) {
    writeStandard();
    catalogReadHeader();
    catalogDeriveExtent();
    catalogBind();
    ASSERT_NE(redrawServices().selectionValid, nullptr);
    // The redraw asks through a bound function, so it sees the selection become valid without
    // another bind.
    EXPECT_EQ(redrawServices().selectionValid(), 0);
    showWholeMap();
    EXPECT_EQ(redrawServices().selectionValid(), 1);
    // TearDown releases the catalog once more, so a second release must do no harm.
    releaseCatalog();
    EXPECT_EQ(redrawServices().selectionValid, nullptr);
}

} // namespace
} // namespace solvane
