#include "core/frame/command_frame.h"
#include "qt_test_support.h"
#include "resources/command_ids.h"
#include "shell/window/main_frame.h"
#include "shell/window/solvane_doc.h"
#include "shell/window/solvane_view.h"

#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace solvane {
namespace {

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = std::make_unique<CMainFrame>(doc, FrameSetup{});
        frame->resize(900, 650);
        view = frame->view();
        frame->ui().mouseSink = [this](int x, int y, int code) { events.emplace_back(x, y, code); };
    }
    void start() {
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override {
        frame.reset();
        clearCommandRoutes();
        while (paintSuppression() > 0) resumePaint();
    }
    QRgb shownAt(int x, int y) { return view->grab().toImage().pixel(x, y); }

    CSolvaneDoc doc;
    std::unique_ptr<CMainFrame> frame;
    CSolvaneView* view = nullptr;
    std::vector<std::tuple<int, int, int>> events;
};

TEST_F(ViewTest, MouseButtonsAndMovesReachTheMailboxWithTheirCodes) {
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int code;
    };
    const Case cases[] = {
        {Qt::LeftButton, Qt::NoModifier, kMouseLeft},
        {Qt::LeftButton, Qt::ShiftModifier, kMouseLeftModified},
        {Qt::LeftButton, Qt::ControlModifier, kMouseLeftModified},
        {Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, kMouseLeftModified},
        {Qt::LeftButton, Qt::AltModifier, kMouseLeft},
        {Qt::RightButton, Qt::ShiftModifier, kMouseRight},
    };
    start();
    for (const Case& c : cases) {
        events.clear();
        QTest::mouseClick(view, c.button, c.modifiers, QPoint(17, 23));
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), std::make_tuple(17, 23, c.code));
    }
    // QTest sends no move to where its pointer already is (it keeps the place across tests).
    QTest::mouseMove(view, QPoint(41, 51));
    events.clear();
    QTest::mouseMove(view, QPoint(40, 50));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), std::make_tuple(40, 50, static_cast<int>(kMouseMove)));
    // With another button held a modified left press is a plain one.
    EXPECT_EQ(CSolvaneView::leftButtonCode(Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier), kMouseLeft);
}

