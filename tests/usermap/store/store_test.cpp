/*
 * Drives the layer store through its public calls on a real directory and checks both the records
 * read back and the raw bytes on disk. A layer is a set of files sharing one base name: a summary
 * with the counts, a data file, one flag byte per record, and for line layers an offset table; key
 * and height files may stand beside them. The tests append, delete, purge and replace records,
 * then damage single files by hand to see what is repaired and what is refused. The last tests
 * cover the module on top, whose directory, deletion count and view are process-wide and are
 * therefore reset after each test.
 */
#include "usermap/store/user_map.h"

#include "core/config/syspath.h"
#include "engine/view/view_transform.h"
#include "platform/files.h"
#include "platform/test/scripted_ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace solvane {
namespace {

namespace fs = std::filesystem;

// Puts the value together from its lowest byte up, so the result does not depend on the byte order
// of the machine. The cast to unsigned char matters: where plain char is signed, a byte such as
// 0xB8 would otherwise be sign-extended and overwrite the higher bytes with ones. The caller must
// make sure that four bytes exist at off.
std::int32_t i32At(const std::string& b, size_t off) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[off + i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// The fifth point repeats the first, so a rectangle is a closed ring of five points. On disk it
// takes 12 + 5 * 16 = 92 bytes, a size that later offsets build on.
std::vector<PlanePoint> rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// A closed ring of n points (n - 1 vertices on a circle-like polygon around (cx, cy)).
std::vector<PlanePoint> ring(int n, double cx, double cy) {
    std::vector<PlanePoint> pts;
    // For ring(4, 60, 60) this gives (65, 60), (66, 61) and (75, 62), and the closing point
    // repeats (65, 60). Different n or centres give different points, so a record that ends up in
    // the wrong place shows in a comparison. n must be at least 2, because front() needs a vertex.
    for (int i = 0; i < n - 1; ++i) pts.push_back({cx + (i % 2 ? 3.0 : 5.0) * (i + 1), cy + i});
    pts.push_back(pts.front());
    return pts;
}

// Takes the point count from pts itself, so header and points agree. Tests that need a wrong count
// patch the bytes of the file instead.
LineRecordHeader header(int style, int colour, const std::vector<PlanePoint>& pts) {
    return LineRecordHeader{style, colour, static_cast<std::int16_t>(pts.size()), 0};
}

// n goes into the coordinates and the symbol number, so a record read back tells which one it was
// after a purge has renumbered the layer.
PointRecord symbol(int n) {
    PointRecord r;
    r.first = 751;
    r.second = n;
    r.x = 100.0 + n;
    r.y = 200.0 + n;
    r.symbolNumber = static_cast<std::int16_t>(n);
    return r;
}

TextRecord text(int n) {
    TextRecord r;
    r.second = n;
    r.x = 10.0 * n;
    r.y = 20.0 * n;
    r.height = 7.5f;
    r.width = 5.25f;
    r.text = std::string("\x82\xa0", 2) + std::to_string(n); // CP932 "あ" and a digit
    return r;
}

// Gives each test an empty directory of its own and helpers that go around the store to read or
// damage its files byte by byte.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In memory where the system offers it: the store flushes every change to the disk.
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        // mkdtemp needs the six trailing X and overwrites them in place, hence a modifiable string
        // rather than a constant path.
        std::string tmpl = (base / "usermap_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // A second initUserMap without a release returns -1, so a module left initialised would
        // break the next test that starts it. The call is also made after tests that never
        // initialised the module.
        releaseUserMap();
        setCategoryNumberSource(nullptr);
        resetView();
        fs::remove_all(dir);
    }

    // A missing file gives a marker text, which keeps it apart from an existing but empty file in
    // the comparisons.
    std::string bytes(const std::string& layer, const std::string& ext) {
        return readWholeFile(layerPath(dir, layer, ext)).value_or("<missing>");
    }
    // Replaces the whole file without the layer functions, which is how the tests create torn and
    // stale states. The ASSERT needs a void function, and its failure leaves this helper but not
    // the calling test.
    void writeBytes(const std::string& layer, const std::string& ext, const std::string& content) {
        ASSERT_EQ(writeFileAtomically(layerPath(dir, layer, ext), content), 0);
    }
    // Every file of the directory with its content.
    std::vector<std::pair<std::string, std::string>> snapshot() {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : fs::directory_iterator(dir))
            files.push_back({e.path().filename().string(), readWholeFile(e.path().string()).value_or("")});
        // A directory iterator gives no fixed order. Without the sort two snapshots of an
        // unchanged directory could differ, and the name lists expected by the tests could not be
        // written down in alphabetical order.
        std::sort(files.begin(), files.end());
        return files;
    }
    std::vector<std::string> fileNames() {
        std::vector<std::string> names;
        for (const auto& [name, content] : snapshot()) names.push_back(name);
        return names;
    }

    // Does what an input command does: create the layer if it is not there, then append. The
    // result is that of the append, so the tests can also use it to expect a refusal. The style is
    // the value that lines() later reports for the record.
    int addLine(const std::string& layer, const std::vector<PlanePoint>& pts, int style = 1) {
        if (!usermap::layerExists(dir, layer)) {
            // EXPECT is used because ASSERT returns without a value and does not compile in a
            // function that returns int.
            EXPECT_EQ(usermap::createLayerSummary(dir, layer, kGeometryLine), 0);
        }
        return usermap::appendLineRecord(dir, layer, header(style, 4, pts), pts);
    }
    // (record number, style code) of the records a reader delivers.
    std::vector<std::pair<int, int>> lines(const std::string& layer,
                                           RecordFilter filter = RecordFilter::Live) {
        std::vector<std::pair<int, int>> seen;
        readLineLayer(
            dir, layer, filter,
            [&](int n, std::int8_t, const LineRecordHeader& h, const PlanePoint*) {
                // Numbers start at 1 and count deleted records too. With record 2 of three
                // deleted, the live ones are still reported as 1 and 3; a purge is what closes the
                // gap.
                seen.push_back({n, h.first});
                return true;
            },
            kUserLayerLimits);
        return seen;
    }

    std::string dir;
};

