#include "platform/qt/qt_device.h"

#include "platform/qt/band_workers.h"
#include "platform/qt/scanline_raster.h"

#include <QPageSize>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QPolygon>
#include <QString>
#include <QSvgGenerator>
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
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

// The QPen of a device pen: the classic pixel rules on the raster engine, one device pixel on
// vector outputs.
QPen qtPen(const Pen& pen, bool raster) {
    QPen p(toQColor(pen.colour));
    const bool thin = pen.width <= 1;
    if (thin) {
        // One pixel: the cosmetic pen of the raster engine leaves out the last pixel of a line
        // with flat caps; vector outputs get a one-device-pixel line.
        p.setWidth(raster ? 0 : 1);
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
    } else {
        p.setWidth(pen.width);
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
    }
    // Dash styles exist for one-pixel pens only; wider pens draw solid. Lengths in pixels.
    switch (thin ? pen.style : PenStyle::Solid) {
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
    return p;
}

void applyPenTo(QPainter& painter, const Pen& pen) {
    if (pen.style == PenStyle::Null)
        painter.setPen(Qt::NoPen);
    else
        painter.setPen(qtPen(pen, isRasterEngine(painter)));
}

void applyBrushTo(QPainter& painter, const Brush& brush, QPoint patternOrigin = QPoint(0, 0)) {
    switch (brush.style) {
    case BrushStyle::Null:
        painter.setBrush(Qt::NoBrush);
        break;
    case BrushStyle::Solid:
        painter.setBrush(QBrush(toQColor(brush.colour)));
        break;
    case BrushStyle::Hatch:
        painter.setBrush(QBrush(toQColor(brush.colour), hatchToQt(brush.hatch)));
        break;
    case BrushStyle::Pattern: {
        // Always opaque: set bits in the brush colour, clear bits in the pattern background.
        QImage tile(8, 8, QImage::Format_RGB32);
        const QRgb set = toQColor(brush.colour).rgb();
        const QRgb clear = toQColor(brush.patternBackground).rgb();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                tile.setPixel(x, y, ((brush.pattern[static_cast<size_t>(y)] >> (7 - x)) & 1) ? set : clear);
        painter.setBrush(QBrush(tile));
        break;
    }
    }
    painter.setBrushOrigin(patternOrigin);
}

void applyRasterOpTo(QPainter& painter, RasterOp op) {
    // Vector outputs have no raster operations: they draw in copy mode.
    if (op == RasterOp::Copy || !rasterOpsSupported(painter)) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    if (op == RasterOp::MergePenNot)
        painter.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
    else
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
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
    if (painter_.isActive()) applyPenTo(painter_, pen_);
}

void QtDevice::applyBrush() {
    if (painter_.isActive()) applyBrushTo(painter_, brush_);
}

void QtDevice::applyRasterOp() {
    if (painter_.isActive()) applyRasterOpTo(painter_, rop_);
}

void QtDevice::setPen(const Pen& pen) {
    if (pen == pen_ && painter_.isActive()) return;
    pen_ = pen;
    applyPen();
}

void QtDevice::setBrush(const Brush& brush) {
    if (brush == brush_ && painter_.isActive()) return;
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

// ---- The drawing list --------------------------------------------------------------------------

namespace {

// Lists shorter than this are drawn on the caller's thread in one piece.
constexpr size_t kBandedListPoints = 4096;
// Bands are at least this many rows high.
constexpr int kMinimumBandRows = 32;
// A part of the list is handed over to the bands when it holds this many steps or this much
// work (points of figures; a fill of kFillPixelsPerPoint pixels counts as one point): the bands
// start early (the white ground of a redraw is a part of its own) and take parts at a rate the
// pool's hand-overs do not slow down.
constexpr size_t kPartSteps = 1024;
constexpr long kPartWork = 8192;
// At most this many parts exist at once; a recorder finding none free draws bands itself. Up to
// kRotatedParts new ones are made before the old ones are taken again (more than the cores'
// own caches hold, so that the recorder writes memory no other core holds).
constexpr int kMaxParts = 16;
constexpr int kRotatedParts = 12;
// The work of a row is estimated in points of figures: a figure's points spread evenly over the
// rows it spans, and a fill of this many pixels counts as one point. The whole map has its names
// and borders in the middle rows: bands of equal height left the middle ones most of the work.
constexpr double kFillPixelsPerPoint = 96.0;
constexpr size_t kBalancedListSteps = 8192;

DeviceRect intersect(const DeviceRect& a, const DeviceRect& b) {
    return DeviceRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
}

long fillWork(const DeviceRect& r) {
    return static_cast<long>(static_cast<double>(r.width()) * r.height() / kFillPixelsPerPoint);
}

std::uint32_t opaque(Rgb c) {
    return 0xff000000u | (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) |
           c.b;
}

// True when no point lies beyond the margin of one pixel around the image that the raster
// engine's one-pixel pen clips its segments to (the scanline line copies its pixels only there).
// The dash lengths of the one-pixel dashed pens in pixels (as qtPen gives them), or nullptr.
const int* dashLengths(PenStyle style, int& count) {
    static constexpr int kDot[] = {3, 3};
    static constexpr int kDashDot[] = {9, 6, 3, 6};
    static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case PenStyle::Dot:
        count = 2;
        return kDot;
    case PenStyle::DashDot:
        count = 4;
        return kDashDot;
    case PenStyle::DashDotDot:
        count = 6;
        return kDashDotDot;
    default:
        count = 0;
        return nullptr;
    }
}

// A polygon of a movable picture: the fill (a hatch through the band's painter, without its
// outline), then the outline through the scanline lines as a closed polyline, so that the
// raster engine's cut at the image's edges does not move its pixels.
template <typename PainterReady>
void drawMovablePolygon(const PixelBuffer& buffer, const DevicePoint* p, int count, const Pen& pen,
                        const Brush& brush, bool transparent, const DeviceRect& area,
                        PainterReady& painterReady) {
    if (brush.style == BrushStyle::Solid) {
        rasterFillPolygon(buffer, p, count, opaque(brush.colour), area);
    } else if (brush.style != BrushStyle::Null) {
        QPainter& painter = painterReady();
        QPolygon poly(count);
        for (int i = 0; i < count; ++i) poly.setPoint(i, p[i].x, p[i].y);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(poly, Qt::OddEvenFill);
        painter.restore();
    }
    if (pen.style == PenStyle::Null || count < 2) return;
    std::vector<DevicePoint> ring(p, p + count);
    if (!(ring.front() == ring.back())) ring.push_back(ring.front());
    const int n = static_cast<int>(ring.size());
    int dashCount = 0;
    const int* dashes = pen.width <= 1 ? dashLengths(pen.style, dashCount) : nullptr;
    const std::uint32_t white = 0xFFFFFFFFu;
    if (dashes)
        rasterDashedThinPolyline(buffer, ring.data(), n, dashes, dashCount, opaque(pen.colour),
                                 transparent ? nullptr : &white, area);
    else if (pen.width <= 1)
        rasterThinPolyline(buffer, ring.data(), n, opaque(pen.colour), area, true);
    else
        rasterWidePolyline(buffer, ring.data(), n, pen.width, opaque(pen.colour), area);
}

bool withinLineMargin(const DevicePoint* p, int n, int width, int height) {
    for (int i = 0; i < n; ++i)
        if (p[i].x < -1 || p[i].x > width + 1 || p[i].y < -1 || p[i].y > height + 1) return false;
    return true;
}

} // namespace

struct QtImageDevice::Segment {
    std::vector<Step> steps;
    std::vector<DevicePoint> points;
    std::vector<Pen> pens;
    std::vector<Brush> brushes;
    std::vector<DeviceRect> clips;
    std::vector<std::pair<DeviceRect, Rgb>> fills;
    long work = 0; // points, and fills by their area
    int part = 0;  // its number once handed over

    void clear() {
        steps.clear();
        points.clear();
        pens.clear();
        brushes.clear();
        clips.clear();
        fills.clear();
        work = 0;
    }
};

// A cache line of its own: the state is written on every step, by the band's thread.
struct alignas(64) QtImageDevice::Band {
    DeviceRect rows{};
    DrawState state;
    DeviceRect area{}; // the clip within the rows
    bool penDirty = true, brushDirty = true, ropDirty = true, backgroundDirty = true, clipDirty = true;
    // A painter of its own on the same pixels, begun when a step needs it, so that bands can be
    // drawn at the same time.
    uchar* bits = nullptr;
    QImage sameImage;
    QPainter painter;
};

struct QtImageDevice::Stream {
    Stream(const QtImageDevice& device, const std::vector<int>& rows, int threads)
        : bandCount(static_cast<int>(rows.size()) - 1), bands(new Band[rows.size() - 1]),
          bandStream(bandCount, threads, [this, &device](int band, int part) {
              device.drawPart(bands[static_cast<size_t>(band)],
                              *parts[static_cast<size_t>(part % kMaxParts)]);
          }) {}

    int bandCount;
    std::unique_ptr<Band[]> bands;
    // The segment of each part being drawn, by part number: a part's slot is taken again only
    // when kMaxParts later parts exist, and all of them cannot exist before it is drawn.
    std::array<const Segment*, kMaxParts> parts{};
    std::deque<std::unique_ptr<Segment>> handedOver; // oldest first
    int partCount = 0;
    // Last: going first, it waits for the jobs running on the bands and parts above.
    BandStream bandStream;
};

QtImageDevice::QtImageDevice(int width, int height, double widthMm, double heightMm)
    : QtImageDevice(std::make_unique<QImage>(width, height, QImage::Format_RGB32), widthMm, heightMm) {}

QtImageDevice::QtImageDevice(std::unique_ptr<QImage> image, double widthMm, double heightMm)
    : QtDevice(static_cast<QPaintDevice*>(nullptr), image->width(), image->height(), widthMm, heightMm),
      image_(std::move(image)), segment_(std::make_unique<Segment>()) {
    if (image_->isNull()) return;
    image_->fill(Qt::white);
    beginOn(image_.get());
}

QtImageDevice::~QtImageDevice() {
    // A list given up unfinished (a cancelled frame) is not drawn: the bands stop first.
    stream_.reset();
    finish();
}

void QtImageDevice::record(Step::Kind kind, int index) {
    segment_->steps.push_back(Step{kind, index, 0, 0, 0});
}

void QtImageDevice::recordPoints(Step::Kind kind, const DevicePoint* points, int count) {
    int top = points[0].y;
    int bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    Segment& s = *segment_;
    s.steps.push_back(Step{kind, static_cast<int>(s.points.size()), count, top, bottom});
    s.points.insert(s.points.end(), points, points + count);
    partRecorded(count);
}

void QtImageDevice::recordReduced(Step::Kind kind, const DevicePoint* points, int count) {
    Segment& s = *segment_;
    const size_t first = s.points.size();
    s.points.resize(first + static_cast<size_t>(count) + 1);
    DevicePoint* out = s.points.data() + first;
    // Without branches on the points: small figures repeat points in no foreseeable order. Every
    // point is written, and the count only moves on past one that differs from the one before.
    int left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, points[i].x);
        right = std::max(right, points[i].x);
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    out[0] = points[0];
    int kept = 1;
    for (int i = 1; i < count; ++i) {
        out[kept] = points[i];
        kept += points[i] == points[i - 1] ? 0 : 1;
    }
    // All in one pixel: two points keep what the pens draw of a point (nothing, or a round dot).
    if (kept == 1) out[kept++] = points[0];
    s.points.resize(first + static_cast<size_t>(kept));
    const bool closed = kind == Step::Polyline && points[0] == points[count - 1];
    if (closed && kept > 2 && right - left <= 1 && bottom - top <= 1 && pen_.width <= 1) {
        // A ring within two pixels is drawn as the dot of those pixels.
        s.points.resize(first);
        s.fills.emplace_back(DeviceRect{left, top, right + 1, bottom + 1}, pen_.colour);
        s.steps.push_back(Step{Step::Dot, static_cast<int>(s.fills.size() - 1), 0, top, bottom});
        partRecorded(1);
        return;
    }
    s.steps.push_back(Step{kind, static_cast<int>(first), kept, top, bottom});
    partRecorded(kept);
}

