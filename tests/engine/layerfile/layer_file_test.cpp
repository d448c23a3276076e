/*
 * Checks layers that are stored as a set of files with one extension each, working in a fresh
 * temporary directory. Tests build a layer either by creating a summary and appending records or
 * in one go through LayerBuffer, then read it back by record number or through a visitor. Several
 * of them damage the bytes in between. Summary, flag, offset and record files depend on each
 * other, so exact sizes and bytes are checked as well as decoded values. Record numbers start at
 * 1, and failures are reported as negative codes.
 */
#include "engine/layerfile/layer_file.h"

#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace solvane {
namespace {

namespace fs = std::filesystem;

class LayerFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "layerfile_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer, and the name is only valid for use after the call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // A file that cannot be read yields a marker text instead of an empty optional, so a
    // comparison with expected content fails with a readable message.
    std::string bytes(const std::string& layer, const std::string& ext) {
        return readWholeFile(layerPath(dir, layer, ext)).value_or("<missing>");
    }
    // Replaces the whole file, which lets a test read a layer file, change some bytes and put it
    // back.
    void writeBytes(const std::string& layer, const std::string& ext, const std::string& content) {
        ASSERT_EQ(writeFileAtomically(layerPath(dir, layer, ext), content), 0);
    }

    // Returns the numbers of the delivered records in reading order; despite the name, another
    // filter can be passed. The visitor returns true to go on to the next record. The reader's
    // return code is handed out only when rc is given, because an empty list alone does not tell
    // an empty layer from a failed read.
    std::vector<int> liveLines(const std::string& layer, RecordFilter filter = RecordFilter::Live,
                               int minPoints = 1, int* rc = nullptr) {
        std::vector<int> seen;
        int r = readLineLayer(
            dir, layer, filter,
            [&](int n, std::int8_t, const LineRecordHeader&, const PlanePoint*) {
                seen.push_back(n);
                return true;
            },
            {}, minPoints);
        if (rc) *rc = r;
        return seen;
    }

    std::string dir;
};

PointRecord point(int code, double x, double y) {
    PointRecord r;
    r.first = 1;
    r.second = code;
    r.x = x;
    r.y = y;
    r.angle = 30.0f;
    r.symbolNumber = 4;
    return r;
}

TEST_F(LayerFileTest, FirstShapeCreatesTheExactFileSet) {
    EXPECT_EQ(layerExists(dir, "Usurf"), 0);
    ASSERT_EQ(createLayerSummaryUnchecked(dir, "Usurf", kGeometryLine), 0);
    std::vector<PlanePoint> rect{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}};
    // The third header field is the point count and has to match the points passed in; here it is
    // 5.
    LineRecordHeader h{23, 4, 5, 0};
    ASSERT_EQ(appendLineRecordUnchecked(dir, "Usurf", h, rect), 0);

    EXPECT_EQ(layerExists(dir, "Usurf"), 1);
    std::string sum = bytes("Usurf", "sum");
    ASSERT_EQ(sum.size(), 80u);
    EXPECT_EQ(sum[0], 2);
    EXPECT_EQ(sum[2], 9);
    LayerSummary s = decodeSummary(sum);
    EXPECT_EQ(s.lineCount, 1);
    EXPECT_EQ(s.maxPointCount, 5);
    // A line record is a 12-byte header plus 16 bytes for each point, two doubles. Five points
    // make 92 bytes.
    EXPECT_EQ(bytes("Usurf", "lin").size(), 12u + 5 * 16);
    // The offset file has one 4-byte entry for each record, and the first record starts at 0. The
    // flag file has one byte for each record, 0 for a new one.
    EXPECT_EQ(bytes("Usurf", "lfp"), std::string(4, '\0'));
    EXPECT_EQ(bytes("Usurf", "afg"), std::string(1, '\0'));

    // Seven points against the five before give records of different lengths, so the position of a
    // record cannot be computed from its number. The second one starts at byte 92.
    std::vector<PlanePoint> tri{{1, 1}, {2, 1}, {1, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};
    ASSERT_EQ(appendLineRecordUnchecked(dir, "Usurf", LineRecordHeader{1, 7, 7, 0}, tri), 0);
    EXPECT_EQ(readLayerCount(dir, "Usurf", kGeometryLine), 2);
    EXPECT_EQ(readLayerCount(dir, "Usurf", kGeometryPoint), 0);

    // The second record is found through its offset in "lfp".
    LineRecordHeader got;
    std::vector<PlanePoint> pts;
    ASSERT_EQ(readLineRecord(dir, "Usurf", 2, got, pts), 0);
    EXPECT_EQ(got.second, 7);
    ASSERT_EQ(pts.size(), 7u);
    EXPECT_EQ(pts[1], (PlanePoint{2, 1}));
    EXPECT_EQ(readLineRecord(dir, "Usurf", 3, got, pts), -2);

    // Appending needs a summary.
    EXPECT_EQ(appendLineRecordUnchecked(dir, "Nothing", h, rect), -6);
    // The header announces 9 points but only 5 are given, so the append is refused.
    EXPECT_EQ(appendLineRecordUnchecked(dir, "Usurf", LineRecordHeader{0, 0, 9, 0}, rect), -2);
}