TEST_F(StoreTest, FirstShapeCreatesItsLayerFiles) {
    ASSERT_EQ(addLine("Usurf", rect(0, 0, 20, 15), 23), 0);
    std::string sum = bytes("Usurf", "sum");
    ASSERT_EQ(sum.size(), 80u);
    EXPECT_EQ(sum[0], 2);
    EXPECT_EQ(sum[2], 9);
    // Offset 52 of the summary holds the number of records and offset 56 the largest point count
    // of a record, here 1 and the 5 points of the rectangle.
    EXPECT_EQ(i32At(sum, 52), 1);
    EXPECT_EQ(i32At(sum, 56), 5);
    EXPECT_EQ(i32At(sum, 60), 0);
    // A line record is a 12-byte header followed by 16 bytes per point, two doubles. The offset
    // table has one 4-byte entry per record, and the first record starts at 0.
    EXPECT_EQ(bytes("Usurf", "lin").size(), 12u + 5 * 16);
    EXPECT_EQ(bytes("Usurf", "lfp"), std::string(4, '\0'));
    EXPECT_EQ(bytes("Usurf", "afg"), std::string(1, '\0'));
    EXPECT_EQ(lines("Usurf"), (std::vector<std::pair<int, int>>{{1, 23}}));
}

TEST_F(StoreTest, CreatingAnExistingLayerKeepsItsRecords) {
    ASSERT_EQ(addLine("Usurf", rect(0, 0, 1, 1), 1), 0);
    EXPECT_EQ(usermap::createLayerSummary(dir, "Usurf", kGeometryLine), 0);
    EXPECT_EQ(readLayerCount(dir, "Usurf", kGeometryLine), 1);

    // Bytes that hold no whole record (the rest of an unfinished append) start the layer afresh;
    // flags and offsets without a data file are the rest of an interrupted removal.
    writeBytes("Uarrow", "lin", std::string(50, 'x'));
    // Read as a header, the 'x' bytes give a point count of 0x7878, that is 30840 points, which 50
    // bytes cannot hold. So there is no record to save, and the three flags beside it must go as
    // well, or they would be taken for flags of the new records.
    writeBytes("Uarrow", "afg", std::string(3, '\0'));
    writeBytes("Usym", "afg", std::string(3, '\0'));
    ASSERT_EQ(addLine("Uarrow", {{0, 0}, {5, 5}}, 7), 0);
    EXPECT_EQ(bytes("Uarrow", "lin").size(), 12u + 2 * 16);
    EXPECT_EQ(lines("Uarrow"), (std::vector<std::pair<int, int>>{{1, 7}}));
    ASSERT_EQ(usermap::createLayerSummary(dir, "Usym", kGeometryPoint), 0);
    // The flags have to be gone before the first append, because flags are matched to records by
    // position alone.
    EXPECT_FALSE(fileExists(layerPath(dir, "Usym", "afg")));
}

// A lost or short summary never costs the layer its records: the summary is rebuilt from the
// data file, and records whose flag is missing come back as deleted, not as live.
TEST_F(StoreTest, MissingOrShortSummaryIsRebuiltFromTheDataFiles) {
    // Two ways to lose a summary: cut to 30 of its 80 bytes or to nothing, and removed altogether.
    // Both must end in the same state.
    for (const bool shortSummary : {false, true}) {
        SCOPED_TRACE(shortSummary);
        for (int i = 1; i <= 3; ++i) ASSERT_EQ(addLine("Usurf", ring(4 + i, i, i), i), 0);
        ASSERT_EQ(usermap::markDeleted(dir, "Usurf", 2), 0);
        ASSERT_EQ(usermap::createLayerSummary(dir, "Utext", kGeometryText), 0);
        for (int i = 1; i <= 3; ++i) ASSERT_EQ(usermap::appendTextRecord(dir, "Utext", text(i)), 0);
        const std::string sum = bytes("Usurf", "sum");
        if (shortSummary) {
            writeBytes("Usurf", "sum", sum.substr(0, 30));
            writeBytes("Utext", "sum", "");
        } else {
            fs::remove(layerPath(dir, "Usurf", "sum"));
            fs::remove(layerPath(dir, "Utext", "sum"));
        }
        // Records 2 and 3 of the text layer lose their flags here. With the summary gone too,
        // nothing tells whether they were deleted.
        writeBytes("Utext", "afg", std::string(1, '\0'));

        // What an input command does first: the layer is there again with its records.
        ASSERT_EQ(usermap::createLayerSummary(dir, "Usurf", kGeometryLine), 0);
        // Equal byte for byte, so the count of 3 and the largest point count of 7 were recovered
        // from the data file: the rings have 5, 6 and 7 points. The deleted record 2 is counted as
        // well and stays deleted, because its flag survived.
        EXPECT_EQ(bytes("Usurf", "sum"), sum);
        EXPECT_EQ(lines("Usurf"), (std::vector<std::pair<int, int>>{{1, 1}, {3, 3}}));
        ASSERT_EQ(addLine("Usurf", rect(0, 0, 1, 1), 4), 0);
        EXPECT_EQ(lines("Usurf").size(), 3u);

        // At start-up the same happens for every layer.
        const auto report = recoverUserMapStore(dir);
        // One entry, for the text layer: the line layer was already repaired by the create call
        // above, so the start-up repair finds nothing to do there.
        ASSERT_EQ(report.size(), 1u);
        EXPECT_NE(report[0].find("Utext"), std::string::npos);
        EXPECT_EQ(readLayerCount(dir, "Utext", kGeometryText), 3);
        EXPECT_EQ(bytes("Utext", "afg"), std::string("\0\x0a\x0a", 3));
        // The second round must start from an empty directory, or its records would be numbered
        // after those of the first.
        fs::remove_all(dir);
        fs::create_directory(dir);
    }
}

