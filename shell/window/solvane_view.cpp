#include "shell/window/solvane_view.h"

#include "platform/ui.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>

namespace solvane {
namespace {

constexpr double kFallbackDpi = 96.0;

} // namespace

CSolvaneView::CSolvaneView(QWidget* parent)
    : QWidget(parent), frameLog_(qEnvironmentVariableIsSet("SOLVANE_FRAME_LOG")) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(1, 1);
}

CSolvaneView::~CSolvaneView() = default;

int CSolvaneView::leftButtonCode(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    const bool modified = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    return (buttons == Qt::LeftButton && modified) ? kMouseLeftModified : kMouseLeft;
}

DeviceMeasurement CSolvaneView::measureScreen() const {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    DeviceMeasurement m;
    if (!s) {
        m.widthPixels = std::max(width(), 1);
        m.heightPixels = std::max(height(), 1);
        m.widthMm = m.widthPixels * 25.4 / kFallbackDpi;
        m.heightMm = m.heightPixels * 25.4 / kFallbackDpi;
        return m;
    }
    const QSize px = s->geometry().size();
    const QSizeF mm = s->physicalSize();
    m.widthPixels = std::max(px.width(), 1);
    m.heightPixels = std::max(px.height(), 1);
    if (mm.width() > 0 && mm.height() > 0) {
        m.widthMm = mm.width();
        m.heightMm = mm.height();
    } else {
        // A screen that does not report its size: take its nominal resolution.
        double dpiX = s->physicalDotsPerInchX() > 0 ? s->physicalDotsPerInchX() : kFallbackDpi;
        double dpiY = s->physicalDotsPerInchY() > 0 ? s->physicalDotsPerInchY() : kFallbackDpi;
        m.widthMm = m.widthPixels * 25.4 / dpiX;
        m.heightMm = m.heightPixels * 25.4 / dpiY;
    }
    return m;
}

ClientMetrics CSolvaneView::clientMetrics() const {
    // Ui::screenDevice() is the backing image, whose origin is the client area's top-left.
    return ClientMetrics{std::max(width(), 1), std::max(height(), 1), 0, 0};
}

void CSolvaneView::ensureBacking() {
    // The image covers the whole screen (or the client area when that is larger), so it keeps
    // its identity while the window is resized; drawing code may hold on to the device.
    const DeviceMeasurement screen = measureScreen();
    const int w = std::max(screen.widthPixels, width());
    const int h = std::max(screen.heightPixels, height());
    if (backing_ && backing_->image()->width() >= w && backing_->image()->height() >= h) return;
    // Never replace the image under a running command: it may be drawing into it.
    if (backing_ && commandRunning()) return;
    const double mmPerPxX = screen.widthMm / screen.widthPixels;
    const double mmPerPxY = screen.heightMm / screen.heightPixels;
    backing_ = std::make_unique<QtImageDevice>(w, h, w * mmPerPxX, h * mmPerPxY);
}

QtImageDevice* CSolvaneView::backingDevice() {
    ensureBacking();
    return backing_.get();
}

const QImage& CSolvaneView::backingImage() {
    ensureBacking();
    return *backing_->image();
}

void CSolvaneView::requestRedraw() {
    dirty_ = true;
    scheduleRender();
}

void CSolvaneView::scheduleRender() {
    if (renderScheduled_) return;
    renderScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            renderScheduled_ = false;
            renderPending();
        },
        Qt::QueuedConnection);
}

void CSolvaneView::renderPending() {
    if (!dirty_ || !isVisible()) return;
    render();
}

void CSolvaneView::render() {
    if (rendering_) return;
    rendering_ = true;
    ensureBacking();
    const ClientMetrics client = clientMetrics();
    dirty_ = false;
    bool draw = true;
    if (!firstPaintDone_) {
        firstPaintDone_ = true;
        screen_ = measureScreen();
        if (hooks_.firstPaint) hooks_.firstPaint(screen_, client);
    } else if (paintSuppression() > 0) {
        draw = false;
    }
    if (draw) {
        backing_->setClipRect(nullptr);
        if (hooks_.paint) {
            hooks_.paint(*backing_, client);
        } else {
            backing_->fillRect(DeviceRect{0, 0, client.width, client.height}, Rgb{255, 255, 255});
        }
        ++renderCount_;
    }
    rendering_ = false;
    update();
}

void CSolvaneView::flush() {
    if (rendering_) return; // the draw ends with an update of its own
    repaint();
}

void CSolvaneView::startFrameClock() {
    if (!frameLog_ || moveWaiting_) return;
    moveWaiting_ = true;
    moveClock_.start();
}

void CSolvaneView::noteFrameShown() {
    if (!frameLog_ || !moveWaiting_) return;
    moveWaiting_ = false;
    std::fprintf(stderr, "frame_after_move_ms=%.2f\n", moveClock_.nsecsElapsed() / 1.0e6);
}

void CSolvaneView::paintEvent(QPaintEvent* event) {
    if (dirty_) scheduleRender();
    QPainter p(this);
    const QRect area = event->rect();
    if (!backing_) {
        p.fillRect(area, Qt::white);
        return;
    }
    const QImage& image = *backing_->image();
    const QRect copied = area.intersected(image.rect());
    if (!copied.isEmpty()) p.drawImage(copied.topLeft(), image, copied);
    if (copied != area) {
        QRegion rest = QRegion(area).subtracted(QRegion(copied));
        for (const QRect& r : rest) p.fillRect(r, Qt::white);
    }
    if (!dirty_) noteFrameShown();
}

void CSolvaneView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    requestRedraw();
}

void CSolvaneView::forward(int x, int y, int code) {
    if (forward_) forward_(x, y, code);
}

void CSolvaneView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    switch (event->button()) {
    case Qt::LeftButton:
        forward(pos.x(), pos.y(), leftButtonCode(event->buttons(), event->modifiers()));
        break;
    case Qt::RightButton:
        forward(pos.x(), pos.y(), kMouseRight);
        break;
    case Qt::MiddleButton:
        forward(pos.x(), pos.y(), kGesturePanStart);
        break;
    default:
        QWidget::mousePressEvent(event);
        break;
    }
}

void CSolvaneView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    startFrameClock();
    forward(pos.x(), pos.y(), (event->buttons() & Qt::MiddleButton) ? int(kGesturePan) : int(kMouseMove));
}

void CSolvaneView::wheelEvent(QWheelEvent* event) {
    startFrameClock();
    // One zoom step per notch (120 eighths of a degree); fine-grained wheels add up to a notch.
    constexpr int kNotch = 120;
    const QPoint pos = event->position().toPoint();
    wheelRemainder_ += event->angleDelta().y();
    while (wheelRemainder_ >= kNotch) {
        wheelRemainder_ -= kNotch;
        forward(pos.x(), pos.y(), kGestureWheelIn);
    }
    while (wheelRemainder_ <= -kNotch) {
        wheelRemainder_ += kNotch;
        forward(pos.x(), pos.y(), kGestureWheelOut);
    }
    event->accept();
}

} // namespace solvane