void QtImageDevice::recordPenInUse() {
    if (pen_ == recordedPen_) return;
    recordedPen_ = pen_;
    segment_->pens.push_back(pen_);
    record(Step::SetPen, static_cast<int>(segment_->pens.size() - 1));
}

void QtImageDevice::setPen(const Pen& pen) {
    pen_ = pen;
}

void QtImageDevice::setBrush(const Brush& brush) {
    if (brush == brush_) return;
    brush_ = brush;
    segment_->brushes.push_back(brush);
    record(Step::SetBrush, static_cast<int>(segment_->brushes.size() - 1));
}

void QtImageDevice::setRasterOp(RasterOp op) {
    if (op == rop_) return;
    rop_ = op;
    record(Step::SetRasterOp, static_cast<int>(op));
}

void QtImageDevice::setBackgroundTransparent(bool transparent) {
    if (transparent == transparent_) return;
    transparent_ = transparent;
    record(Step::SetBackground, transparent ? 1 : 0);
}

void QtImageDevice::setClipRect(const DeviceRect* rect) {
    hasClip_ = rect != nullptr;
    if (rect) {
        clip_ = *rect;
        segment_->clips.push_back(*rect);
        record(Step::SetClip, static_cast<int>(segment_->clips.size() - 1));
    } else {
        record(Step::NoClip, 0);
    }
}

