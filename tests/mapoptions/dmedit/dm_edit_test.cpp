/*
 * Exercises the picking, deleting, restoring, measuring and querying of DM map elements against
 * layer files on disk. A search fills one shared pick, readable through dmPick, and the delete and
 * restore functions act on whatever that pick holds, so a successful pick has to come first.
 * Deletion changes no geometry: it adds 10 to the element's value in the flag file of its layer,
 * and restoring takes the 10 off again. The commands join these steps and read clicks that were
 * queued beforehand. Results are checked in the flag files, the prompts, the text pane and the
 * recorded drawing calls.
 */
#include "mapoptions/dmedit/dm_edit.h"

#include "core/undo/undo.h"

#include "engine/font/stroke_font.h"
#include "engine/marker/markers.h"
#include "engine/view/view_transform.h"
#include "resources/command_ids.h"
#include "tests/mapoptions/dmedit/dm_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace solvane {
namespace {

using namespace testing_support;

using DmEdit = DmFixture;

// The deleted argument chooses which elements take part: false searches the live ones, true only
// the deleted ones, so neither search ever returns the other sort.
TEST_F(DmEdit, PicksFindTheFirstHitOfTheirKindWithinTheTolerance) {
    ASSERT_DOUBLE_EQ(dmPickTolerance(), 3.0); // 3 pixels of one metre
    struct Case {
        DmElementKind kind;
        PlanePoint p;
        bool deleted;
        int record; // -1: nothing found
        const char* what;
    };
    // Symbols are tested along each axis separately: (502.9, 297.1) is about 4.1 m from the symbol
    // at (500, 300) but only 2.9 m off in x and in y, so it hits. The limit itself is outside, for
    // lines as for symbols.
    const Case cases[] = {
        {DmElementKind::Building, {150, 150}, false, 0, "inside a live building"},
        {DmElementKind::Building, {350, 150}, false, -1, "a deleted building is not live"},
        {DmElementKind::Building, {350, 150}, true, 1, "but found among the deleted"},
        {DmElementKind::Building, {150, 150}, true, -1, "a live one is not offered for restore"},
        {DmElementKind::Building, {550, 150}, false, -1, "hidden code"},
        {DmElementKind::Building, {250, 150}, false, -1, "between the buildings"},
        {DmElementKind::Line, {200, 302}, false, 0, "2 m from the road"},
        {DmElementKind::Line, {200, 303}, false, -1, "exactly 3 pixels away misses"},
        {DmElementKind::Line, {200, 351}, false, -1, "deleted road"},
        {DmElementKind::Line, {200, 351}, true, 2, "deleted road for restore"},
        {DmElementKind::Symbol, {502.9, 297.1}, false, 0, "within the tolerance along x and y"},
        {DmElementKind::Symbol, {503, 300}, false, -1, "3 pixels along x"},
        {DmElementKind::Symbol, {500, 297}, false, -1, "3 pixels along y"},
        {DmElementKind::Symbol, {600, 300}, true, 1, "deleted symbol for restore"},
        {DmElementKind::Symbol, {1000, 300}, false, -1, "outside the view"},
        {DmElementKind::Point, {1000, 300}, false, 2, "point data need not be in the view"},
        {DmElementKind::Point, {600, 300}, false, -1, "point data are live ones"},
        {DmElementKind::Annotation, {521, 409}, false, 0, "inside the text box"},
        {DmElementKind::Annotation, {523, 405}, false, -1, "right of the box (2 x 10 + 2)"},
        {DmElementKind::Annotation, {510, 399}, false, -1, "below the box"},
        {DmElementKind::Annotation, {510, 455}, true, 1, "deleted annotation for restore"},
        {DmElementKind::Annotation, {655, 430}, false, 2, "vertical text hangs below its anchor"},
        {DmElementKind::Annotation, {655, 455}, false, -1, "nothing above a vertical text"},
        {DmElementKind::Annotation, {695, 315}, false, 3, "text turned by 90 degrees"},
        {DmElementKind::Annotation, {715, 305}, false, -1, "outside the turned box"},
        {DmElementKind::Building, {3000, 100}, false, -1, "outside every mesh"},
    };
    for (const Case& c : cases) {
        const int found = findDmElement(c.kind, c.p, c.deleted);
        EXPECT_EQ(found, c.record >= 0 ? 1 : 0) << c.what;
        // The pick is compared after misses too. A miss must set the record to -1, or a following
        // delete would act on the element found before.
        EXPECT_EQ(dmPick().record, c.record) << c.what;
    }
}

TEST_F(DmEdit, EdgePickPrefersAreasAndKeepsTheNearestSegmentInStoredOrder) {
    // Both the building's top edge (y 200) and nothing else lie near (150, 201).
    ASSERT_EQ(findDmElement(DmElementKind::Edge, {150, 201}), 1);
    EXPECT_EQ(dmPick().layer, std::string(kDmAreaLayer));
    // Segments count from 1. The building's corners run (100, 100), (200, 100), (200, 200), (100,
    // 200), so its top edge is the third segment and runs from east to west.
    EXPECT_EQ(dmPick().segment, 3);
    EXPECT_EQ(dmPick().segmentStart, (PlanePoint{200, 200}));
    EXPECT_EQ(dmPick().segmentEnd, (PlanePoint{100, 200}));
    // At a vertex the segment number is kept inside 1 .. points - 1.
    ASSERT_EQ(findDmElement(DmElementKind::Edge, {301, 300}), 1);
    EXPECT_EQ(dmPick().layer, std::string(kDmLineLayer));
    EXPECT_EQ(dmPick().segment, 1);
    EXPECT_EQ(dmPick().segmentEnd, (PlanePoint{300, 300}));
    // Deleted lines are not edges.
    EXPECT_EQ(findDmElement(DmElementKind::Edge, {200, 350}), 0);
}

TEST_F(DmEdit, MissingLayerFilesMakeAClickAMiss) {
    // One layer loses its geometry file and the other its flag file. Either loss alone is enough
    // to turn a click into a plain miss instead of an error.
    std::filesystem::remove(layerPath(mesh, kDmAreaLayer, "lin"));
    std::filesystem::remove(layerPath(mesh, kDmPointLayer, "afg"));
    EXPECT_EQ(findDmElement(DmElementKind::Building, {150, 150}), 0);
    EXPECT_EQ(findDmElement(DmElementKind::Symbol, {500, 300}), 0);
    EXPECT_EQ(deletePickedDmElement(), -1); // nothing picked
}

TEST_F(DmEdit, NothingIsPickedWhileTheWholeAreaMapIsShown) {
    setViewPhysicalWidth(800.0 / 50000.0); // 1/50000, beyond the transition scale
    // The scale is worked out again from the new width, so updateScale has to run before
    // detailMode and the search can see the change.
    updateScale();
    ASSERT_EQ(detailMode(), 0);
    EXPECT_EQ(findDmElement(DmElementKind::Building, {150, 150}), 0);
    // 800 m of ground shown over 0.32 m gives 1/2500, which is detailed enough for picking again.
    setViewPhysicalWidth(800.0 / 2500.0);
    updateScale();
    EXPECT_EQ(findDmElement(DmElementKind::Building, {150, 150}), 1);
}

TEST_F(DmEdit, PickLoopWaitsAfterAMissAndEndsOnTheRightButton) {
    clickAt(250, 150); // miss
    clickAt(150, 150); // hit
    // Both clicks are already queued. The loop takes the first, finds nothing between the
    // buildings, goes on waiting and returns 0 on the second.
    EXPECT_EQ(pickDmElement(ui, DmElementKind::Building, DmPickVerb::Delete), 0);
    ASSERT_GE(ui.prompts.size(), 2u);
    EXPECT_EQ(ui.prompts.front(), "削除対象となる建物データをクリックしてください。（右ボタンで終了）");
    EXPECT_EQ(ui.lastPrompt(), " ");
    EXPECT_EQ(dmPick().record, 0);

    clickAt(150, 150, kMouseRight);
    EXPECT_EQ(pickDmElement(ui, DmElementKind::Point, DmPickVerb::None), -1);
    // Cancelling also clears the pick, so the building found above can no longer be deleted by
    // mistake.
    EXPECT_EQ(dmPick().record, -1);
    EXPECT_EQ(dmPickPrompt(DmElementKind::Annotation, DmPickVerb::Restore),
              "復活対象となる注記をクリックしてください。（右ボタンで終了）");
    // Without a verb the sentence begins directly with the general word for the target, and the
    // kind of element fills the middle.
    EXPECT_EQ(dmPickPrompt(DmElementKind::Edge, DmPickVerb::None),
              "対象となる面・線データをクリックしてください。（右ボタンで終了）");
}

TEST_F(DmEdit, DeletionsPersistInTheFlagFilesAcrossARestartAndRestoresBringThemBack) {
    struct Case {
        int deleteId, restoreId;
        DmElementKind kind;
        const char* layer;
        PlanePoint at;
        int record;
    };
    const Case cases[] = {
        {kCmdDmBuildingDelete, kCmdDmBuildingRestore, DmElementKind::Building, kDmAreaLayer, {150, 150}, 0},
        {kCmdDmLineDelete, kCmdDmLineRestore, DmElementKind::Line, kDmLineLayer, {200, 301}, 0},
        {kCmdDmSymbolDelete, kCmdDmSymbolRestore, DmElementKind::Symbol, kDmPointLayer, {501, 301}, 0},
        {kCmdDmTextDelete, kCmdDmTextRestore, DmElementKind::Annotation, kDmTextLayer, {505, 405}, 0},
    };
    for (const Case& c : cases) {
        // The flags of the whole layer are kept, so the comparisons also show that no neighbouring
        // record was touched.
        const std::vector<int> before = flagsOf(c.layer);
        clickAt(c.at.x, c.at.y);
        // One repaint must follow the deletion and one the restore. The second check therefore
        // expects two more than this count, taken across the restart.
        const int redraws = ui.invalidations;
        ASSERT_EQ(runCommand(ui, c.deleteId), 0);
        EXPECT_EQ(ui.invalidations, redraws + 1) << c.layer;
        std::vector<int> expected = before;
        // A deleted element keeps its old value plus 10, so a live 0 is written as 10 and the
        // original value can be recovered.
        expected[c.record] += 10;
        EXPECT_EQ(flagsOf(c.layer), expected) << c.layer;

        // A restart reads the flags from the files again: the element stays deleted.
        stopModules();
        startModules();
        EXPECT_EQ(findDmElement(c.kind, c.at), 0) << c.layer;
        // The same position is clicked again. The restore command searches only deleted elements,
        // so it finds the one that the plain search above just missed.
        clickAt(c.at.x, c.at.y);
        ASSERT_EQ(runCommand(ui, c.restoreId), 0);
        EXPECT_EQ(flagsOf(c.layer), before) << c.layer;
        EXPECT_EQ(ui.invalidations, redraws + 2) << c.layer;
    }
    // The base map's own building lookup sees the edits.
    LineRecordHeader h;
    std::vector<PlanePoint> pts;
    // After the loop the building is live again, so the lookup finds it. Deleting it once more
    // makes the same lookup fail.
    EXPECT_EQ(buildingAt({150, 150}, h, pts), 1);
    clickAt(150, 150);
    ASSERT_EQ(runCommand(ui, kCmdDmBuildingDelete), 0);
    EXPECT_EQ(buildingAt({150, 150}, h, pts), 0);
}

// The test calls the pick and flag functions directly, so it has to open and close the undo
// entries itself. The history is emptied at both ends to keep entries of other tests out.
TEST_F(DmEdit, UndoTakesADeletionOrARestoreBackAndRedoMakesItAgain) {
    resetUndo();
    const std::vector<int> before = flagsOf(kDmAreaLayer);
    clickAt(150, 150);
    beginUndoEntry("建物削除");
    EXPECT_EQ(pickDmElement(ui, DmElementKind::Building, DmPickVerb::Delete), 0);
    EXPECT_EQ(deletePickedDmElement(), 0);
    endUndoEntry();
    std::vector<int> deleted = before;
    deleted[0] += 10;
    EXPECT_EQ(flagsOf(kDmAreaLayer), deleted);
    ASSERT_EQ(undoLast(), 0);
    EXPECT_EQ(flagsOf(kDmAreaLayer), before);
    // Redo must write the flag again and give exactly the state after the deletion, which the
    // restore below needs as its starting point.
    ASSERT_EQ(redoLast(), 0);
    EXPECT_EQ(flagsOf(kDmAreaLayer), deleted);

    clickAt(150, 150);
    beginUndoEntry("削除建物復活");
    EXPECT_EQ(pickDmElement(ui, DmElementKind::Building, DmPickVerb::Restore), 0);
    EXPECT_EQ(restorePickedDmElement(), 0);
    endUndoEntry();
    EXPECT_EQ(flagsOf(kDmAreaLayer), before);
    // Undoing a restore means deleting again: the flag goes back to 10, not to the state before
    // the first deletion.
    ASSERT_EQ(undoLast(), 0);
    EXPECT_EQ(flagsOf(kDmAreaLayer), deleted);
    resetUndo();
}

// A cancelled delete has drawn nothing, so no repaint is needed. A restore has already shown the
// deleted elements on the screen when the user cancels, so it repaints either way.
TEST_F(DmEdit, CancelledPicksChangeNothingButRestoresStillRedraw) {
    const std::vector<int> before = flagsOf(kDmAreaLayer);
    clickAt(150, 150, kMouseRight);
    const int redraws = ui.invalidations;
    ASSERT_EQ(runCommand(ui, kCmdDmBuildingDelete), 0);
    EXPECT_EQ(ui.invalidations, redraws);
    clickAt(150, 150, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdDmBuildingRestore), 0);
    EXPECT_EQ(ui.invalidations, redraws + 1);
    EXPECT_EQ(flagsOf(kDmAreaLayer), before);
}

