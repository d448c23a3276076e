/*
 * Draws on an EmfDevice, takes the finished metafile as bytes and checks the records in it. The
 * bytes from finish() go through parse(), which cuts them into Records; the tests then compare
 * record types in order or read 32-bit fields at byte offsets. checkObjectUse() instead replays
 * the create, select and delete records to follow the life of the handles. The last test covers
 * the file output and what happens to drawing after it.
 */
#include "platform/emf/emf_device.h"

#include "platform/binio.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace solvane {
namespace {

// Offsets into body are 8 less than offsets from the start of the record, because type and size
// are already taken off. The header's signature, at byte 40 of the record, is therefore read at
// 32.
struct Record {
    std::uint32_t type = 0;
    std::string body; // the bytes after type and size
    // A fresh reader for each call keeps no position, so fields can be read in any order. The
    // argument is a byte offset, not a field index.
    std::uint32_t u32(size_t at) const {
        ByteReader r(body);
        r.seek(at);
        return r.u32();
    }
    std::int32_t i32(size_t at) const { return static_cast<std::int32_t>(u32(at)); }
};

// Splits a metafile into its records, checking the framing on the way.
std::vector<Record> parse(const std::string& emf) {
    std::vector<Record> out;
    ByteReader r(emf);
    while (r.remaining() > 0) {
        Record rec;
        rec.type = r.u32();
        // The size counts its own 8 bytes of type and size as well: a record of size 20 has a
        // 12-byte body.
        std::uint32_t size = r.u32();
        EXPECT_GE(size, 8u);
        EXPECT_EQ(size % 4, 0u) << "record " << out.size();
        // Testing size < 8 first matters because the subtraction is unsigned and would wrap to a
        // huge length. After a bad size the start of the next record is unknown, so the loop gives
        // up instead of going on.
        if (size < 8 || size - 8 > r.remaining()) {
            ADD_FAILURE() << "record " << out.size() << " runs past the end";
            break;
        }
        rec.body.resize(size - 8);
        r.bytes(rec.body.data(), size - 8);
        out.push_back(std::move(rec));
    }
    return out;
}

std::vector<std::uint32_t> types(const std::vector<Record>& records) {
    std::vector<std::uint32_t> t;
    for (const Record& r : records) t.push_back(r.type);
    return t;
}

// Plays the object records back against a handle table of the header's size: every object is
// created in a free slot, selected only while it exists, and deleted only when not selected.
void checkObjectUse(const std::vector<Record>& records) {
    // Expects at least the header record. The handle count is the low 16 bits of this word, hence
    // the mask. Slot 0 stands for the metafile itself, so with a count of 3 the usable slots are 1
    // and 2.
    const std::uint32_t handles = records[0].u32(48) & 0xFFFF;
    std::set<std::uint32_t> live;
    // 0 means nothing selected yet; it cannot clash with a created object, whose slot must be
    // above 0.
    std::uint32_t pen = 0, brush = 0;
    std::map<std::uint32_t, bool> isPen;
    for (const Record& r : records) {
        if (r.type == kEmrCreatePen || r.type == kEmrCreateBrushIndirect ||
            r.type == kEmrCreateDibPatternBrushPt) {
            std::uint32_t h = r.u32(0);
            EXPECT_TRUE(h > 0 && h < handles) << h;
            EXPECT_FALSE(live.count(h)) << "slot " << h << " created twice";
            live.insert(h);
            // The kind is recorded per slot and overwritten on the next creation, so a slot may
            // hold a pen first and a brush later.
            isPen[h] = r.type == kEmrCreatePen;
        } else if (r.type == kEmrSelectObject) {
            std::uint32_t h = r.u32(0);
            // The high bit marks a stock object, which exists without a creation record and so
            // skips the live check. Selecting one still replaces the current pen or brush, which
            // frees the old object for deletion.
            if (h & 0x80000000u) {
                (h == kEmfStockNullPen ? pen : brush) = h;
                continue;
            }
            EXPECT_TRUE(live.count(h)) << "selects missing object " << h;
            (isPen[h] ? pen : brush) = h;
        } else if (r.type == kEmrDeleteObject) {
            std::uint32_t h = r.u32(0);
            EXPECT_TRUE(live.count(h));
            EXPECT_NE(h, pen);
            EXPECT_NE(h, brush);
            // From here the slot counts as free, and a later creation may take it again.
            live.erase(h);
        }
    }
}

TEST(EmfDevice, EmptyMetafileHasAConsistentHeaderAndEnd) {
    EmfDevice d(800, 600, 211.67, 158.75);
    const std::string emf = d.finish();
    std::vector<Record> rec = parse(emf);
    // Stops the test here if the header or end record is missing, since front() and back() are
    // used below.
    ASSERT_GE(rec.size(), 2u);
    const Record& h = rec.front();
    EXPECT_EQ(h.type, kEmrHeader);
    EXPECT_EQ(h.i32(0), 0) << "empty bounds";
    // Bounds include their right and bottom edges, so 0,0,0,0 would be one pixel; -1 is what makes
    // them empty.
    EXPECT_EQ(h.i32(8), -1);
    EXPECT_EQ(h.i32(12), -1);
    EXPECT_EQ(h.i32(16 + 8), 21167); // frame in 0.01 mm
    EXPECT_EQ(h.i32(16 + 12), 15875);
    EXPECT_EQ(h.u32(32), kEmfSignature);
    EXPECT_EQ(h.u32(36), kEmfVersion);
    // Size and record count sit in the first record but are known only once the last is written,
    // so they are compared with the finished bytes.
    EXPECT_EQ(h.u32(40), emf.size());
    EXPECT_EQ(h.u32(44), rec.size());
    EXPECT_EQ(h.i32(64), 800); // reference device in pixels and millimetres
    EXPECT_EQ(h.i32(68), 600);
    // Whole millimetres are rounded, 211.67 to 212 and 158.75 to 159; the micrometre field further
    // on keeps the fraction.
    EXPECT_EQ(h.i32(72), 212);
    EXPECT_EQ(h.i32(76), 159);
    EXPECT_EQ(h.i32(92), 211670); // micrometres
    // Description "Solvane" in UTF-16, then two NULs.
    const std::uint32_t chars = h.u32(52), offset = h.u32(56);
    EXPECT_EQ(chars, 9u);
    ASSERT_LE(offset + 2 * chars, emf.size());
    std::string text;
    // Takes the low byte of each little-endian UTF-16 unit, which is enough for ASCII text.
    for (std::uint32_t i = 0; i < chars; ++i) text.push_back(emf[offset + 2 * i]);
    EXPECT_EQ(text, std::string("Solvane\0\0", 9));
    EXPECT_EQ(rec.back().type, kEmrEof);
    // The end record closes with its own size: 8 bytes of type and size plus three 4-byte fields
    // make 20.
    EXPECT_EQ(rec.back().u32(8), 20u);
    EXPECT_EQ(d.recordCount(), static_cast<int>(rec.size()));
}

TEST(EmfDevice, ShapesCarryTheirPensBrushesAndBounds) {
    EmfDevice d(800, 600, 200, 150);
    d.setPen(Pen{PenStyle::DashDot, 1, {255, 0, 0}});
    d.setBrush(Brush{BrushStyle::Hatch, {0, 0, 255}, HatchStyle::Cross});
    d.setBackgroundTransparent(true);
    const DevicePoint tri[] = {{10, 20}, {110, 20}, {60, 90}};
    d.polygon(tri, 3);
    const DevicePoint line[] = {{5, 500}, {700, 550}};
    d.polyline(line, 2);
    std::vector<Record> rec = parse(d.finish());
    // The pen and brush are set before the background mode, yet their creation records come after
    // it: objects are written when the first figure needs them. The polyline adds no selection, as
    // the pen has not changed.
    const std::vector<std::uint32_t> expected = {
        kEmrHeader,       kEmrSetPolyFillMode,     kEmrSetBkMode,    kEmrSetBkMode, kEmrCreatePen,
        kEmrSelectObject, kEmrCreateBrushIndirect, kEmrSelectObject, kEmrPolygon16, kEmrPolyline16,
        kEmrEof};
    EXPECT_EQ(types(rec), expected);
    // The type numbers readers know them by.
    EXPECT_EQ(rec[8].type, 86u);
    EXPECT_EQ(rec[9].type, 87u);
    EXPECT_EQ(rec[1].u32(0), 1u); // alternate filling
    EXPECT_EQ(rec[3].u32(0), 1u); // transparent
    const Record& pen = rec[4];
    EXPECT_EQ(pen.u32(4), 3u); // dash-dot
    EXPECT_EQ(pen.u32(8), 1u);
    // Colours are stored with red in the lowest byte, so pure red is 0x0000FF and the blue brush
    // below is 0xFF0000.
    EXPECT_EQ(pen.u32(16), 0x0000FFu);
    const Record& brush = rec[6];
    EXPECT_EQ(brush.u32(4), 2u); // hatched
    EXPECT_EQ(brush.u32(8), 0xFF0000u);
    EXPECT_EQ(brush.u32(12), 4u); // cross
    const Record& poly = rec[8];
    EXPECT_EQ(poly.i32(0), 10); // bounds
    EXPECT_EQ(poly.i32(4), 20);
    EXPECT_EQ(poly.i32(8), 110);
    EXPECT_EQ(poly.i32(12), 90);
    EXPECT_EQ(poly.u32(16), 3u);
    // Points start at 20, after 16 bytes of bounds and 4 of count, and take 4 bytes each, so the
    // third is 8 further on.
    EXPECT_EQ(poly.u32(20 + 8), (90u << 16) | 60u); // third point, 16-bit x then y
    const Record& h = rec.front();
    // The union of both figures: left, right and bottom come from the line, top 20 from the
    // triangle.
    EXPECT_EQ(h.i32(0), 5);
    EXPECT_EQ(h.i32(4), 20);
    EXPECT_EQ(h.i32(8), 700);
    EXPECT_EQ(h.i32(12), 550);
}

TEST(EmfDevice, ChangingObjectsNeverReusesASelectedSlot) {
    EmfDevice d(100, 100, 10, 10);
    const DevicePoint pts[] = {{1, 1}, {50, 50}, {1, 90}};
    const Pen pens[] = {{PenStyle::Solid, 1, {}},
                        {PenStyle::Dot, 1, {1, 2, 3}},
                        {PenStyle::Null, 1, {}},
                        {PenStyle::Solid, 3, {9, 9, 9}},
                        {PenStyle::DashDotDot, 1, {}}};
    const Brush brushes[] = {Brush{BrushStyle::Solid, {1, 1, 1}}, Brush{BrushStyle::Null},
                             Brush{BrushStyle::Hatch, {}, HatchStyle::Vertical}, Brush{BrushStyle::Pattern}};
    // Cycles of 5 and 4 share no factor, so the 12 rounds give 12 different pairs of pen and
    // brush, stock and created objects mixed.
    for (int i = 0; i < 12; ++i) {
        d.setPen(pens[i % 5]);
        d.setBrush(brushes[i % 4]);
        d.polygon(pts, 3);
        if (i % 3 == 0) d.fillRect({0, 0, 10, 10}, {255, 255, 255});
        d.polyline(pts, 3);
    }
    std::vector<Record> rec = parse(d.finish());
    checkObjectUse(rec);
    // An unchanged pen and brush are not created again.
    EmfDevice same(100, 100, 10, 10);
    same.polyline(pts, 3);
    same.polyline(pts, 3);
    // A default Pen equals the one the device starts with, so setting it must not lead to a new
    // object.
    same.setPen(Pen{});
    same.polyline(pts, 3);
    int creations = 0;
    for (const Record& r : parse(same.finish())) creations += r.type == kEmrCreatePen;
    EXPECT_EQ(creations, 1);
}

TEST(EmfDevice, PatternBrushIsAOneBitDibWithRowsBottomUp) {
    EmfDevice d(100, 100, 10, 10);
    Brush b{BrushStyle::Pattern, {200, 100, 50}};
    b.pattern = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0xAA};
    b.patternBackground = {255, 255, 255};
    d.setBrush(b);
    const DevicePoint pts[] = {{0, 0}, {9, 0}, {9, 9}};
    d.polygon(pts, 3);
    const Record* dib = nullptr;
    std::vector<Record> rec = parse(d.finish());
    for (const Record& r : rec)
        if (r.type == kEmrCreateDibPatternBrushPt) dib = &r;
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->u32(4), 0u); // explicit RGB colours
    const std::uint32_t offBmi = dib->u32(8), cbBmi = dib->u32(12), offBits = dib->u32(16),
                        cbBits = dib->u32(20);
    // A 40-byte bitmap header plus two 4-byte palette entries.
    EXPECT_EQ(cbBmi, 48u);
    // Each row has one byte of pixels padded to 4, so 8 rows take 32 bytes and the top row starts
    // at 7 * 4 = 28.
    EXPECT_EQ(cbBits, 32u);
    // Offsets count from the start of the record (8 bytes before the body).
    const size_t bmi = offBmi - 8, bits = offBits - 8;
    EXPECT_EQ(dib->i32(bmi + 4), 8);
    // A positive height in a DIB means that the rows run from bottom to top.
    EXPECT_EQ(dib->i32(bmi + 8), 8);
    EXPECT_EQ(dib->u32(bmi + 12), 1u | (1u << 16));               // one plane, one bit per pixel
    EXPECT_EQ(dib->u32(bmi + 40), 0x00FFFFFFu);                   // colour 0: clear bits
    EXPECT_EQ(dib->u32(bmi + 44), 0x00C86432u);                   // colour 1 (blue, green, red): set bits
    EXPECT_EQ(static_cast<unsigned char>(dib->body[bits]), 0xAA); // bottom row first
    EXPECT_EQ(static_cast<unsigned char>(dib->body[bits + 28]), 0x80);
}