void QtImageDevice::setMovableDrawing(DevicePoint patternOrigin) {
    movable_ = true;
    patternOrigin_ = patternOrigin;
    segment_->steps.push_back(Step{Step::SetMovable, 1, 0, patternOrigin.x, patternOrigin.y});
}

void QtImageDevice::polyline(const DevicePoint* points, int count) {
    if (!painter_.isActive() || !points || count < 2 || pen_.style == PenStyle::Null) return;
    recordPenInUse();
    if (pen_.style == PenStyle::Solid && rop_ == RasterOp::Copy)
        recordReduced(Step::Polyline, points, count);
    else
        recordPoints(Step::Polyline, points, count);
}

void QtImageDevice::polygon(const DevicePoint* points, int count) {
    if (!painter_.isActive() || !points || count < 2) return;
    if (pen_.style == PenStyle::Null && brush_.style == BrushStyle::Solid && rop_ == RasterOp::Copy) {
        recordReduced(Step::SolidPolygon, points, count);
    } else {
        recordPenInUse();
        recordPoints(Step::Polygon, points, count);
    }
}

void QtImageDevice::fillRect(const DeviceRect& rect, Rgb colour) {
    if (!painter_.isActive() || rect.width() <= 0 || rect.height() <= 0) return;
    Segment& s = *segment_;
    s.fills.emplace_back(rect, colour);
    s.steps.push_back(
        Step{Step::FillRect, static_cast<int>(s.fills.size() - 1), 0, rect.top, rect.bottom - 1});
    partRecorded(fillWork(rect));
}

