#pragma once
// The view: the drawing area of the map. It keeps a backing image of its client area; the map
// is rendered into that image (the document/view draw), commands draw their rubber bands into
// the same image through Ui::screenDevice(), and the widget's paint event only copies the image
// to the window. Mouse presses and moves are forwarded with their event codes.

#include "core/frame/command_frame.h"
#include "platform/qt/qt_device.h"

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace solvane {

// The output device measured at the first paint: the screen's resolution and physical size.
struct DeviceMeasurement {
    int widthPixels = 0;
    int heightPixels = 0;
    double widthMm = 0.0;
    double heightMm = 0.0;
};

// How the map gets into the backing image. Without a paint hook the view paints white.
struct ViewHooks {
    // The very first draw, before the first paint hook: set up the drawing surface from the
    // measurement, clear the prompt line and show the whole map.
    std::function<void(const DeviceMeasurement& device, const ClientMetrics& client)> firstPaint;
    // Every draw: render the map into device (the backing image, client.width x client.height).
    std::function<void(Device& device, const ClientMetrics& client)> paint;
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
    // With SOLVANE_FRAME_LOG set, the time from a pointer move or a wheel turn to the next frame
    // shown goes to standard error (frame_after_move_ms=...).
    void startFrameClock();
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
    bool frameLog_ = false;
    bool moveWaiting_ = false;
    QElapsedTimer moveClock_;
};

} // namespace solvane
