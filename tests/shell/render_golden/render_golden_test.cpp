// The whole map drawing at three scales and the whole map, unrotated and rotated, on the screen
// image device and on the device that printing uses, compared pixel by pixel with the images
// under golden/: the DM layers of the tiny tree, then the same views with the drawing layers
// over them (user map, category map, shadow diagram) and with the cut-out of the special region
// and the clip and white-out shapes. SOLVANE_UPDATE_GOLDEN=1 writes the images instead of
// comparing.
#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/render_target.h"
#include "engine/view/view_transform.h"
#include "mapoptions/clipping/clipping.h"
#include "mapoptions/regions/special_region.h"
#include "platform/qt/qt_device.h"
#include "platform/text.h"
#include "shadow/diagram/diagram.h"
#include "shadow/study/shadow_study.h"
#include "tests/fixtures/real_engine.h"
#include "tests/fixtures/test_view.h"
#include "usermap/category/category.h"
#include "usermap/store/record_codes.h"
#include "usermap/store/user_map.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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
public:
    // Sets the view as the window's first paint does, then the centre, scale and rotation.
    static void drawView(Device& device, double scale, double angle) {
        testing::showTestView(device, kWidth, kHeight, kEast, kNorth, scale, angle);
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
// The drawing layers lie around the centre: the three detail scales.
const std::vector<View> kDetailViews(std::begin(kViews), std::end(kViews) - 1);

const double kMmWide = kWidth * 25.4 / kDpi;
const double kMmHigh = kHeight * 25.4 / kDpi;

// The screen and image device: wide solid lines may differ from the stroker at a few boundary
// pixels of their round ends, and detail finer than a pixel is left out (at most 0.5 % of the
// picture); everything else is the same.
void expectScreenPictures(const std::string& set, const std::vector<View>& views) {
    for (const View& v : views) {
        QtImageDevice device(kWidth, kHeight, kMmWide, kMmHigh);
        RenderGolden::drawView(device, v.scale, v.angle);
        const long differing = RenderGolden::compare(*device.image(), "screen-" + set + v.name);
        EXPECT_GE(differing, 0) << v.name;
        EXPECT_LE(differing * 200, long{kWidth} * kHeight) << v.name << ": " << differing << " pixels differ";
    }
}

// The device printing and the vector outputs use keeps its drawing exactly.
void expectPrinterPictures(const std::string& set, const std::vector<View>& views) {
    for (const View& v : views) {
        QImage page(kWidth, kHeight, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QtDevice device(&page, kWidth, kHeight, kMmWide, kMmHigh);
            RenderGolden::drawView(device, v.scale, v.angle);
            device.finish();
        }
        EXPECT_EQ(RenderGolden::compare(page, "printer-" + set + v.name), 0) << v.name;
    }
}

TEST_F(RenderGolden, ScreenImageDeviceDrawsTheStoredPictures) {
    expectScreenPictures("", std::vector<View>(std::begin(kViews), std::end(kViews)));
}

TEST_F(RenderGolden, PrinterDeviceDrawsTheStoredPictures) {
    expectPrinterPictures("", std::vector<View>(std::begin(kViews), std::end(kViews)));
}

PlanePoint nearCentre(double east, double north) {
    return PlanePoint{kEast + east, kNorth + north};
}

std::vector<PlanePoint> boxAt(double east, double north, double w, double h) {
    return {nearCentre(east, north), nearCentre(east + w, north), nearCentre(east + w, north + h),
            nearCentre(east, north + h), nearCentre(east, north)};
}

// The user map, the tiny tree's category map and a shadow study with its time-change diagram.
class DrawingLayersGolden : public RenderGolden {
protected:
    void SetUp() override {
        RenderGolden::SetUp();
        if (HasFatalFailure()) return;
        const std::string dir = userMapDirectory();
        addLine(dir, kUserShapeLayer, shapeStyleCode(kPaintRisingHatch, 2), 2, boxAt(-120, 20, 60, 40));
        addLine(dir, kUserShapeLayer, shapeStyleCode(kPaintSolid, 1), 4, boxAt(-40, -70, 30, 20));
        addLine(dir, kUserArrowLayer, arrowStyleCode(2, 0, 1), 1,
                {nearCentre(60, -60), nearCentre(110, -30), nearCentre(150, -60)});
        addLine(dir, kUserMarkLayer, markStyleCode(0, 2, 2, 1.0), 3, boxAt(40, 30, 50, 25));
        addLine(dir, kUserBuildingLayer, kBuildingSolid, 5, boxAt(-90, -40, 25, 25));
        ASSERT_TRUE(usermap::layerExists(dir, kUserTextLayer) ||
                    usermap::createLayerSummary(dir, kUserTextLayer, 7) == 0);
        TextRecord text;
        text.first = italicCode(false, 0, 90);
        text.second = 1;
        const PlanePoint at = nearCentre(-130, 70);
        text.x = at.x;
        text.y = at.y;
        text.height = 12;
        text.width = 12;
        text.spacing = 1;
        text.text = utf8ToCp932("試験地").value_or("");
        ASSERT_EQ(usermap::appendTextRecord(dir, kUserTextLayer, text), 0);
        for (int i = 0; i < categoryCount(); ++i) setCategoryShown(i, true);

        setStudyLocation(35.68, 139.76);
        setShadowDate(12, 22);
        beginMainBuildings();
        for (const auto& [b, height] :
             {std::pair{boxAt(20, -20, 20, 15), 25.0}, {boxAt(-20, 40, 15, 30), 18.0}}) {
            const int n = addMainBuilding({}, b.data(), static_cast<int>(b.size()));
            ASSERT_GT(n, 0);
            mainHeightsArray()[n - 1] = height;
        }
        endMainBuildings();
        setDiagram(1, 4, 0);
        setDiagramShown(1);
    }

    static void addLine(const std::string& dir, const char* layer, int style, int colour,
                        const std::vector<PlanePoint>& points) {
        if (!usermap::layerExists(dir, layer)) {
            ASSERT_EQ(usermap::createLayerSummary(dir, layer, 2), 0);
        }
        LineRecordHeader h{style, colour, static_cast<std::int16_t>(points.size()), 0};
        ASSERT_EQ(usermap::appendLineRecord(dir, layer, h, points), 0);
    }
};

TEST_F(DrawingLayersGolden, ScreenImageDeviceDrawsTheStoredPictures) {
    expectScreenPictures("layers-", kDetailViews);
}

TEST_F(DrawingLayersGolden, PrinterDeviceDrawsTheStoredPictures) {
    expectPrinterPictures("layers-", kDetailViews);
}

// The special region's cut-out with its outline (an outer ring and a hole), a white-out rectangle
// and a clip circle, over the DM map.
class RegionsGolden : public RenderGolden {
protected:
    void SetUp() override {
        RenderGolden::SetUp();
        if (HasFatalFailure()) return;
        std::vector<PlanePoint> outline = boxAt(-180, -100, 330, 190);
        const std::vector<PlanePoint> hole = {nearCentre(-60, -30), nearCentre(-60, 30), nearCentre(0, 30),
                                              nearCentre(0, -30), nearCentre(-60, -30)};
        outline.insert(outline.end(), hole.begin(), hole.end());
        outline.push_back(outline.front());
        ASSERT_EQ(setRegionOutline(static_cast<int>(outline.size()), outline.data()), 0);
        setRegionCutOutMode(0);
        setRegionOutlineShown(1);
        setRegionOutlineWidth(2);
        setRegionOutlineColour(2);

        // The shapes are entered on the 1/2500 view, in its pixels.
        QtImageDevice device(kWidth, kHeight, kMmWide, kMmHigh);
        drawView(device, 2500, 0);
        ClipShapeInput white;
        white.corner1 = {280, 40};
        white.corner2 = {340, 90};
        ASSERT_EQ(addClipShape(kClipRectangle, kClipWhiteOut, white), 0);
        ClipShapeInput keep;
        keep.centre = {kWidth / 2, kHeight / 2};
        keep.radius = 400;
        ASSERT_EQ(addClipShape(kClipCircle, kClipKeepInside, keep), 0);
    }
};

TEST_F(RegionsGolden, ScreenImageDeviceDrawsTheStoredPictures) {
    expectScreenPictures("regions-", kDetailViews);
}

TEST_F(RegionsGolden, PrinterDeviceDrawsTheStoredPictures) {
    expectPrinterPictures("regions-", kDetailViews);
}

} // namespace
} // namespace solvane