void QtImageDevice::copyFrom(const Device& source, const DeviceRect& rect, int x, int y) {
    flush();
    QtDevice::copyFrom(source, rect, x, y);
}

const QImage* QtImageDevice::image() const {
    flush();
    return image_.get();
}

QImage& QtImageDevice::mutableImage() {
    flush();
    return *image_;
}

void QtImageDevice::partRecorded(int work) {
    Segment& s = *segment_;
    s.work += work;
    if (streaming_ && (s.steps.size() >= kPartSteps || s.work >= kPartWork)) handOverPart();
}

void QtImageDevice::handOverPart() {
    if (!stream_) {
        // Bands of equal height: the list is not known yet. With a single thread the list is
        // drawn at the flush, as a whole.
        const int h = image_->height();
        const int threads = drawingThreads();
        const int bands = std::min(h / kMinimumBandRows, threads);
        if (image_->isNull() || threads <= 1 || bands <= 1) {
            streaming_ = false;
            return;
        }
        std::vector<int> rows(static_cast<size_t>(bands) + 1);
        for (int b = 0; b <= bands; ++b) rows[static_cast<size_t>(b)] = h * b / bands;
        openStream(rows);
    }
    Stream& s = *stream_;
    segment_->part = s.partCount;
    s.parts[static_cast<size_t>(s.partCount % kMaxParts)] = segment_.get();
    s.handedOver.push_back(std::move(segment_));
    ++s.partCount;
    s.bandStream.handOver();
    // The next part: the one the bands drew longest ago (writing memory that other cores have
    // just read first takes its cache lines back from them), a new one while there are fewer
    // than kRotatedParts, or else the oldest once the bands (this thread among them) drew it.
    const auto reclaim = [&] {
        const int drawn = s.bandStream.drawnByAll();
        while (!s.handedOver.empty() && s.handedOver.front()->part < drawn) {
            spare_.push_back(std::move(s.handedOver.front()));
            s.handedOver.pop_front();
        }
    };
    reclaim();
    const int parts = static_cast<int>(spare_.size() + s.handedOver.size());
    if (spare_.empty() && parts >= kMaxParts - 1) {
        s.bandStream.waitFor(s.handedOver.front()->part + 1);
        reclaim();
    }
    if (spare_.empty() || parts < kRotatedParts) {
        segment_ = std::make_unique<Segment>();
    } else {
        segment_ = std::move(spare_.front());
        spare_.erase(spare_.begin());
        segment_->clear();
    }
}

