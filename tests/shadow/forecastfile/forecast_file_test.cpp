/*
 * Checks the forecast file from both ends: a study exported by the forecast is read back and
 * compared with a direct computation, and a hand-made result is encoded in memory, then parsed
 * whole or after its bytes are damaged. The parsed file feeds the CSV rows, the daily unions of
 * intervals and the summaries, whose numbers are worked out again here. The shadow study and the
 * system paths are process-wide state, so tests that use them reset them before and after. The
 * path lookup from the definition file is tested on its own at the end.
 */
#include "shadow/forecastfile/forecast_file.h"
#include "shadow/forecastfile/forecast_table.h"

#include "core/config/syspath.h"
#include "core/coords/coords.h"
#include "platform/binio.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

namespace solvane {
namespace {

// A closed ring: the first corner is repeated at the end, so it has five points. SetUp passes that
// 5 as a literal count and would go wrong if the shape changed.
std::vector<PlanePoint> box(double x0, double y0, double w, double h) {
    return {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}};
}

// getline drops the line ends and yields nothing after a final newline, so the row counts below
// need no allowance for an empty last line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A study with a known answer, run through the forecast export into its file:
//   main 1         south of the target, 30 m: shades it around noon in winter only;
//   surrounding 1  north of the target: never;
//   surrounding 2  standing on the target: covers it for the whole scan of every day.
class ForecastFileOfStudy : public ::testing::Test {
protected:
    // The same study is evaluated twice, by runForecast into the file and by computeForecast into
    // result_, so the tests can compare what was read with what was computed. A failed ASSERT here
    // keeps the test body from running.
    void SetUp() override {
        setEllipsoid(kBessel);
        clearShadowStudy();
        setStudyLocation(35.68, 139.76);
        const auto target = box(0, 40, 10, 10);
        ASSERT_EQ(setTargetFigure({}, target.data(), 5), 0);
        beginMainBuildings();
        const auto south = box(0, 0, 10, 10);
        // The add function's return value is the building's one-based number, hence the -1 for its
        // slot in the heights array.
        mainHeightsArray()[addMainBuilding({}, south.data(), 5) - 1] = 30;
        beginSurroundingBuildings();
        // The second box spans 2 to 8 by 42 to 48, wholly inside the target's 0 to 10 by 40 to 50.
        const auto north = box(0, 100, 10, 10), on = box(2, 42, 6, 6);
        surroundingHeightsArray()[addSurroundingBuilding({}, north.data(), 5) - 1] = 30;
        surroundingHeightsArray()[addSurroundingBuilding({}, on.data(), 5) - 1] = 10;
        // Written where the map program writes it, found where the viewer looks for it.
        const std::string def = dir_.write("syspath.def", "WORKPATH = " + dir_.path() + "/work/\n");
        std::filesystem::create_directories(dir_.file("work"));
        // runForecast takes no path, so the work directory has to be loaded into the system paths
        // first.
        ASSERT_EQ(readSystemPaths(def), 0);
        ASSERT_EQ(runForecast(), 0);
        // Forgets the loaded paths, so that the lookup below has to get the directory from the
        // definition file itself.
        resetSystemPaths();
        std::string error;
        path_ = forecastFileOfPathFile(def, error);
        ASSERT_EQ(path_, dir_.file("work/Vurazi.bin")) << error;
        result_ = std::make_unique<ForecastResult>();
        ASSERT_EQ(computeForecast(shadowStudy(), *result_), 0);
    }
    // The study and the paths outlive the fixture object; left in place they would leak into the
    // next test.
    void TearDown() override {
        releaseShadowStudy();
        resetSystemPaths();
    }

