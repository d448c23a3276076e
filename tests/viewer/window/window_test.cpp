/*
 * Tests the forecast window inside this process and the viewer program as a child process. The
 * window tests write a forecast into a temporary directory, open it, act through simulated clicks
 * and keys, and check that list, chart, day text and summary tell the same story. Two of them go
 * on to a damaged file and to a file rewritten under the same path. The program tests judge a run
 * by its exit code, its standard error and the files it leaves.
 */
#include "viewer/window/forecast_chart_widget.h"
#include "viewer/window/forecast_window.h"

#include "platform/binio.h"
#include "platform/files.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/viewer/viewer_fixture.h"

#include <QApplication>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace solvane::testing {
namespace {

// Members are destroyed in reverse order, so the window goes before the directory that holds its
// file.
class ViewerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        good_ = dir_.writeBytes("work/Vurazi.bin", smallForecastBytes());
        // The window gets its size before a test derives click positions from the chart's
        // rectangle.
        window_.resize(1200, 1000);
        window_.show();
    }
    // Finds the list by its object name; item 0 is the main building and item 1 the surrounding
    // one.
    QListWidget* list() { return window_.findChild<QListWidget*>(QStringLiteral("buildings")); }

    TempDir dir_;
    std::string good_;
    ForecastWindow window_;
};

TEST_F(ViewerWindow, PickedDayShowsItsIntervalsAndTotal) {
    QString error;
    ASSERT_TRUE(window_.openFile(good_, QStringLiteral("Vurazi.bin"), error)) << error.toStdString();
    ASSERT_EQ(list()->count(), 2);
    EXPECT_TRUE(list()->item(0)->text().startsWith(QStringLiteral("主影響建物1")));
    EXPECT_TRUE(list()->item(1)->text().startsWith(QStringLiteral("周辺影響建物1")));
    // The two days are 1 January and 28 February, the only ones with intervals in the fixture.
    EXPECT_TRUE(window_.summaryText().contains(QStringLiteral("日影のある日: 2 / 183 日")));
    // Overlapping shadow counts once: 10:00-12:00 and 11:00-13:00 together cover 10:00-13:00,
    // three hours and not four.
    EXPECT_TRUE(window_.summaryText().contains(QStringLiteral("2月28日　3時間00分")));

    // A click on the day's row of the chart picks it.
    ForecastChartWidget* chart = window_.chart();
    // The spy must be connected before the click, since it records only signals sent after that.
    QSignalSpy picked(chart, &ForecastChartWidget::daySelected);
    // This layout has to match the one the widget paints with, so it takes the widget's own
    // rectangle and font. 11:30 is chosen because both buildings shade it.
    const ForecastChartLayout l(window_.file(), QRectF(chart->rect()), chart->font(), {});
    const QPoint row(static_cast<int>(l.xOfHour(11.5)),
                     static_cast<int>(l.yOfDay(kFixtureDay) + l.rowHeight() / 2));
    QTest::mouseClick(chart, Qt::LeftButton, {}, row);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].toInt(), kFixtureDay);
    const QString under = chart->describe(row);
    // Only the hour is compared: cutting the position to whole pixels can move it a little before
    // 11:30.
    EXPECT_TRUE(under.startsWith(QStringLiteral("2月28日  11:"))) << under.toStdString();
    EXPECT_TRUE(under.endsWith(QStringLiteral("日影: 主影響建物1、周辺影響建物1"))) << under.toStdString();
    const QString day = window_.dayText();
    EXPECT_TRUE(day.contains(QStringLiteral("2月28日"))) << day.toStdString();
    EXPECT_TRUE(day.contains(QStringLiteral("10:00～12:00"))) << day.toStdString();
    EXPECT_TRUE(day.contains(QStringLiteral("合計 3時間00分"))) << day.toStdString();
    // Besides each building's own interval, the day text holds the merged one.
    EXPECT_TRUE(day.contains(QStringLiteral("10:00～13:00"))) << day.toStdString();

    // Hiding a building takes it out of the chart, the day's total and the summary.
    list()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(window_.shown(), (ForecastShown{true, false}));
    // Only the main building's 10:00-12:00 is left, hence two hours.
    EXPECT_TRUE(window_.dayText().contains(QStringLiteral("合計 2時間00分")));
    EXPECT_FALSE(window_.dayText().contains(QStringLiteral("周辺影響建物1")));
    EXPECT_TRUE(window_.summaryText().contains(QStringLiteral("2月28日　2時間00分")));
    EXPECT_FALSE(chart->describe(row).contains(QStringLiteral("周辺影響建物1")));

    // A double click shows one building alone.
    QListWidgetItem* second = list()->item(1);
    // visualItemRect is in viewport coordinates, so the clicks go to the viewport and not to the
    // list itself.
    const QPoint at = list()->visualItemRect(second).center();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
    // The second building was hidden before, so the double click must both show it and hide the
    // first. Its 11:00-13:00 again makes two hours.
    EXPECT_EQ(window_.shown(), (ForecastShown{false, true}));
    EXPECT_TRUE(window_.dayText().contains(QStringLiteral("合計 2時間00分")));

    // The arrow keys move the pick; zoom stays within its bounds.
    QTest::keyClick(chart, Qt::Key_Down);
    EXPECT_EQ(chart->selectedDay(), kFixtureDay + 1);
    const int height = chart->minimumHeight();
    chart->zoomIn();
    EXPECT_GT(chart->minimumHeight(), height);
    // A zoom beyond the limit is cut to the limit, not refused.
    chart->setZoom(100);
    EXPECT_EQ(chart->zoom(), ForecastChartWidget::kMaxZoom);
}