void QtImageDevice::startBand(Band& band, int top, int bottom) const {
    const int w = image_->width();
    // The pixels the painter of the device draws on, without detaching a shared image.
    uchar* bits = const_cast<uchar*>(image_->constBits());
    band.rows = DeviceRect{0, top, w, bottom};
    band.state = start_;
    band.area = start_.hasClip ? intersect(start_.clip, band.rows) : band.rows;
    band.bits = bits;
    band.sameImage = QImage(bits, w, image_->height(), image_->bytesPerLine(), image_->format());
}

void QtImageDevice::openStream(const std::vector<int>& rows) const {
    stream_ = std::make_unique<Stream>(*this, rows, drawingThreads());
    for (int b = 0; b < stream_->bandCount; ++b)
        startBand(stream_->bands[static_cast<size_t>(b)], rows[static_cast<size_t>(b)],
                  rows[static_cast<size_t>(b) + 1]);
}

void QtImageDevice::closeStream() const {
    Stream& s = *stream_;
    s.bandStream.waitFor(s.partCount);
    for (int b = 0; b < s.bandCount; ++b) {
        QPainter& painter = s.bands[static_cast<size_t>(b)].painter;
        if (painter.isActive()) painter.end();
    }
    for (std::unique_ptr<Segment>& part : s.handedOver) spare_.push_back(std::move(part));
    stream_.reset();
}

