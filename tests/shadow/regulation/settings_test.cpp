// The regulation settings file: written whole and read back, refused when damaged.

#include "platform/files.h"
#include "shadow/regulation/regulation_settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace solvane {
namespace {

class RegulationSettingsFile : public ::testing::Test {
protected:
    // The settings are one object for the whole process, reached through regulationSettings(), so
    // they are put back to the defaults here and again in TearDown(). Without that, values set in
    // one test would carry over into the next.
    void SetUp() override {
        // The test's name is part of the directory name, so the tests of this fixture don't share
        // a file even when they run side by side. Whatever an aborted run left there is removed
        // before the directory is made anew.
        dir_ = std::filesystem::temp_directory_path() /
               ("regulation_settings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        regulationSettings() = RegulationSettings{};
    }
    void TearDown() override {
        regulationSettings() = RegulationSettings{};
        std::filesystem::remove_all(dir_);
    }
    std::string path() const { return (dir_ / kRegulationFileName).string(); }
    std::filesystem::path dir_;
};

TEST_F(RegulationSettingsFile, MissingFileGivesTheDefaultsAndASavedFileReadsBack) {
    std::string note;
    // A missing file is no error: the load returns 0 and the note stays empty.
    EXPECT_EQ(loadRegulationSettings(dir_.string(), note), 0);
    EXPECT_EQ(note, "");
    EXPECT_EQ(regulationSettings(), RegulationSettings{});
    // Literal values, since the comparison above would still hold if the defaults themselves were
    // changed.
    EXPECT_EQ(regulationSettings().month, 12);
    EXPECT_EQ(regulationSettings().day, 22);
    EXPECT_TRUE(regulationSettings().trueSolar);

    RegulationSettings& s = regulationSettings();
    // 29 February is a valid date because the settings hold no year; the 30th is refused in the
    // test below.
    s.month = 2, s.day = 29, s.startHour = 9, s.endHour = 15, s.trueSolar = false, s.planeHeight = 6.5;
    s.hours = {1.5, 2}, s.limit5m = 2, s.limit10m = 1.5, s.combined = true;
    s.edgeWidths = {0, 6, 16}, s.points = {{-1000.25, 2000.5}};
    // A copy is needed: s refers to the live settings, which are reset and loaded again below, so
    // comparing with s would compare the object with itself.
    const RegulationSettings saved = s;
    // The call takes no path. The file goes to the directory given to the load above, even though
    // that load found nothing there.
    ASSERT_EQ(saveRegulationSettings(), 0);
    // Written by rename: nothing but the file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator{}),
              1);
    // Back to the defaults first, so that the equality below can only come from the file.
    regulationSettings() = RegulationSettings{};
    EXPECT_EQ(loadRegulationSettings(dir_.string(), note), 0);
    EXPECT_EQ(regulationSettings(), saved);
}

TEST_F(RegulationSettingsFile, DamagedFilesAreRefusedWithTheDefaults) {
    // The entries with an empty remark are, in order: a negative plane, no hours, a zero among the
    // hours, one limit instead of two, an unknown solar time, a number for a boolean, a negative
    // width and a point with three coordinates.
    const char* damaged[] = {
        "{\"plane\": 4",                                // cut short
        "[1, 2]",                                       // not an object
        "{\"date\": {\"month\": 2, \"day\": 30}}",      // no such day
        "{\"date\": {\"month\": \"12\", \"day\": 22}}", // text for a number
        "{\"window\": [16, 8]}",                        // start after end
        "{\"plane\": -1}",                              //
        "{\"plane\": 1e999}",                           // out of range
        "{\"hours\": []}",                              //
        "{\"hours\": [1, 0]}",                          //
        "{\"limits\": [3]}",                            //
        "{\"solarTime\": \"local\"}",                   //
        "{\"combined\": 1}",                            //
        "{\"edgeWidths\": [6, -1]}",                    //
        "{\"points\": [[1, 2, 3]]}",                    //
        "\x01\x02\xff",                                 // not text at all
    };
    for (const char* text : damaged) {
        ASSERT_EQ(writeFileAtomically(path(), text), 0);
        // A load that merely left the settings alone would keep 9.9 and fail the comparison below:
        // a refusal has to restore the defaults.
        regulationSettings().planeHeight = 9.9; // whatever was there before
        std::string note;
        EXPECT_EQ(loadRegulationSettings(dir_.string(), note), -1) << text;
        EXPECT_NE(note.find(kRegulationFileName), std::string::npos) << text;
        EXPECT_EQ(regulationSettings(), RegulationSettings{}) << text;
        // The note is also kept for a later reader; the regulation commands show it to the user.
        EXPECT_EQ(regulationLoadNote(), note);
    }
}

// Works on a local object without any file, so it needs no fixture. Keys left out keep their
// defaults, 1.54 is rounded to 1.5, and hoursText() gives at most two decimals without trailing
// zeros: 2.8749 becomes 2.87 and 3.0 becomes 3.
TEST(RegulationSettingsJson, PartialObjectsKeepTheDefaultsAndPlanesKeepOneDecimal) {
    RegulationSettings s;
    std::string error;
    ASSERT_EQ(regulationSettingsFromJson(nlohmann::json::parse("{\"plane\": 1.54, \"limits\": [4, 2.5]}"), s,
                                         error),
              0);
    EXPECT_DOUBLE_EQ(s.planeHeight, 1.5);
    EXPECT_DOUBLE_EQ(s.limit5m, 4);
    EXPECT_DOUBLE_EQ(s.limit10m, 2.5);
    EXPECT_EQ(s.hours, RegulationSettings{}.hours);
    EXPECT_EQ(hoursText(2.5), "2.5");
    EXPECT_EQ(hoursText(3.0), "3");
    EXPECT_EQ(hoursText(2.8749), "2.87");
}

} // namespace
} // namespace solvane