TEST_F(ViewerWindow, DamagedFileIsToldAndTheShownFileKept) {
    QString error;
    ASSERT_TRUE(window_.openFile(good_, QStringLiteral("Vurazi.bin"), error));
    std::string bytes = smallForecastBytes();
    // The count takes four bytes, as the records start at 2932. Replacing its lowest byte turns 1
    // into 11, which the message must quote.
    bytes[2928] = 11; // the main building count
    const std::string bad = dir_.writeBytes("bad.bin", bytes);
    EXPECT_FALSE(window_.openFile(bad, QStringLiteral("bad.bin"), error));
    // The message names the file by the display name given to openFile.
    EXPECT_TRUE(error.contains(QStringLiteral("「bad.bin」を読めません")));
    EXPECT_TRUE(error.contains(QStringLiteral("主影響建物の数 11")));
    // The failed open must leave the earlier file and its two list entries in place.
    EXPECT_TRUE(window_.hasFile());
    EXPECT_EQ(list()->count(), 2);
}

TEST_F(ViewerWindow, ReloadKeepsHiddenBuildingsAndThePickedDay) {
    QString error;
    ASSERT_TRUE(window_.openFile(good_, QStringLiteral("Vurazi.bin"), error));
    list()->item(1)->setCheckState(Qt::Unchecked);
    window_.selectDay(kFixtureDay);

    // A new forecast with the same buildings: the main building now shades 10:00-11:00.
    std::string bytes = smallForecastBytes();
    // ByteWriter supplies the eight bytes of the new hour in the form the file uses.
    ByteWriter w;
    w.f64(11.0);
    // The offset passes the records of days 0 to 28, then the eight bytes of the first interval's
    // start, and reaches its end: 12.0 becomes 11.0. Eight bytes replace eight, so everything
    // behind them stays in place.
    bytes.replace(2932 + kFixtureDay * kForecastRecordBytes + 8, 8, w.data());
    dir_.writeBytes("work/Vurazi.bin", bytes);
    // reload takes no path, so the new bytes had to go to the file that was opened.
    ASSERT_TRUE(window_.reload());
    EXPECT_EQ(window_.shown(), (ForecastShown{true, false}));
    EXPECT_EQ(window_.chart()->selectedDay(), kFixtureDay);
    EXPECT_TRUE(window_.dayText().contains(QStringLiteral("10:00～11:00")))
        << window_.dayText().toStdString();
    // The surrounding building is still hidden; if its 11:00-13:00 counted, the total would be
    // three hours.
    EXPECT_TRUE(window_.dayText().contains(QStringLiteral("合計 1時間00分")));
    EXPECT_EQ(list()->item(1)->checkState(), Qt::Unchecked);

    // Other buildings: everything shown again, nothing picked.
    auto r = std::make_unique<ForecastResult>();
    // There are two buildings again, but both are main ones. An equal number alone must therefore
    // not carry the hidden flag over.
    r->mainCount = 2;
    for (int k = 0; k < kForecastDays; ++k) r->sunset[k] = 18.0;
    dir_.writeBytes("work/Vurazi.bin", encodeForecast(*r));
    ASSERT_TRUE(window_.reload());
    EXPECT_EQ(window_.shown(), (ForecastShown{true, true}));
    EXPECT_EQ(window_.chart()->selectedDay(), -1);
}

