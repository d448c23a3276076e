#include "shadow/forecast/forecast.h"

#include "core/coords/coords.h"
#include "platform/binio.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace solvane {
namespace {

namespace fs = std::filesystem;

std::vector<PlanePoint> box(double x0, double y0, double w, double h) {
    return {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}};
}

class ForecastTest : public testing::Test {
protected:
    void SetUp() override {
        setEllipsoid(kBessel);
        clearShadowStudy();
        setStudyLocation(35.68, 139.76);
        file_ = (fs::temp_directory_path() /
                 ("forecast_" + std::to_string(::getpid()) + "_" +
                  std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".bin"))
                    .string();
        fs::remove(file_);
        result_ = std::make_unique<ForecastResult>();
    }
    void TearDown() override {
        releaseShadowStudy();
        fs::remove(file_);
    }
    static void setTarget(const std::vector<PlanePoint>& t) {
        ASSERT_EQ(setTargetFigure({}, t.data(), static_cast<int>(t.size())), 0);
    }
    static void addMain(const std::vector<PlanePoint>& b, double height) {
        const int n = addMainBuilding({}, b.data(), static_cast<int>(b.size()));
        mainHeightsArray()[n - 1] = height;
    }
    std::string file_;
    std::unique_ptr<ForecastResult> result_;
};

TEST(ForecastDate, DayIndices) {
    struct Case {
        int index, month, day;
    };
    const Case cases[] = {{0, 1, 1}, {15, 1, 31}, {16, 2, 2}, {29, 2, 28}, {30, 3, 2}, {182, 12, 31}};
    for (const Case& c : cases) {
        int m = 0, d = 0;
        ASSERT_EQ(forecastDate(c.index, m, d), 0);
        EXPECT_EQ(m, c.month) << c.index;
        EXPECT_EQ(d, c.day) << c.index;
    }
    int m = 0, d = 0;
    EXPECT_EQ(forecastDate(183, m, d), -1);
    EXPECT_EQ(forecastDate(-1, m, d), -1);
}

TEST(ForecastSun, SunriseAndSunsetOfTokyo) {
    const double phi = 35.68 * kPi / 180.0;
    SunDate sun;
    sunForDate(12, 22, sun);
    double rise = 0, set = 0;
    ASSERT_EQ(sunriseSunset(phi, 139.76, sun, rise, set), 0);
    // The sun's centre on the horizon, without refraction: some minutes after the almanac's
    // 6:47 and before its 16:32, symmetric about the solar noon.
    for (double t : {rise, set}) {
        const double h = clockHourAngle(t, 139.76, sun.equationOfTime) * kPi / 180.0;
        EXPECT_LT(std::fabs(sunAltitudeAzimuth(phi, sun.declination, h).altitude), kRootTolerance);
    }
    EXPECT_NEAR(rise, 6 + 51.6 / 60, 1.0 / 60);
    EXPECT_NEAR((rise + set) / 2, 12 - (139.76 - 135) / 15 - sun.equationOfTime / 60, 1e-3);
    // Latitudes without a sunrise in the morning bracket give up.
    EXPECT_EQ(sunriseSunset(80 * kPi / 180.0, 139.76, sun, rise, set), -1);
}

TEST(ForecastSun, SearchStopsAtTheEleventhEvaluation) {
    // Near the polar circle in winter, with the sun's noon moved into the morning bracket by the
    // longitude, the altitude is so flat at the horizon that the tolerance is not met: the
    // eleventh evaluation gives the sunrise. Ten or twelve evaluations would give the values in
    // the comments.
    struct Case {
        double latitude, longitude;
        double sunrise;
    } cases[] = {
        {66.0, 213.0, 5.891199905527},   // 10: 5.901483098674, 12: 5.886030527854
        {66.5, 203.0, 7.234268947042},   // 10: 7.251367324297, 12: 7.219100653942
        {66.5, 206.0, 7.368177839433},   // 10: 7.389526445447, 12: 7.344743083070
        {66.0, 205.0, 6.418690707078},   // the tolerance is met at the eleventh
        {35.68, 139.76, 6.851787675104}, // Tokyo: met after a few
    };
    SunDate sun;
    sunForDate(12, 21, sun);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.latitude << " " << c.longitude);
        double rise = 0, set = 0;
        EXPECT_NE(sunriseSunset(c.latitude * kPi / 180.0, c.longitude, sun, rise, set), -1);
        EXPECT_NEAR(rise, c.sunrise, 1e-11);
    }
}

