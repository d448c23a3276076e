// The region file and the start-up buffers.
#include "platform/allocation.h"
#include "tests/mapoptions/regions/region_fixture.h"

namespace solvane {
namespace {

using testing_support::RegionFixture;
using testing_support::squareRing;

// The folder holds no region file, which is not an error: loading returns 0 with the defaults.
// Saving returns 1, meaning nothing was written, and must not create a file.
TEST_F(RegionFixture, FreshInstallationHasNoRegionAndNoCutOut) {
    ASSERT_EQ(loadSpecialRegionFrom(dir), 0);
    const SpecialRegion& r = specialRegion();
    EXPECT_EQ(r.regionSet, 0);
    EXPECT_EQ(r.cutOutMode, 1);
    EXPECT_EQ(r.outlineShown, 0);
    EXPECT_EQ(r.outlineWidth, 1);
    drawOnScreen();
    EXPECT_TRUE(screen.drawCalls().empty());
    EXPECT_EQ(saveSpecialRegionTo(dir), 1);
    EXPECT_FALSE(fileExists(path));
}

TEST_F(RegionFixture, AllocationFailuresGiveTheirCodes) {
    // Loading makes at least six allocations. A failure of the first gives -1 and of the second to
    // sixth -2, and after each one regionPoints() must be null, so no half-built state is left for
    // the next round.
    const int expected[] = {-1, -2, -2, -2, -2, -2};
    for (int k = 1; k <= 6; ++k) {
        failNthAllocation(k);
        EXPECT_EQ(loadSpecialRegionFrom(dir), expected[k - 1]) << "allocation " << k;
        EXPECT_EQ(regionPoints(), nullptr);
    }
    // Without buffers the commands end at once and nothing is drawn.
    EXPECT_EQ(runCommand(ui, kCmdRegionNewOutline), 0);
    EXPECT_TRUE(ui.prompts.empty());
    drawOnScreen();
    EXPECT_TRUE(screen.drawCalls().empty());
}

TEST_F(RegionFixture, CorruptFilesAreRefusedAndLeaveNoRegion) {
    const std::vector<PlanePoint> square = squareRing(0, 0, 10, 10);
    const double nan = std::nan("");
    // A header takes 12 bytes and a point 16. The square has 5 points, so a count of 6 promises
    // one too many, and 12 + 16 * 4 + 8 bytes end in the middle of the fifth. The codes tell an
    // incomplete header (-1), a count out of range (-2), missing points (-3) and a coordinate that
    // is not a number (-4) apart.
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"empty", "", -1},
        {"short header", regionFile({}).substr(0, 11), -1},
        {"negative count", regionFile(square, -3), -2},
        {"count above the capacity", regionFile(square, kRegionPointCapacity + 1), -2},
        {"points missing", regionFile(square, 6), -3},
        {"truncated point", regionFile(square).substr(0, 12 + 16 * 4 + 8), -3},
        {"not a number", regionFile({{0, 0}, {nan, 1}, {2, 2}, {0, 0}}), -4},
    };
    // Loading from the empty folder allocates the buffers before the file is read directly below.
    ASSERT_EQ(loadSpecialRegionFrom(dir), 0);
    EXPECT_EQ(readSpecialRegionFile(path), 1); // no file
    for (const Case& c : cases) {
        put(path, c.bytes);
        EXPECT_EQ(readSpecialRegionFile(path), c.code) << c.what;
        EXPECT_EQ(specialRegion().regionSet, 0) << c.what;
        // Start-up goes on without a region, and the file is not overwritten at exit.
        EXPECT_EQ(loadSpecialRegionFrom(dir), 0) << c.what;
        EXPECT_EQ(specialRegion().regionSet, 0) << c.what;
        EXPECT_EQ(saveSpecialRegionTo(dir), 1) << c.what;
        EXPECT_EQ(*readWholeFile(path), c.bytes) << c.what;
    }
}

TEST_F(RegionFixture, FileIsWrittenBackOnlyAfterAnEditWithItsHeaderKept) {
    const std::vector<PlanePoint> square = squareRing(100, 100, 300, 300);
    // The header values 7, 9 and 3 must survive a rewrite. The extra bytes at the end are
    // tolerated on reading and kept while nothing is edited, but a rewrite after an edit drops
    // them.
    const std::string original = regionFile(square, kCountOfPoints, 7, 9, 3) + "tail";
    put(path, original);
    ASSERT_EQ(loadSpecialRegionFrom(dir), 0);
    EXPECT_EQ(outline(), square);
    EXPECT_EQ(specialRegion().header.first, 7);
    EXPECT_EQ(saveSpecialRegionTo(dir), 1); // unchanged: nothing written
    EXPECT_EQ(*readWholeFile(path), original);

    ASSERT_EQ(loadSpecialRegionFrom(dir), 0);
    ASSERT_EQ(deleteRegionVertex(1), 0);
    EXPECT_EQ(saveSpecialRegionTo(dir), 0);
    std::vector<PlanePoint> expected = square;
    // Without (300,100) four points remain and the ring is still closed; the count in the file
    // follows.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(*readWholeFile(path), regionFile(expected, kCountOfPoints, 7, 9, 3));
    ASSERT_EQ(loadSpecialRegionFrom(dir), 0);
    EXPECT_EQ(outline(), expected);
}

TEST_F(RegionFixture, StartUpAndShutdownUseTheUserMapFolder) {
    put(path, regionFile(squareRing(0, 0, 10, 10)));
    ASSERT_EQ(initUserMap(dir), 0);
    ASSERT_EQ(loadSpecialRegion(), 0);
    EXPECT_EQ(specialRegion().regionSet, 1);
    // Vertex 2 was (10,10). The release has to write this edit to the file before it frees the
    // buffers, or the second load would bring the old point back.
    ASSERT_EQ(moveRegionVertex(2, {20, 20}), 0);
    releaseSpecialRegion();
    EXPECT_EQ(regionPoints(), nullptr);
    ASSERT_EQ(loadSpecialRegion(), 0);
    EXPECT_EQ(outline()[2], (PlanePoint{20, 20}));
}

TEST_F(RegionFixture, OpenOutlineInTheFileIsClosedWhenRead) {
    put(path, regionFile({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    ASSERT_EQ(loadSpecialRegionFrom(dir), 0);
    EXPECT_EQ(outline(), squareRing(0, 0, 10, 10));
    // At the capacity there is no room for the closing point.
    std::vector<PlanePoint> full(kRegionPointCapacity);
    // The last x differs from the first, so this outline is open and would need one point more
    // than the capacity. It is refused with the same code as a count that is too large.
    for (int i = 0; i < kRegionPointCapacity; ++i) full[i] = {static_cast<double>(i), i % 2 ? 1.0 : 0.0};
    put(path, regionFile(full));
    EXPECT_EQ(readSpecialRegionFile(path), -2);
}

} // namespace
} // namespace solvane