    testing::TempDir dir_;
    std::string path_;
    std::unique_ptr<ForecastResult> result_;
};

TEST_F(ForecastFileOfStudy, ReadsEveryBuildingAndDay) {
    ForecastFile f;
    std::string error;
    ASSERT_TRUE(readForecastFile(path_, f, error)) << error;
    EXPECT_EQ(f.mainCount, 1);
    EXPECT_EQ(f.surroundingCount, 2);
    ASSERT_EQ(f.buildings.size(), 3u);
    EXPECT_EQ(forecastBuildingName(f.buildings[0]), "主影響建物1");
    EXPECT_EQ(forecastBuildingName(f.buildings[2]), "周辺影響建物2");
    // Pointers to whole day tables, in the order the file keeps its buildings: main ones first,
    // then surrounding ones.
    const ForecastRecord(*sets[])[kForecastDays] = {&result_->main[0], &result_->surrounding[0],
                                                    &result_->surrounding[1]};
    for (int k = 0; k < kForecastDays; ++k) {
        // Exact comparison is meant: the file stores full doubles, so nothing may be lost to
        // rounding on the way.
        EXPECT_EQ(f.sunrise[k], result_->sunrise[k]);
        EXPECT_EQ(f.sunset[k], result_->sunset[k]);
        for (int b = 0; b < 3; ++b) {
            const ForecastRecord& want = (*sets[b])[k];
            const ForecastRecord& got = f.buildings[b].days[k];
            // Fatal on a mismatch, because the count bounds the loop over the intervals.
            ASSERT_EQ(got.count, want.count) << b << " " << k;
            for (int j = 0; j < want.count; ++j) {
                EXPECT_EQ(got.intervals[j].start, want.intervals[j].start);
                EXPECT_EQ(got.intervals[j].end, want.intervals[j].end);
            }
        }
    }
}

TEST_F(ForecastFileOfStudy, HoursPerBuildingAndDayTotals) {
    ForecastFile f;
    std::string error;
    ASSERT_TRUE(readForecastFile(path_, f, error)) << error;
    const std::vector<std::string> csv = lines(forecastCsv(f));
    // A header, then four rows a day: the three buildings in file order and the total.
    ASSERT_EQ(csv.size(), 1u + kForecastDays * 4);
    EXPECT_EQ(csv[0], "day,month,dayOfMonth,sunrise,sunset,set,index,count,hours,intervals");

    int mainDays = 0;
    for (int k = 0; k < kForecastDays; ++k) {
        const ForecastRecord& south = result_->main[0][k];
        double southHours = 0;
        for (int j = 0; j < south.count; ++j) southHours += south.intervals[j].end - south.intervals[j].start;
        mainDays += southHours > 0;
        // The scan leaves out kScanMargin at both ends of the day, so it is shorter than sunrise
        // to sunset by twice that.
        const double scan = result_->sunset[k] - result_->sunrise[k] - 2 * kScanMargin;

        // The building on the target covers the whole scan, so the day's total is the scan
        // whatever the south building adds; without it the total is the south building's.
        EXPECT_NEAR(forecastHours(forecastDayUnion(f, k)), scan, 1e-9) << k;
        // One flag per building in file order; this hides the one standing on the target.
        EXPECT_NEAR(forecastHours(forecastDayUnion(f, k, {true, true, false})), southHours, 1e-9) << k;

        char hours[64];
        std::snprintf(hours, sizeof hours, ",%.2f,", southHours);
        // Day k starts at row 1 + 4k: for k = 2 the main building is row 9, the surrounding ones
        // 10 and 11, the total 12.
        const std::string& mainRow = csv[1 + 4 * k];
        // Every second day is computed, so index k is day 2k + 1 of the year: 29 gives 59, which
        // is 28 February. rfind from position 0 matches only at the start of the row.
        EXPECT_EQ(mainRow.rfind(std::to_string(2 * k + 1) + ",", 0), 0u) << mainRow;
        EXPECT_NE(mainRow.find(",main,1," + std::to_string(south.count) + hours), std::string::npos)
            << mainRow;
        EXPECT_NE(csv[2 + 4 * k].find(",surrounding,1,0,0.00,"), std::string::npos) << csv[2 + 4 * k];
        std::snprintf(hours, sizeof hours, ",total,,1,%.2f,%.2f-%.2f", scan,
                      result_->sunrise[k] + kScanMargin, result_->sunset[k] - kScanMargin);
        EXPECT_NE(csv[4 + 4 * k].find(hours), std::string::npos) << csv[4 + 4 * k];
    }
    // Winter shade only: some days, not all; midsummer has none.
    EXPECT_GT(mainDays, 0);
    EXPECT_LT(mainDays, kForecastDays);
    // Index 86 is day 173, 22 June.
    EXPECT_EQ(result_->main[0][86].count, 0);
    const ForecastSummary southAlone = summarizeBuilding(f.buildings[0]);
    EXPECT_EQ(southAlone.daysWithShadow, mainDays);
    EXPECT_EQ(summarizeForecast(f, {true, false, false}).daysWithShadow, mainDays);
    // With everything shown every day is shaded; the longest is the day with the longest scan.
    const ForecastSummary all = summarizeForecast(f);
    EXPECT_EQ(all.daysWithShadow, kForecastDays);
    int longest = 0;
    // The strict comparison keeps the earliest day when two scans are equally long.
    for (int k = 1; k < kForecastDays; ++k)
        if (result_->sunset[k] - result_->sunrise[k] > result_->sunset[longest] - result_->sunrise[longest])
            longest = k;
    EXPECT_EQ(all.longestDayIndex, longest);
}

// A hand-made file: one main building with the given records on day index 29 (28 February).
ForecastResult smallResult() {
    ForecastResult r;
    for (int k = 0; k < kForecastDays; ++k) {
        r.sunrise[k] = 6.25;
        r.sunset[k] = 17.5;
    }
    r.mainCount = 1;
    r.surroundingCount = 1;
    r.main[0][29].count = 2;
    r.main[0][29].intervals[0] = {9.0, 10.5};
    r.main[0][29].intervals[1] = {12.0, 14.0};
    r.surrounding[0][29].count = 1;
    // Overlaps the main building's first interval from 10.0 to 10.5 and touches its second at
    // 12.0. The union is therefore 9 to 14, 5 hours, and not the 3.5 + 2 = 5.5 of the separate
    // rows.
    r.surrounding[0][29].intervals[0] = {10.0, 12.0};
    return r;
}

TEST(ForecastCsv, RowsOfOneDay) {
    auto r = std::make_unique<ForecastResult>(smallResult());
    ForecastFile f;
    std::string error;
    ASSERT_TRUE(parseForecastFile(encodeForecast(*r), f, error)) << error;
    const std::vector<std::string> csv = lines(forecastCsv(f));
    ASSERT_EQ(csv.size(), 1u + kForecastDays * 3);
    // A day without shadow still gets its rows, with the intervals field left empty after the last
    // comma.
    EXPECT_EQ(csv[1], "1,1,1,6.25,17.50,main,1,0,0.00,");
    EXPECT_EQ(csv[1 + 3 * 29], "59,2,28,6.25,17.50,main,1,2,3.50,9.00-10.50 12.00-14.00");
    EXPECT_EQ(csv[2 + 3 * 29], "59,2,28,6.25,17.50,surrounding,1,1,2.00,10.00-12.00");
    // Touching intervals join into one.
    EXPECT_EQ(csv[3 + 3 * 29], "59,2,28,6.25,17.50,total,,1,5.00,9.00-14.00");
    EXPECT_EQ(csv.back(), "365,12,31,6.25,17.50,total,,0,0.00,");
}

TEST(ForecastUnion, Cases) {
    struct Case {
        const char* name;
        std::vector<std::vector<ForecastInterval>> buildings;
        // Flags in building order; an empty list shows every building.
        ForecastShown shown;
        std::vector<ForecastInterval> want;
    };
    // In the bridged case the second building's interval joins two that belong to the first, so
    // merging has to work across buildings in order of time, not building by building.
    const Case cases[] = {
        {"apart", {{{8, 9}}, {{10, 11}}}, {}, {{8, 9}, {10, 11}}},
        {"overlapping", {{{8, 10}}, {{9, 11}}}, {}, {{8, 11}}},
        {"nested", {{{8, 12}}, {{9, 10}}}, {}, {{8, 12}}},
        {"bridged", {{{8, 9}, {10, 11}}, {{8.5, 10.5}}}, {}, {{8, 11}}},
        {"hidden building", {{{8, 10}}, {{9, 11}}}, {false, true}, {{9, 11}}},
        {"none shown", {{{8, 10}}}, {false}, {}},
    };
    for (const Case& c : cases) {
        ForecastFile f;
        for (const auto& intervals : c.buildings) {
            ForecastBuilding b;
            // Appends the interval and raises the count in one step; day 3 is the only day filled.
            for (const ForecastInterval& iv : intervals) b.days[3].intervals[b.days[3].count++] = iv;
            f.buildings.push_back(b);
        }
        const std::vector<ForecastInterval> got = forecastDayUnion(f, 3, c.shown);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, c.want[i].start) << c.name;
            EXPECT_EQ(got[i].end, c.want[i].end) << c.name;
        }
    }
}

