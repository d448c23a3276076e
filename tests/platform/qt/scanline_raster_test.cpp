// The scanline polylines against the raster engine's own pens, on random polylines that run
// partly outside the image, cross a clip and turn back on themselves.
#include "platform/qt/scanline_raster.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace solvane {
namespace {

// With a margin of 40 the random points run from -40 to 200 in x and from -40 to 160 in y, both
// ends included.
constexpr int kW = 160;
constexpr int kH = 120;
// The alpha byte must be ff: pixel() on an RGB32 image reports every pixel as opaque, and
// inkPixels compares the whole value.
constexpr QRgb kInk = 0xff204080;

// RGB32 stores each pixel in one 32-bit word, which bufferOf relies on when it divides the bytes
// per line by 4.
QImage blank() {
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The view points into the image's own memory, so it must not outlive the image. bits() first
// detaches the image from any copy sharing its data, which is why the parameter is not const.
PixelBuffer bufferOf(QImage& image) {
    return PixelBuffer{reinterpret_cast<std::uint32_t*>(image.bits()),
                       static_cast<int>(image.bytesPerLine() / 4), image.width(), image.height()};
}

// The pen the image device uses for one-pixel and for wider solid lines.
void drawWithPainter(QImage& image, const std::vector<DevicePoint>& pts, int width, const QRect& clip) {
    QPainter p(&image);
    // Without antialiasing a pixel is either ink or white, so comparing and counting whole pixel
    // values is meaningful.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(clip);
    QPen pen{QColor(kInk)};
    if (width <= 1) {
        // Width 0 is Qt's cosmetic pen, one pixel wide under any transformation.
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    } else {
        pen.setWidth(width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    p.setPen(pen);
    QPolygon poly(static_cast<int>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) poly.setPoint(static_cast<int>(i), pts[i].x, pts[i].y);
    p.drawPolyline(poly);
}

// Points up to margin pixels beyond the image.
std::vector<DevicePoint> randomPolyline(std::mt19937& rng, int margin) {
    // Both ends of these distributions are included: with margin 1, x runs from -1 to 161, where
    // 160 is already the first column outside the image.
    std::uniform_int_distribution<int> count(2, 12);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> x(-margin, kW + margin);
    std::uniform_int_distribution<int> y(-margin, kH + margin);
    std::uniform_int_distribution<int> step(-6, 6);
    std::vector<DevicePoint> pts(static_cast<size_t>(count(rng)));
    // The kind is drawn once for the whole polyline. Kinds 2 and 3 both scatter free points and
    // differ only in the closing step at the end.
    const int k = kind(rng);
    pts[0] = {x(rng), y(rng)};
    for (size_t i = 1; i < pts.size(); ++i) {
        if (k == 0) // short steps: the dense outlines of a small scale
            pts[i] = {std::clamp(pts[i - 1].x + step(rng), -margin, kW + margin),
                      std::clamp(pts[i - 1].y + step(rng), -margin, kH + margin)};
        else if (k == 1) // axis-parallel steps: building outlines
            pts[i] = (i % 2) ? DevicePoint{x(rng), pts[i - 1].y} : DevicePoint{pts[i - 1].x, y(rng)};
        else
            pts[i] = {x(rng), y(rng)};
    }
    // Closing overwrites the last point, so the final segment of an axis-parallel outline can be a
    // diagonal. A two-point polyline shrinks to the same point twice, which the rasterisers must
    // also handle.
    if (k == 1 || k == 3) pts.back() = pts.front(); // closed rings
    return pts;
}

// The loops run over the size of a, so b must be at least as large.
int differingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

int inkPixels(const QImage& a) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) == kInk) ++n;
    return n;
}

// Up to the one-pixel margin around the image where the engine starts cutting segments; the
// device leaves polylines reaching further to the engine.
TEST(ScanlineRaster, ThinPolylinesMatchTheRasterEnginePixelForPixel) {
    // The fixed seed repeats the same sequence of polylines on each run, so the round number in a
    // failure is enough to find its polyline again.
    std::mt19937 rng(17);
    // Even rounds use the whole image and odd rounds the inner clip, 1500 rounds each.
    const DeviceRect clips[] = {{0, 0, kW, kH}, {13, 7, 101, 95}};
    for (int round = 0; round < 3000; ++round) {
        const std::vector<DevicePoint> pts = randomPolyline(rng, 1);
        const DeviceRect c = clips[round % 2];
        QImage expected = blank();
        drawWithPainter(expected, pts, 1, QRect(c.left, c.top, c.width(), c.height()));
        QImage actual = blank();
        rasterThinPolyline(bufferOf(actual), pts.data(), static_cast<int>(pts.size()), kInk, c);
        ASSERT_EQ(differingPixels(expected, actual), 0) << "round " << round;
    }
}

// Clipping may only hide pixels, never move them: a segment cut at a band edge has to keep the
// steps it has in the unclipped drawing, or the bands would not join.
TEST(ScanlineRaster, BandsClippedToTheirRowsGiveTheWholePicture) {
    std::mt19937 rng(5);
    for (int round = 0; round < 100; ++round) {
        const std::vector<DevicePoint> pts = randomPolyline(rng, 40);
        for (int width : {1, 2, 3}) {
            QImage whole = blank();
            QImage banded = blank();
            const int n = static_cast<int>(pts.size());
            if (width == 1)
                rasterThinPolyline(bufferOf(whole), pts.data(), n, kInk, {0, 0, kW, kH});
            else
                rasterWidePolyline(bufferOf(whole), pts.data(), n, width, kInk, {0, 0, kW, kH});
            // Seven bands of 17 rows cover rows 0 to 118. The eighth starts at 119 and is cut to a
            // single row by the minimum with kH.
            for (int top = 0; top < kH; top += 17) {
                const DeviceRect band{0, top, kW, std::min(top + 17, kH)};
                if (width == 1)
                    rasterThinPolyline(bufferOf(banded), pts.data(), n, kInk, band);
                else
                    rasterWidePolyline(bufferOf(banded), pts.data(), n, width, kInk, band);
            }
            ASSERT_EQ(differingPixels(whole, banded), 0) << "round " << round << " width " << width;
        }
    }
}

// Wide lines: the round caps and joins of the stroker are curves flattened to polygons, so a
// few boundary pixels may differ from the exact disks used here.
TEST(ScanlineRaster, WidePolylinesStayWithinHalfAPercentOfTheStrokedPen) {
    // Each width has its own seed and its own totals, so a bad width cannot hide behind the good
    // ones.
    for (int width : {2, 3, 4, 5}) {
        std::mt19937 rng(static_cast<unsigned>(width));
        long differing = 0;
        long ink = 0;
        for (int round = 0; round < 300; ++round) {
            const std::vector<DevicePoint> pts = randomPolyline(rng, 40);
            QImage expected = blank();
            drawWithPainter(expected, pts, width, QRect(0, 0, kW, kH));
            QImage actual = blank();
            rasterWidePolyline(bufferOf(actual), pts.data(), static_cast<int>(pts.size()), width, kInk,
                               {0, 0, kW, kH});
            differing += differingPixels(expected, actual);
            ink += inkPixels(expected);
        }
        // Half a percent in whole numbers: 100000 ink pixels allow 500 differing ones. The limit
        // holds for the sum of 300 rounds, so a single round may exceed it.
        EXPECT_LE(differing * 200, ink) << "width " << width << ": " << differing << " of " << ink;
    }
}

// Solid fills without outline against the engine's aliased even-odd fill.
TEST(ScanlineRaster, PolygonFillsStayWithinHalfAPercentOfTheEngine) {
    std::mt19937 rng(11);
    long differing = 0;
    long ink = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<DevicePoint> pts = randomPolyline(rng, 40);
        // A polygon needs three points. A line starting at (10, 10) gets (19, 27) as its third.
        if (pts.size() < 3) pts.push_back({pts[0].x + 9, pts[0].y + 17});
        QImage expected = blank();
        {
            // The inner block destroys the painter, and so ends the painting, before the image is
            // compared.
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing, false);
            // With no pen the engine adds no outline pixels, leaving the bare fill to compare.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(kInk));
            QPolygon poly(static_cast<int>(pts.size()));
            for (size_t k = 0; k < pts.size(); ++k) poly.setPoint(static_cast<int>(k), pts[k].x, pts[k].y);
            p.drawPolygon(poly, Qt::OddEvenFill);
        }
        QImage actual = blank();
        rasterFillPolygon(bufferOf(actual), pts.data(), static_cast<int>(pts.size()), kInk, {0, 0, kW, kH});
        differing += differingPixels(expected, actual);
        ink += inkPixels(expected);
    }
    EXPECT_LE(differing * 200, ink) << differing << " of " << ink;
}

} // namespace
} // namespace solvane
