#pragma once
// A scripted screen for the interaction tests: a ScriptedUi whose mouse events go into the input
// mailbox, a recording screen device bound as the drawing surface, and a view of one metre per
// pixel with the world origin at the bottom left of an 800 x 600 drawing area.

#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "interaction/input/input.h"
#include "platform/test/recording_device.h"
#include "platform/test/scripted_ui.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace solvane {
// Ordering for the segment sets of the fixture.
inline bool operator<(const DevicePoint& a, const DevicePoint& b) {
    return std::make_pair(a.x, a.y) < std::make_pair(b.x, b.y);
}
} // namespace solvane

namespace solvane::testing_support {

inline constexpr int kAreaWidth = 800;
inline constexpr int kAreaHeight = 600;

struct ScreenFixture {
    ScriptedUi ui;
    RecordingDevice screen{kAreaWidth, kAreaHeight};

    void setUpScreen() {
        resetInput();
        resetView();
        releaseSurface();
        clearRedrawSteps();
        setRedrawServices(RedrawServices{});
        ui.setScreenDevice(&screen);
        ui.mouseSink = postInputEvent;
        setSurfaceUi(&ui);
        setViewUi(&ui);
        setAreaSize(kAreaWidth, kAreaHeight);
        setScreenPosition(0, 0);
        static const SurfaceColour rows[] = {
            {1, {0, 0, 255}}, {2, {255, 0, 0}}, {3, {255, 0, 255}}, {5, {0, 255, 255}}};
        initSurfaceWithColours(rows);
        setDeviceViewportSize(kAreaWidth, kAreaHeight);
        setWindow(0.0, 0.0, kAreaWidth, kAreaHeight);
    }

    void tearDownScreen() {
        endScreenDrawing();
        setViewUi(nullptr);
        setSurfaceUi(nullptr);
        releaseSurface();
        setRedrawServices(RedrawServices{});
    }

    void click(int x, int y, int code = kMouseLeft) { ui.queueMouse(x, y, code); }
    void move(int x, int y) { ui.queueMouse(x, y, kMouseMove); }

    // The segments drawn in the inverting raster operation an odd number of times since the last
    // redraw copied a new picture onto the screen: what the rubber bands left on the screen.
    std::set<std::pair<DevicePoint, DevicePoint>> invertedSegments() const {
        std::map<std::pair<DevicePoint, DevicePoint>, int> count;
        for (const RecordedCall& c : screen.calls()) {
            if (c.kind == RecordedCall::CopyFrom) count.clear();
            if (c.kind != RecordedCall::Polyline || c.rop != RasterOp::Invert) continue;
            for (size_t i = 1; i < c.points.size(); ++i) {
                DevicePoint a = c.points[i - 1], b = c.points[i];
                if (a == b) continue;
                if (std::make_pair(b.x, b.y) < std::make_pair(a.x, a.y)) std::swap(a, b);
                ++count[{a, b}];
            }
        }
        std::set<std::pair<DevicePoint, DevicePoint>> odd;
        for (const auto& [s, n] : count)
            if (n % 2) odd.insert(s);
        return odd;
    }

    // Every polyline drawn, in order.
    std::vector<std::vector<DevicePoint>> polylines() const {
        std::vector<std::vector<DevicePoint>> out;
        for (const RecordedCall& c : screen.calls())
            if (c.kind == RecordedCall::Polyline) out.push_back(c.points);
        return out;
    }
};

inline std::pair<DevicePoint, DevicePoint> seg(int x0, int y0, int x1, int y1) {
    DevicePoint a{x0, y0}, b{x1, y1};
    if (std::make_pair(b.x, b.y) < std::make_pair(a.x, a.y)) std::swap(a, b);
    return {a, b};
}

} // namespace solvane::testing_support