TEST_F(ForecastTest, NoTargetIsRefusedAndWritesNothing) {
    addMain(box(0, 0, 10, 10), 10);
    EXPECT_EQ(runForecastTo(file_), kForecastNoTarget);
    EXPECT_FALSE(fileExists(file_));
}

TEST_F(ForecastTest, FileSizesAndLayout) {
    setTarget(box(0, 30, 10, 10));
    ASSERT_EQ(runForecastTo(file_, result_.get()), 0);
    EXPECT_EQ(fileSize(file_), 2936);

    beginMainBuildings();
    addMain(box(0, 0, 10, 10), 20);
    addMain(box(40, 0, 10, 10), 20);
    beginSurroundingBuildings();
    const auto s = box(-40, 0, 10, 10);
    surroundingHeightsArray()[addSurroundingBuilding({}, s.data(), 5) - 1] = 20;
    ASSERT_EQ(runForecastTo(file_, result_.get()), 0);
    EXPECT_EQ(fileSize(file_), 77600);

    const std::string bytes = *readWholeFile(file_);
    ByteReader r(bytes);
    EXPECT_DOUBLE_EQ(r.f64(), result_->sunrise[0]);
    r.seek(1464 + 182 * 8);
    EXPECT_DOUBLE_EQ(r.f64(), result_->sunset[182]);
    EXPECT_EQ(r.i32(), 2);
    // Record of main building 1, day index 0: intervals, count, unused bytes.
    r.seek(2932 + kForecastBuildingBytes);
    const ForecastRecord& rec = result_->main[1][0];
    for (int j = 0; j < kForecastMaxIntervals; ++j) {
        EXPECT_DOUBLE_EQ(r.f64(), j < rec.count ? rec.intervals[j].start : 0.0);
        EXPECT_DOUBLE_EQ(r.f64(), j < rec.count ? rec.intervals[j].end : 0.0);
    }
    EXPECT_EQ(r.i32(), rec.count);
    r.seek(2932 + 2 * kForecastBuildingBytes);
    EXPECT_EQ(r.i32(), 1);
    EXPECT_GT(result_->intervalCount(), 0);
}

TEST_F(ForecastTest, IntervalsAtTheEndsOfTheScan) {
    // A building standing on the target covers it all day: one interval from sunrise + 0.25
    // to sunset - 0.25 exactly, every day.
    setTarget(box(-50, -50, 100, 100));
    beginMainBuildings();
    addMain(box(-5, -5, 10, 10), 10);
    ASSERT_EQ(computeForecast(shadowStudy(), *result_), 0);
    for (int k : {0, 91, 182}) {
        const ForecastRecord& rec = result_->main[0][k];
        ASSERT_EQ(rec.count, 1) << k;
        EXPECT_EQ(rec.intervals[0].start, result_->sunrise[k] + 0.25);
        EXPECT_EQ(rec.intervals[0].end, result_->sunset[k] - 0.25);
    }
}

// A comb of radial teeth around a thin building: its shadow sweeps over one tooth after the
// other, more teeth than a record holds intervals.
std::vector<PlanePoint> combAround(double innerRadius, double outerRadius, double fromDeg, double toDeg,
                                   double toothDeg, double gapDeg) {
    auto at = [](double r, double deg) {
        const double a = deg * kPi / 180.0;
        return PlanePoint{r * std::cos(a), r * std::sin(a)};
    };
    std::vector<PlanePoint> p;
    for (double a = fromDeg; a <= toDeg + 1e-9; a += 1.0) p.push_back(at(outerRadius + 5.0, a)); // the spine
    for (double a = toDeg; a >= fromDeg + toothDeg - 1e-9; a -= toothDeg + gapDeg) {
        p.push_back(at(outerRadius, a));
        p.push_back(at(innerRadius, a));
        p.push_back(at(innerRadius, a - toothDeg));
        p.push_back(at(outerRadius, a - toothDeg));
    }
    p.push_back(p.front());
    return p;
}

