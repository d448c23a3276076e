#include "platform/qt/qt_device.h"

#include <QPageSize>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QPolygon>
#include <QString>
#include <QSvgGenerator>
#include <vector>

namespace solvane {
namespace {

QColor toQColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

Qt::BrushStyle hatchToQt(HatchStyle h) {
    switch (h) {
    case HatchStyle::Horizontal:
        return Qt::HorPattern;
    case HatchStyle::Vertical:
        return Qt::VerPattern;
    case HatchStyle::FallingDiagonal:
        return Qt::FDiagPattern; // "\": top left to bottom right
    case HatchStyle::RisingDiagonal:
        return Qt::BDiagPattern; // "/"
    case HatchStyle::Cross:
        return Qt::CrossPattern;
    case HatchStyle::DiagonalCross:
        return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

QPolygon toPolygon(const DevicePoint* p, int n) {
    QPolygon poly(n);
    for (int i = 0; i < n; ++i) poly.setPoint(i, p[i].x, p[i].y);
    return poly;
}

bool rasterOpsSupported(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->hasFeature(QPaintEngine::RasterOpModes);
}

bool isRasterEngine(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster;
}

} // namespace

QtDevice::QtDevice(QPaintDevice* target, int w, int h, double wmm, double hmm) : metrics_{w, h, wmm, hmm} {
    if (target) beginOn(target);
}

QtDevice::QtDevice(std::unique_ptr<QPaintDevice> owned, int w, int h, double wmm, double hmm)
    : metrics_{w, h, wmm, hmm}, owned_(std::move(owned)) {
    if (owned_) beginOn(owned_.get());
}

QtDevice::~QtDevice() {
    finish();
}

void QtDevice::beginOn(QPaintDevice* target) {
    if (!painter_.begin(target)) return;
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setBackground(QBrush(Qt::white));
    painter_.setBrushOrigin(0, 0);
    applyPen();
    applyBrush();
    applyRasterOp();
    painter_.setBackgroundMode(transparent_ ? Qt::TransparentMode : Qt::OpaqueMode);
}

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
    const bool raster = isRasterEngine(painter_);
    const bool thin = pen_.width <= 1;
    if (thin) {
        // One pixel: the cosmetic pen of the raster engine leaves out the last pixel of a line
        // with flat caps; vector outputs get a one-device-pixel line.
        p.setWidth(raster ? 0 : 1);
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
    } else {
        p.setWidth(pen_.width);
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
    }
    // Dash styles exist for one-pixel pens only; wider pens draw solid. Lengths in pixels.
    switch (thin ? pen_.style : PenStyle::Solid) {
    case PenStyle::Dot:
        p.setDashPattern({3, 3});
        break;
    case PenStyle::DashDot:
        p.setDashPattern({9, 6, 3, 6});
        break;
    case PenStyle::DashDotDot:
        p.setDashPattern({9, 3, 3, 3, 3, 3});
        break;
    default:
        p.setStyle(Qt::SolidLine);
        break;
    }
    painter_.setPen(p);
}

void QtDevice::applyBrush() {
    if (!painter_.isActive()) return;
    switch (brush_.style) {
    case BrushStyle::Null:
        painter_.setBrush(Qt::NoBrush);
        break;
    case BrushStyle::Solid:
        painter_.setBrush(QBrush(toQColor(brush_.colour)));
        break;
    case BrushStyle::Hatch:
        painter_.setBrush(QBrush(toQColor(brush_.colour), hatchToQt(brush_.hatch)));
        break;
    case BrushStyle::Pattern: {
        // Always opaque: set bits in the brush colour, clear bits in the pattern background.
        QImage tile(8, 8, QImage::Format_RGB32);
        const QRgb set = toQColor(brush_.colour).rgb();
        const QRgb clear = toQColor(brush_.patternBackground).rgb();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                tile.setPixel(x, y, ((brush_.pattern[static_cast<size_t>(y)] >> (7 - x)) & 1) ? set : clear);
        painter_.setBrush(QBrush(tile));
        break;
    }
    }
    painter_.setBrushOrigin(0, 0);
}

void QtDevice::applyRasterOp() {
    if (!painter_.isActive()) return;
    // Vector outputs have no raster operations: they draw in copy mode.
    if (rop_ == RasterOp::Copy || !rasterOpsSupported(painter_)) {
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    if (rop_ == RasterOp::MergePenNot)
        painter_.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
    else
        painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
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
    applyRasterOp();
}

void QtDevice::setBackgroundTransparent(bool transparent) {
    transparent_ = transparent;
    if (painter_.isActive()) painter_.setBackgroundMode(transparent ? Qt::TransparentMode : Qt::OpaqueMode);
}

void QtDevice::setClipRect(const DeviceRect* rect) {
    if (!painter_.isActive()) return;
    if (!rect)
        painter_.setClipping(false);
    else
        painter_.setClipRect(QRect(rect->left, rect->top, rect->width(), rect->height()), Qt::ReplaceClip);
}

void QtDevice::polyline(const DevicePoint* points, int count) {
    if (!painter_.isActive() || !points || count < 2) return;
    painter_.drawPolyline(toPolygon(points, count));
}

void QtDevice::polygon(const DevicePoint* points, int count) {
    if (!painter_.isActive() || !points || count < 2) return;
    painter_.drawPolygon(toPolygon(points, count), Qt::OddEvenFill);
}

void QtDevice::fillRect(const DeviceRect& rect, Rgb colour) {
    if (!painter_.isActive() || rect.width() <= 0 || rect.height() <= 0) return;
    // A rectangle fill replaces the pixels whatever the raster operation.
    auto mode = painter_.compositionMode();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(QRect(rect.left, rect.top, rect.width(), rect.height()), toQColor(colour));
    painter_.setCompositionMode(mode);
}

void QtDevice::copyFrom(const Device& source, const DeviceRect& rect, int x, int y) {
    auto* src = dynamic_cast<const QtDevice*>(&source);
    if (!painter_.isActive() || !src || !src->image() || rect.width() <= 0 || rect.height() <= 0) return;
    auto mode = painter_.compositionMode();
    if (isRasterEngine(painter_)) painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.drawImage(QPoint(x, y), *src->image(), QRect(rect.left, rect.top, rect.width(), rect.height()));
    painter_.setCompositionMode(mode);
}

std::unique_ptr<Device> QtDevice::createCompatible(int width, int height) const {
    if (width <= 0 || height <= 0) return nullptr;
    double wmm = metrics_.widthPixels > 0 ? metrics_.widthMm * width / metrics_.widthPixels : 0;
    double hmm = metrics_.heightPixels > 0 ? metrics_.heightMm * height / metrics_.heightPixels : 0;
    auto d = std::make_unique<QtImageDevice>(width, height, wmm, hmm);
    if (d->image()->isNull() || !d->isActive()) return nullptr;
    return d;
}

QtImageDevice::QtImageDevice(int width, int height, double widthMm, double heightMm)
    : QtImageDevice(std::make_unique<QImage>(width, height, QImage::Format_RGB32), widthMm, heightMm) {}

QtImageDevice::QtImageDevice(std::unique_ptr<QImage> image, double widthMm, double heightMm)
    : QtDevice(static_cast<QPaintDevice*>(nullptr), image->width(), image->height(), widthMm, heightMm),
      image_(std::move(image)) {
    if (image_->isNull()) return;
    image_->fill(Qt::white);
    beginOn(image_.get());
}

QtImageDevice::~QtImageDevice() {
    finish();
}

std::unique_ptr<QtDevice> makePdfDevice(const std::string& path, int widthPixels, int heightPixels,
                                        double dpi) {
    if (widthPixels <= 0 || heightPixels <= 0 || !(dpi > 0)) return nullptr;
    const double wmm = widthPixels * 25.4 / dpi;
    const double hmm = heightPixels * 25.4 / dpi;
    auto writer = std::make_unique<QPdfWriter>(QString::fromStdString(path));
    writer->setResolution(static_cast<int>(dpi + 0.5));
    writer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer->setPageSize(QPageSize(QSizeF(wmm, hmm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    writer->setCreator(QStringLiteral("Solvane"));
    auto device = std::make_unique<QtDevice>(std::move(writer), widthPixels, heightPixels, wmm, hmm);
    if (!device->isActive()) return nullptr;
    return device;
}

std::unique_ptr<QtDevice> makeSvgDevice(const std::string& path, int widthPixels, int heightPixels,
                                        double dpi) {
    if (widthPixels <= 0 || heightPixels <= 0 || !(dpi > 0)) return nullptr;
    const double wmm = widthPixels * 25.4 / dpi;
    const double hmm = heightPixels * 25.4 / dpi;
    auto generator = std::make_unique<QSvgGenerator>();
    generator->setFileName(QString::fromStdString(path));
    generator->setSize(QSize(widthPixels, heightPixels));
    generator->setViewBox(QRect(0, 0, widthPixels, heightPixels));
    generator->setResolution(static_cast<int>(dpi + 0.5));
    generator->setTitle(QStringLiteral("Solvane"));
    auto device = std::make_unique<QtDevice>(std::move(generator), widthPixels, heightPixels, wmm, hmm);
    if (!device->isActive()) return nullptr;
    return device;
}

} // namespace solvane