TEST_F(DmEdit, RestoreShowsTheDeletedElementsInColourFive) {
    // The right click ends the command at once, so what is recorded is just the display made
    // before the pick.
    clickAt(0, 0, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdDmBuildingRestore), 0);
    auto shown = drawnInColour(kColour5);
    ASSERT_EQ(shown.size(), 1u); // the deleted building only
    EXPECT_EQ(shown[0].points.front(), dev(300, 100));
    EXPECT_EQ(shown[0].points.size(), 5u);

    // The building drawn by the first command must go from the record, or it would be counted with
    // the road.
    screen.clear();
    clickAt(0, 0, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdDmLineRestore), 0);
    shown = drawnInColour(kColour5);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].pen.width, 2); // the road's line width
    EXPECT_EQ(shown[0].points, (std::vector<DevicePoint>{dev(100, 350), dev(300, 350)}));
}

TEST_F(DmEdit, RestoreShowsDeletedSymbolsAndAnnotationsWithTheirOwnGlyphs) {
    // One marker glyph (a horizontal stroke) for code 3503, and fonts whose every character is
    // one diagonal stroke.
    ByteWriter idx, codes, strokes;
    // The files describe a single glyph at offset 0: one stroke of two points, from (-1, 0) to (1,
    // 0).
    idx.i32(0);
    codes.u16(3503);
    strokes.u16(1);
    strokes.u16(2);
    for (float v : {-1.0f, 0.0f, 1.0f, 0.0f}) strokes.f32(v);
    put(joinPath(root, "dmstidx.bin"), idx.data());
    put(joinPath(root, "dmhcode.bin"), codes.data());
    put(joinPath(root, "dmstrok.bin"), strokes.data());
    // The markers are loaded before their numbers are assigned, and both must be done before the
    // restore command can draw the symbol.
    ASSERT_EQ(loadMarkers(root), 0);
    assignMarkerNumbers();
    ByteWriter index, stroke;
    // Every index entry is 0, so all characters share the one glyph that follows, and each
    // character drawn gives exactly one polyline.
    for (int i = 0; i < kFontIndexEntries; ++i) index.i32(0);
    stroke.u16(1);
    stroke.u16(2);
    for (int v : {0, 0, 255, 255}) stroke.u8(static_cast<std::uint8_t>(v));
    put(joinPath(root, "kstidx.bin"), index.data());
    put(joinPath(root, "kstrok.bin"), stroke.data());
    ASSERT_EQ(openKanjiFont(root), 0);

    clickAt(0, 0, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdDmSymbolRestore), 0);
    EXPECT_EQ(drawnInColour(kColour5).size(), 1u); // the deleted symbol at (600, 300) only
    // The live symbol at (500, 300) lies 100 pixels away, so a margin of 10 around x 600 is enough
    // to prove that it was not drawn.
    for (const RecordedCall& c : drawnInColour(kColour5))
        for (const DevicePoint& p : c.points) EXPECT_NEAR(p.x, 600, 10);

    screen.clear();
    clickAt(0, 0, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdDmTextRestore), 0);
    const auto strokesShown = drawnInColour(kColour5);
    EXPECT_EQ(strokesShown.size(), 2u); // two characters of the deleted annotation at (500, 450)
    for (const RecordedCall& c : strokesShown)
        for (const DevicePoint& p : c.points) {
            // Two characters of 10 with a gap of 2 reach from 500 to 522. Device y runs downwards,
            // so the top of the text at 460 gives the smaller bound.
            EXPECT_GE(p.x, 500);
            EXPECT_LE(p.x, 522);
            EXPECT_GE(p.y, dev(0, 460).y);
            EXPECT_LE(p.y, dev(0, 450).y);
        }
}

