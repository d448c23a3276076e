/*
 * Exports the map as an enhanced metafile and reads the written file back record by record to
 * check its size, contents and drawing order. The fixture registers a probe as a redraw step,
 * which notes the view and scale in force while the export draws; the tests compare these with the
 * state afterwards. The rest covers size calculation, clipboard copies, the messages after an
 * export and the choice of a file name.
 */
#include "output/emf/emf_export.h"

#include "output/commands/output_commands.h"
#include "platform/files.h"

#include "engine/dm/dm_map.h"
#include "output/range/conversion_range.h"
#include "platform/binio.h"
#include "platform/emf/emf_device.h"
#include "resources/command_ids.h"
#include "tests/output/output_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace solvane {
namespace {

using testing_support::OutputFixture;

// The body starts after the 8 bytes of type and size, so every offset used here is 8 less than the
// offset in the whole record. The header's frame rectangle, at byte 24 of the record, is read at
// 16.
struct Record {
    std::uint32_t type = 0;
    std::string body;
    std::int32_t i32(size_t at) const {
        ByteReader r(body);
        r.seek(at);
        return r.i32();
    }
    // The points of a 16-bit polyline record.
    std::vector<DevicePoint> points16() const {
        ByteReader r(body);
        r.seek(16);
        std::vector<DevicePoint> pts(r.u32());
        for (DevicePoint& p : pts) {
            p.x = r.i16();
            p.y = r.i16();
        }
        return pts;
    }
};

std::vector<Record> parse(const std::string& emf) {
    std::vector<Record> out;
    ByteReader r(emf);
    while (r.remaining() >= 8) {
        Record rec;
        rec.type = r.u32();
        const std::uint32_t size = r.u32();
        // A size below 8 would make the subtraction wrap round, and one beyond the data would read
        // past the end. Parsing stops there and returns the records read so far.
        if (size < 8 || size - 8 > r.remaining()) break;
        rec.body.resize(size - 8);
        r.bytes(rec.body.data(), size - 8);
        out.push_back(std::move(rec));
    }
    return out;
}

struct SeenByRedraw {
    double viewWidth = 0.0, scale = 0.0;
    int calls = 0;
};
// At namespace scope because the redraw step is a lambda without captures. SetUp() resets it, so
// the call count starts at 0 in each test.
SeenByRedraw seen;

class EmfExportTest : public OutputFixture {
protected:
    void SetUp() override {
        OutputFixture::SetUp();
        bindDmMap();
        registerRangeSteps();
        registerRedrawStep(RedrawStep::ShadowStudy, [](const RedrawContext&) {
            seen.viewWidth = viewTransform().viewWidth;
            seen.scale = scaleDenominator();
            ++seen.calls;
        });
        seen = {};
        clearCommandRoutes();
        registerMetafileCommands();
    }
    std::vector<Record> exported() { return parse(readWholeFile(metafilePath()).value_or("")); }
};

TEST_F(EmfExportTest, RangeMetafileHasTheRangeAtTheDisplayScale) {
    ASSERT_EQ(setRangeFromCoordinates({100.0, 100.0}, 400.0, 300.0), 0);
    const ViewTransform before = viewTransform();
    run(kCmdExportEmf);
    const std::vector<Record> rec = exported();
    ASSERT_GE(rec.size(), 3u);
    const Record& header = rec.front();
    EXPECT_EQ(header.type, kEmrHeader);
    // The frame is in hundredths of a millimetre: 400 m / 4000 = 0.1 m = 100 mm = 10000. The
    // height follows as 300 m = 75 mm = 7500.
    EXPECT_EQ(header.i32(16 + 8), 10000) << "400 m at 1/4000: 100 mm";
    EXPECT_EQ(header.i32(16 + 12), 7500);
    EXPECT_EQ(header.i32(64), 400) << "the range's pixels";
    EXPECT_EQ(header.i32(68), 300);
    EXPECT_EQ(rec.back().type, kEmrEof);
    // White first, then the map of the range: the road (100,300)-(300,300) of the world.
    bool filledWhite = false, road = false, frame = false;
    for (const Record& r : rec) {
        // A rectangle counts only while the road has not been seen, since a background painted
        // later would cover the map.
        if (r.type == kEmrRectangle && !road) filledWhite = true;
        if (r.type == kEmrPolyline16) {
            const std::vector<DevicePoint> pts = r.points16();
            // The range spans y 100 to 400, so the road at y 300 lies 400 - 300 = 100 pixels below
            // its top edge; x 100 to 300 becomes 0 to 200.
            road |= pts == std::vector<DevicePoint>{{0, 100}, {200, 100}};
            frame |= pts.size() == 5 && pts.front() == DevicePoint{0, 300};
        }
    }
    EXPECT_TRUE(filledWhite);
    EXPECT_TRUE(road);
    EXPECT_FALSE(frame) << "no range frame in the metafile";
    EXPECT_TRUE(conversionRange().framePending) << "the frame waits for the screen";
    // The redraw saw the range at the display scale; the view is back afterwards.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_DOUBLE_EQ(seen.viewWidth, 400.0);
    EXPECT_DOUBLE_EQ(seen.scale, 4000.0);
    EXPECT_EQ(viewTransform().viewWidth, before.viewWidth);
    EXPECT_EQ(viewTransform().deviceWidth, before.deviceWidth);
    EXPECT_DOUBLE_EQ(scaleDenominator(), 4000.0);
    EXPECT_EQ(ui.invalidations, 1) << "repainted afterwards";
}

TEST_F(EmfExportTest, SmallRangeKeepsTheDisplayScaleAndFullScreenUsesTheView) {
    // A range of 5 m would be beyond the largest magnification if drawn across the view.
    ASSERT_EQ(setRangeFromDevice({10, 10, 15, 15}, kRangeMouseRectangle), 0);
    ASSERT_EQ(exportMetafile(metafilePath()), 0);
    EXPECT_DOUBLE_EQ(seen.viewWidth, 5.0);
    EXPECT_DOUBLE_EQ(seen.scale, 4000.0);
    EXPECT_EQ(exported().front().i32(64), 5);

    clearConversionRange();
    MetafileSize size;
    ASSERT_EQ(metafileSize(0.0, size), 0);
    EXPECT_EQ(size.widthPixels, 800);
    EXPECT_EQ(size.heightPixels, 600);
    // 800 m at 1/4000 are 200 mm. The first argument of metafileSize() sets the dots per
    // millimetre; 0 keeps the pixels of the display.
    EXPECT_DOUBLE_EQ(size.widthMm, 200.0);
    ASSERT_EQ(metafileSize(10.0, size), 0);
    EXPECT_EQ(size.widthPixels, 2000) << "200 mm at 10 dots per millimetre";
    EXPECT_EQ(exportMetafile("/nonexistent/Zade.emf"), -2);
    EXPECT_EQ(metafileSize(1000.0, size), -1) << "beyond the largest side";
}

TEST_F(EmfExportTest, ClipboardCopiesTheViewOrTheRangeRectangleAndBeepsOnFailure) {
    run(kCmdExportClipboard);
    EXPECT_EQ(ui.clipboardCopies, 1);
    EXPECT_TRUE(ui.clipboardRects.empty());

    ASSERT_EQ(setRangeFromDevice({100, 100, 300, 250}, kRangeMouseRectangle), 0);
    run(kCmdExportClipboard);
    ASSERT_EQ(ui.clipboardRects.size(), 1u);
    EXPECT_EQ(ui.clipboardRects[0], (DeviceRect{100, 100, 300, 250}));
    EXPECT_EQ(ui.clipboardRects[0].width(), 200) << "the rectangle's pixel size";
    EXPECT_EQ(ui.beeps, 0);
    EXPECT_EQ(ui.invalidations, 0);

    // A copy that fails is reported by a beep alone.
    ui.clipboardResult = false;
    run(kCmdExportClipboard);
    EXPECT_EQ(ui.beeps, 1);
}

TEST_F(EmfExportTest, ExportsNameTheFileWrittenAndItsSizeAndExportAsTakesTheChosenFile) {
    ASSERT_EQ(runCommand(ui, kCmdExportEmf), 0);
    const long long size = fileSize(metafilePath());
    ASSERT_GT(size, 0);
    EXPECT_EQ(ui.topPane[0], "Zade.emf を書き出しました (" + fileSizeText(size) + ")");

    // The dialog offers the fixed name; a name without extension gets the chosen format's.
    ui.saveFileAnswer = joinPath(work, "mine");
    // Filter 2 selects the metafile format, hence the extension .emf on the name given without
    // one.
    ui.saveFilterAnswer = 2;
    EXPECT_EQ(runExportAs(ui), CommandEnd::Redraw);
    ASSERT_EQ(ui.saveFileQuestions.size(), 1u);
    EXPECT_EQ(ui.saveFileQuestions[0], joinPath(work, "Zade.eps"));
    EXPECT_GT(fileSize(joinPath(work, "mine.emf")), 0);
    EXPECT_EQ(ui.topPane[0].rfind("mine.emf を書き出しました (", 0), 0u) << ui.topPane[0];

    ui.saveFileAnswer = "/nonexistent/there.emf";
    runExportAs(ui);
    EXPECT_EQ(ui.topPane[0], "there.emf を書き出せませんでした");
    ui.saveFileAnswer.clear();
    EXPECT_EQ(runExportAs(ui), CommandEnd::RefreshMetrics);

    struct Case {
        long long bytes;
        const char* text;
    };
    // Units are steps of 1024 with one decimal: 12595 / 1024 = 12.299 gives 12.3 KB, and 1258291 /
    // 1048576 gives 1.2 MB. Below 1024 the plain byte count is shown.
    for (const Case& c : {Case{850, "850 バイト"}, Case{12595, "12.3 KB"}, Case{1258291, "1.2 MB"}})
        EXPECT_EQ(fileSizeText(c.bytes), c.text);
}

} // namespace
} // namespace solvane
