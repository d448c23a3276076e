#include "shell/window/solvane_view.h"

#include "platform/ui.h"
#include "shell/window/frame_image.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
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
    // The engine is released after the event loop ends: no frame may still be drawing then.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &CSolvaneView::stopDrawing);
    if (frameLog_) {
        // A timer that should tick every few milliseconds tells how long the event loop was held.
        auto* ticks = new QTimer(this);
        ticks->setInterval(5);
        connect(ticks, &QTimer::timeout, this, [this] {
            if (tickClock_.isValid()) {
                const double ms = tickClock_.nsecsElapsed() / 1.0e6;
                if (ms > 20.0) std::fprintf(stderr, "event_loop_held_ms=%.2f\n", ms);
            }
            tickClock_.start();
        });
        ticks->start();
    }
}

CSolvaneView::~CSolvaneView() {
    stopDrawing();
}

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
    stopDrawing(); // the frames have the backing's size
    backingStale_ = false;
    shown_.reset();
    work_.reset();
    shownValid_ = false;
    const double mmPerPxX = screen.widthMm / screen.widthPixels;
    const double mmPerPxY = screen.heightMm / screen.heightPixels;
    backing_ = std::make_unique<QtImageDevice>(w, h, w * mmPerPxX, h * mmPerPxY);
}

QtImageDevice* CSolvaneView::backingDevice() {
    ensureBacking();
    syncBacking();
    return backing_.get();
}

const QImage& CSolvaneView::backingImage() {
    ensureBacking();
    syncBacking();
    return *backing_->image();
}

void CSolvaneView::syncBacking() {
    if (!backingStale_) return;
    backingStale_ = false;
    if (!shown_ || !backing_) return;
    const ClientMetrics client = clientMetrics();
    copyMovedImage(*shown_->image(), backing_->mutableImage(), 0, 0, client.width, client.height);
}

void CSolvaneView::requestRedraw() {
    // Only a view gesture leaves the shown frame's content as it is; anything else (a command, a
    // resize, a setting) may have changed what the map shows.
    if (!gesture_) ++contentVersion_;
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
    if (hooks_.planFrame && firstPaintDone_ && !commandRunning() && paintSuppression() <= 0) {
        startFrame();
        return;
    }
    stopDrawing();
    rendering_ = true;
    ensureBacking();
    syncBacking();
    takeFrameClock();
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
        ++contentVersion_; // drawn here, perhaps with a command's marks: not a frame to move
    }
    rendering_ = false;
    if (draw) frameClockShown();
    update();
    // Outside a command the next frame comes from the drawing thread, so that the first scroll
    // finds a frame it can move.
    if (draw && hooks_.planFrame && !commandRunning()) {
        dirty_ = true;
        scheduleRender();
    }
}

void CSolvaneView::startFrame() {
    stopDrawing();
    ensureBacking();
    const ClientMetrics client = clientMetrics();
    dirty_ = false;
    const bool reusable = shownValid_ && shownVersion_ == contentVersion_;
    takeFrameClock();
    job_ = hooks_.planFrame(client, reusable);
    jobVersion_ = contentVersion_;
    const bool keep = job_.keep && reusable;
    const int w = backing_->image()->width(), h = backing_->image()->height();
    const double mmW = backing_->metrics().widthMm, mmH = backing_->metrics().heightMm;
    if (!shown_) shown_ = std::make_unique<QtImageDevice>(w, h, mmW, mmH);
    cancel_.store(false);
    finished_.store(false);
    jobIsFrame_ = true;
    const unsigned generation = ++generation_;
    // Hatches are aligned to a point that moves with the map, so a kept frame's hatches meet the
    // ones drawn beside them.
    const auto wrap = [](int v) { return ((v % 8) + 8) % 8; };
    jobPatternOrigin_ =
        keep ? DevicePoint{wrap(shownPatternOrigin_.x + job_.dx), wrap(shownPatternOrigin_.y + job_.dy)}
             : shownPatternOrigin_;
    worker_ = std::thread([this, patternOrigin = jobPatternOrigin_, keep, dx = job_.dx, dy = job_.dy,
                           draw = job_.draw, client, w, h, mmW, mmH, generation] {
        // A frame cancelled before left its list unfinished: start from a fresh image.
        if (!work_) work_ = std::make_unique<QtImageDevice>(w, h, mmW, mmH);
        work_->setMovableDrawing(patternOrigin);
        QElapsedTimer clock;
        clock.start();
        if (keep)
            copyMovedImage(*shown_->image(), work_->mutableImage(), dx, dy, client.width, client.height);
        const double moved = clock.nsecsElapsed() / 1.0e6;
        if (draw) draw(*work_, cancel_);
        const double drawn = clock.nsecsElapsed() / 1.0e6;
        if (!cancel_.load()) work_->flush();
        if (frameLog_)
            std::fprintf(stderr, "frame_thread_ms=%.2f moved=%.2f drawn=%.2f kept=%d cancelled=%d\n",
                         clock.nsecsElapsed() / 1.0e6, moved, drawn, keep ? 1 : 0, cancel_.load() ? 1 : 0);
        finished_.store(true);
        QMetaObject::invokeMethod(
            this, [this, generation] { frameFinished(generation); }, Qt::QueuedConnection);
    });
}