TEST_F(DmEdit, FlaggingOnlyChangesLiveOrDeletedValues) {
    // A flag written as 5 becomes 15 and comes back as 5; a second deletion changes nothing.
    ASSERT_EQ(setDeletionFlag(mesh, kDmAreaLayer, 1, 5), 0);
    ASSERT_EQ(findDmElement(DmElementKind::Building, {150, 150}), 1);
    EXPECT_EQ(deletePickedDmElement(), 0);
    // The second call still reports success but must not add another 10: the value would become
    // 25, and one restore would no longer bring it back.
    EXPECT_EQ(deletePickedDmElement(), 0);
    EXPECT_EQ(flagsOf(kDmAreaLayer)[0], 15);
    EXPECT_EQ(restorePickedDmElement(), 0);
    // Taking 10 off a live value would give -5, so a restore leaves such a value alone and still
    // returns 0.
    EXPECT_EQ(restorePickedDmElement(), 0);
    EXPECT_EQ(flagsOf(kDmAreaLayer)[0], 5);
    std::filesystem::remove(layerPath(mesh, kDmAreaLayer, "afg"));
    // The pick itself is still held, so the result is -2 for the flag file that cannot be updated
    // and not -1 for nothing picked.
    EXPECT_EQ(deletePickedDmElement(), -2);
}