// The program run as the map program starts it (no argument, in the data tree) and with options.
class ViewerProgram : public ::testing::Test {
protected:
    struct Run {
        int code = -1;
        QString err;
    };
    // Runs the viewer with the temporary directory as its working directory, so relative names in
    // args are resolved there. A run that takes over 60 seconds fails the test.
    Run run(const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(QString::fromStdString(dir_.path()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without a display and without a platform chosen by the environment, the export has to
        // manage on its own.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SOLVANE_FORECAST_VIEWER), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }
    TempDir dir_;
};

TEST_F(ViewerProgram, ExportsWithoutAWindow) {
    // WORKPATH leads to work/Vurazi.bin, which is how the runs without --file find their forecast.
    dir_.write("syspath.def", "MAPPATH = map\nWORKPATH = work/\n");
    dir_.writeBytes("work/Vurazi.bin", smallForecastBytes());
    // From the data tree's path file.
    EXPECT_EQ(run({"--export", "out.csv"}).code, 0);
    EXPECT_EQ(readWholeFile(dir_.file("out.csv")), forecastCsv(smallForecast()));
    EXPECT_EQ(run({"--export", "out.png"}).code, 0);
    EXPECT_FALSE(QImage(QString::fromStdString(dir_.file("out.png"))).isNull());

    // Another file, damaged: its path and the fault on standard error, nothing written.
    std::string bytes = smallForecastBytes();
    // Ten bytes are cut from the end, so the header is intact and only the length is wrong.
    bytes.resize(bytes.size() - 10);
    dir_.writeBytes("short.bin", bytes);
    const Run damaged = run({"--file", "short.bin", "--export", "short.csv"});
    EXPECT_EQ(damaged.code, 1);
    EXPECT_TRUE(damaged.err.contains(QStringLiteral("short.bin: ファイルが短すぎます")))
        << damaged.err.toStdString();
    // The forecast has to be read before the output is created, or a failed run would leave a file
    // behind.
    EXPECT_FALSE(fileExists(dir_.file("short.csv")));

    // Code 2 stands for a wrong command line: an unsupported ending, an unknown option or an
    // option without its value. Bad data gives 1.
    EXPECT_EQ(run({"--export", "out.jpg"}).code, 2);
    EXPECT_EQ(run({"--bogus"}).code, 2);
    EXPECT_EQ(run({"--file"}).code, 2);
}

TEST_F(ViewerProgram, WithoutThePathFileSaysSo) {
    // The directory is empty here, so the path file cannot be found.
    const Run r = run({"--export", "out.csv"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("syspath.def"))) << r.err.toStdString();
}

} // namespace
} // namespace solvane::testing
