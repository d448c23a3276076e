/*
 * Stands in for a drawing surface with a list of records that tests can inspect. RecordingDevice
 * keeps the drawing state as it is set and copies it into a RecordedCall at each setter or drawing
 * call. Tests read the list through calls() or drawCalls(), and the state now in force through the
 * getters.
 */
#pragma once
// A Device that records every call, for tests of drawing logic.

#include "platform/device.h"

#include <string>
#include <vector>

namespace solvane {

struct RecordedCall {
    enum Kind {
        SetPen,
        SetBrush,
        SetRasterOp,
        SetBackground,
        SetClip,
        Polyline,
        Polygon,
        FillRect,
        CopyFrom
    } kind;
    Pen pen;     // the pen current at the call
    Brush brush; // the brush current at the call
    RasterOp rop = RasterOp::Copy;
    bool transparent = false;
    bool clipped = false;
    // The filled or copied rectangle for FillRect and CopyFrom; for other kinds the last clip
    // rectangle, in force only when clipped is true.
    DeviceRect rect{};
    Rgb colour{};
    // The vertices of a polyline or polygon, or the one destination point of a copy; empty
    // otherwise.
    std::vector<DevicePoint> points;
};

class RecordingDevice : public Device {
public:
    // The defaults give 96 pixels per inch: 640 / 169.33 mm * 25.4 is about 96, as is 480 / 127 *
    // 25.4.
    explicit RecordingDevice(int width = 640, int height = 480, double widthMm = 169.33,
                             double heightMm = 127.0)
        : metrics_{width, height, widthMm, heightMm} {}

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

    const std::vector<RecordedCall>& calls() const { return calls_; }
    // Forgets the records only; pen, brush, clip and the other state stay in force for later
    // calls.
    void clear() { calls_.clear(); }
    // Only the calls that draw (polyline, polygon, fill rectangle, copy).
    std::vector<RecordedCall> drawCalls() const;
    const Pen& pen() const { return pen_; }
    const Brush& brush() const { return brush_; }
    RasterOp rasterOp() const { return rop_; }
    bool hasClip() const { return hasClip_; }
    DeviceRect clip() const { return clip_; }
    // Set to make createCompatible fail.
    bool refuseCompatible = false;

private:
    RecordedCall base(RecordedCall::Kind k) const;
    DeviceMetrics metrics_;
    Pen pen_;
    Brush brush_;
    RasterOp rop_ = RasterOp::Copy;
    bool transparent_ = false;
    bool hasClip_ = false;
    DeviceRect clip_{};
    std::vector<RecordedCall> calls_;
};

} // namespace solvane
