// The enhanced metafile writer. Records are little-endian, each a type, its byte size (a
// multiple of 4) and its fields; objects live in a small handle table and are selected by index.

#include "platform/emf/emf_device.h"

#include "platform/binio.h"
#include "platform/files.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace solvane {
namespace {

// Field values of the records.
constexpr std::uint32_t kPolyFillAlternate = 1;
constexpr std::uint32_t kBkTransparent = 1, kBkOpaque = 2;
constexpr std::uint32_t kRop2Not = 6, kRop2CopyPen = 13, kRop2MergePenNot = 14;
constexpr std::uint32_t kRegionCopy = 5;
constexpr std::uint32_t kBrushSolid = 0, kBrushHatched = 2;
constexpr std::uint32_t kPenSolid = 0, kPenDot = 2, kPenDashDot = 3, kPenDashDotDot = 4;
constexpr std::uint32_t kDibRgbColours = 0;
// Two slots per kind let a replacement be created and selected while its predecessor still exists;
// only then is the old one deleted. A selected object must not be deleted.
constexpr std::uint32_t kPenSlots[2] = {1, 2};
constexpr std::uint32_t kBrushSlots[2] = {3, 4};
// Separate from the brush slots, so fillRect leaves the brush cached by applyBrush intact.
constexpr std::uint32_t kFillSlot = 5;

// Header field offsets that finish() patches.
constexpr size_t kHeaderBoundsOffset = 8;
// These offsets follow from the order of the constructor's writes: signature at 40, version at 44,
// then byte total, record count and the 16-bit handle count. Inserting or moving a header field
// means changing them too.
constexpr size_t kHeaderBytesOffset = 48;
constexpr size_t kHeaderRecordsOffset = 52;
constexpr size_t kHeaderHandlesOffset = 56;

// Red goes in the lowest byte: (r, g, b) = (1, 2, 3) gives 0x030201. The colour table in
// createBrush uses the opposite order, blue first.
std::uint32_t colourRef(Rgb c) {
    return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
           static_cast<std::uint32_t>(c.b) << 16;
}

// PenStyle::Null does not get here, because applyPen selects the stock null pen for it.
std::uint32_t penStyleCode(PenStyle s) {
    switch (s) {
    case PenStyle::Dot:
        return kPenDot;
    case PenStyle::DashDot:
        return kPenDashDot;
    case PenStyle::DashDotDot:
        return kPenDashDotDot;
    default:
        return kPenSolid;
    }
}

std::uint32_t ropCode(RasterOp op) {
    switch (op) {
    case RasterOp::MergePenNot:
        return kRop2MergePenNot;
    case RasterOp::Invert:
        return kRop2Not;
    default:
        return kRop2CopyPen;
    }
}

// Tells handles this writer created from stock handles and from 0 (nothing yet), so that only its
// own objects are deleted.
bool isSlot(std::uint32_t handle, const std::uint32_t (&slots)[2]) {
    return handle == slots[0] || handle == slots[1];
}

// Overwrites four existing bytes and leaves the length alone; at + 4 must lie within data.
void patch32(std::string& data, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::int32_t roundToInt(double v) {
    // Written as a negated comparison so that NaN also becomes 0, along with zero and negative
    // sizes.
    if (!(v > 0.0)) return 0;
    if (v > INT_MAX) return INT_MAX;
    return static_cast<std::int32_t>(std::lround(v));
}

} // namespace

EmfDevice::EmfDevice(int widthPixels, int heightPixels, double widthMm, double heightMm,
                     const std::string& description)
    : metrics_{std::max(widthPixels, 1), std::max(heightPixels, 1), widthMm, heightMm} {
    // Description: UTF-16 text of the application name, then an empty picture name, each
    // ended by a NUL. Non-ASCII bytes are written as '?'.
    std::u16string text;
    // The loop variable is unsigned so that bytes from 0x80 up compare as large values and not as
    // negative ones. Each byte of a multi-byte character becomes its own '?'.
    for (unsigned char c : description) text.push_back(c < 0x80 ? c : u'?');
    text.push_back(0);
    text.push_back(0);
    const std::uint32_t descriptionBytes = static_cast<std::uint32_t>(text.size() * 2);
    // Rounds up to a multiple of 4. For the description "abc" the text has 5 units with its two
    // NULs, so 10 bytes, padded to 12; the header still states 5 units.
    const std::uint32_t padded = (descriptionBytes + 3) / 4 * 4;

    ByteWriter w;
    w.u32(kEmrHeader);
    w.u32(kEmfHeaderSize + padded);
    w.zeros(16); // bounds, set by finish()
    w.i32(0);
    w.i32(0);
    // The same size is written in three units: hundredths of a millimetre here, whole millimetres
    // (at least 1) after the pixel size, and micrometres at the end. A width of 210 mm gives
    // 21000, 210 and 210000.
    w.i32(roundToInt(widthMm * 100.0));
    w.i32(roundToInt(heightMm * 100.0));
    w.u32(kEmfSignature);
    w.u32(kEmfVersion);
    w.u32(0); // bytes
    w.u32(0); // records
    w.u16(0); // handles
    w.u16(0);
    w.u32(static_cast<std::uint32_t>(text.size()));
    // The description's offset: it starts directly after the fixed fields, so kEmfHeaderSize must
    // equal the bytes written before the text.
    w.u32(kEmfHeaderSize);
    w.u32(0); // palette entries
    w.i32(metrics_.widthPixels);
    w.i32(metrics_.heightPixels);
    w.i32(std::max<std::int32_t>(roundToInt(widthMm), 1));
    w.i32(std::max<std::int32_t>(roundToInt(heightMm), 1));
    w.u32(0); // no pixel format
    w.u32(0);
    w.u32(0); // not OpenGL
    w.i32(roundToInt(widthMm * 1000.0));
    w.i32(roundToInt(heightMm * 1000.0));
    for (char16_t c : text) w.u16(c);
    w.zeros(padded - descriptionBytes);
    data_ = w.data();
    // The header did not pass through beginRecord, so it is counted by hand.
    records_ = 1;

    record(kEmrSetPolyFillMode, {kPolyFillAlternate});
    record(kEmrSetBkMode, {kBkOpaque});
}

// Writes only the type and size and counts the record. The size is that of the whole record
// including these 8 bytes, and the caller must append exactly the rest. There is no check of
// finished_ here; callers make it.
void EmfDevice::beginRecord(std::uint32_t type, std::uint32_t size) {
    ByteWriter w;
    w.u32(type);
    w.u32(size);
    data_ += w.data();
    ++records_;
}

void EmfDevice::record(std::uint32_t type, std::initializer_list<std::uint32_t> values) {
    // After finish() the byte total and record count are already patched in, so later records are
    // dropped.
    if (finished_) return;
    beginRecord(type, static_cast<std::uint32_t>(8 + 4 * values.size()));
    ByteWriter w;
    for (std::uint32_t v : values) w.u32(v);
    data_ += w.data();
}

void EmfDevice::createBrush(std::uint32_t slot, const Brush& b) {
    if (b.style == BrushStyle::Pattern) {
        // A packed 8x8 DIB of one bit per pixel: colour 0 for clear bits, colour 1 for set
        // bits; rows bottom-up, each padded to 4 bytes.
        constexpr std::uint32_t kInfoSize = 40 + 2 * 4, kBitsSize = 8 * 4, kFixed = 32;
        // 32 fixed bytes (type, size and six fields), 48 of bitmap header and colours, and 32 of
        // pixels make 112. The offsets given below count from the start of the record, hence
        // kFixed for the header and kFixed + kInfoSize, 80, for the pixels.
        beginRecord(kEmrCreateDibPatternBrushPt, kFixed + kInfoSize + kBitsSize);
        ByteWriter w;
        w.u32(slot);
        w.u32(kDibRgbColours);
        w.u32(kFixed);
        w.u32(kInfoSize);
        w.u32(kFixed + kInfoSize);
        w.u32(kBitsSize);
        w.u32(40);
        w.i32(8);
        w.i32(8);
        w.u16(1);
        w.u16(1);
        w.u32(0); // uncompressed
        w.u32(kBitsSize);
        w.i32(0);
        w.i32(0);
        w.u32(2);
        w.u32(0);
        for (Rgb c : {b.patternBackground, b.colour}) {
            w.u8(c.b);
            w.u8(c.g);
            w.u8(c.r);
            w.u8(0);
        }
        // The pattern holds its top row first, while a bitmap with positive height is stored from
        // the bottom up, so row 7 goes out first.
        for (int row = 7; row >= 0; --row) {
            w.u8(b.pattern[static_cast<size_t>(row)]);
            w.zeros(3);
        }
        data_ += w.data();
        return;
    }
    const bool hatch = b.style == BrushStyle::Hatch;
    // The HatchStyle values are written unchanged as the record's hatch code, so their numbering
    // must stay as it is.
    record(kEmrCreateBrushIndirect, {slot, hatch ? kBrushHatched : kBrushSolid, colourRef(b.colour),
                                     hatch ? static_cast<std::uint32_t>(b.hatch) : 0u});
}

void EmfDevice::applyPen() {
    // Brings the file's selected pen in line with pen_ just before drawing. An unchanged pen costs
    // no new object, only a selection if fillRect has put the null pen in its place. The handle
    // test matters at the start, when pen_ may equal createdPen_ although no pen exists.
    if (penHandle_ != 0 && pen_ == createdPen_) {
        if (!penSelected_) selectObject(penHandle_);
        penSelected_ = true;
        return;
    }
    std::uint32_t handle;
    if (pen_.style == PenStyle::Null) {
        handle = kEmfStockNullPen;
    } else {
        // Takes the slot not in use: 1 first, then 2, then 1 again. After the stock null pen it is
        // slot 1, which is free because the earlier pen was deleted on the change.
        handle = penHandle_ == kPenSlots[0] ? kPenSlots[1] : kPenSlots[0];
        record(kEmrCreatePen,
               {handle, penStyleCode(pen_.style), static_cast<std::uint32_t>(std::max(pen_.width, 0)), 0u,
                colourRef(pen_.colour)});
    }
    selectObject(handle);
    // Must follow the selection of the new handle, which releases the old pen. Stock objects are
    // left alone.
    if (isSlot(penHandle_, kPenSlots)) deleteObject(penHandle_);
    penHandle_ = handle;
    createdPen_ = pen_;
    penSelected_ = true;
}

void EmfDevice::applyBrush() {
    // Works like applyPen with the brush slots 3 and 4. It runs for polygons only, so a file with
    // nothing but lines gets no brush object.
    if (brushHandle_ != 0 && brush_ == createdBrush_) {
        if (!brushSelected_) selectObject(brushHandle_);
        brushSelected_ = true;
        return;
    }
    std::uint32_t handle;
    if (brush_.style == BrushStyle::Null) {
        handle = kEmfStockNullBrush;
    } else {
        handle = brushHandle_ == kBrushSlots[0] ? kBrushSlots[1] : kBrushSlots[0];
        createBrush(handle, brush_);
    }
    selectObject(handle);
    if (isSlot(brushHandle_, kBrushSlots)) deleteObject(brushHandle_);
    brushHandle_ = handle;
    createdBrush_ = brush_;
    brushSelected_ = true;
}

void EmfDevice::setPen(const Pen& pen) {
    // Only remembered; applyPen writes it at the next drawing call. Pens set and replaced without
    // drawing leave no records.
    pen_ = pen;
}

void EmfDevice::setBrush(const Brush& brush) {
    brush_ = brush;
}

void EmfDevice::setRasterOp(RasterOp op) {
    // The mode is written at once, unlike pen and brush, so repeated values are filtered here.
    // rop_ also tells fillRect which mode to restore.
    if (op == rop_) return;
    rop_ = op;
    record(kEmrSetRop2, {ropCode(op)});
}

void EmfDevice::setBackgroundTransparent(bool transparent) {
    record(kEmrSetBkMode, {transparent ? kBkTransparent : kBkOpaque});
}

void EmfDevice::setClipRect(const DeviceRect* rect) {
    // An empty region with the copy mode removes the clipping. It has to come first, because the
    // next record only intersects and would otherwise shrink the previous rectangle instead of
    // replacing it.
    record(kEmrExtSelectClipRgn, {0u, kRegionCopy}); // back to no clipping
    if (rect)
        record(kEmrIntersectClipRect,
               {static_cast<std::uint32_t>(rect->left), static_cast<std::uint32_t>(rect->top),
                static_cast<std::uint32_t>(rect->right), static_cast<std::uint32_t>(rect->bottom)});
}

// All four edges are inclusive pixels. In an area 100 pixels wide, a line from -5 to 120
// contributes 0 to 99. A shape wholly outside ends up with left > right or top > bottom and adds
// nothing.
void EmfDevice::extendBounds(int left, int top, int right, int bottom) {
    // Drawing is kept to the drawing area, so the picture's bounds are too.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, metrics_.widthPixels - 1);
    bottom = std::min(bottom, metrics_.heightPixels - 1);
    if (left > right || top > bottom) return;
    if (!hasBounds_) {
        boundsLeft_ = left, boundsTop_ = top, boundsRight_ = right, boundsBottom_ = bottom;
        hasBounds_ = true;
        return;
    }
    boundsLeft_ = std::min(boundsLeft_, left);
    boundsTop_ = std::min(boundsTop_, top);
    boundsRight_ = std::max(boundsRight_, right);
    boundsBottom_ = std::max(boundsBottom_, bottom);
}

// Needs at least one point, as it reads points[0] before the loop; both callers reject fewer than
// 2.
void EmfDevice::poly(std::uint32_t type32, std::uint32_t type16, const DevicePoint* points, int count) {
    int minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // The compact form is chosen only when every coordinate fits 16 bits, so the narrowing casts
    // below lose nothing. One point at x = 40000 switches the whole shape to 32 bits.
    const bool small = minX >= INT16_MIN && maxX <= INT16_MAX && minY >= INT16_MIN && maxY <= INT16_MAX;
    const std::uint32_t n = static_cast<std::uint32_t>(count);
    // 28 bytes are type and size (8), the bounds (16) and the point count (4). Three points make
    // 40 bytes in the short form and 52 in the long one.
    beginRecord(small ? type16 : type32, 28 + n * (small ? 4 : 8));
    ByteWriter w;
    w.i32(minX);
    w.i32(minY);
    w.i32(maxX);
    w.i32(maxY);
    w.u32(n);
    for (int i = 0; i < count; ++i) {
        if (small) {
            w.i16(static_cast<std::int16_t>(points[i].x));
            w.i16(static_cast<std::int16_t>(points[i].y));
        } else {
            w.i32(points[i].x);
            w.i32(points[i].y);
        }
    }
    // The record holds the true bounds of the points; only the picture's bounds are cut to the
    // drawing area.
    data_ += w.data();
    extendBounds(minX, minY, maxX, maxY);
}

void EmfDevice::polyline(const DevicePoint* points, int count) {
    if (finished_ || !points || count < 2) return;
    // Checked for finished_ above, before this call, because applyPen would otherwise update its
    // cached handle while its records are dropped.
    applyPen();
    poly(kEmrPolyline, kEmrPolyline16, points, count);
}

void EmfDevice::polygon(const DevicePoint* points, int count) {
    if (finished_ || !points || count < 2) return;
    applyPen();
    applyBrush();
    poly(kEmrPolygon, kEmrPolygon16, points, count);
}

void EmfDevice::fillRect(const DeviceRect& rect, Rgb colour) {
    if (finished_ || rect.width() <= 0 || rect.height() <= 0) return;
    // A solid brush of its own and no outline; a rectangle without a pen covers its right and
    // bottom edge minus one pixel, hence the one-pixel larger corners.
    createBrush(kFillSlot, Brush{BrushStyle::Solid, colour});
    selectObject(kFillSlot);
    selectObject(kEmfStockNullPen);
    // The fill must replace what lies beneath even while an inverting or merging mode is set, so
    // copy mode is switched on for this one record and the caller's mode put back after it.
    if (rop_ != RasterOp::Copy) record(kEmrSetRop2, {kRop2CopyPen});
    // For left 10 and right 20 the record says 21, and the pixels 10 to 19 are filled. That is why
    // the bounds below end at right - 1.
    record(kEmrRectangle,
           {static_cast<std::uint32_t>(rect.left), static_cast<std::uint32_t>(rect.top),
            static_cast<std::uint32_t>(rect.right + 1), static_cast<std::uint32_t>(rect.bottom + 1)});
    if (rop_ != RasterOp::Copy) record(kEmrSetRop2, {ropCode(rop_)});
    // The fill brush has to be deselected before it is deleted; without a cached brush the stock
    // null brush takes its place.
    selectObject(brushHandle_ != 0 ? brushHandle_ : kEmfStockNullBrush);
    deleteObject(kFillSlot);
    // The null pen stays selected. Clearing the flag makes the next applyPen select the cached pen
    // again, and a run of fills saves those selections.
    penSelected_ = false;
    brushSelected_ = brushHandle_ != 0;
    extendBounds(rect.left, rect.top, rect.right - 1, rect.bottom - 1);
}

// A metafile holds records and no pixels to copy from, so this does nothing; createCompatible
// returns nullptr, which the Device interface allows when no image can be made.
void EmfDevice::copyFrom(const Device&, const DeviceRect&, int, int) {}

std::unique_ptr<Device> EmfDevice::createCompatible(int, int) const {
    return nullptr;
}

const std::string& EmfDevice::finish() {
    // A repeated call returns the same bytes and adds no second end record.
    if (finished_) return data_;
    // No palette entries, their offset, and the record's own size repeated as its last field: 8 +
    // 3 * 4 = 20. It must be written before finished_ is set, or record() would drop it.
    record(kEmrEof, {0u, 16u, 20u});
    finished_ = true;
    // With nothing drawn, the right and bottom edges of -1 lie before the left and top edges of 0,
    // which marks the inclusive rectangle as empty.
    const std::int32_t bounds[4] = {hasBounds_ ? boundsLeft_ : 0, hasBounds_ ? boundsTop_ : 0,
                                    hasBounds_ ? boundsRight_ : -1, hasBounds_ ? boundsBottom_ : -1};
    for (int i = 0; i < 4; ++i)
        patch32(data_, kHeaderBoundsOffset + 4 * static_cast<size_t>(i),
                static_cast<std::uint32_t>(bounds[i]));
    // Taken after the end record, so both totals include it. Patching keeps the length, so the
    // size stays correct.
    patch32(data_, kHeaderBytesOffset, static_cast<std::uint32_t>(data_.size()));
    patch32(data_, kHeaderRecordsOffset, static_cast<std::uint32_t>(records_));
    // The field is 16 bits wide; with the high byte fixed at 0 the handle count must stay below
    // 256.
    data_[kHeaderHandlesOffset] = static_cast<char>(kEmfHandleCount);
    data_[kHeaderHandlesOffset + 1] = 0;
    return data_;
}

// Finishes the picture as a side effect, so nothing can be drawn afterwards even if writing fails;
// the call itself can be repeated, for example with another path. Any failure is reported as -1.
int EmfDevice::writeTo(const std::string& path) {
    return writeFileAtomically(path, finish()) == 0 ? 0 : -1;
}

} // namespace solvane
