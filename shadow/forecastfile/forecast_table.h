#pragma once
// The forecast as a table: per day and building the hours in shadow, per day the union over the
// shown buildings, the year's summary, and the CSV form of the whole table.

#include "shadow/forecastfile/forecast_file.h"

#include <span>
#include <string>
#include <vector>

namespace solvane {

// Which buildings count; an empty list counts every building of the file.
using ForecastShown = std::vector<bool>;

// The hours covered by the intervals (each taken as given: they do not overlap within a record).
double forecastHours(std::span<const ForecastInterval> intervals);
std::span<const ForecastInterval> validIntervals(const ForecastRecord& record);

// The union of the shown buildings' intervals on one day index, sorted, touching intervals joined.
std::vector<ForecastInterval> forecastDayUnion(const ForecastFile& file, int dayIndex,
                                               const ForecastShown& shown = {});

struct ForecastSummary {
    int daysWithShadow = 0;    // days of the 183 with any shadow on the target
    int longestDayIndex = -1;  // the first day with the most hours in shadow; -1 without shadow
    double longestHours = 0.0; // its hours
};
ForecastSummary summarizeForecast(const ForecastFile& file, const ForecastShown& shown = {});
// The same for one building alone.
ForecastSummary summarizeBuilding(const ForecastBuilding& building);

// The whole table as CSV text (UTF-8, header line, LF line ends): one row per day and building,
// then the day's total row, day by day.
//   day,month,dayOfMonth,sunrise,sunset,set,index,count,hours,intervals
// set is "main", "surrounding" or "total"; index is the building's 1-based number in its set
// (empty for total); intervals are "start-end" pairs of hours with two decimals, separated by
// blanks; every time is in hours with two decimals.
std::string forecastCsv(const ForecastFile& file);

// "9:05": clock hours as hours and minutes, rounded to the minute.
std::string formatClock(double hours);

} // namespace solvane
