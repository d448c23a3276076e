// The whole map drawing (every layer kind of the tiny tree) at three scales and the whole map,
// unrotated and rotated, on the screen image device and on the device that printing uses,
// compared pixel by pixel with the images under golden/. SOLVANE_UPDATE_GOLDEN=1 writes the
// images instead of comparing.
#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/render_target.h"
#include "engine/view/view_transform.h"
#include "platform/qt/qt_device.h"
#include "tests/fixtures/real_engine.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace solvane {
namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 270;
constexpr double kDpi = 96.0;
// Tokyo Station (plane X north, Y east), where the tiny tree is densest.
constexpr double kNorth = -35363.0;
constexpr double kEast = -5994.0;

const std::string kGoldenDir = std::string(SOLVANE_SOURCE_DIR) + "/tests/shell/render_golden/golden/";

bool updating() {
    const char* v = std::getenv("SOLVANE_UPDATE_GOLDEN");
    return v && *v == '1';
}

class RenderGolden : public testing::RealEngineTest {
protected:
    // Sets the view as the window's first paint does, then the centre, scale and rotation.
    static void drawView(Device& device, double scale, double angle) {
        setAreaSize(kWidth, kHeight);
        setDrawingOrigin(0, 0);
        measureDevice(device);
        initSurface();
        setDeviceViewport();
        showWholeMap();
        if (scale > 0) {
            showAt(kEast, kNorth, scale);
            setScaleChanged(true);
        }
        if (angle != 0.0) {
            const PlanePoint c = viewCentre();
            rotateAbout(c.x, c.y, angle);
            refreshSelection(1);
        }
        RenderTargetSpec spec;
        spec.device = &device;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.refreshSelection = false; // the view was just set up
        renderView(spec);
    }

    // Compares with the stored image; returns the number of differing pixels.
    static long compare(const QImage& actual, const std::string& name) {
        const std::string path = kGoldenDir + name + ".png";
        if (updating()) {
            EXPECT_TRUE(actual.save(QString::fromStdString(path), "PNG")) << path;
            return 0;
        }
        QImage expected(QString::fromStdString(path));
        EXPECT_FALSE(expected.isNull()) << "missing " << path;
        if (expected.isNull()) return -1;
        const QImage a = actual.convertToFormat(QImage::Format_RGB32);
        const QImage e = expected.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(a.size(), e.size());
        if (a.size() != e.size()) return -1;
        long n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != e.pixel(x, y)) ++n;
        if (n > 0)
            a.save(QString::fromStdString(std::string(SOLVANE_BINARY_DIR) + "/" + name + "-actual.png"));
        return n;
    }
};

struct View {
    const char* name;
    double scale; // 0: the whole map
    double angle;
};

constexpr View kViews[] = {
    {"s2500", 2500, 0},   {"s2500-rot30", 2500, 30},   {"s10000", 10000, 0}, {"s10000-rot30", 10000, 30},
    {"s40000", 40000, 0}, {"s40000-rot30", 40000, 30}, {"whole", 0, 0},
};

const double kMmWide = kWidth * 25.4 / kDpi;
const double kMmHigh = kHeight * 25.4 / kDpi;

// The screen and image device: wide solid lines may differ from the stroker at a few boundary
// pixels of their round ends (at most 0.5 % of the picture); everything else is the same.
TEST_F(RenderGolden, ScreenImageDeviceDrawsTheStoredPictures) {
    for (const View& v : kViews) {
        QtImageDevice device(kWidth, kHeight, kMmWide, kMmHigh);
        drawView(device, v.scale, v.angle);
        const long differing = compare(*device.image(), std::string("screen-") + v.name);
        EXPECT_GE(differing, 0) << v.name;
        EXPECT_LE(differing * 200, long{kWidth} * kHeight) << v.name << ": " << differing << " pixels differ";
    }
}

// The device printing and the vector outputs use keeps its drawing exactly.
TEST_F(RenderGolden, PrinterDeviceDrawsTheStoredPictures) {
    for (const View& v : kViews) {
        QImage page(kWidth, kHeight, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QtDevice device(&page, kWidth, kHeight, kMmWide, kMmHigh);
            drawView(device, v.scale, v.angle);
            device.finish();
        }
        EXPECT_EQ(compare(page, std::string("printer-") + v.name), 0) << v.name;
    }
}

} // namespace
} // namespace solvane