TEST_F(StoreTest, DeleteAndRestoreChangeOneFlag) {
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(addLine("Uhome", rect(0, 0, i, i), i), 0);
    ASSERT_EQ(usermap::markDeleted(dir, "Uhome", 2), 0);
    // 0x0a marks a deleted record and 0 a live one. The length is passed because the string begins
    // with a zero byte, at which a plain literal would end. Deleting the same record again
    // succeeds and changes nothing.
    EXPECT_EQ(bytes("Uhome", "afg"), std::string("\0\x0a\0", 3));
    ASSERT_EQ(usermap::markDeleted(dir, "Uhome", 2), 0);
    EXPECT_EQ(bytes("Uhome", "afg"), std::string("\0\x0a\0", 3));
    EXPECT_EQ(lines("Uhome"), (std::vector<std::pair<int, int>>{{1, 1}, {3, 3}}));
    EXPECT_EQ(lines("Uhome", RecordFilter::Deleted), (std::vector<std::pair<int, int>>{{2, 2}}));
    ASSERT_EQ(usermap::markRestored(dir, "Uhome", 2), 0);
    EXPECT_EQ(bytes("Uhome", "afg"), std::string(3, '\0'));

    // Valid numbers run from 1 to the count, here 3, so both neighbours of the range are tried. A
    // layer without a summary gives a different code from a bad number in an existing layer.
    EXPECT_EQ(usermap::markDeleted(dir, "Uhome", 0), kStoreBadRecord);
    EXPECT_EQ(usermap::markDeleted(dir, "Uhome", 4), kStoreBadRecord);
    EXPECT_EQ(usermap::markDeleted(dir, "Usym", 1), kStoreSummaryError);
    // Without a flag file no record is in view: the records stay, as deleted ones.
    fs::remove(layerPath(dir, "Uhome", "afg"));
    // Record 1 is restored by name and gets 0; the flags of records 2 and 3, which nobody asked
    // for, are filled in as deleted.
    ASSERT_EQ(usermap::markRestored(dir, "Uhome", 1), 0);
    EXPECT_EQ(bytes("Uhome", "afg"), std::string("\0\x0a\x0a", 3));
}

TEST_F(StoreTest, PurgeRenumbersLiveLinesAndCompactsKeysAndHeights) {
    // The deleted record in the middle has the most points, 9 against 5 and 4. That way the purge
    // has to move a record and also to lower the largest point count.
    const auto r1 = rect(0, 0, 10, 10), r2 = ring(9, 50, 50), r3 = ring(4, 80, 80);
    int k = 0;
    for (const auto& r : {r1, r2, r3}) {
        ASSERT_EQ(addLine("cg12srf", r, ++k), 0);
        ASSERT_EQ(usermap::appendKeyRecord(dir, "cg12srf", k, "KEY" + std::to_string(k)), 0);
    }
    // Four bytes per record, holding 1, 2 and 3, so the check below can see that the second value
    // was the one dropped.
    writeBytes("cg12srf", "hgt", std::string("\x01\0\0\0\x02\0\0\0\x03\0\0\0", 12));
    ASSERT_EQ(usermap::markDeleted(dir, "cg12srf", 2), 0);

    ASSERT_EQ(usermap::purgeLayer(dir, "cg12srf", kGeometryLine), 0);
    std::string sum = bytes("cg12srf", "sum");
    EXPECT_EQ(i32At(sum, 52), 2);
    EXPECT_EQ(i32At(sum, 56), 5); // the 9-point record is gone
    EXPECT_EQ(bytes("cg12srf", "afg"), std::string(2, '\0'));
    // The old record 3 is now number 2 and still has style 3. Numbers held from before a purge are
    // therefore no longer valid after it.
    EXPECT_EQ(lines("cg12srf"), (std::vector<std::pair<int, int>>{{1, 1}, {2, 3}}));
    std::string lfp = bytes("cg12srf", "lfp");
    ASSERT_EQ(lfp.size(), 8u);
    EXPECT_EQ(i32At(lfp, 0), 0);
    // The second record follows directly on the first, at 12 + 5 * 16 = 92; in the old file the
    // 9-point record lay between them.
    EXPECT_EQ(i32At(lfp, 4), 12 + 5 * 16);
    LineRecordHeader h;
    std::vector<PlanePoint> pts;
    ASSERT_EQ(readLineRecord(dir, "cg12srf", 2, h, pts), 0);
    EXPECT_EQ(pts, r3);

    std::vector<KeyRecord> keys;
    ASSERT_EQ(readKeyRecords(dir, "cg12srf", keys), 0);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].keyText, "KEY1");
    EXPECT_EQ(keys[1].keyText, "KEY3");
    EXPECT_EQ(bytes("cg12srf", "hgt"), std::string("\x01\0\0\0\x03\0\0\0", 8));
    // No temporary file stays behind.
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"cg12srf.afg", "cg12srf.dbr", "cg12srf.hgt",
                                                     "cg12srf.lfp", "cg12srf.lin", "cg12srf.sum"}));
}

TEST_F(StoreTest, PurgeCompactsPointAndTextLayers) {
    for (int i = 1; i <= 3; ++i) {
        if (i == 1) {
            ASSERT_EQ(usermap::createLayerSummary(dir, "Usym", kGeometryPoint), 0);
            ASSERT_EQ(usermap::createLayerSummary(dir, "Utext", kGeometryText), 0);
        }
        ASSERT_EQ(usermap::appendPointRecord(dir, "Usym", symbol(i)), 0);
        ASSERT_EQ(usermap::appendTextRecord(dir, "Utext", text(i)), 0);
    }
    // Deleting the first record forces both others to move, so a purge that merely cut off the end
    // of the file would fail here.
    ASSERT_EQ(usermap::markDeleted(dir, "Usym", 1), 0);
    ASSERT_EQ(usermap::markDeleted(dir, "Utext", 1), 0);
    ASSERT_EQ(usermap::purgeLayer(dir, "Usym", kGeometryPoint), 0);
    ASSERT_EQ(usermap::purgeLayer(dir, "Utext", kGeometryText), 0);

    EXPECT_EQ(readLayerCount(dir, "Usym", kGeometryPoint), 2);
    EXPECT_EQ(readLayerCount(dir, "Utext", kGeometryText), 2);
    // Fixed sizes per record, 32 bytes for a point and 96 for a text, are what makes an offset
    // table unnecessary in these layers.
    EXPECT_EQ(bytes("Usym", "pnt").size(), 2u * 32);
    EXPECT_EQ(bytes("Utext", "tfg").size(), 2u * 96);
    PointRecord p;
    TextRecord t;
    ASSERT_EQ(readPointRecord(dir, "Usym", 1, p), 0);
    ASSERT_EQ(readTextRecord(dir, "Utext", 2, t), 0);
    EXPECT_EQ(p.symbolNumber, 2);
    EXPECT_EQ(t.text, text(3).text);
    EXPECT_EQ(bytes("Usym", "afg"), std::string(2, '\0'));
}

