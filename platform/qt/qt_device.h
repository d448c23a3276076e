#pragma once
// Device over a QPainter, with the pixel rules of the classic GDI device: one-pixel pens leave
// out the last pixel of each line, polygon fills leave out the right and bottom edges, hatch and
// pattern brushes are aligned to the device origin, dashed styles only for one-pixel pens, and
// the inverting raster operations really invert the pixels of an image.
//
// QtImageDevice owns a QImage (the view's backing image, off-screen passes, PNG output); it
// collects the drawing into a list, cut into horizontal bands drawn side by side, with its own
// scanline lines for the solid pens. A long list is handed to the bands in parts while it is
// being collected; the rest is drawn when the image is next looked at.
// Being a picture of pixels, it leaves out the detail finer than a pixel (see recordReduced).
// QtDevice draws on any QPaintDevice (printer), and owns its PDF or SVG writer when made by
// makePdfDevice / makeSvgDevice; it keeps vector output.

#include "platform/device.h"

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

namespace solvane {

class QtDevice : public Device {
public:
    // Draws on target (not owned); widthMm/heightMm give the physical size reported by metrics().
    QtDevice(QPaintDevice* target, int widthPixels, int heightPixels, double widthMm, double heightMm);
    // Draws on a paint device that it owns (a PDF writer or an SVG generator).
    QtDevice(std::unique_ptr<QPaintDevice> owned, int widthPixels, int heightPixels, double widthMm,
             double heightMm);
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
    // Whether the painter could start on the paint device.
    bool isActive() const { return painter_.isActive(); }
    // The image behind this device, or nullptr when it draws on another paint device.
    virtual const QImage* image() const { return nullptr; }
    // Ends painting (needed before a PDF or SVG file is complete). Drawing afterwards does nothing.
    void finish();

protected:
    void beginOn(QPaintDevice* target);
    void applyPen();
    void applyBrush();
    void applyRasterOp();
    QPainter painter_;
    DeviceMetrics metrics_;
    Pen pen_;
    Brush brush_;
    RasterOp rop_ = RasterOp::Copy;
    bool transparent_ = false;

private:
    std::unique_ptr<QPaintDevice> owned_;
};

class QtImageDevice : public QtDevice {
public:
    // A white image of width x height pixels.
    QtImageDevice(int width, int height, double widthMm, double heightMm);
    // Ends painting before the image goes.
    ~QtImageDevice() override;

    void setPen(const Pen& pen) override;
    void setBrush(const Brush& brush) override;
    void setRasterOp(RasterOp op) override;
    void setBackgroundTransparent(bool transparent) override;
    void setClipRect(const DeviceRect* rect) override;
    void polyline(const DevicePoint* points, int count) override;
    void polygon(const DevicePoint* points, int count) override;
    void fillRect(const DeviceRect& rect, Rgb colour) override;
    void copyFrom(const Device& source, const DeviceRect& rect, int x, int y) override;

    // The image with everything drawn so far.
    const QImage* image() const override;
    QImage& mutableImage();
    // Draws the rest of the collected list into the image now.
    void flush() const;
    // Draws so that a picture moved by whole pixels keeps its pixels (the window's frames, which a
    // scroll moves and keeps): hatch and pattern brushes aligned to patternOrigin instead of the
    // device origin, and dashes counted along each line from its first point instead of from
    // where the image's edge cuts it. Applies to what is drawn after it.
    void setMovableDrawing(DevicePoint patternOrigin);

    // One drawing step of the list.
    struct Step {
        enum Kind : unsigned char {
            SetPen,
            SetBrush,
            SetRasterOp,
            SetBackground,
            SetClip,
            NoClip,
            SetMovable,
            Polyline,
            Polygon,
            FillRect,
            Dot,
            SolidPolygon
        };
        Kind kind;
        // SetPen: pen; SetBrush: brush; SetRasterOp: op; SetBackground: 1 transparent; SetClip:
        // clip rect; Polyline, Polygon, SolidPolygon: first point; FillRect, Dot: fill.
        // SolidPolygon is a polygon filled in the brush colour without outline, whatever the pen.
        int index;
        int count;  // Polyline, Polygon, SolidPolygon: point count
        int top;    // Polyline, Polygon, SolidPolygon: the rows the points span; SetMovable: the
        int bottom; // pattern origin
    };

private:
    // What a band draws with: the state the list starts from at the last flush and goes on with.
    struct DrawState {
        Pen pen;
        Brush brush;
        RasterOp rop = RasterOp::Copy;
        bool transparent = false;
        bool hasClip = false;
        DeviceRect clip{};
        bool movable = false;
        DevicePoint patternOrigin{0, 0};
    };

    struct Segment; // a part of the list: its steps and what they refer to
    struct Band;    // the rows of a band and its drawing state, carried from part to part
    struct Stream;  // the bands drawing the parts handed over since the last flush

    explicit QtImageDevice(std::unique_ptr<QImage> image, double widthMm, double heightMm);
    void record(Step::Kind kind, int index);
    // Puts the current pen into the list when it is not the pen the list draws with now: pens
    // are recorded only before a step that draws with them, so a fill between two outlines
    // (which puts the null pen on and the outline pen back) adds no pen steps.
    void recordPenInUse();
    void recordPoints(Step::Kind kind, const DevicePoint* points, int count);
    // The level of detail of the image, for the lines and fills drawn by the scanline code:
    // a point in the same pixel as the one before it is left out (which changes no pixel), and
    // a closed one-pixel line within two pixels each way becomes a dot.
    void recordReduced(Step::Kind kind, const DevicePoint* points, int count);
    // After a drawing step: a full part is handed over to the bands, which draw it while the
    // list goes on in another part.
    void partRecorded(int work);
    void handOverPart();
    // The first row of each of bands bands, and the end row last: equal shares of the estimated
    // work of the part being recorded rather than of the rows.
    std::vector<int> bandRows(int bands) const;
    void startBand(Band& band, int top, int bottom) const;
    void openStream(const std::vector<int>& rows) const;
    // Waits for the bands and gives their parts back for recording.
    void closeStream() const;
    // Draws a part of the list into the rows of a band.
    void drawPart(Band& band, const Segment& part) const;

    std::unique_ptr<QImage> image_;
    // The part being recorded; mutable so that looking at the image can draw it.
    mutable std::unique_ptr<Segment> segment_;
    mutable std::vector<std::unique_ptr<Segment>> spare_; // parts whose memory waits for reuse, oldest first
    mutable std::unique_ptr<Stream> stream_;
    mutable DrawState start_;       // the state at the last flush
    mutable Pen recordedPen_;       // the pen at the end of the list so far
    mutable bool streaming_ = true; // whether this list may still be handed over in parts
    bool hasClip_ = false;
    DeviceRect clip_{};
    bool movable_ = false;
    DevicePoint patternOrigin_{0, 0};
};

// A one-page PDF of widthPixels x heightPixels device pixels at dpi (the page is that size in
// millimetres). nullptr when the file cannot be started. The file is complete after finish()
// or when the device is destroyed.
std::unique_ptr<QtDevice> makePdfDevice(const std::string& path, int widthPixels, int heightPixels,
                                        double dpi);
// An SVG drawing of widthPixels x heightPixels at dpi, complete after finish() or destruction.
std::unique_ptr<QtDevice> makeSvgDevice(const std::string& path, int widthPixels, int heightPixels,
                                        double dpi);

} // namespace solvane