TEST(EmfDevice, RasterOpsClipFillsAndLargeCoordinates) {
    EmfDevice d(100, 100, 10, 10);
    d.setRasterOp(RasterOp::Invert);
    d.setRasterOp(RasterOp::Invert); // unchanged: no record
    DeviceRect clip{10, 20, 60, 70};
    d.setClipRect(&clip);
    d.fillRect({0, 0, 100, 50}, {255, 255, 255});
    d.setClipRect(nullptr);
    d.setRasterOp(RasterOp::MergePenNot);
    const DevicePoint far[] = {{-40000, 5}, {40000, 5}};
    d.polyline(far, 2);
    std::vector<Record> rec = parse(d.finish());
    std::vector<const Record*> rops, rects;
    const Record* intersect = nullptr;
    const Record* wide = nullptr;
    int clipResets = 0;
    for (const Record& r : rec) {
        if (r.type == kEmrSetRop2) rops.push_back(&r);
        if (r.type == kEmrRectangle) rects.push_back(&r);
        if (r.type == kEmrIntersectClipRect) intersect = &r;
        if (r.type == kEmrExtSelectClipRgn) {
            ++clipResets;
            EXPECT_EQ(r.u32(0), 0u);
            EXPECT_EQ(r.u32(4), 5u); // copy of no region: no clipping
        }
        if (r.type == kEmrPolyline) wide = &r;
    }
    // Invert, copy for the fill, invert again, merge-pen-not.
    ASSERT_EQ(rops.size(), 4u);
    EXPECT_EQ(rops[0]->u32(0), 6u);
    EXPECT_EQ(rops[1]->u32(0), 13u);
    EXPECT_EQ(rops[2]->u32(0), 6u);
    EXPECT_EQ(rops[3]->u32(0), 14u);
    // One reset for each setClipRect call: intersecting can only shrink a clip, so a new rectangle
    // has to start from no clipping.
    EXPECT_EQ(clipResets, 2);
    ASSERT_NE(intersect, nullptr);
    EXPECT_EQ(intersect->i32(0), 10);
    EXPECT_EQ(intersect->i32(12), 70);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0]->i32(8), 101); // the pen-less rectangle reaches one pixel further
    EXPECT_EQ(rects[0]->i32(12), 51);
    ASSERT_NE(wide, nullptr) << "coordinates beyond 16 bits use the 32-bit polyline";
    // The first x follows 16 bytes of bounds and 4 of count; -40000 is below the 16-bit minimum of
    // -32768.
    EXPECT_EQ(wide->i32(20), -40000);
    // The picture's bounds stay within the drawing area.
    EXPECT_EQ(rec[0].i32(0), 0);
    // The line runs to 40000 but is cut to the last of 100 columns; the fill ends before row 50,
    // so the bottom is 49.
    EXPECT_EQ(rec[0].i32(8), 99);
    EXPECT_EQ(rec[0].i32(12), 49);
}

TEST(EmfDevice, WritesTheFinishedMetafileAndIgnoresLaterDrawing) {
    EmfDevice d(50, 50, 5, 5);
    const DevicePoint pts[] = {{1, 1}, {20, 20}};
    d.polyline(pts, 2);
    const std::string path = std::string(SOLVANE_BINARY_DIR) + "/emf_device_test.emf";
    ASSERT_EQ(d.writeTo(path), 0);
    d.polyline(pts, 2);
    // A failed read becomes an empty string, which cannot equal a metafile. finish() can be called
    // again after writeTo() and must give the same bytes, without the second polyline.
    EXPECT_EQ(readWholeFile(path).value_or(""), d.finish());
    EXPECT_EQ(parse(d.finish()).back().type, kEmrEof);
    std::remove(path.c_str());
    EXPECT_EQ(d.writeTo("/nonexistent-dir/x.emf"), -1);
}

} // namespace
} // namespace solvane