TEST_F(StoreTest, PurgingAWhollyDeletedLayerRemovesItAndTheNextInputRecreatesIt) {
    ASSERT_EQ(addLine("Usurf", rect(0, 0, 1, 1)), 0);
    ASSERT_EQ(addLine("Usurf", rect(0, 0, 2, 2)), 0);
    // Adds the key file, so that the purge must remove this companion too and not just the four
    // files of a line layer.
    ASSERT_EQ(usermap::appendKeyRecord(dir, "Usurf", 0, ""), 0);
    ASSERT_EQ(usermap::markDeleted(dir, "Usurf", 1), 0);
    ASSERT_EQ(usermap::markDeleted(dir, "Usurf", 2), 0);
    ASSERT_EQ(usermap::purgeLayer(dir, "Usurf", kGeometryLine), 0);
    EXPECT_TRUE(fileNames().empty());
    // The absence of the layer is what makes the next addLine create a new summary and start again
    // at record 1.
    EXPECT_EQ(usermap::layerExists(dir, "Usurf"), 0);
    // Purging a layer that does not exist is no failure.
    EXPECT_EQ(usermap::purgeLayer(dir, "Usurf", kGeometryLine), 0);

    ASSERT_EQ(addLine("Usurf", rect(0, 0, 3, 3), 5), 0);
    EXPECT_EQ(readLayerCount(dir, "Usurf", kGeometryLine), 1);
    EXPECT_EQ(lines("Usurf"), (std::vector<std::pair<int, int>>{{1, 5}}));
}

TEST_F(StoreTest, ReplaceLineRecordRewritesTheLayerWithTheNewPointCount) {
    const auto a = rect(0, 0, 10, 10), b = rect(20, 20, 30, 30), c = ring(4, 60, 60);
    ASSERT_EQ(addLine("Usurf", a, 1), 0);
    ASSERT_EQ(addLine("Usurf", b, 2), 0);
    ASSERT_EQ(addLine("Usurf", c, 3), 0);
    const auto nine = ring(9, 40, 40);
    // Going from 5 to 9 points makes record 2 longer by 64 bytes, so record 3 and its offset have
    // to move. The loop below reads all three back to show that the neighbours kept their points.
    ASSERT_EQ(usermap::replaceLineRecord(dir, "Usurf", 2, header(22, 6, nine), nine), 0);
    EXPECT_EQ(i32At(bytes("Usurf", "sum"), 56), 9);
    EXPECT_EQ(i32At(bytes("Usurf", "sum"), 52), 3);

    const std::vector<std::vector<PlanePoint>> want{a, nine, c};
    for (int i = 1; i <= 3; ++i) {
        LineRecordHeader h;
        std::vector<PlanePoint> pts;
        ASSERT_EQ(readLineRecord(dir, "Usurf", i, h, pts), 0) << i;
        EXPECT_EQ(pts, want[i - 1]) << i;
    }
    EXPECT_EQ(lines("Usurf"), (std::vector<std::pair<int, int>>{{1, 1}, {2, 22}, {3, 3}}));
    // Shrinking again keeps the largest point count as it is.
    const std::vector<PlanePoint> two{{1, 1}, {2, 2}};
    ASSERT_EQ(usermap::replaceLineRecord(dir, "Usurf", 2, header(9, 9, two), two), 0);
    // After a replacement this field is an upper bound: it says 9 although the largest record now
    // has 5 points. A purge computes it afresh from the records it keeps.
    EXPECT_EQ(i32At(bytes("Usurf", "sum"), 56), 9);
    // Three headers and 5 + 2 + 4 points make 36 + 176 = 212 bytes, so the space of the longer
    // record is really given back.
    EXPECT_EQ(bytes("Usurf", "lin").size(), 3u * 12 + (5 + 2 + 4) * 16);
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"Usurf.afg", "Usurf.lfp", "Usurf.lin", "Usurf.sum"}));

    EXPECT_EQ(usermap::replaceLineRecord(dir, "Usurf", 4, header(1, 1, two), two), kStoreBadRecord);
    EXPECT_EQ(usermap::replaceLineRecord(dir, "Usurf", 0, header(1, 1, two), two), kStoreBadRecord);
    // An existing layer with no records has no valid number at all, so even record 1 is refused.
    ASSERT_EQ(usermap::createLayerSummary(dir, "Uarrow", kGeometryLine), 0);
    EXPECT_EQ(usermap::replaceLineRecord(dir, "Uarrow", 1, header(1, 1, two), two), kStoreBadRecord);
}

TEST_F(StoreTest, ReplaceFixedRecordOverwritesOnlyThatRecord) {
    ASSERT_EQ(usermap::createLayerSummary(dir, "Usym", kGeometryPoint), 0);
    ASSERT_EQ(usermap::createLayerSummary(dir, "Utext", kGeometryText), 0);
    for (int i = 1; i <= 2; ++i) {
        ASSERT_EQ(usermap::appendPointRecord(dir, "Usym", symbol(i)), 0);
        ASSERT_EQ(usermap::appendTextRecord(dir, "Utext", text(i)), 0);
    }
    ASSERT_EQ(usermap::replaceFixedRecord(dir, "Usym", 2, symbol(9)), 0);
    ASSERT_EQ(usermap::replaceFixedRecord(dir, "Utext", 1, text(8)), 0);
    PointRecord p;
    TextRecord t;
    ASSERT_EQ(readPointRecord(dir, "Usym", 1, p), 0);
    EXPECT_EQ(p.symbolNumber, 1);
    ASSERT_EQ(readPointRecord(dir, "Usym", 2, p), 0);
    EXPECT_EQ(p.symbolNumber, 9);
    ASSERT_EQ(readTextRecord(dir, "Utext", 1, t), 0);
    EXPECT_EQ(t.text, text(8).text);
    ASSERT_EQ(readTextRecord(dir, "Utext", 2, t), 0);
    EXPECT_EQ(t.text, text(2).text);
    // Still 2 * 32 bytes: the record is overwritten in its place and nothing is appended.
    EXPECT_EQ(bytes("Usym", "pnt").size(), 64u);

    EXPECT_EQ(usermap::replaceFixedRecord(dir, "Usym", 3, symbol(1)), kStoreBadRecord);
    EXPECT_EQ(usermap::replaceFixedRecord(dir, "Utext", 0, text(1)), kStoreBadRecord);
    // A point record is not written into a text layer.
    EXPECT_EQ(usermap::replaceFixedRecord(dir, "Utext", 1, symbol(1)), kStoreBadRecord);
}