// The wheel gives one event per notch; the middle button drags the map. Outside a command they
// go to the gesture sink, the coordinate readout follows the pointer, and Esc does nothing.
TEST_F(ViewTest, WheelAndMiddleDragReachTheGestureSinkAndTheReadoutFollows) {
    std::vector<std::tuple<int, int, int>> gestures;
    frame->ui().idleGestureSink = [&](int x, int y, int code) { gestures.emplace_back(x, y, code); };
    frame->ui().pointerReadout = [](int x, int y) {
        return "X " + std::to_string(x) + " Y " + std::to_string(y);
    };
    start();
    const QPointF at(30, 40);
    QWheelEvent up(at, view->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &up);
    QWheelEvent half(at, view->mapToGlobal(at), QPoint(), QPoint(0, -60), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &half); // half a notch: nothing yet
    QApplication::sendEvent(view, &half);
    QTest::mousePress(view, Qt::MiddleButton, Qt::NoModifier, QPoint(50, 60));
    QMouseEvent drag(QEvent::MouseMove, QPointF(70, 65), view->mapToGlobal(QPointF(70, 65)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drag);
    QTest::mouseRelease(view, Qt::MiddleButton, Qt::NoModifier, QPoint(70, 65));
    const std::vector<std::tuple<int, int, int>> expected = {{30, 40, kGestureWheelIn},
                                                             {30, 40, kGestureWheelIn},
                                                             {30, 40, kGestureWheelOut},
                                                             {50, 60, kGesturePanStart},
                                                             {70, 65, kGesturePan}};
    EXPECT_EQ(gestures, expected);
    EXPECT_TRUE(events.empty()) << "no gesture reaches the input mailbox outside a command";
    EXPECT_EQ(frame->readoutText(), QStringLiteral("X 70 Y 65"));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(events.empty());
}

// A redraw that takes a new scale (a key, a menu command) shows it in the readout as well, though
// the pointer did not move.
TEST_F(ViewTest, TheReadoutFollowsTheScalePaneUnderAStillPointer) {
    int scale = 2500;
    frame->ui().pointerReadout = [&](int, int) { return "1/" + std::to_string(scale); };
    start();
    QMouseEvent move(QEvent::MouseMove, QPointF(41, 52), view->mapToGlobal(QPointF(41, 52)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_EQ(frame->readoutText(), QStringLiteral("1/2500"));
    scale = 5000;
    frame->setTopPaneText(1, QStringLiteral("縮尺：1/5000"));
    EXPECT_EQ(frame->readoutText(), QStringLiteral("1/5000"));
}

// Esc during a command's input reaches the running loop as its cancel, wherever the focus is.
TEST_F(ViewTest, EscDuringAnInputEndsItThroughTheMailbox) {
    start();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    bool cancelled = false;
    registerCommand(kCmdRedraw, [&](Ui& ui) {
        QTimer::singleShot(
            0, [&] { QTest::keyClick(static_cast<QWidget*>(frame->toolbar(0)), Qt::Key_Escape); });
        for (int rounds = 0; rounds < 200 && !cancelled; ++rounds) {
            if (!ui.pumpEvent()) break;
            for (const auto& e : events) cancelled = cancelled || std::get<2>(e) == kInputEscape;
        }
        return CommandEnd::Nothing;
    });
    frame->executeCommand(kCmdRedraw);
    EXPECT_TRUE(cancelled);
}

TEST_F(ViewTest, PumpHandsOverOneEventAtATimeAndKeepsClicks) {
    start();
    // Everything arrives inside one dispatch; the moves between the clicks collapse to the last.
    QTimer::singleShot(0, view, [this] {
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 6));
        QTest::mouseMove(view, QPoint(7, 8));
        QTest::mouseMove(view, QPoint(9, 10));
        QTest::mousePress(view, Qt::RightButton, {}, QPoint(11, 12));
    });
    const std::vector<std::tuple<int, int, int>> expected = {
        {5, 6, kMouseLeft}, {9, 10, kMouseMove}, {11, 12, kMouseRight}};
    for (int i = 0; i < 200 && events.size() < expected.size(); ++i) {
        const size_t before = events.size();
        ASSERT_TRUE(frame->ui().pumpEvent());
        EXPECT_LE(events.size(), before + 1);
    }
    EXPECT_EQ(std::vector(events.begin(), events.begin() + std::min(events.size(), expected.size())),
              expected);
    // Qt's test input remembers held buttons across tests: let go of both.
    QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(11, 12));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(11, 12));
}

TEST_F(ViewTest, PaintCopiesTheBackingImageRenderedByTheHook) {
    int firstPaints = 0;
    DeviceMeasurement measured;
    QColor fill(200, 30, 30);
    view->setHooks({[&](const DeviceMeasurement& m, const ClientMetrics&) {
                        ++firstPaints;
                        measured = m;
                    },
                    [&](Device& device, const ClientMetrics& client) {
                        device.fillRect(DeviceRect{0, 0, client.width, client.height},
                                        Rgb{static_cast<unsigned char>(fill.red()),
                                            static_cast<unsigned char>(fill.green()),
                                            static_cast<unsigned char>(fill.blue())});
                    },
                    {},
                    {}});
    start();
    view->requestRedraw();
    QTRY_VERIFY(view->renderCount() > 0);
    QTRY_COMPARE(QColor(shownAt(10, 10)), fill);
    EXPECT_EQ(firstPaints, 1);
    EXPECT_GT(measured.widthPixels, 0);
    EXPECT_GT(measured.widthMm, 0.0);

    // While painting is suppressed the view keeps what it shows.
    const int renders = view->renderCount();
    suppressPaint();
    fill = QColor(0, 0, 255);
    frame->ui().invalidateView();
    QTest::qWait(30);
    EXPECT_EQ(view->renderCount(), renders);
    EXPECT_EQ(QColor(shownAt(10, 10)), QColor(200, 30, 30));
    resumePaint();
    frame->ui().invalidateView();
    QTRY_COMPARE(QColor(shownAt(10, 10)), fill);
    EXPECT_EQ(firstPaints, 1);
}

