#pragma once
// Reading "Vurazi.bin", the forecast file written by the forecast export, for the forecast
// viewer. The file is checked as a whole before anything of it is used: its length must match its
// two building counts exactly, every day's sunrise and sunset must lie within the day, and every
// valid interval must lie within 0..24 hours, in order and apart from its neighbours.

#include "shadow/forecast/forecast.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

enum class ForecastSet { Main, Surrounding };

// One influencing building of the file: its record for every day index 0..182.
struct ForecastBuilding {
    ForecastSet set = ForecastSet::Main;
    int index = 0; // 0-based within its set
    std::array<ForecastRecord, kForecastDays> days{};
};

struct ForecastFile {
    std::array<double, kForecastDays> sunrise{};
    std::array<double, kForecastDays> sunset{};
    int mainCount = 0;
    int surroundingCount = 0;
    // The main buildings first, then the surrounding ones, each set in file order.
    std::vector<ForecastBuilding> buildings;
};

// "主影響建物3" / "周辺影響建物1": the building's name as the viewer shows it (1-based).
std::string forecastBuildingName(const ForecastBuilding& building);

// Parses the whole file. On failure returns false, leaves out empty and sets error to a message
// that names what is wrong (UTF-8).
bool parseForecastFile(std::string_view bytes, ForecastFile& out, std::string& error);
// Reads and parses the file at path; a file that cannot be read is an error too.
bool readForecastFile(const std::string& path, ForecastFile& out, std::string& error);

// The forecast file of a data tree: "Vurazi.bin" in the WORKPATH folder of the path file
// (normally "syspath.def" of the current directory). Empty, with error set, when the path file
// cannot be read.
std::string forecastFileOfPathFile(const std::string& pathFile, std::string& error);

} // namespace solvane