TEST_F(StoreTest, WritesBeyondTheCapacitiesAreRefused) {
    std::vector<PlanePoint> most(kUserLinePointCapacity);
    for (int i = 0; i < kUserLinePointCapacity; ++i) most[i] = {double(i), double(i % 7)};
    std::vector<PlanePoint> tooMany = most;
    tooMany.push_back({1, 1});
    // A record of exactly the capacity is accepted and one point more is refused, on append and on
    // replace alike. At the other end a single point is refused, though with the code for a bad
    // record.
    ASSERT_EQ(addLine("Uarrow", most), 0);
    auto before = snapshot();
    EXPECT_EQ(addLine("Uarrow", tooMany), kStoreCapacity);
    EXPECT_EQ(usermap::replaceLineRecord(dir, "Uarrow", 1, header(1, 1, tooMany), tooMany), kStoreCapacity);
    EXPECT_EQ(addLine("Uarrow", {{1, 1}}), kStoreBadRecord);
    EXPECT_EQ(snapshot(), before);

    // A full layer takes no further record.
    LayerBuffer full(kGeometryPoint);
    // Filling the buffer in memory and writing it once avoids an append per record, each with its
    // own flushed file changes.
    for (int i = 0; i < kUserLayerRecordCapacity; ++i) full.addPoint(symbol(1));
    ASSERT_EQ(full.write(dir, "Usym"), 0);
    EXPECT_EQ(usermap::appendPointRecord(dir, "Usym", symbol(2)), kStoreCapacity);
    EXPECT_EQ(readLayerCount(dir, "Usym", kGeometryPoint), kUserLayerRecordCapacity);
    // The first key of a layer whose objects have none yet lands beside the last object.
    ASSERT_EQ(usermap::appendKeyRecord(dir, "Usym", 7, "LAST"), 0);
    std::vector<KeyRecord> keys;
    ASSERT_EQ(readKeyRecords(dir, "Usym", keys), 0);
    ASSERT_EQ(keys.size(), static_cast<size_t>(kUserLayerRecordCapacity));
    EXPECT_EQ(keys.back().keyText, "LAST");
    EXPECT_EQ(keys.front().keyText, "");
    // The key file has reached the capacity through the padding above, so a further append is
    // refused although just one key was ever given.
    EXPECT_EQ(usermap::appendKeyRecord(dir, "Usym", 0, ""), kStoreCapacity);
    EXPECT_EQ(usermap::replaceKeyRecord(dir, "Usym", kUserLayerRecordCapacity + 1, 0, ""), kStoreBadRecord);

    // A layer of more records than a layer may hold is left alone by the purge.
    full.addPoint(symbol(1));
    // LayerBuffer::write does not enforce the capacity that the append enforces, which is how the
    // test gets a layer with one record too many.
    ASSERT_EQ(full.write(dir, "Usym"), 0);
    // After this deletion the remaining records would fit. The purge still refuses, so the total
    // before the purge is what counts, not the number of live records.
    ASSERT_EQ(usermap::markDeleted(dir, "Usym", 1), 0);
    before = snapshot();
    EXPECT_EQ(usermap::purgeLayer(dir, "Usym", kGeometryPoint), kStoreCapacity);
    EXPECT_EQ(snapshot(), before);
}

// A data file cut inside a counted record: every write that would build on it is refused,
// nothing changes and the complete records stay readable.
TEST_F(StoreTest, TruncatedLayerIsRefusedAndKeepsItsValidRecords) {
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(addLine("Usurf", rect(0, 0, i, i), i), 0);
    ASSERT_EQ(usermap::markDeleted(dir, "Usurf", 1), 0);
    std::string lin = bytes("Usurf", "lin");
    // The last record loses 20 of its 92 bytes: the header and three whole points are left of it,
    // while the summary goes on counting three records.
    writeBytes("Usurf", "lin", lin.substr(0, lin.size() - 20));
    ASSERT_EQ(usermap::createLayerSummary(dir, "Usym", kGeometryPoint), 0);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(usermap::appendPointRecord(dir, "Usym", symbol(i)), 0);
    // 80 bytes are two and a half point records of 32 bytes, against a count of three.
    writeBytes("Usym", "pnt", bytes("Usym", "pnt").substr(0, 80));
    const auto before = snapshot();

    const auto r = rect(0, 0, 9, 9);
    // Unlike bytes beyond the counted records, which an append may cut off, a short counted record
    // is lost data. Going on would either bury the damage under new records or drop the rest of
    // it, so the files must stay as they are.
    EXPECT_EQ(addLine("Usurf", r), kStoreInconsistent);
    EXPECT_EQ(usermap::purgeLayer(dir, "Usurf", kGeometryLine), kStoreInconsistent);
    EXPECT_EQ(usermap::replaceLineRecord(dir, "Usurf", 2, header(1, 1, r), r), kStoreInconsistent);
    EXPECT_EQ(usermap::appendPointRecord(dir, "Usym", symbol(4)), kStoreInconsistent);
    EXPECT_EQ(usermap::purgeLayer(dir, "Usym", kGeometryPoint), kStoreInconsistent);
    EXPECT_EQ(usermap::replaceFixedRecord(dir, "Usym", 3, symbol(5)), kStoreInconsistent);
    EXPECT_EQ(snapshot(), before);
    // Both intact records are delivered, the deleted one included, because the filter is All. The
    // cut third record is left out.
    EXPECT_EQ(lines("Usurf", RecordFilter::All), (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));

    // A missing data file is refused as well.
    fs::remove(layerPath(dir, "Usym", "pnt"));
    EXPECT_EQ(usermap::purgeLayer(dir, "Usym", kGeometryPoint), kStoreDataMissing);
    // The layer holds points, so asking for a text purge is answered as a bad request before the
    // missing data file matters.
    EXPECT_EQ(usermap::purgeLayer(dir, "Usym", kGeometryText), kStoreBadRecord);
    EXPECT_TRUE(fileExists(layerPath(dir, "Usym", "sum")));
}

