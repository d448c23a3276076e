#pragma once
// Device over a QPainter. QtImageDevice owns a QImage (the view's backing image,
// off-screen passes, PNG output); QtPaintDevice draws on any QPaintDevice (PDF, SVG, printer).

#include "platform/device.h"

#include <QImage>
#include <QPainter>
#include <memory>

namespace solvane {

class QtDevice : public Device {
public:
    // dpiX/dpiY give the physical size reported by metrics().
    QtDevice(QPaintDevice* target, int widthPixels, int heightPixels, double widthMm, double heightMm);
    ~QtDevice() override;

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

    QPainter& painter() { return painter_; }
    // The image behind this device, or nullptr when it draws on another paint device.
    virtual const QImage* image() const { return nullptr; }
    // Ends painting (needed before a PDF or SVG file is complete).
    void finish();

protected:
    void applyPen();
    void applyBrush();
    QPainter painter_;
    DeviceMetrics metrics_;
    Pen pen_;
    Brush brush_;
    RasterOp rop_ = RasterOp::Copy;
    bool transparent_ = false;
};

class QtImageDevice : public QtDevice {
public:
    QtImageDevice(int width, int height, double widthMm, double heightMm);
    // Starts with the image's pixels.
    const QImage* image() const override { return image_.get(); }
    QImage& mutableImage() { return *image_; }

private:
    explicit QtImageDevice(std::unique_ptr<QImage> image, double widthMm, double heightMm);
    std::unique_ptr<QImage> image_;
};

} // namespace solvane
