#pragma once
// The shadow-distribution forecast: for every second day of the year, the times of day during
// which the ground shadow of each main and each surrounding building of the study falls on the
// target building, with the day's sunrise and sunset, written to "Vurazi.bin" in the WORKPATH
// folder for the companion forecast program.
//
// Times are clock hours of Japan standard time (9.5 is 9:30), always with the longitude and
// equation-of-time correction, whatever the study's solar-time mode.

#include "shadow/study/shadow_study.h"

#include <cstdint>
#include <memory>
#include <string>

namespace solvane {

inline constexpr int kForecastDays = 183; // day numbers 1, 3, ..., 365
inline constexpr int kForecastMaxIntervals = 8;
inline constexpr int kForecastRecordBytes = 136;
inline constexpr int kForecastBuildingBytes = kForecastDays * kForecastRecordBytes; // 24888
inline constexpr int kForecastTimeTableBytes = 2 * kForecastDays * 8;               // 2928
inline constexpr const char* kForecastFileName = "Vurazi.bin";

// Constants of the search.
inline constexpr double kSunriseBracketStart = 4.0, kSunriseBracketEnd = 7.5;
inline constexpr double kSunsetBracketStart = 16.0, kSunsetBracketEnd = 20.0;
inline constexpr double kRootTolerance = 0.00017; // radians of altitude
inline constexpr int kRootEvaluations = 11;       // the first and at most 10 more
inline constexpr double kScanMargin = 0.25;       // hours after sunrise and before sunset
inline constexpr double kScanStep = 0.5;          // hours
inline constexpr int kBoundaryBisections = 4;

// Return codes.
inline constexpr int kForecastNoTarget = -1;
inline constexpr int kForecastWriteFailed = -2;
inline constexpr int kForecastNoMemory = -3;

struct ForecastInterval {
    double start = 0.0;
    double end = 0.0;
};

// One building on one day: the times its shadow touches the target. Intervals beyond count are
// zero in the file.
struct ForecastRecord {
    ForecastInterval intervals[kForecastMaxIntervals];
    std::int32_t count = 0;
};

struct ForecastResult {
    double sunrise[kForecastDays] = {};
    double sunset[kForecastDays] = {};
    // 0, or -1 / -2 when the sunrise / sunset bracket of that day holds no root (the day then
    // records sunrise = sunset = 12 and no intervals).
    int sunStatus[kForecastDays] = {};
    int mainCount = 0;
    int surroundingCount = 0;
    ForecastRecord main[kShadowMaxBuildings][kForecastDays];
    ForecastRecord surrounding[kShadowMaxBuildings][kForecastDays];
    // The number of intervals found over all buildings and days.
    int intervalCount() const;
};

// Day index k (0..182) to its date: day number 2k + 1 through the cumulative month table.
// 0, or -1 for an index outside 0..182.
int forecastDate(int dayIndex, int& month, int& day);

// Sunrise and sunset (clock hours) by regula falsi on the altitude for latitude phi (radians),
// longitude (degrees) and the date's sun. 0, -1 when the morning bracket holds no sunrise, -2
// when the evening bracket holds no sunset.
int sunriseSunset(double phi, double longitude, const SunDate& sun, double& sunrise, double& sunset);

// True when the ground shadow of the building (n points, height) at clock time t touches the
// target (its points and bounding box).
struct ForecastTarget {
    const PlanePoint* points = nullptr;
    int count = 0;
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
};
ForecastTarget forecastTarget(const ShadowFigure& target);
bool shadowTouchesTarget(const ShadowFigure& building, double height, const ForecastTarget& target,
                         double phi, double longitude, const SunDate& sun, double t);

// The whole forecast of a study. -1 (result untouched) when no target is set, -3 without memory
// for the work buffers.
int computeForecast(const ShadowStudy& study, ForecastResult& result);
// The file's bytes.
std::string encodeForecast(const ForecastResult& result);

// Computes the forecast of the current study and writes it to path. 0, -1 without a target
// (nothing written), -2 when the file could not be written, -3 without memory for the work.
// result, when given, receives it.
int runForecastTo(const std::string& path, ForecastResult* result = nullptr);
// The same into "Vurazi.bin" of the WORKPATH folder of the path file.
int runForecast();

} // namespace solvane