// A corrupt point count inside "lin" stops every rewrite; the records before it stay readable.
TEST_F(StoreTest, CorruptLineHeaderStopsRewritesWithoutLoss) {
    // 30000 would run far beyond the end of the file and -1 is no count. 6 looks plausible by
    // itself, but the record would then reach 16 bytes into the third one.
    for (std::int16_t bad : {std::int16_t{30000}, std::int16_t{-1}, std::int16_t{6}}) {
        SCOPED_TRACE(bad);
        for (int i = 1; i <= 3; ++i) ASSERT_EQ(addLine("Usurf", rect(0, 0, i, i), i), 0);
        ASSERT_EQ(usermap::markDeleted(dir, "Usurf", 3), 0);
        std::string lin = bytes("Usurf", "lin");
        const size_t second = 12 + 5 * 16;
        // The count is a 16-bit value at offset 8 of the header, low byte first: 30000 is 0x7530
        // and is stored as 0x30, 0x75.
        lin[second + 8] = static_cast<char>(bad & 0xFF);
        lin[second + 9] = static_cast<char>((bad >> 8) & 0xFF);
        writeBytes("Usurf", "lin", lin);
        const auto before = snapshot();
        const auto r = rect(0, 0, 9, 9);
        EXPECT_EQ(usermap::purgeLayer(dir, "Usurf", kGeometryLine), kStoreInconsistent);
        EXPECT_EQ(usermap::replaceLineRecord(dir, "Usurf", 1, header(1, 1, r), r), kStoreInconsistent);
        EXPECT_EQ(snapshot(), before);
        // Reading stops at the bad record. The third one is undamaged, but its start can no longer
        // be derived from the record before it.
        EXPECT_EQ(lines("Usurf", RecordFilter::All), (std::vector<std::pair<int, int>>{{1, 1}}));
        fs::remove_all(dir);
        fs::create_directory(dir);
    }

    // A wrong offset in "lfp" of a whole "lin" is rebuilt from "lin" before anything builds on it.
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(addLine("Usurf", rect(0, 0, i, i), i), 0);
    const std::string goodLfp = bytes("Usurf", "lfp");
    std::string lfp = goodLfp;
    // Bytes 8 and 9 belong to the third offset. It becomes 0x7070 = 28784, far beyond the 276
    // bytes of the data file; the right value is 2 * 92 = 184.
    lfp[8] = static_cast<char>(0x70);
    lfp[9] = static_cast<char>(0x70);
    writeBytes("Usurf", "lfp", lfp);
    const auto r = rect(0, 0, 9, 9);
    ASSERT_EQ(usermap::markDeleted(dir, "Usurf", 1), 0);
    // A flag change does not use the offsets, yet it already puts them right, so the purge that
    // follows works on a sound table.
    EXPECT_EQ(bytes("Usurf", "lfp"), goodLfp);
    ASSERT_EQ(usermap::purgeLayer(dir, "Usurf", kGeometryLine), 0);
    LineRecordHeader h;
    std::vector<PlanePoint> pts;
    ASSERT_EQ(readLineRecord(dir, "Usurf", 2, h, pts), 0);
    EXPECT_EQ(pts, rect(0, 0, 3, 3));
    EXPECT_EQ(addLine("Usurf", r, 4), 0);
}

// What an append interrupted after some of its files leaves behind: bytes beyond the counted
// records (cut off by the next append) or a counted record without its flag (supplied as live).
TEST_F(StoreTest, LeftoversOfAnInterruptedAppendAreSettledByTheNextOne) {
    const auto a = rect(0, 0, 1, 1), b = rect(0, 0, 2, 2), c = ring(6, 5, 5);
    ASSERT_EQ(addLine("Usurf", a, 1), 0);
    ASSERT_EQ(addLine("Usurf", b, 2), 0);
    // 44 bytes are as much as a record of two points would take, and the offset table gets one
    // entry too many. If the append did not cut both back to the counted two records, the new one
    // would lie behind the rubbish and its offset in the fourth place.
    writeBytes("Usurf", "lin", bytes("Usurf", "lin") + std::string(44, '\x7f'));
    writeBytes("Usurf", "lfp", bytes("Usurf", "lfp") + std::string(4, '\x01'));
    ASSERT_EQ(addLine("Usurf", c, 3), 0);
    EXPECT_EQ(lines("Usurf"), (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}}));
    LineRecordHeader h;
    std::vector<PlanePoint> pts;
    ASSERT_EQ(readLineRecord(dir, "Usurf", 3, h, pts), 0);
    EXPECT_EQ(pts, c);

    // The summary counts record 3 but its flag never arrived (the order of an earlier version:
    // data, offset, summary, flag): the record was never saved completely. Neither the next
    // append, nor a purge, nor a flag change brings it into view.
    using Lines = std::vector<std::pair<int, int>>;
    // 0 is an append, 1 a purge and 2 a restore, each followed by the records expected then. After
    // the append number 3 belongs to the new line with style 4, not to the unfinished one with
    // style 3.
    const std::pair<int, Lines> cases[] = {
        {0, {{1, 1}, {2, 2}, {3, 4}}}, {1, {{1, 1}, {2, 2}}}, {2, {{1, 1}, {2, 2}}}};
    for (const auto& [op, expected] : cases) {
        SCOPED_TRACE(op);
        fs::remove_all(dir);
        fs::create_directory(dir);
        for (const auto& [pts, style] : {std::pair{a, 1}, std::pair{b, 2}, std::pair{c, 3}})
            ASSERT_EQ(addLine("Usurf", pts, style), 0);
        // Two flags for three counted records.
        writeBytes("Usurf", "afg", std::string(2, '\0'));
        if (op == 0) {
            EXPECT_EQ(addLine("Usurf", a, 4), 0);
        } else if (op == 1) {
            EXPECT_EQ(usermap::purgeLayer(dir, "Usurf", kGeometryLine), 0);
        } else {
            // The call itself is refused, but it has settled the layer first: record 3 no longer
            // exists when its number is checked.
            EXPECT_EQ(usermap::markRestored(dir, "Usurf", 3), kStoreBadRecord);
        }
        // The filter is All, so this also rules out that the unfinished record was kept as a
        // deleted one. The count in the summary must have gone down with it.
        EXPECT_EQ(lines("Usurf", RecordFilter::All), expected);
        EXPECT_EQ(readLayerCount(dir, "Usurf", kGeometryLine), static_cast<int>(expected.size()));
    }

    // The same for a point layer with a partial record at its end.
    ASSERT_EQ(usermap::createLayerSummary(dir, "Usym", kGeometryPoint), 0);
    ASSERT_EQ(usermap::appendPointRecord(dir, "Usym", symbol(1)), 0);
    // 10 bytes of a 32-byte record. Left in place they would shift the next record, and record 2
    // would be read from the wrong bytes.
    writeBytes("Usym", "pnt", bytes("Usym", "pnt") + std::string(10, '\x55'));
    ASSERT_EQ(usermap::appendPointRecord(dir, "Usym", symbol(2)), 0);
    PointRecord p;
    ASSERT_EQ(readPointRecord(dir, "Usym", 2, p), 0);
    EXPECT_EQ(p.symbolNumber, 2);
}