// Offsets in the hand-made file.
constexpr size_t kMainCountAt = 2928;
// Two tables of 183 doubles take 2 * 1464 = 2928 bytes, and the main count takes 4 more.
constexpr size_t kMainRecordsAt = 2932;
// Holds only while the file has exactly one main building, whose records lie between the two
// counts.
constexpr size_t kSurroundingCountAt = kMainRecordsAt + kForecastBuildingBytes;
// Start of a day's record of the main building. Interval j has its start at 16j and its end at 16j
// + 8; the count follows the eight intervals, at 128.
size_t recordAt(int day) {
    return kMainRecordsAt + size_t(day) * kForecastRecordBytes;
}

// Overwrites in place, so the file keeps its length and only the value is wrong. The four bytes
// must lie inside the string.
void putI32(std::string& bytes, size_t at, std::int32_t v) {
    ByteWriter w;
    w.i32(v);
    bytes.replace(at, 4, w.data());
}
void putF64(std::string& bytes, size_t at, double v) {
    ByteWriter w;
    w.f64(v);
    bytes.replace(at, 8, w.data());
}

TEST(ForecastFileDamage, NamesWhatIsWrong) {
    const std::string good = encodeForecast(*std::make_unique<ForecastResult>(smallResult()));
    ASSERT_EQ(good.size(), 2936u + 2 * kForecastBuildingBytes);
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* message; // a part of the message
    };
    // Each edit breaks one rule against the values of smallResult. Writing 10.0 at offset 16 of
    // day 29, for example, starts the second interval before the first ends at 10.5; 18.0 in
    // sunrise slot 2, which is 5 January, passes the sunset of 17.5.
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, "短すぎます"},
        {"cut in the time tables", [](std::string& b) { b.resize(1000); }, "短すぎます"},
        {"cut before the second count", [](std::string& b) { b.resize(kSurroundingCountAt + 2); },
         "周辺影響建物の数がありません"},
        {"cut in a main record", [](std::string& b) { b.resize(kMainRecordsAt + 500); },
         "主影響建物 1 棟の記録の途中で終わっています"},
        {"cut in a surrounding record", [](std::string& b) { b.resize(b.size() - 1); },
         "周辺影響建物 1 棟の記録の途中で終わっています"},
        {"trailing bytes", [](std::string& b) { b += '\0'; }, "余分な 1 バイト"},
        {"main count above 10", [](std::string& b) { putI32(b, kMainCountAt, 11); }, "主影響建物の数 11"},
        {"negative main count", [](std::string& b) { putI32(b, kMainCountAt, -1); }, "主影響建物の数 -1"},
        {"huge main count", [](std::string& b) { putI32(b, kMainCountAt, 0x7fffffff); },
         "主影響建物の数 2147483647"},
        {"surrounding count above 10", [](std::string& b) { putI32(b, kSurroundingCountAt, 12); },
         "周辺影響建物の数 12"},
        {"interval count above 8", [](std::string& b) { putI32(b, recordAt(29) + 128, 9); },
         "主影響建物1 の 2月28日: 区間数 9"},
        {"negative interval count", [](std::string& b) { putI32(b, recordAt(0) + 128, -3); }, "区間数 -3"},
        {"interval end before start", [](std::string& b) { putF64(b, recordAt(29) + 8, 8.0); },
         "区間 1 の順序が不正です"},
        {"intervals out of order", [](std::string& b) { putF64(b, recordAt(29) + 16, 10.0); },
         "区間 2 の順序が不正です"},
        {"interval past 24", [](std::string& b) { putF64(b, recordAt(29) + 24, 24.5); },
         "区間 2 が 0〜24 時の範囲外です"},
        {"negative interval", [](std::string& b) { putF64(b, recordAt(29), -0.5); },
         "区間 1 が 0〜24 時の範囲外です"},
        {"not a number", [](std::string& b) { putF64(b, recordAt(29), std::nan("")); }, "範囲外"},
        {"sunrise after sunset", [](std::string& b) { putF64(b, 8 * 2, 18.0); }, "1月5日 の日の出・日の入り"},
        {"sunset past 24", [](std::string& b) { putF64(b, 1464, 1e300); }, "1月1日 の日の出・日の入り"},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        ForecastFile f;
        // A stale value put in beforehand: the checks below require a failed parse to leave the
        // result empty, not as it was.
        f.mainCount = 5;
        std::string error;
        EXPECT_FALSE(parseForecastFile(bytes, f, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(f.buildings.empty()) << c.name;
        EXPECT_EQ(f.mainCount, 0) << c.name;
    }
    // Values beyond a record's count carry no meaning and are not checked.
    std::string bytes = good;
    // Start of the third interval in a record whose count is 2. The parse must succeed and leave
    // that slot at 0, not carry the -7 over.
    putF64(bytes, recordAt(29) + 2 * 16, -7.0);
    ForecastFile f;
    std::string error;
    EXPECT_TRUE(parseForecastFile(bytes, f, error)) << error;
    EXPECT_EQ(f.buildings[0].days[29].intervals[2].start, 0.0);
}

TEST(ForecastFilePath, FromThePathFile) {
    resetSystemPaths();
    testing::TempDir dir;
    const std::string def = dir.write("syspath.def", "MAPPATH = map\nWORKPATH = work/\n");
    std::string error;
    // The relative WORKPATH comes back as written, not joined to the directory of the definition
    // file.
    EXPECT_EQ(forecastFileOfPathFile(def, error), "work/Vurazi.bin");
    EXPECT_TRUE(error.empty());
    // A missing definition file gives an empty path, and the error names the file.
    EXPECT_EQ(forecastFileOfPathFile(dir.file("missing.def"), error), "");
    EXPECT_NE(error.find("missing.def"), std::string::npos);

    ForecastFile f;
    // The directory exists but holds no such file. The exact comparison that follows also shows
    // that the earlier error text is replaced, not added to.
    EXPECT_FALSE(readForecastFile(dir.file("Vurazi.bin"), f, error));
    EXPECT_EQ(error, "ファイルを開けません");
    resetSystemPaths();
}

} // namespace
} // namespace solvane
