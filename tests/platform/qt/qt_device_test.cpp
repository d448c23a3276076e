// Pixel rules of the Qt device on an image, and the PDF and SVG outputs.
#include "platform/qt/qt_device.h"

#include "platform/qt/band_workers.h"
#include "platform/qt/scanline_raster.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace solvane {
namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

Rgb pixel(const QtImageDevice& d, int x, int y) {
    QRgb p = d.image()->pixel(x, y);
    return Rgb{static_cast<unsigned char>(qRed(p)), static_cast<unsigned char>(qGreen(p)),
               static_cast<unsigned char>(qBlue(p))};
}

int countColour(const QtImageDevice& d, Rgb c) {
    int n = 0;
    for (int y = 0; y < d.image()->height(); ++y)
        for (int x = 0; x < d.image()->width(); ++x)
            if (pixel(d, x, y) == c) ++n;
    return n;
}

Pen pen(PenStyle style, Rgb colour, int width = 1) {
    Pen p;
    p.style = style;
    p.colour = colour;
    p.width = width;
    return p;
}

void fillWithoutOutline(QtImageDevice& d, const Brush& b, DeviceRect r) {
    d.setPen(pen(PenStyle::Null, kBlack));
    d.setBrush(b);
    const DevicePoint pts[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    d.polygon(pts, 4);
}

TEST(QtImageDevice, PatternOfAlternateBitsGivesOnePixelVerticalStripes) {
    QtImageDevice d(32, 32, 10, 10);
    Brush b;
    b.style = BrushStyle::Pattern;
    b.colour = kRed;
    b.pattern.fill(0xAA);
    fillWithoutOutline(d, b, {3, 5, 27, 29}); // odd start: the pattern stays aligned to the device
    for (int y = 5; y < 29; ++y)
        for (int x = 3; x < 27; ++x) ASSERT_EQ(pixel(d, x, y), x % 2 == 0 ? kRed : kWhite) << x << "," << y;
    EXPECT_EQ(pixel(d, 27, 10), kWhite); // right edge left out, no outline
    EXPECT_EQ(pixel(d, 2, 10), kWhite);
}

TEST(QtImageDevice, HatchBackgroundAndDirection) {
    // On a red ground: an opaque hatch paints its gaps white, a transparent one leaves them.
    for (bool transparent : {false, true}) {
        QtImageDevice d(16, 16, 10, 10);
        d.fillRect({0, 0, 16, 16}, kRed);
        Brush b;
        b.style = BrushStyle::Hatch;
        b.colour = kBlack;
        b.hatch = HatchStyle::RisingDiagonal;
        d.setBackgroundTransparent(transparent);
        fillWithoutOutline(d, b, {0, 0, 16, 16});
        EXPECT_EQ(pixel(d, 3, 3), transparent ? kRed : kWhite);
        // Rising: each black pixel has its neighbour up and to the right black as well.
        int black = 0;
        for (int y = 1; y < 16; ++y)
            for (int x = 0; x < 15; ++x)
                if (pixel(d, x, y) == kBlack) {
                    ++black;
                    EXPECT_EQ(pixel(d, x + 1, y - 1), kBlack) << x << "," << y;
                }
        EXPECT_GT(black, 16);
    }
}

TEST(QtImageDevice, DrawingTwiceInAnInvertingModeRestoresThePixels) {
    struct Case {
        RasterOp op;
        Rgb penColour;
    };
    for (Case c : {Case{RasterOp::Invert, kRed}, Case{RasterOp::MergePenNot, kBlack}}) {
        QtImageDevice d(40, 40, 10, 10);
        d.fillRect({0, 0, 20, 40}, kRed); // half red, half white
        QImage before = *d.image();
        d.setRasterOp(c.op);
        d.setPen(pen(PenStyle::Solid, c.penColour, 3));
        Brush solid;
        solid.colour = c.penColour;
        d.setBrush(solid);
        const DevicePoint line[3] = {{2, 2}, {37, 30}, {5, 35}};
        const DevicePoint poly[3] = {{10, 5}, {30, 8}, {18, 25}};
        d.polyline(line, 3);
        d.polygon(poly, 3);
        EXPECT_EQ(pixel(d, 18, 12), (Rgb{0, 255, 255})); // red inverted
        EXPECT_EQ(pixel(d, 25, 10), kBlack);             // white inverted
        d.polyline(line, 3);
        d.polygon(poly, 3);
        EXPECT_TRUE(*d.image() == before);
    }
}

TEST(QtImageDevice, OnePixelPensSolidAndDashed) {
    // A horizontal line from 0 to 48 covers pixels 0..47 (the last pixel is left out); the lengths
    // of its drawn runs tell the dash style apart.
    struct Case {
        PenStyle style;
        std::vector<int> runs;
    };
    const Case cases[] = {{PenStyle::Solid, {48}},
                          {PenStyle::Dot, {3, 3, 3, 3, 3, 3, 3, 3}},
                          {PenStyle::DashDot, {9, 3, 9, 3}},
                          {PenStyle::DashDotDot, {9, 3, 3, 9, 3, 3}}};
    for (const Case& c : cases) {
        QtImageDevice d(52, 4, 10, 10);
        d.setPen(pen(c.style, kBlack));
        const DevicePoint pts[2] = {{0, 1}, {48, 1}};
        d.polyline(pts, 2);
        std::vector<int> runs;
        for (int x = 0, run = 0; x <= 48; ++x) {
            if (x < 48 && pixel(d, x, 1) == kBlack)
                ++run;
            else if (run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
        EXPECT_EQ(runs, c.runs) << static_cast<int>(c.style);
        EXPECT_EQ(pixel(d, 48, 1), kWhite);
        int onLine = 0;
        for (int x = 0; x < 48; ++x) onLine += pixel(d, x, 1) == kBlack;
        EXPECT_EQ(countColour(d, kBlack), onLine); // nothing off the line
    }
    // Wider pens have no dash styles: a 3-pixel dotted pen draws solid.
    QtImageDevice d(52, 8, 10, 10);
    d.setPen(pen(PenStyle::Dot, kBlack, 3));
    const DevicePoint pts[2] = {{4, 4}, {44, 4}};
    d.polyline(pts, 2);
    for (int x = 4; x < 44; ++x) ASSERT_EQ(pixel(d, x, 4), kBlack) << x;
}

TEST(QtImageDevice, ClipRectangleLimitsEveryDrawing) {
    QtImageDevice d(40, 40, 10, 10);
    DeviceRect clip{10, 10, 30, 30};
    d.setClipRect(&clip);
    d.setPen(pen(PenStyle::Solid, kBlack, 4));
    Brush solid;
    solid.colour = kBlack;
    d.setBrush(solid);
    const DevicePoint line[2] = {{0, 20}, {40, 20}};
    const DevicePoint poly[4] = {{0, 0}, {40, 0}, {40, 15}, {0, 15}};
    d.polyline(line, 2);
    d.polygon(poly, 4);
    d.fillRect({0, 35, 40, 40}, kRed);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (x < 10 || x >= 30 || y < 10 || y >= 30) {
                ASSERT_EQ(pixel(d, x, y), kWhite) << x << "," << y;
            }
    EXPECT_EQ(pixel(d, 20, 12), kBlack);
    d.setClipRect(nullptr);
    d.fillRect({0, 35, 40, 40}, kRed);
    EXPECT_EQ(pixel(d, 0, 39), kRed);
}

TEST(QtImageDevice, CompatibleImageCopiesBack) {
    QtImageDevice d(20, 20, 10, 10);
    auto img = d.createCompatible(20, 20);
    ASSERT_NE(img, nullptr);
    EXPECT_DOUBLE_EQ(img->metrics().widthMm, 10.0);
    img->fillRect({5, 5, 10, 10}, kRed);
    d.copyFrom(*img, {0, 0, 20, 20}, 0, 0);
    EXPECT_EQ(pixel(d, 7, 7), kRed);
    EXPECT_EQ(pixel(d, 12, 12), kWhite);
    EXPECT_EQ(d.createCompatible(0, 10), nullptr);
}

// A list of figures of every kind over a w x h image: the ground first, as a redraw starts
// (inside a clip), and once more later on; pens, brushes, clips, raster operations and
// backgrounds changing all along. Figures span the image, or with a reach lie within it of a
// point of their own (so that later ones do not cover everything). at(i) runs before figure i.
void drawMixedList(Device& d, int w, int h, int figures, unsigned seed, int reach = 0,
                   const std::function<void(int)>& at = nullptr) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> x(-30, w + 30), y(-30, h + 30), pick(0, 9), near(-reach, reach);
    DevicePoint centre{0, 0};
    auto point = [&]() -> DevicePoint {
        if (reach == 0) return {x(rng), y(rng)};
        return {centre.x + near(rng), centre.y + near(rng)};
    };
    const DeviceRect ground{5, 3, w - 4, h - 6};
    d.setClipRect(&ground);
    d.fillRect(DeviceRect{0, 0, w, h}, Rgb{250, 250, 240});
    d.setClipRect(nullptr);
    const PenStyle styles[] = {PenStyle::Solid, PenStyle::Solid, PenStyle::Dot, PenStyle::DashDot};
    for (int i = 0; i < figures; ++i) {
        if (at) at(i);
        if (i == 700) d.fillRect(DeviceRect{40, 30, 200, 150}, Rgb{0, 250, 0});
        const int k = pick(rng);
        if (reach > 0) centre = {x(rng), y(rng)};
        if (k == 0) {
            const DeviceRect clip{x(rng) / 2, y(rng) / 2, w - x(rng) / 3, h - y(rng) / 3};
            d.setClipRect(i % 3 ? &clip : nullptr);
        } else if (k == 1) {
            Brush b;
            b.style = i % 2 ? BrushStyle::Hatch : BrushStyle::Solid;
            b.colour = Rgb{static_cast<unsigned char>(i), 40, 200};
            b.hatch = static_cast<HatchStyle>(i % 6);
            d.setBrush(b);
            const DevicePoint tri[3] = {point(), point(), point()};
            d.polygon(tri, 3);
        } else if (k == 2) {
            d.setRasterOp(i % 2 ? RasterOp::Invert : RasterOp::Copy);
            if (reach > 0) d.setBackgroundTransparent(i % 4 == 1);
        } else if (k == 9) {
            // A fill without outline between outlines, crowded into a few rows as names are.
            Pen none;
            none.style = PenStyle::Null;
            d.setPen(none);
            Brush b;
            b.colour = Rgb{200, static_cast<unsigned char>(i), 0};
            d.setBrush(b);
            const int l = std::min(x(rng), 150), r = std::max(x(rng), 151);
            const DevicePoint quad[4] = {{l, 95}, {r, 95}, {r, 100 + i % 9}, {l, 100 + i % 9}};
            d.polygon(quad, 4);
            d.setPen(pen(styles[i % 4], Rgb{0, 90, static_cast<unsigned char>(i)}, 1));
        } else {
            d.setPen(pen(styles[i % 4], Rgb{static_cast<unsigned char>(i * 7), 0, 90}, 1));
            DevicePoint line[6];
            for (DevicePoint& p : line) p = point();
            d.polyline(line, 6);
        }
    }
    d.setRasterOp(RasterOp::Copy);
    d.setBackgroundTransparent(false);
}

int differingPixels(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++differing;
    return differing;
}

// The image device collects its drawing and draws it in bands side by side, cut where the work
// is; the result is the same as drawing each step at once on the image (the direct device),
// whatever the mix of pens, fills, clips and raster operations.
TEST(QtImageDevice, BandedDrawingEqualsDirectDrawing) {
    constexpr int w = 300, h = 200;
    QImage direct(w, h, QImage::Format_RGB32);
    direct.fill(Qt::white);
    {
        QtDevice d(&direct, w, h, 80, 53);
        drawMixedList(d, w, h, 1500, 3);
    }
    for (int threads : {1, 4}) {
        setDrawingThreads(threads);
        QtImageDevice banded(w, h, 80, 53);
        drawMixedList(banded, w, h, 1500, 3);
        EXPECT_EQ(differingPixels(*banded.image(), direct), 0) << threads << " threads";
    }
    setDrawingThreads(0);
}

// A list long enough to reach the bands in many parts while it is recorded (more parts than
// are kept at once), looked at midway and joined midway by the list of an image of its own that
// is copied in: the same pixels as drawing each step at once.
TEST(QtImageDevice, ListDrawnWhileRecordedEqualsDirectDrawing) {
    constexpr int w = 640, h = 400;
    auto script = [&](Device& d) {
        drawMixedList(d, w, h, 30000, 7, 12, [&](int i) {
            if (i == 9000) {
                // Looking at the image draws what was handed to the bands and what was not.
                if (auto* image = dynamic_cast<QtImageDevice*>(&d)) {
                    EXPECT_FALSE(image->image()->isNull());
                }
            } else if (i == 20000) {
                std::unique_ptr<Device> inset = d.createCompatible(160, 120);
                ASSERT_NE(inset, nullptr);
                drawMixedList(*inset, 160, 120, 8000, 11, 8);
                d.copyFrom(*inset, DeviceRect{0, 0, 160, 120}, 300, 150);
            }
        });
    };
    QImage direct(w, h, QImage::Format_RGB32);
    direct.fill(Qt::white);
    {
        QtDevice d(&direct, w, h, 80, 53);
        script(d);
    }
    for (int threads : {1, 3, 8}) {
        setDrawingThreads(threads);
        QtImageDevice streamed(w, h, 80, 53);
        script(streamed);
        EXPECT_EQ(differingPixels(*streamed.image(), direct), 0) << threads << " threads";
    }
    setDrawingThreads(0);
}

// A list given up before it is drawn (a cancelled frame): the image goes while its bands may
// still be drawing the parts handed over, and the next image draws as if it had not been.
TEST(QtImageDevice, ListGivenUpUnfinishedLeavesNothingBehind) {
    constexpr int w = 640, h = 400;
    setDrawingThreads(6);
    for (int round = 0; round < 5; ++round) {
        QtImageDevice abandoned(w, h, 80, 53);
        drawMixedList(abandoned, w, h, 8000 + 3000 * round, 5, 12);
    }
    QtImageDevice next(w, h, 80, 53);
    drawMixedList(next, w, h, 8000, 3, 12);
    setDrawingThreads(1);
    QtImageDevice alone(w, h, 80, 53);
    drawMixedList(alone, w, h, 8000, 3, 12);
    EXPECT_EQ(differingPixels(*next.image(), *alone.image()), 0);
    setDrawingThreads(0);
}

// Drawn movable (the window's frames), a picture drawn again moved by whole pixels is the old one
// moved: dashes run from each line's first point even where the image's edge cuts the line, and
// hatches are aligned to the moved origin.
TEST(QtImageDevice, MovableDrawingMovesWithThePicture) {
    constexpr int w = 200, h = 120;
    auto script = [&](Device& d, int dx, int dy) {
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> x(-80, w + 80), y(-80, h + 80);
        const PenStyle styles[] = {PenStyle::Dot, PenStyle::DashDot, PenStyle::DashDotDot};
        for (int i = 0; i < 60; ++i) {
            d.setBackgroundTransparent(i % 2 == 0);
            Brush b;
            b.style = BrushStyle::Hatch;
            b.colour = Rgb{0, 120, 0};
            b.hatch = static_cast<HatchStyle>(i % 6);
            d.setBrush(b);
            d.setPen(pen(PenStyle::Null, kBlack, 1));
            const DevicePoint tri[3] = {
                {x(rng) + dx, y(rng) + dy}, {x(rng) + dx, y(rng) + dy}, {x(rng) + dx, y(rng) + dy}};
            d.polygon(tri, 3);
            d.setPen(pen(styles[i % 3], Rgb{static_cast<unsigned char>(i * 4), 0, 90}, 1));
            DevicePoint line[4];
            for (DevicePoint& p : line) p = {x(rng) + dx, y(rng) + dy};
            d.polyline(line, 4);
        }
    };
    struct Move {
        int dx, dy;
    };
    for (const Move m : {Move{5, 0}, Move{0, -3}, Move{13, 7}, Move{-21, 9}}) {
        QtImageDevice before(w, h, 80, 48);
        before.setMovableDrawing({0, 0});
        script(before, 0, 0);
        QtImageDevice after(w, h, 80, 48);
        after.setMovableDrawing({((m.dx % 8) + 8) % 8, ((m.dy % 8) + 8) % 8});
        script(after, m.dx, m.dy);
        int differing = 0;
        for (int yy = std::max(0, m.dy); yy < std::min(h, h + m.dy); ++yy)
            for (int xx = std::max(0, m.dx); xx < std::min(w, w + m.dx); ++xx)
                if (after.image()->pixel(xx, yy) != before.image()->pixel(xx - m.dx, yy - m.dy)) ++differing;
        EXPECT_EQ(differing, 0) << m.dx << "," << m.dy;
    }
}

// The image leaves out what is finer than a pixel: repeated points change no pixel, a ring
// within two pixels is the dot of those pixels; the vector outputs keep every point.
TEST(QtImageDevice, DetailFinerThanAPixelIsLeftOut) {
    const std::vector<DevicePoint> repeated = {{10, 10}, {10, 10}, {40, 12}, {40, 12}, {40, 12},
                                               {70, 40}, {20, 45}, {20, 45}, {10, 10}};
    for (int width : {1, 2, 3}) {
        QtImageDevice reduced(100, 60, 26, 16);
        reduced.setPen(pen(PenStyle::Solid, kRed, width));
        reduced.polyline(repeated.data(), static_cast<int>(repeated.size()));
        // The scanline lines through every point, repeated ones included.
        QImage every(100, 60, QImage::Format_RGB32);
        every.fill(Qt::white);
        const PixelBuffer buffer{reinterpret_cast<std::uint32_t*>(every.bits()),
                                 static_cast<int>(every.bytesPerLine() / 4), 100, 60};
        const DeviceRect all{0, 0, 100, 60};
        if (width == 1)
            rasterThinPolyline(buffer, repeated.data(), static_cast<int>(repeated.size()), 0xffff0000u, all);
        else
            rasterWidePolyline(buffer, repeated.data(), static_cast<int>(repeated.size()), width, 0xffff0000u,
                               all);
        EXPECT_EQ(*reduced.image(), every) << width;
    }

    QtImageDevice d(40, 40, 10, 10);
    d.setPen(pen(PenStyle::Solid, kRed));
    const DevicePoint ring[] = {{20, 20}, {21, 20}, {21, 21}, {20, 21}, {20, 20}};
    d.polyline(ring, 5);
    const DevicePoint point[] = {{5, 5}, {5, 5}, {5, 5}};
    d.polyline(point, 3);
    EXPECT_EQ(countColour(d, kRed), 4);
    for (const DevicePoint& p : ring) EXPECT_EQ(pixel(d, p.x, p.y), kRed);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("points.svg").toStdString();
    {
        auto svg = makeSvgDevice(path, 100, 60, 96.0);
        ASSERT_NE(svg, nullptr);
        svg->setPen(pen(PenStyle::Solid, kRed));
        svg->polyline(repeated.data(), static_cast<int>(repeated.size()));
    }
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("40,12 40,12 40,12"));
}

TEST(QtVectorDevices, PdfAndSvgFilesAreWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        std::unique_ptr<QtDevice> (*make)(const std::string&, int, int, double);
        const char* head;
    };
    for (Case c : {Case{"out.pdf", makePdfDevice, "%PDF"}, Case{"out.svg", makeSvgDevice, "<svg"}}) {
        std::string path = dir.filePath(c.name).toStdString();
        auto d = c.make(path, 300, 200, 96.0);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(d->metrics().widthPixels, 300);
        EXPECT_NEAR(d->metrics().widthMm, 300 * 25.4 / 96.0, 1e-9);
        d->setRasterOp(RasterOp::Invert); // no raster operations here: drawn as copy
        d->setPen(pen(PenStyle::DashDot, kRed));
        const DevicePoint pts[3] = {{10, 10}, {290, 10}, {150, 190}};
        d->polyline(pts, 3);
        Brush b;
        b.style = BrushStyle::Hatch;
        d->setBrush(b);
        d->polygon(pts, 3);
        d->finish();
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.contains(c.head)) << c.name;
    }
    EXPECT_EQ(makePdfDevice("/nonexistent-dir/x.pdf", 100, 100, 96), nullptr);
    EXPECT_EQ(makeSvgDevice(dir.filePath("y.svg").toStdString(), 0, 100, 96), nullptr);
}

} // namespace
} // namespace solvane