TEST_F(StoreTest, KeyRecordsStayAlignedWithTheirObjects) {
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(addLine("cg3arw", {{0, 0}, {double(i), 1}}, i), 0);
    EXPECT_EQ(usermap::replaceKeyRecord(dir, "cg3arw", 1, 0, "A"), kStoreFileError); // no "dbr" yet
    // The replace above was refused for want of the file; an append is what creates it.
    ASSERT_EQ(usermap::appendKeyRecord(dir, "cg3arw", 0, ""), 0);
    // Linking a key to object 3 extends "dbr" with an empty record for object 2.
    ASSERT_EQ(usermap::replaceKeyRecord(dir, "cg3arw", 3, 0, "K3"), 0);
    ASSERT_EQ(usermap::replaceKeyRecord(dir, "cg3arw", 1, 0, "K1"), 0);
    std::vector<KeyRecord> keys;
    ASSERT_EQ(readKeyRecords(dir, "cg3arw", keys), 0);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].keyText, "K1");
    EXPECT_EQ(keys[1].keyText, "");
    EXPECT_EQ(keys[2].keyText, "K3");
    // A partial record at the end of "dbr" would shift the next key.
    writeBytes("cg3arw", "dbr", bytes("cg3arw", "dbr") + "xyz");
    // There are already three keys for three objects, so K4 becomes a fourth record that belongs
    // to no object. The purge below relies on this surplus.
    ASSERT_EQ(usermap::appendKeyRecord(dir, "cg3arw", 0, "K4"), 0);
    ASSERT_EQ(readKeyRecords(dir, "cg3arw", keys), 0);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[3].keyText, "K4");
    // Key records beyond the layer's records are left out by the purge.
    ASSERT_EQ(usermap::markDeleted(dir, "cg3arw", 1), 0);
    ASSERT_EQ(usermap::purgeLayer(dir, "cg3arw", kGeometryLine), 0);
    ASSERT_EQ(readKeyRecords(dir, "cg3arw", keys), 0);
    ASSERT_EQ(keys.size(), 2u);
    // Object 1 went with its key K1, and the surplus K4 was dropped, so the keys of the old
    // objects 2 and 3 now stand first and second.
    EXPECT_EQ(keys[0].keyText, "");
    EXPECT_EQ(keys[1].keyText, "K3");
    // An input stopped between its object and its key: the next key still lands beside its
    // own object, the one before it has the empty key.
    ASSERT_EQ(addLine("cg3arw", {{0, 0}, {4, 1}}, 4), 0);
    ASSERT_EQ(addLine("cg3arw", {{0, 0}, {5, 1}}, 5), 0);
    ASSERT_EQ(addLine("cg3arw", {{0, 0}, {6, 1}}, 6), 0);
    ASSERT_EQ(usermap::appendKeyRecord(dir, "cg3arw", 0, "K6"), 0);
    ASSERT_EQ(readKeyRecords(dir, "cg3arw", keys), 0);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[3].keyText, "");
    EXPECT_EQ(keys[4].keyText, "K6");
}

// One way to leave the program. deletions is the number of noted deletions and is independent of
// the flags on disk, so a row can have deleted records without a note, or notes without a deleted
// record.
struct ExitCase {
    const char* name;
    int deletions;
    bool restored; // every deleted record restored before the exit
    int answer;
    int result;
    bool asked;
    bool purged;
};

class ExitPurgeTest : public StoreTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitPurgeTest, AsksOnlyAfterDeletionsAndPurgesOnYes) {
    const ExitCase& c = GetParam();
    // The purge question gets no directory as an argument; it works on the one handed over here.
    ASSERT_EQ(initUserMap(dir), 0);
    // Category 7 is the only one defined. cg8srf has a deleted record as well and serves as the
    // counter-check at the end.
    setCategoryNumberSource([] { return std::vector<int>{7}; });
    for (const char* layer : {"Usurf", "Uhome", "cg7srf", "cg8srf"}) {
        ASSERT_EQ(addLine(layer, rect(0, 0, 1, 1), 1), 0);
        ASSERT_EQ(addLine(layer, rect(0, 0, 2, 2), 2), 0);
        ASSERT_EQ(usermap::markDeleted(dir, layer, 1), 0);
        if (c.restored) {
            ASSERT_EQ(usermap::markRestored(dir, layer, 1), 0);
        }
    }
    // markDeleted works on the files and does not count. In the first row each layer has a deleted
    // record but no deletion was noted, and so nothing is asked.
    for (int i = 0; i < c.deletions; ++i) noteObjectDeleted();
    ScriptedUi ui;
    // The answer is supplied in every row, also where no box may appear; the number of messages
    // then shows whether it was asked for.
    ui.answerMessageBox(c.answer);
    EXPECT_EQ(confirmUserMapPurge(ui), c.result);
    ASSERT_EQ(ui.messages.size(), c.asked ? 1u : 0u);
    if (c.asked) {
        EXPECT_EQ(ui.messages[0].text, "削除されたユーザマップをファイルから抹消してよいですか");
        // The mask keeps the low bits, which select the buttons; other bits of kind may be set
        // without failing the check.
        EXPECT_EQ(ui.messages[0].kind & 0xF, kMbYesNo);
    }
    // Each layer starts with two records, one of them deleted, so a purge leaves one.
    const int expected = c.purged ? 1 : 2;
    if (c.restored) {
        EXPECT_EQ(readLayerCount(dir, "Usurf", kGeometryLine), 2);
    }
    for (const char* layer : {"Usurf", "Uhome", "cg7srf"})
        EXPECT_EQ(readLayerCount(dir, layer, kGeometryLine), expected) << layer;
    // Only the defined categories are purged.
    EXPECT_EQ(readLayerCount(dir, "cg8srf", kGeometryLine), 2);
}

