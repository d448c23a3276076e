#pragma once
// The view: the drawing area of the map. It keeps a backing image of its client area; the map
// is rendered into that image (the document/view draw), commands draw their rubber bands into
// the same image through Ui::screenDevice(), and the widget's paint event only copies the image
// to the window. Mouse presses and moves are forwarded with their event codes.

#include "core/frame/command_frame.h"
#include "platform/qt/qt_device.h"

#include <QElapsedTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace solvane {

// The output device measured at the first paint: the screen's resolution and physical size.
struct DeviceMeasurement {
    int widthPixels = 0;
    int heightPixels = 0;
    double widthMm = 0.0;
    double heightMm = 0.0;
};

// One frame drawn off the event loop (see ViewHooks::planFrame).
struct FrameJob {
    // Start from the last frame shown, moved right by dx and down by dy pixels; draw() then only
    // draws what the move uncovered. Without keep, draw() draws the whole area.
    bool keep = false;
    int dx = 0;
    int dy = 0;
    // Runs on the drawing thread; returns soon after cancel is set.
    std::function<void(Device& device, const std::atomic<bool>& cancel)> draw;
    // Back on the event loop: shown is true when the frame replaced the one shown, false when it
    // was cancelled.
    std::function<void(bool shown)> done;
};

// How the map gets into the backing image. Without a paint hook the view paints white.
struct ViewHooks {
    // The very first draw, before the first paint hook: set up the drawing surface from the
    // measurement, clear the prompt line and show the whole map.
    std::function<void(const DeviceMeasurement& device, const ClientMetrics& client)> firstPaint;
    // Every draw: render the map into device (the backing image, client.width x client.height).
    std::function<void(Device& device, const ClientMetrics& client)> paint;
    // Drawing off the event loop, while no command runs: planFrame runs on the event loop and
    // does what changes the engine's state (the view following the window, the zoom limits, the
    // scale text), then hands over the drawing. shownReusable tells whether the last frame shown
    // may be moved and kept (only the view moved since). Without it, every draw is `paint`.
    std::function<FrameJob(const ClientMetrics& client, bool shownReusable)> planFrame;
    // After a frame drawn off the event loop was shown and nothing waits: work for the drawing
    // thread while the window is idle (reading ahead what the next frames need), stopped like a
    // frame by the next input. Empty for none. It is planned on the event loop with the pointer's
    // place in the client area (the centre when the pointer is outside), where a wheel zooms.
    std::function<std::function<void(const std::atomic<bool>& cancel)>(DevicePoint pointer)> idleWork;
};

class CSolvaneView : public QWidget {
    Q_OBJECT
public:
    explicit CSolvaneView(QWidget* parent = nullptr);
    ~CSolvaneView() override;

    void setHooks(ViewHooks hooks) { hooks_ = std::move(hooks); }
    // Receives every forwarded mouse event: position in the client area and the event code.
    void setMouseForward(std::function<void(int x, int y, int code)> forward) {
        forward_ = std::move(forward);
    }

    // The whole view is drawn again (soon, from the event loop), background erased.
    void requestRedraw();
    // Draws into the backing image now if a redraw is pending.
    void renderPending();
    // Copies the backing image to the window at once (after drawing into it during a command).
    void flush();
    // A view gesture (kGesturePanStart, kGesturePan, ...) at (x, y), handled as one of the mouse.
    void viewGesture(int x, int y, int code) {
        startFrameClock();
        forward(x, y, code);
    }
    // Stops the frame being drawn off the event loop and waits for its thread: called before
    // anything on the event loop uses the engine (commands, gestures, clicks, closing).
    void stopDrawing();
    // Whether a frame is being drawn on the drawing thread.
    bool drawing() const { return worker_.joinable() && jobIsFrame_; }
    // The number of frames drawn on the drawing thread and shown.
    int framesShown() const { return framesShown_; }

    // The backing image device (recreated when the client size changes).
    QtImageDevice* backingDevice();
    const QImage& backingImage();
    ClientMetrics clientMetrics() const;
    DeviceMeasurement measureScreen() const;
    bool firstPaintDone() const { return firstPaintDone_; }
    int renderCount() const { return renderCount_; }

    // The event code of a left button press: 3 when exactly the left button is held together
    // with Shift, Control or both, otherwise 1.
    static int leftButtonCode(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ensureBacking();
    void render();
    void scheduleRender();
    void forward(int x, int y, int code);
    void startFrame();
    void startIdleWork();
    void frameFinished(unsigned generation);
    void showFrame();
    // Copies the frame shown into the backing when the backing does not hold it yet.
    void syncBacking();
    // Hands the drag move held while a frame was drawn to the gesture handling.
    void replayHeldPan();
    // With SOLVANE_FRAME_LOG set, the time from a pointer move or a wheel turn to the next frame
    // shown goes to standard error (frame_after_move_ms=...), and so does every wait of the
    // event loop longer than 20 ms (event_loop_held_ms=...).
    // Each frame is timed from the first input it shows: the clock of the inputs waiting passes
    // to the frame planned next, back to the inputs when that frame is cancelled, and to the
    // paint when the frame is shown.
    void startFrameClock();
    void takeFrameClock();
    void frameClockCancelled();
    void frameClockShown();
    void noteFrameShown();

    ViewHooks hooks_;
    std::function<void(int, int, int)> forward_;
    std::unique_ptr<QtImageDevice> backing_;
    DeviceMeasurement screen_{};
    bool dirty_ = true;
    bool renderScheduled_ = false;
    bool firstPaintDone_ = false;
    bool rendering_ = false;
    int renderCount_ = 0;
    int wheelRemainder_ = 0; // eighths of a degree short of a whole notch
    // Frames drawn off the event loop: shown_ is the last frame finished (the map alone), work_
    // the one the drawing thread draws; a finished frame swaps them and is copied to the backing.
    std::unique_ptr<QtImageDevice> shown_;
    std::unique_ptr<QtImageDevice> work_;
    bool shownValid_ = false;   // shown_ holds a frame
    bool backingStale_ = false; // shown_ holds a newer picture than backing_ (painted from shown_)
    // Counts the redraw requests that may change the content (not only the view): a frame may
    // be moved and kept while the count is the one it was planned at.
    unsigned contentVersion_ = 0;
    unsigned shownVersion_ = 0;
    unsigned jobVersion_ = 0;
    bool gesture_ = false;                 // a view gesture is being forwarded
    DevicePoint shownPatternOrigin_{0, 0}; // where shown_ aligned its hatches
    DevicePoint jobPatternOrigin_{0, 0};
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    bool jobIsFrame_ = false; // the thread draws a frame (else it does idle work)
    unsigned generation_ = 0;
    FrameJob job_;
    int framesShown_ = 0;
    bool panHeld_ = false; // a drag move waits for the frame being drawn
    DevicePoint heldPan_{0, 0};
    bool frameLog_ = false;
    bool moveWaiting_ = false; // inputs wait for a frame; moveClock_ runs since the first
    QElapsedTimer moveClock_;
    bool frameTimed_ = false; // the frame being drawn shows inputs waiting since frameClock_
    QElapsedTimer frameClock_;
    bool shownTimed_ = false; // the frame to be painted next
    QElapsedTimer shownClock_;
    QElapsedTimer tickClock_; // with SOLVANE_FRAME_LOG: event_loop_held_ms= for long waits
};

} // namespace solvane
