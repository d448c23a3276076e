#pragma once
// A small forecast file: sunrise 6:00 and sunset 18:00 every day; main building 1 in shadow
// 10:00-12:00 on 28 February (day index 29) and 9:00-9:30 on 1 January; surrounding building 1 in
// shadow 11:00-13:00 on 28 February.

#include "shadow/forecast/forecast.h"
#include "shadow/forecastfile/forecast_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace solvane::testing {

inline constexpr int kFixtureDay = 29;

inline std::string smallForecastBytes() {
    auto r = std::make_unique<ForecastResult>();
    for (int k = 0; k < kForecastDays; ++k) {
        r->sunrise[k] = 6.0;
        r->sunset[k] = 18.0;
    }
    r->mainCount = 1;
    r->surroundingCount = 1;
    r->main[0][kFixtureDay].count = 1;
    r->main[0][kFixtureDay].intervals[0] = {10.0, 12.0};
    r->main[0][0].count = 1;
    r->main[0][0].intervals[0] = {9.0, 9.5};
    r->surrounding[0][kFixtureDay].count = 1;
    r->surrounding[0][kFixtureDay].intervals[0] = {11.0, 13.0};
    return encodeForecast(*r);
}

inline ForecastFile smallForecast() {
    ForecastFile f;
    std::string error;
    EXPECT_TRUE(parseForecastFile(smallForecastBytes(), f, error)) << error;
    return f;
}

} // namespace solvane::testing
