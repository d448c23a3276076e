/*
 * Checks the forecast chart against the small fixture forecast: the layout's arithmetic, the
 * painted colours, the exported files and the texts for hours and days. The painting tests draw
 * into an image in memory, then build a layout from the same file, rectangle, font and options to
 * find the pixel for a given day and hour. Those four inputs must stay equal between painting and
 * sampling, or the samples hit other rows. The export test writes into a temporary directory and
 * reads the results back.
 */
#include "viewer/chart/forecast_chart.h"
#include "viewer/chart/forecast_output.h"

#include "platform/files.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/viewer/viewer_fixture.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace solvane::testing {
namespace {

struct Painted {
    QImage image;
    QFont font;
    ForecastChartOptions options;
    ForecastFile file = smallForecast();
    ForecastChartLayout layout() const {
        return ForecastChartLayout(file, QRectF(image.rect()), font, options);
    }
    // laneFraction runs from 0 at the top of the day's row to 1 at its bottom, so 0.25 samples the
    // upper half and 0.75 the lower. The position is floored to the pixel that contains it.
    QRgb at(int day, double hour, double laneFraction = 0.5) const {
        const ForecastChartLayout l = layout();
        const double y = l.yOfDay(day) + l.rowHeight() * laneFraction;
        return image.pixel(static_cast<int>(std::floor(l.xOfHour(hour))), static_cast<int>(std::floor(y)));
    }
};

Painted paint(ForecastChartOptions options) {
    Painted p;
    p.options = std::move(options);
    p.image = QImage(900, 1300, QImage::Format_RGB32);
    p.font.setPixelSize(12);
    QPainter painter(&p.image);
    // The painter gets the font that layout() uses later, so both work from the same text size.
    painter.setFont(p.font);
    paintForecastChart(painter, QRectF(p.image.rect()), p.file, p.options);
    return p;
}

TEST(ForecastChart, LayoutCoversTheDayAndMapsRowsBack) {
    const Painted p = paint({});
    const ForecastChartLayout l = p.layout();
    EXPECT_EQ(l.firstHour(), 6);
    EXPECT_EQ(l.lastHour(), 18);
    EXPECT_DOUBLE_EQ(l.hourAtX(l.xOfHour(9.25)), 9.25);
    // yOfDay gives the top edge of a row; half a row height is added to ask for its middle. Rows 0
    // and 182 test the two ends.
    for (int k : {0, kFixtureDay, 182})
        EXPECT_EQ(l.dayAt(l.plot().center().x(), l.yOfDay(k) + l.rowHeight() / 2), k);
    // One unit outside the plot belongs to no day, which dayAt reports as -1.
    EXPECT_EQ(l.dayAt(l.plot().center().x(), l.plot().top() - 1), -1);
    EXPECT_EQ(l.dayAt(l.plot().center().x(), l.plot().bottom() + 1), -1);
}

TEST(ForecastChart, RowsShowEachBuildingInItsColourAndSplitWhereShadowsMeet) {
    // The expected colours are asked for rather than written out, so a changed palette passes as
    // long as the two buildings differ.
    const QRgb main = forecastBuildingColor(smallForecast().buildings[0]).rgb();
    const QRgb surrounding = forecastBuildingColor(smallForecast().buildings[1]).rgb();
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_NE(main, surrounding);

    // On 28 February the main building shades 10-12, the surrounding one 11-13: alone each fills
    // the row, together the upper half is the main building's and the lower the surrounding's.
    const Painted both = paint({});
    // Where one building shades alone, both halves of the row must carry its colour.
    for (double lane : {0.25, 0.75}) {
        EXPECT_EQ(both.at(kFixtureDay, 10.5, lane), main) << lane;
        EXPECT_EQ(both.at(kFixtureDay, 12.5, lane), surrounding) << lane;
        EXPECT_EQ(both.at(kFixtureDay, 13.5, lane), white) << lane;
        EXPECT_EQ(both.at(kFixtureDay + 1, 11.5, lane), white) << lane;
        EXPECT_EQ(both.at(0, 9.25, lane), main) << lane;
    }
    EXPECT_EQ(both.at(kFixtureDay, 11.5, 0.25), main);
    EXPECT_EQ(both.at(kFixtureDay, 11.5, 0.75), surrounding);

    // The surrounding building hidden: the main building alone.
    ForecastChartOptions mainOnly;
    // One flag for each building in file order: the main one first, then the surrounding one.
    mainOnly.shown = {true, false};
    const Painted one = paint(mainOnly);
    // 11:30 lies in both shadows, but with one of them hidden the row is no longer split, so the
    // lower half is the main building's too.
    EXPECT_EQ(one.at(kFixtureDay, 11.5, 0.75), main);
    EXPECT_EQ(one.at(kFixtureDay, 12.5, 0.5), white);
}

TEST(ForecastChart, NightIsShadedAroundTheDay) {
    ForecastFile f = smallForecast();
    // Only day 100 is shortened, so 6:30 and 17:30 are night in its row and daytime in the rows
    // beside it.
    f.sunrise[100] = 7.0;
    f.sunset[100] = 17.0;
    Painted p;
    p.file = f;
    p.image = QImage(900, 1300, QImage::Format_RGB32);
    QPainter painter(&p.image);
    paintForecastChart(painter, QRectF(p.image.rect()), p.file, p.options);
    painter.end();
    const QRgb night = p.at(100, 6.5), evening = p.at(100, 17.5), day = p.at(100, 12.5);
    EXPECT_EQ(night, evening);
    EXPECT_NE(night, day);
    EXPECT_EQ(day, qRgb(255, 255, 255));
    EXPECT_EQ(p.at(99, 6.5), qRgb(255, 255, 255)); // that day's neighbours see the sun at 6:30
}

TEST(ForecastOutput, WritesEachKindAndRefusesOthers) {
    TempDir dir;
    const ForecastFile f = smallForecast();
    ForecastChartOptions options;
    options.withLegend = true;
    options.title = QStringLiteral("日影分布予想図");
    QString error;

    const QString png = QString::fromStdString(dir.file("chart.png"));
    ASSERT_EQ(writeForecastOutput(f, png, options, error), 0) << error.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // Each day must get more than four pixels of height in the exported image.
    EXPECT_GT(image.height(), kForecastDays * 4);

    // The upper-case ending checks that the kind is chosen without regard to case.
    const QString pdf = QString::fromStdString(dir.file("chart.PDF"));
    ASSERT_EQ(writeForecastOutput(f, pdf, options, error), 0) << error.toStdString();
    // A file that could not be read becomes an empty text here and fails the comparison.
    EXPECT_EQ(readWholeFile(pdf.toStdString()).value_or("").substr(0, 5), "%PDF-");

    const QString csv = QString::fromStdString(dir.file("table.csv"));
    ASSERT_EQ(writeForecastOutput(f, csv, options, error), 0) << error.toStdString();
    EXPECT_EQ(readWholeFile(csv.toStdString()), forecastCsv(f));

    EXPECT_EQ(writeForecastOutput(f, QString::fromStdString(dir.file("chart.jpg")), options, error), -1);
    EXPECT_TRUE(error.contains(QStringLiteral(".csv")));
    // The directory does not exist, so each of the three kinds must report that it could not
    // write.
    for (const char* name : {"missing/chart.png", "missing/table.csv", "missing/chart.pdf"}) {
        EXPECT_EQ(writeForecastOutput(f, QString::fromStdString(dir.file(name)), options, error), -1) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

TEST(ForecastText, DurationsAndDays) {
    EXPECT_EQ(formatDuration(0.0), QStringLiteral("0分"));
    EXPECT_EQ(formatDuration(0.5), QStringLiteral("30分"));
    EXPECT_EQ(formatDuration(2.25), QStringLiteral("2時間15分"));
    // 2.999 hours are 179.94 minutes, rounded to 180 before hours and minutes are split; otherwise
    // the text could read 2 hours 60 minutes.
    EXPECT_EQ(formatDuration(2.999), QStringLiteral("3時間00分"));
    // These indexes fit steps of two days from 1 January: 29 is 58 days on, 28 February, and 182
    // is 364 days on, 31 December.
    EXPECT_EQ(forecastDayText(kFixtureDay), QStringLiteral("2月28日"));
    EXPECT_EQ(forecastDayText(182), QStringLiteral("12月31日"));
    EXPECT_EQ(QString::fromStdString(formatClock(9.999)), QStringLiteral("10:00"));
}

} // namespace
} // namespace solvane::testing