TEST_F(ForecastTest, ADayHoldsAtMostEightIntervals) {
    setTarget(combAround(30.0, 10000.0, 20.0, 160.0, 6.0, 6.0));
    beginMainBuildings();
    addMain(box(-0.5, -0.5, 1, 1), 100);
    ASSERT_EQ(computeForecast(shadowStudy(), *result_), 0);
    int most = 0;
    for (int d = 0; d < kForecastDays; ++d) {
        const ForecastRecord& rec = result_->main[0][d];
        most = std::max(most, rec.count);
        for (int j = 1; j < rec.count; ++j) EXPECT_GT(rec.intervals[j].start, rec.intervals[j - 1].end) << d;
    }
    EXPECT_EQ(most, kForecastMaxIntervals);
    // On 1 January the eighth interval ends before sunset - 0.25 and the shadow moves on.
    EXPECT_EQ(result_->main[0][0].count, kForecastMaxIntervals);
    EXPECT_LT(result_->main[0][0].intervals[7].end, result_->sunset[0] - kScanMargin);
}

TEST_F(ForecastTest, BoundariesAreBisectedAndShadowFallsNorth) {
    // A tall building south of the target shades it around noon only; one north of it never.
    const auto target = box(0, 40, 10, 10);
    setTarget(target);
    beginMainBuildings();
    addMain(box(0, 0, 10, 10), 30);
    addMain(box(0, 100, 10, 10), 30);
    ASSERT_EQ(computeForecast(shadowStudy(), *result_), 0);
    const ShadowStudy& st = shadowStudy();
    const ForecastTarget t = forecastTarget(st.target);
    const double phi = 35.68 * kPi / 180.0;
    const int k = 177; // 20 December
    SunDate sun;
    int month = 0, day = 0;
    forecastDate(k, month, day);
    sunForDate(month, day, sun);
    const ForecastRecord& rec = result_->main[0][k];
    ASSERT_EQ(rec.count, 1);
    const ForecastInterval iv = rec.intervals[0];
    EXPECT_GT(iv.start, result_->sunrise[k] + 0.25);
    EXPECT_LT(iv.end, result_->sunset[k] - 0.25);
    EXPECT_LT(iv.start, 12.0);
    EXPECT_GT(iv.end, 12.0);
    // The true change lies within half the final bracket (0.5 / 32 h) of each boundary.
    const double half = 0.5 / 32 + 1e-9;
    EXPECT_FALSE(shadowTouchesTarget(st.main[0], 30, t, phi, 139.76, sun, iv.start - half));
    EXPECT_TRUE(shadowTouchesTarget(st.main[0], 30, t, phi, 139.76, sun, iv.start + half));
    EXPECT_TRUE(shadowTouchesTarget(st.main[0], 30, t, phi, 139.76, sun, iv.end - half));
    EXPECT_FALSE(shadowTouchesTarget(st.main[0], 30, t, phi, 139.76, sun, iv.end + half));
    // Each boundary is the midpoint of a 0.5 h scan step halved four times: its distance from
    // the scan start is an odd number of 1/64 h.
    for (double boundary : {iv.start, iv.end}) {
        const double sixtyFourths = (boundary - (result_->sunrise[k] + kScanMargin)) * 64.0;
        EXPECT_NEAR(sixtyFourths, std::round(sixtyFourths), 1e-6) << boundary;
        EXPECT_EQ(std::llround(sixtyFourths) % 2, 1) << boundary;
    }
    // The midsummer sun is too high for the shadow to reach 30 m.
    EXPECT_EQ(result_->main[0][86].count, 0);
    for (int d = 0; d < kForecastDays; ++d) EXPECT_EQ(result_->main[1][d].count, 0);
}

} // namespace
} // namespace solvane