// Runs f under an identity that file modes bind: root opens read-only files for writing, so a
// root test process takes the identity of "nobody" for the call (and lets it reach the tree).
template <typename F> void withoutRootRights(const std::string& tree, const std::string& file, F f) {
    namespace fs = std::filesystem;
    // Any other user is already bound by the file modes, so the function can run as it is.
    if (::geteuid() != 0) {
        f();
        return;
    }
    // Walks up from the file and gives others the right to pass through each directory, up to and
    // including the tree. The comparison with the parent stops the walk at the root directory,
    // which is its own parent.
    for (fs::path p = file; p.has_parent_path() && p != p.parent_path(); p = p.parent_path()) {
        fs::permissions(p.parent_path(), fs::perms::others_exec, fs::perm_options::add);
        if (p.parent_path() == fs::path(tree)) break;
    }
    // The group has to change first: once the effective user is no longer root, setegid would be
    // refused.
    ASSERT_EQ(::setegid(65534), 0);
    ASSERT_EQ(::seteuid(65534), 0);
    f();
    // The way back runs in the opposite order, because the user must be root again before the
    // group can be reset. Only the effective ids were changed, so the real user id still permits
    // this.
    ASSERT_EQ(::seteuid(0), 0);
    ASSERT_EQ(::setegid(0), 0);
}