void CSolvaneView::startIdleWork() {
    if (!hooks_.idleWork || dirty_ || worker_.joinable() || commandRunning()) return;
    const ClientMetrics client = clientMetrics();
    const QPoint at = mapFromGlobal(QCursor::pos());
    const DevicePoint pointer = at.x() >= 0 && at.y() >= 0 && at.x() < client.width && at.y() < client.height
                                    ? DevicePoint{at.x(), at.y()}
                                    : DevicePoint{client.width / 2, client.height / 2};
    std::function<void(const std::atomic<bool>&)> work = hooks_.idleWork(pointer);
    if (!work) return;
    cancel_.store(false);
    finished_.store(false);
    jobIsFrame_ = false;
    const unsigned generation = ++generation_;
    worker_ = std::thread([this, work = std::move(work), generation] {
        work(cancel_);
        finished_.store(true);
        QMetaObject::invokeMethod(
            this, [this, generation] { frameFinished(generation); }, Qt::QueuedConnection);
    });
}

void CSolvaneView::frameFinished(unsigned generation) {
    if (generation != generation_ || !worker_.joinable()) return; // stopped meanwhile
    worker_.join();
    if (!jobIsFrame_) return; // idle work done
    FrameJob job = std::move(job_);
    job_ = FrameJob{};
    if (cancel_.load()) {
        work_.reset();
        if (job.done) job.done(false);
        frameClockCancelled();
        replayHeldPan();
        return;
    }
    std::swap(shown_, work_);
    shownValid_ = true;
    shownVersion_ = jobVersion_;
    shownPatternOrigin_ = jobPatternOrigin_;
    showFrame();
    ++renderCount_;
    ++framesShown_;
    if (job.done) job.done(true);
    replayHeldPan();
    startIdleWork();
}

void CSolvaneView::showFrame() {
    // The window paints the frame itself; the backing that commands draw into (it keeps its
    // identity) gets a copy only when something asks for it (syncBacking).
    backingStale_ = true;
    frameClockShown();
    update();
}

void CSolvaneView::replayHeldPan() {
    if (!panHeld_) return;
    panHeld_ = false;
    gesture_ = true;
    if (forward_) forward_(heldPan_.x, heldPan_.y, kGesturePan);
    gesture_ = false;
}

void CSolvaneView::stopDrawing() {
    if (!worker_.joinable()) return;
    if (finished_.load()) {
        // Done already, only not yet shown: it is the newest frame, show it.
        frameFinished(generation_);
        return;
    }
    cancel_.store(true);
    worker_.join();
    ++generation_;            // its finish message is stale now
    if (!jobIsFrame_) return; // idle work: nothing to draw again
    FrameJob job = std::move(job_);
    job_ = FrameJob{};
    work_.reset();
    if (job.done) job.done(false);
    frameClockCancelled();
    // The view still wants its frame once the input that stopped this one is handled.
    dirty_ = true;
    scheduleRender();
    replayHeldPan();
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

void CSolvaneView::takeFrameClock() {
    // The frame about to be drawn shows every input so far: it takes their clock.
    if (!moveWaiting_) return;
    moveWaiting_ = false;
    if (!frameTimed_ || moveClock_.nsecsElapsed() > frameClock_.nsecsElapsed()) frameClock_ = moveClock_;
    frameTimed_ = true;
}

void CSolvaneView::frameClockCancelled() {
    // The inputs that the cancelled frame would have shown wait for the next one.
    if (!frameTimed_) return;
    frameTimed_ = false;
    if (!moveWaiting_ || frameClock_.nsecsElapsed() > moveClock_.nsecsElapsed()) moveClock_ = frameClock_;
    moveWaiting_ = true;
}

void CSolvaneView::frameClockShown() {
    shownTimed_ = frameTimed_;
    shownClock_ = frameClock_;
    frameTimed_ = false;
}

void CSolvaneView::noteFrameShown() {
    if (!frameLog_ || !shownTimed_) return;
    shownTimed_ = false;
    std::fprintf(stderr, "frame_after_move_ms=%.2f\n", shownClock_.nsecsElapsed() / 1.0e6);
}

void CSolvaneView::paintEvent(QPaintEvent* event) {
    if (dirty_) scheduleRender();
    QPainter p(this);
    const QRect area = event->rect();
    if (!backing_) {
        p.fillRect(area, Qt::white);
        return;
    }
    // A frame drawn off the event loop is painted from where it was drawn.
    const QImage& image = backingStale_ && shown_ ? *shown_->image() : *backing_->image();
    const QRect copied = area.intersected(image.rect());
    if (!copied.isEmpty()) p.drawImage(copied.topLeft(), image, copied);
    if (copied != area) {
        QRegion rest = QRegion(area).subtracted(QRegion(copied));
        for (const QRect& r : rest) p.fillRect(r, Qt::white);
    }
    noteFrameShown();
}

void CSolvaneView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    requestRedraw();
}

void CSolvaneView::forward(int x, int y, int code) {
    // A drag move while a frame is being drawn waits for that frame: stopping it at every move
    // would show nothing at all while the moves come faster than the frames are drawn (a turned
    // view is drawn whole). The moves add up, so only the last one is kept.
    if (code == kGesturePan && drawing() && !finished_.load()) {
        heldPan_ = DevicePoint{x, y};
        panHeld_ = true;
        return;
    }
    // Everything else but a plain pointer move (which only reads the view for the coordinate
    // readout) may change the engine's state: the frame being drawn stops first (and a drag
    // move held for it is handed on).
    if (code != kMouseMove) stopDrawing();
    gesture_ = isViewGesture(code);
    if (forward_) forward_(x, y, code);
    gesture_ = false;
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
    // A plain hover draws nothing: only moves with a button held wait for a frame.
    if (event->buttons() != Qt::NoButton) startFrameClock();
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
