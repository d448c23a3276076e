#pragma once
// Device: a small GDI-like graphics device. The engine draws only through this
// interface; platform/qt, platform/emf and platform/test implement it.

#include "platform/types.h"

#include <array>
#include <cstdint>
#include <memory>

namespace solvane {

enum class PenStyle { Solid, Dot, DashDot, DashDotDot, Null };

// Hatch styles in the classic order: 0 horizontal, 1 vertical, 2 falling diagonal
// (top-left to bottom-right), 3 rising diagonal, 4 orthogonal cross, 5 diagonal cross.
enum class HatchStyle {
    Horizontal = 0,
    Vertical = 1,
    FallingDiagonal = 2,
    RisingDiagonal = 3,
    Cross = 4,
    DiagonalCross = 5
};

enum class BrushStyle { Null, Solid, Hatch, Pattern };

enum class RasterOp {
    Copy,        // pen colour replaces the destination
    MergePenNot, // pen OR (NOT destination): cross-hair marks
    Invert,      // NOT destination: rubber bands, drawn twice they vanish
};

struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1; // pixels; 0 means one pixel
    Rgb colour{};
    friend bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
    BrushStyle style = BrushStyle::Solid;
    Rgb colour{}; // solid and hatch colour; pattern: colour of set bits
    HatchStyle hatch = HatchStyle::RisingDiagonal;
    std::array<std::uint8_t, 8> pattern{}; // 8x8 monochrome, top row first, high bit = left pixel
    Rgb patternBackground{255, 255, 255};  // pattern: colour of clear bits
    friend bool operator==(const Brush&, const Brush&) = default;
};

struct DeviceMetrics {
    int widthPixels = 0;
    int heightPixels = 0;
    double widthMm = 0.0;
    double heightMm = 0.0;
};

class Device {
public:
    virtual ~Device() = default;

    virtual void setPen(const Pen& pen) = 0;
    virtual void setBrush(const Brush& brush) = 0;
    virtual void setRasterOp(RasterOp op) = 0;
    // Background of hatch brushes: transparent leaves the gaps untouched.
    virtual void setBackgroundTransparent(bool transparent) = 0;
    // The one clip rectangle; nullptr removes clipping.
    virtual void setClipRect(const DeviceRect* rect) = 0;

    virtual void polyline(const DevicePoint* points, int count) = 0;
    // Closed implicitly, filled with the brush by the even-odd rule, outlined with the pen.
    virtual void polygon(const DevicePoint* points, int count) = 0;
    virtual void fillRect(const DeviceRect& rect, Rgb colour) = 0;
    // Copies rect of source to (x, y) of this device; source must be of the same kind
    // (an image made by createCompatible of this device, or vice versa).
    virtual void copyFrom(const Device& source, const DeviceRect& rect, int x, int y) = 0;
    // An off-screen image device of the same kind, or nullptr when it cannot be made.
    virtual std::unique_ptr<Device> createCompatible(int width, int height) const = 0;

    virtual DeviceMetrics metrics() const = 0;
};

} // namespace solvane
