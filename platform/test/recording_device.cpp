/*
 * Keeps the current drawing state and appends one record to calls_ for each setter or drawing
 * call, without producing pixels. Each record starts as a snapshot from base(), so it shows the
 * state a shape was drawn with. Setters change the state before the snapshot, so their own record
 * holds the new value.
 */
#include "platform/test/recording_device.h"

namespace solvane {

RecordedCall RecordingDevice::base(RecordedCall::Kind k) const {
    // The values must follow the field order of RecordedCall. The clip goes into rect, which
    // fillRect and copyFrom then overwrite with their own rectangle.
    RecordedCall c{k, pen_, brush_, rop_, transparent_, hasClip_, clip_, {}, {}};
    return c;
}

void RecordingDevice::setPen(const Pen& pen) {
    pen_ = pen;
    calls_.push_back(base(RecordedCall::SetPen));
}
void RecordingDevice::setBrush(const Brush& brush) {
    brush_ = brush;
    calls_.push_back(base(RecordedCall::SetBrush));
}
void RecordingDevice::setRasterOp(RasterOp op) {
    rop_ = op;
    calls_.push_back(base(RecordedCall::SetRasterOp));
}
void RecordingDevice::setBackgroundTransparent(bool transparent) {
    transparent_ = transparent;
    calls_.push_back(base(RecordedCall::SetBackground));
}
void RecordingDevice::setClipRect(const DeviceRect* rect) {
    hasClip_ = rect != nullptr;
    // A null rect only drops the flag; clip_ keeps the last rectangle, so read it together with
    // hasClip_.
    if (rect) clip_ = *rect;
    calls_.push_back(base(RecordedCall::SetClip));
}
void RecordingDevice::polyline(const DevicePoint* points, int count) {
    RecordedCall c = base(RecordedCall::Polyline);
    if (count > 0) c.points.assign(points, points + count);
    calls_.push_back(std::move(c));
}
void RecordingDevice::polygon(const DevicePoint* points, int count) {
    RecordedCall c = base(RecordedCall::Polygon);
    if (count > 0) c.points.assign(points, points + count);
    calls_.push_back(std::move(c));
}
void RecordingDevice::fillRect(const DeviceRect& rect, Rgb colour) {
    RecordedCall c = base(RecordedCall::FillRect);
    c.rect = rect;
    c.colour = colour;
    calls_.push_back(std::move(c));
}
void RecordingDevice::copyFrom(const Device&, const DeviceRect& rect, int x, int y) {
    RecordedCall c = base(RecordedCall::CopyFrom);
    c.rect = rect;
    // The destination is stored as the record's only point; the source device is not recorded.
    c.points.push_back({x, y});
    calls_.push_back(std::move(c));
}
std::unique_ptr<Device> RecordingDevice::createCompatible(int width, int height) const {
    if (refuseCompatible) return nullptr;
    // The new device keeps the millimetre size whatever its pixel size, and starts with default
    // state and no calls.
    return std::make_unique<RecordingDevice>(width, height, metrics_.widthMm, metrics_.heightMm);
}

std::vector<RecordedCall> RecordingDevice::drawCalls() const {
    std::vector<RecordedCall> out;
    for (const auto& c : calls_)
        if (c.kind == RecordedCall::Polyline || c.kind == RecordedCall::Polygon ||
            c.kind == RecordedCall::FillRect || c.kind == RecordedCall::CopyFrom)
            out.push_back(c);
    return out;
}

} // namespace solvane
