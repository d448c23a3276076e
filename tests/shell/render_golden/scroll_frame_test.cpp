// A scroll that keeps the frame shown and draws only the uncovered parts gives the same pixels
// as drawing the whole view again at the new place, on the tiny tree at three scales, unrotated
// and rotated, for moves in every direction.
#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/render_target.h"
#include "engine/view/scroll_frame.h"
#include "engine/view/view_transform.h"
#include "platform/qt/qt_device.h"
#include "shell/window/frame_image.h"
#include "tests/fixtures/real_engine.h"
#include "tests/fixtures/test_view.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>

namespace solvane {
namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 540;
constexpr double kNorth = -35363.0; // Tokyo Station, where the tiny tree is densest
constexpr double kEast = -5994.0;
const double kMmWide = kWidth * 25.4 / 96.0;
const double kMmHigh = kHeight * 25.4 / 96.0;

class ScrollFrame : public testing::RealEngineTest {
protected:
    void setUpView(Device& device, double scale, double angle) {
        testing::showTestView(device, kWidth, kHeight, kEast, kNorth, scale, angle);
        refreshSelection(1);
        setCutDownwards(true);
    }
    // Draws the view (whole, or the parts) as the window's frames do, over the whole device.
    static void draw(QtImageDevice& device, const std::vector<DeviceRect>* parts) {
        const PreparedRedraw prepared = prepareRedraw();
        setCullMargin(kFrameCullMarginMetres, kFrameCullMarginPixels);
        RenderTargetSpec spec;
        spec.device = &device;
        spec.width = device.metrics().widthPixels;
        spec.height = device.metrics().heightPixels;
        spec.refreshSelection = false;
        {
            RenderTarget target(spec);
            if (!parts) {
                target.drawPrepared(prepared);
            } else {
                for (const DeviceRect& part : *parts) target.drawPrepared(prepared, &part);
            }
        }
        setCullMargin(0.0, 0.0);
    }
    // Pans the view as the middle-button drag does: the point under `from` goes under `to`.
    static void pan(DevicePoint from, DevicePoint to) {
        const PlanePoint a = deviceToWorld(from.x, from.y);
        const PlanePoint b = deviceToWorld(to.x, to.y);
        const PlanePoint c = viewCentre();
        centreOn(c.x + a.x - b.x, c.y + a.y - b.y);
        refreshSelection(1);
    }
    static long differing(const QImage& a, const QImage& b) {
        long n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) ++n;
        return n;
    }
};

TEST_F(ScrollFrame, KeptFrameWithRedrawnStripsEqualsTheWholeRedraw) {
    struct Move {
        int dx, dy;
    };
    const Move moves[] = {{7, 0}, {-13, 0}, {0, 9}, {0, -21}, {17, -5}, {-3, 11}};
    int compared = 0;
    for (double scale : {2500.0, 10000.0, 40000.0}) {
        for (double angle : {0.0, 30.0}) {
            for (const Move& m : moves) {
                SCOPED_TRACE(::testing::Message()
                             << "1/" << scale << " angle " << angle << " move " << m.dx << "," << m.dy);
                QtImageDevice before(kWidth, kHeight, kMmWide, kMmHigh);
                before.setMovableDrawing({0, 0});
                setUpView(before, scale, angle);
                draw(before, nullptr);
                const ViewTransform shown = viewTransform();
                pan({200, 100}, {200 + m.dx, 100 + m.dy});
                const ScrollPlan plan = planScroll(shown);
                if (!plan.keep) continue; // the parts would cover most of the area
                ++compared;
                EXPECT_EQ(plan.dx, m.dx);
                EXPECT_EQ(plan.dy, m.dy);
                // Hatches move with the frame, as in the window.
                const DevicePoint origin{((m.dx % 8) + 8) % 8, ((m.dy % 8) + 8) % 8};
                QtImageDevice kept(kWidth, kHeight, kMmWide, kMmHigh);
                kept.setMovableDrawing(origin);
                copyMovedImage(*before.image(), kept.mutableImage(), plan.dx, plan.dy, kWidth, kHeight);
                draw(kept, &plan.parts);
                QtImageDevice whole(kWidth, kHeight, kMmWide, kMmHigh);
                whole.setMovableDrawing(origin);
                draw(whole, nullptr);
                const long n = differing(*kept.image(), *whole.image());
                EXPECT_EQ(n, 0);
                if (n > 0 && std::getenv("SCROLL_DUMP")) {
                    kept.image()->save("/tmp/s17w_kept.png");
                    whole.image()->save("/tmp/s17w_whole.png");
                    std::abort();
                }
            }
        }
    }
    EXPECT_GT(compared, 0);
}

// A frame holds everything that reaches into it: it equals the middle of a frame drawn larger
// about the same centre, whatever the frame culls around its edges.
TEST_F(ScrollFrame, FrameEqualsTheMiddleOfALargerFrame) {
    constexpr int kBorder = 64; // a whole number of hatch tiles: the hatches stay aligned
    for (double scale : {2500.0, 10000.0, 40000.0})
        for (double angle : {0.0, 30.0}) {
            SCOPED_TRACE(::testing::Message() << "1/" << scale << " angle " << angle);
            QtImageDevice frame(kWidth, kHeight, kMmWide, kMmHigh);
            frame.setMovableDrawing({0, 0});
            setUpView(frame, scale, angle);
            draw(frame, nullptr);

            const int w = kWidth + 2 * kBorder, h = kHeight + 2 * kBorder;
            QtImageDevice larger(w, h, w * 25.4 / 96.0, h * 25.4 / 96.0);
            larger.setMovableDrawing({0, 0});
            testing::showTestView(larger, w, h, kEast, kNorth, scale, angle);
            refreshSelection(1);
            draw(larger, nullptr);
            // A turned view's fills may tip a pixel here and there where the two transforms round
            // apart; anything left out would differ by far more.
            EXPECT_LE(differing(*frame.image(), larger.image()->copy(kBorder, kBorder, kWidth, kHeight)),
                      angle == 0.0 ? 0 : 8);
        }
}

TEST_F(ScrollFrame, OtherChangesOfTheViewDrawTheWholeView) {
    QtImageDevice device(kWidth, kHeight, kMmWide, kMmHigh);
    setUpView(device, 2500, 0);
    const ViewTransform shown = viewTransform();
    struct Change {
        const char* what;
        void (*apply)();
    };
    const Change changes[] = {
        {"zoom", [] { zoomBy(1.25f); }},
        {"rotation", [] { rotateAbout(viewCentre().x, viewCentre().y, 10.0); }},
        {"move by a fraction of a pixel",
         [] {
             pan({200, 100}, {200, 100}), centreOn(viewCentre().x + 0.1, viewCentre().y);
         }},
        {"move wider than the view",
         [] {
             pan({0, 100}, {kWidth, 100});
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        setUpView(device, 2500, 0);
        c.apply();
        EXPECT_FALSE(planScroll(shown).keep);
    }
    // Something drawn at a fixed place of the view.
    setUpView(device, 2500, 0);
    pan({200, 100}, {210, 100});
    EXPECT_TRUE(planScroll(shown).keep);
    addFixedPlaceQuery([] { return true; });
    EXPECT_FALSE(planScroll(shown).keep);
}

} // namespace
} // namespace solvane