// Frames drawn off the event loop: the next input stops the frame being drawn (the event loop
// is never held by it), a finished frame is shown, and a frame planned as kept moves the one
// shown and draws only over it.
TEST_F(ViewTest, FramesDrawnOffTheEventLoopStopAtTheNextInputAndMoveWhenKept) {
    struct Plan {
        bool keep = false;
        int dx = 0;
        bool waitForCancel = false; // draws nothing until cancelled
    };
    std::vector<Plan> plans;
    std::vector<bool> done;
    std::vector<bool> reusable;
    auto paintRed = [](Device& device, const ClientMetrics& client) {
        device.fillRect(DeviceRect{0, 0, client.width, client.height}, Rgb{255, 255, 255});
        device.fillRect(DeviceRect{50, 0, 52, client.height}, Rgb{255, 0, 0});
    };
    ViewHooks hooks;
    hooks.paint = paintRed;
    hooks.planFrame = [&](const ClientMetrics& client, bool shownReusable) {
        reusable.push_back(shownReusable);
        const Plan plan = plans.empty() ? Plan{} : plans.front();
        if (!plans.empty()) plans.erase(plans.begin());
        FrameJob job;
        job.keep = plan.keep;
        job.dx = plan.dx;
        job.draw = [plan, client, paintRed](Device& device, const std::atomic<bool>& cancel) {
            if (plan.waitForCancel) {
                for (int i = 0; i < 500 && !cancel.load(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return;
            }
            if (!plan.keep) paintRed(device, client);
        };
        job.done = [&](bool shown) { done.push_back(shown); };
        return job;
    };
    view->setHooks(hooks);
    frame->ui().idleGestureSink = [this](int, int, int) { frame->ui().invalidateView(); };
    start();
    // The first paint draws on the event loop; then a frame that waits to be stopped.
    plans = {Plan{false, 0, true}, Plan{}};
    view->requestRedraw();
    QTRY_VERIFY(view->drawing());
    QTest::mousePress(view, Qt::MiddleButton, {}, QPoint(100, 100)); // a view gesture
    EXPECT_FALSE(view->drawing() && done.empty());
    ASSERT_GE(done.size(), 1u);
    EXPECT_FALSE(done[0]);
    // The gesture's redraw draws the next frame, which is shown.
    QTRY_COMPARE(view->framesShown(), 1);
    QTRY_COMPARE(QColor(shownAt(50, 20)), QColor(Qt::red));
    QTest::mouseRelease(view, Qt::MiddleButton, {}, QPoint(100, 100));

    // Moved by a gesture only: the frame shown may be kept; kept and moved by 10 pixels.
    plans = {Plan{true, 10, false}};
    QTest::mousePress(view, Qt::MiddleButton, {}, QPoint(100, 100));
    QTRY_COMPARE(view->framesShown(), 2);
    EXPECT_TRUE(reusable.back());
    QTRY_COMPARE(QColor(shownAt(60, 20)), QColor(Qt::red));
    EXPECT_EQ(QColor(shownAt(50, 20)), QColor(Qt::white));
    // What commands draw into holds the frame shown as well.
    EXPECT_EQ(QColor(view->backingImage().pixel(60, 20)), QColor(Qt::red));
    EXPECT_EQ(QColor(view->backingImage().pixel(50, 20)), QColor(Qt::white));
    QTest::mouseRelease(view, Qt::MiddleButton, {}, QPoint(100, 100));

    // Any other redraw request may have changed what the map shows: not reusable.
    view->requestRedraw();
    QTRY_COMPARE(view->framesShown(), 3);
    EXPECT_FALSE(reusable.back());
    EXPECT_EQ(done.back(), true);
}

// A drag that comes faster than the frames are drawn: its moves wait for the frame being drawn
// instead of stopping it, and when that frame is shown only the last move is handed on.
TEST_F(ViewTest, DragMovesWaitForTheFrameBeingDrawnAndOnlyTheLastIsHandedOn) {
    std::atomic<bool> release{true};
    std::vector<bool> done;
    ViewHooks hooks;
    hooks.paint = [](Device&, const ClientMetrics&) {};
    hooks.planFrame = [&](const ClientMetrics&, bool) {
        FrameJob job;
        job.draw = [&release](Device&, const std::atomic<bool>& cancel) {
            for (int i = 0; i < 500 && !release.load() && !cancel.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
        job.done = [&](bool shown) { done.push_back(shown); };
        return job;
    };
    view->setHooks(hooks);
    std::vector<std::tuple<int, int, int>> gestures;
    frame->ui().idleGestureSink = [&](int x, int y, int code) {
        gestures.emplace_back(x, y, code);
        frame->ui().invalidateView();
    };
    start();
    view->requestRedraw();
    QTRY_VERIFY(view->framesShown() >= 1);
    QTest::mousePress(view, Qt::MiddleButton, Qt::NoModifier, QPoint(50, 60));
    release = false;
    auto move = [this](int x, int y) {
        QMouseEvent drag(QEvent::MouseMove, QPointF(x, y), view->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                         Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(view, &drag);
    };
    move(60, 60); // handed on at once: its frame is the one that waits
    QTRY_VERIFY(view->drawing());
    const int shown = view->framesShown();
    done.clear();
    move(70, 61);
    move(80, 62);
    move(90, 63);
    EXPECT_TRUE(view->drawing());
    EXPECT_TRUE(done.empty()) << "no move stops the frame";
    release = true;
    QTRY_VERIFY(view->framesShown() >= shown + 2); // the frame waited for, then the moves' own
    const std::vector<std::tuple<int, int, int>> expected = {
        {50, 60, kGesturePanStart}, {60, 60, kGesturePan}, {90, 63, kGesturePan}};
    EXPECT_EQ(gestures, expected);
    ASSERT_FALSE(done.empty());
    EXPECT_TRUE(done.front());
    QTest::mouseRelease(view, Qt::MiddleButton, Qt::NoModifier, QPoint(90, 63));
}

TEST_F(ViewTest, FigureDrawnTwiceInInvertModeVanishes) {
    start();
    view->requestRedraw();
    QTRY_VERIFY(view->renderCount() > 0);
    Device* screen = frame->ui().screenDevice();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen, frame->ui().screenDevice()); // the same device for the whole run
    screen->setRasterOp(RasterOp::Invert);
    const DevicePoint line[] = {{20, 30}, {120, 30}};
    screen->setPen(Pen{PenStyle::Solid, 1, Rgb{0, 0, 0}});
    screen->polyline(line, 2);
    frame->ui().flushView();
    EXPECT_EQ(QColor(shownAt(60, 30)), QColor(Qt::black));
    screen->polyline(line, 2);
    frame->ui().flushView();
    EXPECT_EQ(QColor(shownAt(60, 30)), QColor(Qt::white));
    screen->setRasterOp(RasterOp::Copy);
}

TEST_F(ViewTest, ClientMetricsGoToTheSinkWhenTheFrameRefreshesThem) {
    start();
    std::vector<ClientMetrics> seen;
    setClientMetricsSink([&](const ClientMetrics& m) { seen.push_back(m); });
    refreshClientMetrics(frame->ui());
    setClientMetricsSink(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].width, view->width());
    EXPECT_EQ(seen[0].height, view->height());
}

} // namespace
} // namespace solvane
