#pragma once
// A Qt application for the whole test program (offscreen platform) and a small forecast file:
// sunrise 6:00 and sunset 18:00 every day; main building 1 in shadow 10:00-12:00 on 28 February
// (day index 29) and 9:00-9:30 on 1 January; surrounding building 1 in shadow 11:00-13:00 on 28
// February.

#include "shadow/forecast/forecast.h"
#include "shadow/forecastfile/forecast_file.h"

#include <QGuiApplication>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace solvane::testing {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_viewer";
        static char* argv[] = {name, nullptr};
        app_.reset(makeApplication(argc, argv));
    }
    void TearDown() override { app_.reset(); }

private:
    static QGuiApplication* makeApplication(int& argc, char** argv);
    std::unique_ptr<QGuiApplication> app_;
};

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
