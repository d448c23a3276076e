#include "platform/qt/qt_device.h"

#include <QBitmap>
#include <QPolygon>
#include <vector>

namespace solvane {
namespace {

QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

Qt::BrushStyle hatchToQt(HatchStyle h) {
    switch (h) {
    case HatchStyle::Horizontal: return Qt::HorPattern;
    case HatchStyle::Vertical: return Qt::VerPattern;
    case HatchStyle::FallingDiagonal: return Qt::FDiagPattern;
    case HatchStyle::RisingDiagonal: return Qt::BDiagPattern;
    case HatchStyle::Cross: return Qt::CrossPattern;
    case HatchStyle::DiagonalCross: return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

QPolygon toPolygon(const DevicePoint* p, int n) {
    QPolygon poly(n);
    for (int i = 0; i < n; ++i) poly.setPoint(i, p[i].x, p[i].y);
    return poly;
}

} // namespace

QtDevice::QtDevice(QPaintDevice* target, int w, int h, double wmm, double hmm)
    : metrics_{w, h, wmm, hmm} {
    if (target) painter_.begin(target);
    applyPen();
    applyBrush();
}

QtDevice::~QtDevice() { finish(); }

void QtDevice::finish() {
    if (painter_.isActive()) painter_.end();
}

void QtDevice::applyPen() {
    if (!painter_.isActive()) return;
    if (pen_.style == PenStyle::Null) {
        painter_.setPen(Qt::NoPen);
        return;
    }
    QPen p(toQColor(pen_.colour));
    p.setWidth(pen_.width <= 1 ? 0 : pen_.width); // 0: cosmetic one-pixel pen
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    switch (pen_.style) {
    case PenStyle::Dot: p.setDashPattern({1, 2}); break;
    case PenStyle::DashDot: p.setDashPattern({6, 3, 1, 3}); break;
    case PenStyle::DashDotDot: p.setDashPattern({6, 3, 1, 3, 1, 3}); break;
    default: p.setStyle(Qt::SolidLine); break;
    }
    painter_.setPen(p);
}

void QtDevice::applyBrush() {
    if (!painter_.isActive()) return;
    switch (brush_.style) {
    case BrushStyle::Null: painter_.setBrush(Qt::NoBrush); break;
    case BrushStyle::Solid: painter_.setBrush(QBrush(toQColor(brush_.colour))); break;
    case BrushStyle::Hatch: painter_.setBrush(QBrush(toQColor(brush_.colour), hatchToQt(brush_.hatch))); break;
    case BrushStyle::Pattern: {
        QImage tile(8, 8, QImage::Format_RGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool set = (brush_.pattern[static_cast<size_t>(y)] >> (7 - x)) & 1;
                tile.setPixelColor(x, y, set ? toQColor(brush_.colour) : toQColor(brush_.patternBackground));
            }
        QBrush b(tile);
        painter_.setBrush(b);
        painter_.setBrushOrigin(0, 0);
        break;
    }
    }
}

void QtDevice::setPen(const Pen& pen) {
    pen_ = pen;
    applyPen();
}
void QtDevice::setBrush(const Brush& brush) {
    brush_ = brush;
    applyBrush();
}

void QtDevice::setRasterOp(RasterOp op) {
    rop_ = op;
    if (!painter_.isActive()) return;
    switch (op) {
    case RasterOp::Copy: painter_.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    case RasterOp::MergePenNot: painter_.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination); break;
    case RasterOp::Invert: painter_.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    }
}

void QtDevice::setBackgroundTransparent(bool transparent) {
    transparent_ = transparent;
    if (painter_.isActive()) painter_.setBackgroundMode(transparent ? Qt::TransparentMode : Qt::OpaqueMode);
}

void QtDevice::setClipRect(const DeviceRect* rect) {
    if (!painter_.isActive()) return;
    if (!rect) painter_.setClipping(false);
    else painter_.setClipRect(QRect(rect->left, rect->top, rect->width(), rect->height()));
}

void QtDevice::polyline(const DevicePoint* points, int count) {
    if (!painter_.isActive() || count < 1) return;
    if (count == 1) {
        painter_.drawPoint(points[0].x, points[0].y);
        return;
    }
    painter_.drawPolyline(toPolygon(points, count));
}

void QtDevice::polygon(const DevicePoint* points, int count) {
    if (!painter_.isActive() || count < 2) return;
    painter_.drawPolygon(toPolygon(points, count), Qt::OddEvenFill);
}

void QtDevice::fillRect(const DeviceRect& rect, Rgb colour) {
    if (!painter_.isActive()) return;
    painter_.fillRect(QRect(rect.left, rect.top, rect.width(), rect.height()), toQColor(colour));
}

void QtDevice::copyFrom(const Device& source, const DeviceRect& rect, int x, int y) {
    auto* src = dynamic_cast<const QtDevice*>(&source);
    if (!painter_.isActive() || !src || !src->image()) return;
    auto mode = painter_.compositionMode();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(QPoint(x, y), *src->image(), QRect(rect.left, rect.top, rect.width(), rect.height()));
    painter_.setCompositionMode(mode);
}

std::unique_ptr<Device> QtDevice::createCompatible(int width, int height) const {
    if (width <= 0 || height <= 0) return nullptr;
    double wmm = metrics_.widthPixels > 0 ? metrics_.widthMm * width / metrics_.widthPixels : 0;
    double hmm = metrics_.heightPixels > 0 ? metrics_.heightMm * height / metrics_.heightPixels : 0;
    auto d = std::make_unique<QtImageDevice>(width, height, wmm, hmm);
    if (d->image()->isNull()) return nullptr;
    return d;
}

QtImageDevice::QtImageDevice(int width, int height, double widthMm, double heightMm)
    : QtImageDevice(std::make_unique<QImage>(width, height, QImage::Format_RGB32), widthMm, heightMm) {}

QtImageDevice::QtImageDevice(std::unique_ptr<QImage> image, double widthMm, double heightMm)
    : QtDevice(nullptr, image->width(), image->height(), widthMm, heightMm), image_(std::move(image)) {
    image_->fill(Qt::white);
    painter_.begin(image_.get());
    applyPen();
    applyBrush();
}

} // namespace solvane