INSTANTIATE_TEST_SUITE_P(Answers, ExitPurgeTest,
                         ::testing::Values(ExitCase{"NothingDeleted", 0, false, kIdYes, 0, false, false},
                                           ExitCase{"AllRestored", 2, true, kIdYes, 0, false, false},
                                           ExitCase{"AnsweredNo", 2, false, kIdNo, 0, true, false},
                                           ExitCase{"AnsweredYes", 1, false, kIdYes, 1, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A purge that cannot write its files is reported; the records stay flagged deleted.
TEST_F(StoreTest, AnExitPurgeThatCannotWriteSaysSo) {
    ASSERT_EQ(initUserMap(dir), 0);
    ASSERT_EQ(addLine("Usurf", rect(0, 0, 1, 1), 1), 0);
    ASSERT_EQ(addLine("Usurf", rect(0, 0, 2, 2), 2), 0);
    ASSERT_EQ(usermap::markDeleted(dir, "Usurf", 1), 0);
    noteObjectDeleted();
    ScriptedUi ui;
    ui.answerMessageBox(kIdYes);
    // The hook is set after the layer has been built, since it makes every file change fail from
    // here on, without a torn half. It is process-wide and must be taken off again before the
    // checks.
    setFileFaultHook([](FileChange, const std::string&) { return FileFault{false, false}; });
    const int rc = confirmUserMapPurge(ui);
    setFileFaultHook(nullptr);
    EXPECT_LT(rc, 0);
    // The question comes first and the error second. The count of 2 below shows that the failed
    // purge left the deleted record in the file.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.lastMessage(),
              "削除されたユーザマップを抹消できませんでした（ユーザマップのファイルに書き込めません）");
    EXPECT_EQ(readLayerCount(dir, "Usurf", kGeometryLine), 2);
}

TEST_F(StoreTest, InitialisationTakesTheUserMapDirectoryOnce) {
    const std::string path = (fs::path(dir) / "syspath.def").string();
    // The key is written with blanks around the equals sign, and the directory must still come out
    // without them.
    ASSERT_EQ(writeFileAtomically(path, "MAPPATH=.\nusrmap = " + dir + "/maps\n"), 0);
    ASSERT_EQ(readSystemPaths(path), 0);
    ASSERT_EQ(initUserMap(), 0);
    EXPECT_EQ(userMapDirectory(), dir + "/maps");
    EXPECT_EQ(userMapBuffers().points[2].size(), static_cast<size_t>(kUserLinePointCapacity));
    EXPECT_EQ(userMapBuffers().flags[1].size(), static_cast<size_t>(kUserLayerRecordCapacity));
    noteObjectDeleted();
    // The second call is refused while the module is in use. The deletion noted before it is
    // cleared by the release, so a later session does not ask about it.
    EXPECT_EQ(initUserMap(), -1);
    releaseUserMap();
    EXPECT_FALSE(userMapInitialised());
    EXPECT_EQ(deletedObjectCount(), 0);
    // The paths read from the file outlive releaseUserMap and need their own reset. Without a
    // configured directory the current one is used.
    resetSystemPaths();
    ASSERT_EQ(initUserMap(), 0);
    EXPECT_EQ(userMapDirectory(), ".");
}

TEST_F(StoreTest, FindsTheFirstLiveShapeOrBuildingInViewThatContainsThePoint) {
    ASSERT_EQ(initUserMap(dir), 0);
    setWindow(0, 0, 100, 100);
    ASSERT_EQ(addLine("Usurf", rect(10, 10, 30, 30), 1), 0);
    ASSERT_EQ(addLine("Usurf", rect(5, 5, 40, 40), 2), 0);
    ASSERT_EQ(addLine("Usurf", rect(0, 0, 50, 50), 3), 0);
    // Record 1 contains the first point too, but it is deleted. Records 2 and 3 both contain it,
    // and the lower number wins; (45, 45) lies outside record 2 and so gives 3.
    ASSERT_EQ(usermap::markDeleted(dir, "Usurf", 1), 0);
    LineRecordHeader h;
    std::vector<PlanePoint> pts;
    EXPECT_EQ(findUserShapeAt({20, 20}, h, pts), 2);
    EXPECT_EQ(h.first, 2);
    EXPECT_EQ(pts, rect(5, 5, 40, 40));
    EXPECT_EQ(findUserShapeAt({45, 45}, h, pts), 3);
    EXPECT_EQ(findUserShapeAt({70, 70}, h, pts), -1);

    ASSERT_EQ(addLine("Uhome", rect(200, 200, 210, 210), 1), 0);
    // A miss is 0 here but -1 in the shape checks, so a caller must not test both functions the
    // same way.
    EXPECT_EQ(findUserBuildingAt({205, 205}, h, pts), 0); // outside the view
    setWindow(150, 150, 250, 250);
    EXPECT_EQ(findUserBuildingAt({205, 205}, h, pts), 1);
    EXPECT_EQ(pts, rect(200, 200, 210, 210));
    // The point still lies in shapes 2 and 3, but these have left the window, and what is out of
    // view is not found.
    EXPECT_EQ(findUserShapeAt({20, 20}, h, pts), -1);
}

} // namespace
} // namespace solvane
