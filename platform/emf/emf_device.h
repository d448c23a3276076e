#pragma once
// EmfDevice: a Device that records its drawing as an enhanced metafile (EMF). Records are
// collected in memory; finish() completes the header (bounds, size, record and handle counts)
// and appends the end-of-file record, writeTo() also stores the file.
//
// Coordinates are device pixels with the default mapping (one logical unit per pixel). The
// header's frame is the picture size in 0.01 mm; its reference device is the drawing area,
// so a reader shows the pixel area at exactly that size.
//
// Written records: header, polygon fill mode (alternate), pens (solid, dot, dash-dot,
// dash-dot-dot, null), solid and hatched brushes, 8x8 monochrome patterns as DIB pattern
// brushes, the binary raster operation, the background mode, the clip rectangle, polylines,
// polygons, rectangle fills and EOF. A metafile cannot hold copies from other devices:
// copyFrom does nothing and createCompatible gives no image.

#include "platform/device.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace solvane {

// Record types of the enhanced metafile format used here.
enum EmfRecordType : std::uint32_t {
    kEmrHeader = 1,
    kEmrPolygon = 3,
    kEmrPolyline = 4,
    kEmrEof = 14,
    kEmrSetBkMode = 18,
    kEmrSetPolyFillMode = 19,
    kEmrSetRop2 = 20,
    kEmrIntersectClipRect = 30,
    kEmrSelectObject = 37,
    kEmrCreatePen = 38,
    kEmrCreateBrushIndirect = 39,
    kEmrDeleteObject = 40,
    kEmrRectangle = 43,
    kEmrExtSelectClipRgn = 75,
    kEmrPolyline16 = 87,
    kEmrPolygon16 = 86,
    kEmrCreateDibPatternBrushPt = 94,
};

inline constexpr std::uint32_t kEmfSignature = 0x464D4520; // " EMF"
inline constexpr std::uint32_t kEmfVersion = 0x00010000;
inline constexpr int kEmfHeaderSize = 108; // with both header extensions
// Stock objects selected by the device.
inline constexpr std::uint32_t kEmfStockNullBrush = 0x80000005;
inline constexpr std::uint32_t kEmfStockNullPen = 0x80000008;
// Handle table slots: two for pens and two for brushes (alternating, so the new object is
// selected before the old one is deleted) and one for a temporary fill brush.
inline constexpr int kEmfHandleCount = 6;

class EmfDevice : public Device {
public:
    // A drawing area of widthPixels x heightPixels shown as widthMm x heightMm.
    EmfDevice(int widthPixels, int heightPixels, double widthMm, double heightMm,
              const std::string& description = "Solvane");

    void setPen(const Pen& pen) override;
    void setBrush(const Brush& brush) override;
    void setRasterOp(RasterOp op) override;
    void setBackgroundTransparent(bool transparent) override;
    void setClipRect(const DeviceRect* rect) override;
    void polyline(const DevicePoint* points, int count) override;
    void polygon(const DevicePoint* points, int count) override;
    void fillRect(const DeviceRect& rect, Rgb colour) override;
    void copyFrom(const Device& source, const DeviceRect& rect, int x, int y) override;
    std::unique_ptr<Device> createCompatible(int width, int height) const override;
    DeviceMetrics metrics() const override { return metrics_; }

    // The complete metafile. Drawing after it is ignored; later calls return the same bytes.
    const std::string& finish();
    // finish() and the file written in one go: 0, or -1 when it cannot be written.
    int writeTo(const std::string& path);
    bool finished() const { return finished_; }
    // Records so far (header included; EOF once finished).
    int recordCount() const { return records_; }

private:
    void beginRecord(std::uint32_t type, std::uint32_t size);
    void record(std::uint32_t type, std::initializer_list<std::uint32_t> values);
    void selectObject(std::uint32_t handle) { record(kEmrSelectObject, {handle}); }
    void deleteObject(std::uint32_t handle) { record(kEmrDeleteObject, {handle}); }
    // Writes the creation record of brush into handle slot `slot`.
    void createBrush(std::uint32_t slot, const Brush& brush);
    void applyPen();
    void applyBrush();
    void poly(std::uint32_t type32, std::uint32_t type16, const DevicePoint* points, int count);
    void extendBounds(int left, int top, int right, int bottom);

    DeviceMetrics metrics_;
    std::string data_;
    int records_ = 0;
    bool finished_ = false;

    // Pen and brush are created lazily, at the first drawing call that uses them.
    Pen pen_{};        // wanted
    Brush brush_{};    // wanted
    Pen createdPen_{}; // the object in penHandle_
    Brush createdBrush_{};
    std::uint32_t penHandle_ = 0;   // slot 1 or 2, the stock null pen, or 0 (none created yet)
    std::uint32_t brushHandle_ = 0; // slot 3 or 4, the stock null brush, or 0
    bool penSelected_ = false, brushSelected_ = false;
    RasterOp rop_ = RasterOp::Copy;

    bool hasBounds_ = false;
    int boundsLeft_ = 0, boundsTop_ = 0, boundsRight_ = 0, boundsBottom_ = 0;
};

} // namespace solvane