// A part in the rows of a band; each pixel sees the steps in list order.
void QtImageDevice::drawPart(Band& band, const Segment& part) const {
    const int w = image_->width();
    const int h = image_->height();
    const DeviceRect rows = band.rows;
    if (rows.top >= rows.bottom) return;
    const PixelBuffer buffer{reinterpret_cast<std::uint32_t*>(band.bits),
                             static_cast<int>(image_->bytesPerLine() / 4), w, h};
    QPainter& painter = band.painter;
    // Kept in locals while the part is drawn (the pixel writes could alias them in memory).
    DrawState st = band.state;
    DeviceRect area = band.area;

    auto painterReady = [&]() -> QPainter& {
        if (!painter.isActive()) {
            painter.begin(&band.sameImage);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setBackground(QBrush(Qt::white));
            band.penDirty = band.brushDirty = band.ropDirty = band.backgroundDirty = band.clipDirty = true;
        }
        if (band.penDirty) applyPenTo(painter, st.pen);
        if (band.brushDirty)
            applyBrushTo(painter, st.brush,
                         st.movable ? QPoint(st.patternOrigin.x, st.patternOrigin.y) : QPoint(0, 0));
        if (band.ropDirty) applyRasterOpTo(painter, st.rop);
        if (band.backgroundDirty)
            painter.setBackgroundMode(st.transparent ? Qt::TransparentMode : Qt::OpaqueMode);
        if (band.clipDirty)
            painter.setClipRect(
                QRect(area.left, area.top, std::max(area.width(), 0), std::max(area.height(), 0)),
                Qt::ReplaceClip);
        band.penDirty = band.brushDirty = band.ropDirty = band.backgroundDirty = band.clipDirty = false;
        return painter;
    };

    for (const Step& step : part.steps) {
        switch (step.kind) {
        case Step::SetPen:
            st.pen = part.pens[static_cast<size_t>(step.index)];
            band.penDirty = true;
            break;
        case Step::SetBrush:
            st.brush = part.brushes[static_cast<size_t>(step.index)];
            band.brushDirty = true;
            break;
        case Step::SetRasterOp:
            st.rop = static_cast<RasterOp>(step.index);
            band.ropDirty = true;
            break;
        case Step::SetBackground:
            st.transparent = step.index != 0;
            band.backgroundDirty = true;
            break;
        case Step::SetClip:
            area = intersect(part.clips[static_cast<size_t>(step.index)], rows);
            band.clipDirty = true;
            break;
        case Step::NoClip:
            area = rows;
            band.clipDirty = true;
            break;
        case Step::SetMovable:
            st.movable = step.index != 0;
            st.patternOrigin = DevicePoint{step.top, step.bottom};
            band.brushDirty = true;
            break;
        case Step::Polyline: {
            // Nothing of a line reaches further than its pen width beyond its points.
            const Pen& pen = st.pen;
            const int reach = std::max(pen.width, 1) + 1;
            if (area.left >= area.right || step.bottom + reach < area.top || step.top - reach >= area.bottom)
                break;
            const DevicePoint* p = part.points.data() + step.index;
            const bool solid = pen.style == PenStyle::Solid && st.rop == RasterOp::Copy;
            const int* dashes = nullptr;
            int dashCount = 0;
            if (st.movable && pen.width <= 1 && st.rop == RasterOp::Copy)
                dashes = dashLengths(pen.style, dashCount);
            if (solid && pen.width <= 1 && (st.movable || withinLineMargin(p, step.count, w, h))) {
                rasterThinPolyline(buffer, p, step.count, opaque(pen.colour), area, st.movable);
            } else if (dashes) {
                // Dashes of their own, which stay with the line when it is clipped or moved.
                const std::uint32_t white = 0xFFFFFFFFu;
                rasterDashedThinPolyline(buffer, p, step.count, dashes, dashCount, opaque(pen.colour),
                                         st.transparent ? nullptr : &white, area);
            } else if (solid && pen.width >= 2) {
                rasterWidePolyline(buffer, p, step.count, pen.width, opaque(pen.colour), area);
            } else {
                QPolygon poly(step.count);
                for (int i = 0; i < step.count; ++i) poly.setPoint(i, p[i].x, p[i].y);
                painterReady().drawPolyline(poly);
            }
            break;
        }
        case Step::Dot:
        case Step::FillRect: {
            // A rectangle fill replaces the pixels whatever the raster operation, inside the clip.
            const auto& [rect, colour] = part.fills[static_cast<size_t>(step.index)];
            rasterFillRect(buffer, rect, opaque(colour), area);
            break;
        }
        case Step::SolidPolygon: {
            if (area.left >= area.right || step.bottom + 2 < area.top || step.top - 2 >= area.bottom) break;
            rasterFillPolygon(buffer, part.points.data() + step.index, step.count, opaque(st.brush.colour),
                              area);
            break;
        }
        case Step::Polygon: {
            const int reach = std::max(st.pen.width, 1) + 1;
            if (area.left >= area.right || step.bottom + reach < area.top || step.top - reach >= area.bottom)
                break;
            const DevicePoint* p = part.points.data() + step.index;
            if (st.movable && st.rop == RasterOp::Copy) {
                drawMovablePolygon(buffer, p, step.count, st.pen, st.brush, st.transparent, area,
                                   painterReady);
                break;
            }
            QPolygon poly(step.count);
            for (int i = 0; i < step.count; ++i) poly.setPoint(i, p[i].x, p[i].y);
            painterReady().drawPolygon(poly, Qt::OddEvenFill);
            break;
        }
        }
    }
    band.state = st;
    band.area = area;
}