TEST_F(LayerFileTest, FlagsSelectLiveOrDeletedRecords) {
    ASSERT_EQ(createLayerSummaryUnchecked(dir, "Usym", kGeometryPoint), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(appendPointRecordUnchecked(dir, "Usym", point(5000 + i, i, -i)), 0);
    // Flag 12 counts as deleted and flag 5 as live: a value other than zero does not by itself
    // mean deleted.
    ASSERT_EQ(setDeletionFlag(dir, "Usym", 2, 12), 0);
    ASSERT_EQ(setDeletionFlag(dir, "Usym", 3, 5), 0);

    auto collect = [&](RecordFilter f) {
        std::vector<int> codes;
        EXPECT_EQ(readPointLayer(dir, "Usym", f,
                                 [&](int, std::int8_t, const PointRecord& r) {
                                     codes.push_back(r.second);
                                     return true;
                                 }),
                  0);
        return codes;
    };
    EXPECT_EQ(collect(RecordFilter::Live), (std::vector<int>{5000, 5002}));
    EXPECT_EQ(collect(RecordFilter::Deleted), (std::vector<int>{5001}));

    PointRecord r;
    // Reading by number ignores neither position nor order: record 3 is the third one appended,
    // with i = 2, hence x = 2 and y = -2.
    ASSERT_EQ(readPointRecord(dir, "Usym", 3, r), 0);
    EXPECT_EQ(r.x, 2.0);
    EXPECT_EQ(r.y, -2.0);
    EXPECT_EQ(r.angle, 30.0f);
    EXPECT_EQ(r.symbolNumber, 4);
}

TEST_F(LayerFileTest, DeletingAndRestoringFollowTheTenRule) {
    struct Case {
        std::int8_t start;
        bool del;
        std::int8_t expected;
    };
    // Deleting adds 10 to a flag below 10, and restoring takes 10 off a flag of 10 or more;
    // otherwise the flag stays as it is. The original value therefore survives the round trip: 9
    // becomes 19 when deleted, and 12 becomes 2 when restored.
    const Case cases[] = {{0, true, 10}, {12, true, 12}, {12, false, 2}, {5, false, 5}, {9, true, 19}};
    ASSERT_EQ(createLayerSummaryUnchecked(dir, "L", kGeometryPoint), 0);
    ASSERT_EQ(appendPointRecordUnchecked(dir, "L", point(1, 0, 0)), 0);
    ASSERT_EQ(appendPointRecordUnchecked(dir, "L", point(1, 0, 0)), 0);
    for (const Case& c : cases) {
        ASSERT_EQ(setDeletionFlag(dir, "L", 2, c.start), 0);
        ASSERT_EQ(c.del ? markDeletedUnchecked(dir, "L", 2) : markRestoredUnchecked(dir, "L", 2), 0);
        EXPECT_EQ(bytes("L", "afg")[1], c.expected) << int(c.start) << (c.del ? " deleted" : " restored");
        // Record 2 owns byte 1 of the flag file, and the byte of its neighbour must stay
        // untouched.
        EXPECT_EQ(bytes("L", "afg")[0], 0);
    }
    // The layer has two records, so 3 is past the end, and 0 is invalid because numbering starts
    // at 1.
    EXPECT_EQ(markDeletedUnchecked(dir, "L", 3), -2);
    EXPECT_EQ(markDeletedUnchecked(dir, "L", 0), -2);
    EXPECT_EQ(markDeletedUnchecked(dir, "Missing", 1), -1);
}

TEST_F(LayerFileTest, LineLayerWithoutPointsIsEmpty) {
    LayerBuffer b(kGeometryLine);
    PlanePoint p[2] = {{0, 0}, {1, 1}};
    b.addLine({1, 2101, 0, 0}, p, 2);
    ASSERT_EQ(b.write(dir, "Sin1Lin"), 0);
    EXPECT_EQ(liveLines("Sin1Lin"), (std::vector<int>{1}));
    EXPECT_TRUE(liveLines("Sin1Lin", RecordFilter::Live, 3).empty()); // a reader needing 3 points

    std::string sum = bytes("Sin1Lin", "sum");
    LayerSummary s = decodeSummary(sum);
    // The line record itself is still in place; a largest point count of 0 in the summary is
    // enough for the reader to deliver nothing.
    s.maxPointCount = 0;
    writeBytes("Sin1Lin", "sum", encodeSummary(s));
    EXPECT_TRUE(liveLines("Sin1Lin").empty());
}

TEST_F(LayerFileTest, MissingFilesGiveTheirCodes) {
    LayerBuffer b(kGeometryLine);
    PlanePoint p[2] = {{0, 0}, {1, 1}};
    b.addLine({1, 2101, 0, 0}, p, 2);
    ASSERT_EQ(b.write(dir, "A"), 0);
    int rc = 0;
    liveLines("Missing", RecordFilter::Live, 1, &rc);
    EXPECT_EQ(rc, -1);
    // The removals are cumulative and show the order of the checks. With only the line file gone
    // the code is -4; once the flag file is missing too, it is -3, so flags are looked at before
    // lines. A bad summary comes ahead of both with -1.
    fs::remove(layerPath(dir, "A", "lin"));
    liveLines("A", RecordFilter::Live, 1, &rc);
    EXPECT_EQ(rc, -4);
    fs::remove(layerPath(dir, "A", "afg"));
    liveLines("A", RecordFilter::Live, 1, &rc);
    EXPECT_EQ(rc, -3);
    writeBytes("A", "sum", std::string(40, '\0')); // short summary
    // Existence depends on the summary file being there, not on its content, so a summary cut to
    // 40 of its 80 bytes still counts as a layer, though one with no records.
    EXPECT_EQ(layerExists(dir, "A"), 1);
    EXPECT_EQ(readLayerCount(dir, "A", kGeometryLine), 0);
    liveLines("A", RecordFilter::Live, 1, &rc);
    EXPECT_EQ(rc, -1);
}

// Corrupt files: the reader delivers the complete, valid records and stops.
TEST_F(LayerFileTest, CorruptLineLayersAreReadUpToTheFirstBadRecord) {
    // Writes four identical lines of three points, replacing the files damaged by the step before,
    // so each kind of damage is examined by itself.
    auto build = [&] {
        LayerBuffer b(kGeometryLine);
        std::vector<PlanePoint> pts{{0, 0}, {1, 0}, {1, 1}};
        for (int i = 0; i < 4; ++i) b.addLine({i, 2101, 0, 0}, pts);
        ASSERT_EQ(b.write(dir, "C"), 0);
    };
    // With three points a record is 60 bytes long, so record n starts at (n - 1) * 60.
    const size_t rec = 12 + 3 * 16;

    build(); // "lin" cut inside the third record
    // The cut is at byte 140. Record 3 starts at 120, so its 12-byte header is complete but only 8
    // of its 48 point bytes are left.
    writeBytes("C", "lin", bytes("C", "lin").substr(0, 2 * rec + 20));
    EXPECT_EQ(liveLines("C"), (std::vector<int>{1, 2}));

    build(); // the summary claims more records than there are flags
    LayerSummary s = decodeSummary(bytes("C", "sum"));
    s.lineCount = 1000000;
    writeBytes("C", "sum", encodeSummary(s));
    writeBytes("C", "afg", std::string(3, '\0'));
    // Four line records exist, but only three flags do, so the flag file sets the limit and not
    // the summary's count of a million.
    EXPECT_EQ(liveLines("C"), (std::vector<int>{1, 2, 3}));

    build(); // a point count above the summary's largest, then a negative one
    for (short bad : {short(4), short(-1)}) {
        std::string lin = bytes("C", "lin");
        // Bytes 8 and 9 of a record header hold the point count, low byte first; at rec + 8 they
        // belong to record 2. The second pass overwrites the same two bytes, so no rebuild is
        // needed between the two values. Records 3 and 4 are intact but are not delivered, because
        // reading stops at the bad one.
        lin[rec + 8] = static_cast<char>(bad & 0xFF);
        lin[rec + 9] = static_cast<char>((bad >> 8) & 0xFF);
        writeBytes("C", "lin", lin);
        EXPECT_EQ(liveLines("C"), (std::vector<int>{1})) << bad;
    }

    build(); // a reader's own capacity caps the records
    std::vector<int> seen;
    readLineLayer(
        dir, "C", RecordFilter::All,
        [&](int n, std::int8_t, const LineRecordHeader&, const PlanePoint*) {
            seen.push_back(n);
            return n < 3; // and a visitor can stop early
        },
        LayerReadLimits{2, 356});
    // The visitor notes a number before it decides, so it would have added 3 before stopping. The
    // list ends at 2 because of the limit of two records.
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST_F(LayerFileTest, TruncatedFixedRecordsAreCut) {
    LayerBuffer b(kGeometryText);
    TextRecord t;
    t.second = 8110;
    for (int i = 0; i < 3; ++i) b.addText(t);
    ASSERT_EQ(b.write(dir, "T"), 0);
    // A text record is 96 bytes, so 242 bytes hold two whole records and 50 bytes of the third.
    // The reader drops the incomplete one and still returns 0, while asking for record 3 directly
    // gives -2.
    writeBytes("T", "tfg", bytes("T", "tfg").substr(0, 96 * 2 + 50));
    int n = 0;
    EXPECT_EQ(readTextLayer(dir, "T", RecordFilter::Live,
                            [&](int, std::int8_t, const TextRecord&) {
                                ++n;
                                return true;
                            }),
              0);
    EXPECT_EQ(n, 2);
    TextRecord r;
    EXPECT_EQ(readTextRecord(dir, "T", 3, r), -2);
}

TEST_F(LayerFileTest, TextRecordLayoutAndCutAtCharacterBoundary) {
    TextRecord t;
    t.first = 7;
    t.second = 8121;
    // The numbers here are exact in binary, so the decoded values can be compared for equality
    // without a tolerance.
    t.x = -6000.5;
    t.y = -35000.25;
    t.textKind = 1;
    t.direction = 1;
    t.angle = 12.5f;
    t.lineNumber = 2;
    t.height = 5.0f;
    t.width = 4.0f;
    t.spacing = 0.5f;
    // 46 single bytes then a two-byte character: it does not fit into 47 bytes and is dropped.
    t.text = std::string(46, 'a') + "\x93\xfa";
    std::string enc = encodeTextRecord(t);
    ASSERT_EQ(enc.size(), 96u);
    EXPECT_EQ(enc[24], 1);
    EXPECT_EQ(enc[26], 1);
    EXPECT_EQ(enc[32], 2);
    // The text starts at byte 48. The 47th byte of the field is zero instead of the first half of
    // the two-byte character, so a reader does not meet a split character.
    EXPECT_EQ(enc.substr(48, 47), std::string(46, 'a') + '\0');
    TextRecord back = decodeTextRecord(enc);
    EXPECT_EQ(back.text, std::string(46, 'a'));
    EXPECT_EQ(back.x, t.x);
    EXPECT_EQ(back.y, t.y);
    EXPECT_EQ(back.angle, t.angle);
    EXPECT_EQ(back.spacing, t.spacing);

    // Three bytes would end in the middle of the second character, so the cut falls back to two
    // bytes.
    EXPECT_EQ(cutCp932("\x93\xfa\x89\x65", 3), "\x93\xfa");
    EXPECT_EQ(cutCp932("ab\x93", 10), "ab"); // a lone lead byte at the end is dropped
}

// The bulk writer and the appending writers produce identical files.
TEST_F(LayerFileTest, BulkWriterMatchesAppends) {
    std::vector<PlanePoint> a{{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    std::vector<PlanePoint> c{{5, 5}, {6, 6}};
    LayerBuffer b(kGeometryLine);
    // The header is passed with a point count of 0, while the append below states 4. The files
    // still have to match, so addLine must take the count from the points.
    b.addLine({1, 3001, 0, 0}, a);
    b.addLine({2, 3002, 0, 0}, c);
    ASSERT_EQ(b.write(dir, "Bulk"), 0);
    ASSERT_EQ(createLayerSummaryUnchecked(dir, "One", kGeometryLine), 0);
    ASSERT_EQ(appendLineRecordUnchecked(dir, "One", {1, 3001, 4, 0}, a), 0);
    ASSERT_EQ(appendLineRecordUnchecked(dir, "One", {2, 3002, 2, 0}, c), 0);
    for (const char* ext : {"sum", "afg", "lin", "lfp"})
        EXPECT_EQ(bytes("Bulk", ext), bytes("One", ext)) << ext;

    LayerBuffer t(kGeometryText);
    TextRecord tr;
    tr.text = "\x8b\xe6"; // 区
    t.addText(tr);
    ASSERT_EQ(t.write(dir, "BulkT"), 0);
    ASSERT_EQ(createLayerSummaryUnchecked(dir, "OneT", kGeometryText), 0);
    ASSERT_EQ(appendTextRecordUnchecked(dir, "OneT", tr), 0);
    for (const char* ext : {"sum", "afg", "tfg"}) EXPECT_EQ(bytes("BulkT", ext), bytes("OneT", ext)) << ext;
}

TEST_F(LayerFileTest, WholeAreaLayersHaveNoFlags) {
    LayerBuffer b(kGeometryLine);
    std::vector<PlanePoint> pts{{0, 0}, {100, 0}};
    b.addLine({0, 1101, 0, 0}, pts);
    b.addLine({0, 1103, 0, 0}, pts);
    // Without flags no flag file is written, and the ordinary line reader would miss it, as the -3
    // above shows. readWholeAreaLines reads such a layer and calls a visitor of the same form.
    ASSERT_EQ(b.write(dir, "kutown", /*withFlags=*/false), 0);
    EXPECT_FALSE(fileExists(layerPath(dir, "kutown", "afg")));
    int n = 0;
    EXPECT_EQ(readWholeAreaLines(dir, "kutown",
                                 [&](int, std::int8_t, const LineRecordHeader&, const PlanePoint* p) {
                                     EXPECT_EQ(p[1].x, 100.0);
                                     ++n;
                                     return true;
                                 }),
              0);
    EXPECT_EQ(n, 2);

    std::vector<NameRecord> names{{-9000, -36000, "\x90\x7a\x93\x63\x8b\xe6"}, {1, 2, "\x8d\x60\x8b\xe6"}};
    ASSERT_EQ(writeNameLayer(dir, "kuname", names), 0);
    // Name records have a fixed length of 80 bytes, so two make 160. They are counted in the
    // summary's text count.
    EXPECT_EQ(bytes("kuname", "txt").size(), 160u);
    EXPECT_EQ(decodeSummary(bytes("kuname", "sum")).textCount, 2);
    std::vector<NameRecord> back;
    ASSERT_EQ(readNameRecords(dir, "kuname", back), 0);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].x, -9000.0);
    EXPECT_EQ(back[1].name, names[1].name);
}

TEST_F(LayerFileTest, KeyRecords) {
    // Key records need no summary beforehand; the first append creates the file. A record is 48
    // bytes, and one with an empty key still takes its place, so later records keep their
    // position.
    ASSERT_EQ(appendKeyRecordUnchecked(dir, "cg12srf", 0, ""), 0);
    ASSERT_EQ(appendKeyRecordUnchecked(dir, "cg12srf", 3, "K-001"), 0);
    EXPECT_EQ(bytes("cg12srf", "dbr").size(), 96u);
    std::vector<KeyRecord> keys;
    ASSERT_EQ(readKeyRecords(dir, "cg12srf", keys), 0);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].keyText, "");
    EXPECT_EQ(keys[1].keyNumber, 3);
    EXPECT_EQ(keys[1].keyText, "K-001");
}

} // namespace
} // namespace solvane