TEST_F(DmEdit, FlagIsRewrittenInPlaceAndAReadOnlyFileFails) {
    namespace fs = std::filesystem;
    const std::string afg = layerPath(mesh, kDmAreaLayer, "afg");
    // The mode is set to 0640 so that a file created anew with default rights would show up in the
    // mode comparison below.
    fs::permissions(afg, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    struct stat before {};
    ASSERT_EQ(::stat(afg.c_str(), &before), 0);
    ASSERT_EQ(findDmElement(DmElementKind::Building, {150, 150}), 1);
    EXPECT_EQ(deletePickedDmElement(), 0);
    struct stat after {};
    ASSERT_EQ(::stat(afg.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // the same file, not a replacement
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(flagsOf(kDmAreaLayer)[0], 10);

    // Now nobody may write the file. The restore must fail with -2 and leave the flag at 10 and
    // the file itself in place.
    fs::permissions(afg, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    withoutRootRights(fs::temp_directory_path().string(), afg,
                      [] { EXPECT_EQ(restorePickedDmElement(), -2); });
    EXPECT_EQ(flagsOf(kDmAreaLayer)[0], 10);
    ASSERT_EQ(::stat(afg.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    // A writable flag file in a directory that may not be written is still updated.
    fs::permissions(afg, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    // Without write permission on the directory no new file can be created or renamed in it, so
    // only a write into the existing file can succeed.
    fs::permissions(mesh, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    withoutRootRights(fs::temp_directory_path().string(), afg,
                      [] { EXPECT_EQ(restorePickedDmElement(), 0); });
    // The owner gets the right back so that files in the directory can be created and removed
    // again afterwards.
    fs::permissions(mesh, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(flagsOf(kDmAreaLayer)[0], 0);
}

// The building is a square of 100 m: 10000 square metres, times 0.3025 for 3025 tsubo, and a
// perimeter of 400 m.
TEST_F(DmEdit, BuildingMeasurement) {
    clickAt(150, 150);
    const int redraws = ui.invalidations;
    ASSERT_EQ(runCommand(ui, kCmdDmBuildingMeasure), 0);
    EXPECT_EQ(ui.prompts.front(), "計測対象となる建物データをクリックしてください。（右ボタンで終了）");
    EXPECT_EQ(ui.topPane[0], "建物の面積：10000.000（平方ｍ），3025.00（坪）、周長：400.000（ｍ）");
    // A repaint would wipe out the highlighted outline, so the command must not ask for one.
    EXPECT_EQ(ui.invalidations, redraws); // the figure stays on the screen
    const auto figure = drawnInColour(kColour3);
    ASSERT_EQ(figure.size(), 1u);
    EXPECT_EQ(figure[0].pen.width, 2);
    EXPECT_EQ(figure[0].pen.style, PenStyle::Solid);
    EXPECT_EQ(figure[0].points.size(), 5u);
    EXPECT_EQ(flagsOf(kDmAreaLayer)[0], 0);
}

TEST_F(DmEdit, AttributeDisplays) {
    // The stored value is in hundredths of a metre, so 1250 is shown as 12.50 m.
    clickAt(200, 401); // the contour, value 1250
    ASSERT_EQ(runCommand(ui, kCmdLineAreaLayerQuery), 0);
    EXPECT_EQ(ui.topPane[0], "[等高線・地形]  等高線 ( 標高 : 12.50 m)");
    clickAt(199, 150); // the building's right edge
    ASSERT_EQ(runCommand(ui, kCmdLineAreaLayerQuery), 0);
    EXPECT_EQ(ui.topPane[0], "[建物及び付属物]  普通建物");
    // The text gives the position of the record and not of the click, with the northing first: x
    // 1000 and y 300 appear as 300.000, 1000.000.
    clickAt(1001, 299); // point data outside the view
    ASSERT_EQ(runCommand(ui, kCmdPointSymbolLayerQuery), 0);
    EXPECT_EQ(ui.topPane[0], "[建物記号]  官公署  （座標: 300.000,1000.000）");
    EXPECT_TRUE(dmPick().showCoordinates);
}

TEST_F(DmEdit, GroupNamesAtTheirBounds) {
    struct Case {
        int code;
        const char* group;
    };
    // The rows sit on both sides of the limits, because a group runs up to the code just before
    // the next one begins: 2099 still belongs to the first group and 2100 opens the second.
    // Annotations end at 8189, and from 8190 on the control point group applies again.
    const Case cases[] = {
        {1099, "なし"},
        {1100, "行政界"},
        {2099, "行政界"},
        {2100, "道路及び道路施設"},
        {2299, "道路及び道路施設"},
        {2300, "鉄道及び鉄道施設"},
        {3000, "建物及び付属物"},
        {3500, "建物記号"},
        {4200, "小物体"},
        {5100, "水部"},
        {6100, "構囲・被覆"},
        {6200, "場地"},
        {6300, "植生"},
        {7100, "等高線・地形"},
        {7299, "等高線・地形"},
        {7300, "基準点"},
        {8099, "基準点"},
        {8100, "注記"},
        {8189, "注記"},
        {8190, "基準点"},
        {9999, "基準点"},
    };
    for (const Case& c : cases) EXPECT_EQ(dmGroupName(c.code), c.group) << c.code;
    // Control points show their elevation too; other codes only their name.
    EXPECT_EQ(dmCodeName(7312, -50), " ( 標高 : -0.50 m)"); // no name row in the fixture
    // The 1250 passed in is ignored for both of these codes. 7108 has no text to show at all, and
    // 2101 gives its name alone.
    EXPECT_EQ(dmCodeName(7108, 1250), "");
    EXPECT_EQ(dmCodeName(2101, 1250), "道路");
}

// The angle is measured clockwise from north along the segment's stored direction: 100 east and
// 100 north gives 45 degrees, 100 east and 0 north gives 90.
TEST_F(DmEdit, NorthAngleOfADmEdgeDrawsTheSegment) {
    struct Case {
        PlanePoint at;
        PlanePoint from, to;
        const char* text;
    };
    const Case cases[] = {
        {{500, 501}, {450, 450}, {550, 550}, "真北からの角度： 45.00 （度）"}, // diagonal road
        {{150, 99}, {100, 100}, {200, 100}, "真北からの角度： 90.00 （度）"},  // building edge, eastward
    };
    for (const Case& c : cases) {
        // Each round expects exactly one line in the highlight colour, so the segment of the round
        // before has to be dropped first.
        screen.clear();
        clickAt(c.at.x, c.at.y);
        ASSERT_EQ(runCommand(ui, kCmdEdgeNorthAngle), 0);
        EXPECT_EQ(ui.topPane[0], c.text);
        const auto drawn = drawnInColour(kColour3);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].points, (std::vector<DevicePoint>{dev(c.from.x, c.from.y), dev(c.to.x, c.to.y)}));
    }
    EXPECT_EQ(ui.prompts[0], "対象となる面・線データをクリックしてください。（右ボタンで終了）");
    clickAt(150, 99, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdEdgeNorthAngle), 0);
    // Cancelling blanks the text pane, so the angle of the last segment does not stay there as if
    // it were a new result.
    EXPECT_EQ(ui.topPane[0], " ");
}

} // namespace
} // namespace solvane