std::vector<int> QtImageDevice::bandRows(int bands) const {
    const int h = image_->height();
    std::vector<int> rows(static_cast<size_t>(bands) + 1);
    for (int b = 0; b <= bands; ++b) rows[static_cast<size_t>(b)] = h * b / bands;
    const Segment& list = *segment_;
    // The estimate walks the list on the caller's thread: long lists (the detail scales) are
    // spread over the whole view anyway.
    if (bands <= 1 || h <= 0 || list.steps.size() > kBalancedListSteps) return rows;
    // Work added per row from each row on (a difference list).
    std::vector<double> change(static_cast<size_t>(h) + 1, 0.0);
    auto spread = [&](int top, int bottom, double perRow) {
        top = std::clamp(top, 0, h - 1);
        bottom = std::clamp(bottom, 0, h - 1);
        if (top > bottom) return;
        change[static_cast<size_t>(top)] += perRow;
        change[static_cast<size_t>(bottom) + 1] -= perRow;
    };
    for (const Step& step : list.steps) {
        switch (step.kind) {
        case Step::Polyline:
        case Step::Polygon:
        case Step::SolidPolygon:
            spread(step.top, step.bottom, static_cast<double>(step.count) / (step.bottom - step.top + 1));
            break;
        case Step::FillRect:
        case Step::Dot: {
            const DeviceRect& r = list.fills[static_cast<size_t>(step.index)].first;
            spread(r.top, r.bottom - 1, r.width() / kFillPixelsPerPoint);
            break;
        }
        default:
            break;
        }
    }
    double total = 0.0, perRow = 0.0;
    std::vector<double> upTo(static_cast<size_t>(h) + 1, 0.0); // work of the rows above row i
    for (int y = 0; y < h; ++y) {
        perRow += change[static_cast<size_t>(y)];
        total += perRow;
        upTo[static_cast<size_t>(y) + 1] = total;
    }
    if (!(total > 0.0)) return rows;
    int y = 0;
    for (int b = 1; b < bands; ++b) {
        const double share = total * b / bands;
        while (y < h && upTo[static_cast<size_t>(y) + 1] < share) ++y;
        rows[static_cast<size_t>(b)] = std::max(y, rows[static_cast<size_t>(b) - 1]);
    }
    return rows;
}

void QtImageDevice::flush() const {
    if (!stream_ && segment_->steps.empty()) return;
    if (stream_) {
        // The rest goes to the bands drawing the parts before it.
        if (!segment_->steps.empty()) const_cast<QtImageDevice*>(this)->handOverPart();
        closeStream();
    } else if (!image_->isNull()) {
        // The whole list in one part: short lists on this thread alone, the others in bands cut
        // where the work is.
        const bool small = segment_->points.size() < kBandedListPoints;
        const int bands = small ? 1 : std::clamp(image_->height() / kMinimumBandRows, 1, drawingThreads());
        if (bands == 1) {
            Band band;
            startBand(band, 0, image_->height());
            drawPart(band, *segment_);
        } else {
            openStream(bandRows(bands));
            Stream& s = *stream_;
            s.parts[0] = segment_.get();
            s.partCount = 1;
            s.bandStream.handOver();
            closeStream();
        }
    }
    // The next list goes into another part if there is one: the band threads have just read this
    // one, and writing it again at once would first take its cache lines back from those cores.
    spare_.push_back(std::move(segment_));
    if (spare_.size() < 2) {
        segment_ = std::make_unique<Segment>();
    } else {
        segment_ = std::move(spare_.front());
        spare_.erase(spare_.begin());
        segment_->clear();
    }
    streaming_ = true;
    start_ = DrawState{pen_, brush_, rop_, transparent_, hasClip_, clip_, movable_, patternOrigin_};
    recordedPen_ = pen_;
    // The direct painter takes the state the list ended in, for the steps drawn directly.
    auto* self = const_cast<QtImageDevice*>(this);
    self->applyPen();
    self->applyBrush();
    self->applyRasterOp();
    if (self->painter_.isActive()) {
        self->painter_.setBackgroundMode(transparent_ ? Qt::TransparentMode : Qt::OpaqueMode);
        if (hasClip_)
            self->painter_.setClipRect(QRect(clip_.left, clip_.top, clip_.width(), clip_.height()),
                                       Qt::ReplaceClip);
        else
            self->painter_.setClipping(false);
    }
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
