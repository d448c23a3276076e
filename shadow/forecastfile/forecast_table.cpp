/*
 * Turns stored shadow intervals into daily hours, summaries and CSV text. Records are read through
 * validIntervals; forecastDayUnion gathers those spans over the shown buildings and merges them,
 * and forecastHours adds up the lengths. Both summaries share one loop over the day indices and
 * differ only in how they get a day's hours. No state is kept between calls.
 */
#include "shadow/forecastfile/forecast_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace solvane {
namespace {

// A non-empty list shorter than the building list hides the buildings past its end.
bool isShown(const ForecastShown& shown, size_t i) {
    return shown.empty() || (i < shown.size() && shown[i]);
}

void appendHours(std::string& out, double hours) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", hours);
    out += buffer;
}

void appendIntervals(std::string& out, std::span<const ForecastInterval> intervals) {
    for (size_t j = 0; j < intervals.size(); ++j) {
        if (j) out += ' ';
        appendHours(out, intervals[j].start);
        out += '-';
        appendHours(out, intervals[j].end);
    }
}

template <typename HoursOfDay> ForecastSummary summarize(HoursOfDay&& hoursOf) {
    ForecastSummary s;
    for (int k = 0; k < kForecastDays; ++k) {
        const double h = hoursOf(k);
        if (h <= 0.0) continue;
        ++s.daysWithShadow;
        // The strict comparison keeps the earliest of equally long days: with 2.0 hours at indices
        // 5 and 9, index 5 stays.
        if (h > s.longestHours) {
            s.longestHours = h;
            s.longestDayIndex = k;
        }
    }
    return s;
}

} // namespace

double forecastHours(std::span<const ForecastInterval> intervals) {
    double total = 0.0;
    for (const ForecastInterval& iv : intervals) total += iv.end - iv.start;
    return total;
}

std::span<const ForecastInterval> validIntervals(const ForecastRecord& record) {
    // The stored count is clamped before it sizes the view, so -1 gives an empty span. The span
    // points into the record, which must outlive it.
    const int n = std::clamp<int>(record.count, 0, kForecastMaxIntervals);
    return {record.intervals, static_cast<size_t>(n)};
}

std::vector<ForecastInterval> forecastDayUnion(const ForecastFile& file, int dayIndex,
                                               const ForecastShown& shown) {
    std::vector<ForecastInterval> all;
    if (dayIndex < 0 || dayIndex >= kForecastDays) return all;
    for (size_t i = 0; i < file.buildings.size(); ++i)
        if (isShown(shown, i))
            for (const ForecastInterval& iv : validIntervals(file.buildings[i].days[size_t(dayIndex)]))
                all.push_back(iv);
    // Sorted by start, an interval needs comparing only with the last merged one. 8.0-9.5, 9.0-9.2
    // and 9.5-10.0 become 8.0-10.0; the max keeps the end at 9.5 when the contained 9.0-9.2 comes
    // by.
    std::sort(all.begin(), all.end(),
              [](const ForecastInterval& a, const ForecastInterval& b) { return a.start < b.start; });
    std::vector<ForecastInterval> merged;
    for (const ForecastInterval& iv : all) {
        if (!merged.empty() && iv.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, iv.end);
        else
            merged.push_back(iv);
    }
    return merged;
}

ForecastSummary summarizeForecast(const ForecastFile& file, const ForecastShown& shown) {
    // Summing the union counts an hour shaded by two buildings once.
    return summarize([&](int k) { return forecastHours(forecastDayUnion(file, k, shown)); });
}

ForecastSummary summarizeBuilding(const ForecastBuilding& building) {
    return summarize([&](int k) { return forecastHours(validIntervals(building.days[size_t(k)])); });
}

std::string forecastCsv(const ForecastFile& file) {
    std::string out = "day,month,dayOfMonth,sunrise,sunset,set,index,count,hours,intervals\n";
    for (int k = 0; k < kForecastDays; ++k) {
        int month = 0, dayOfMonth = 0;
        forecastDate(k, month, dayOfMonth);
        auto row = [&](const char* set, int index, std::span<const ForecastInterval> intervals) {
            // Indices step by two days: k = 0 is day 1, k = 182 is day 365.
            out += std::to_string(2 * k + 1) + ',' + std::to_string(month) + ',' +
                   std::to_string(dayOfMonth) + ',';
            appendHours(out, file.sunrise[size_t(k)]);
            out += ',';
            appendHours(out, file.sunset[size_t(k)]);
            out += ',';
            out += set;
            out += ',';
            if (index > 0) out += std::to_string(index);
            out += ',' + std::to_string(intervals.size()) + ',';
            appendHours(out, forecastHours(intervals));
            out += ',';
            appendIntervals(out, intervals);
            out += '\n';
        };
        for (const ForecastBuilding& b : file.buildings)
            row(b.set == ForecastSet::Main ? "main" : "surrounding", b.index + 1,
                validIntervals(b.days[size_t(k)]));
        const std::vector<ForecastInterval> total = forecastDayUnion(file, k);
        row("total", 0, total);
    }
    return out;
}

std::string formatClock(double hours) {
    if (!std::isfinite(hours)) return "--:--";
    // Rounding before splitting lets the carry reach the hour: 8.995 gives 539.7, then 540
    // minutes, printed as 9:00 and not 8:60.
    const long minutes = std::lround(hours * 60.0);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld", minutes / 60, minutes % 60);
    return buffer;
}

} // namespace solvane
