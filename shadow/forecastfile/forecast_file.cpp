/*
 * Reads the forecast file into a ForecastFile, or rejects it with a message when something in it
 * is inconsistent. parseForecastFile first uses the two building counts to prove the length, then
 * reads the sun times, then has readBuilding read and check the days of each building. The values
 * collect in a local ForecastFile that reaches the caller only after the last check.
 * readForecastFile supplies the bytes from disk, and forecastFileOfPathFile tells where the file
 * lies.
 */
#include "shadow/forecastfile/forecast_file.h"

#include "core/config/syspath.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/text.h"

#include <cmath>
#include <cstdio>

namespace solvane {
namespace {

constexpr size_t kCountBytes = 4;
constexpr size_t kIntervalBytes = 16;

const char* setName(ForecastSet set) {
    return set == ForecastSet::Main ? "主影響建物" : "周辺影響建物";
}

// The first snprintf only measures; the second needs room for the terminating zero, which the
// resize then drops. The arguments go through C varargs, so strings must be passed as c_str().
std::string format(const char* fmt, auto... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    if (n <= 0) return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), fmt, args...);
    text.resize(static_cast<size_t>(n));
    return text;
}

std::string dayName(int dayIndex) {
    int month = 0, day = 0;
    forecastDate(dayIndex, month, day);
    return format("%d月%d日", month, day);
}

// NaN and infinities are turned away; 0 and 24 themselves are allowed.
bool withinDay(double hours) {
    return std::isfinite(hours) && hours >= 0.0 && hours <= 24.0;
}

// The building count at offset; false with a message when the file ends there or the count is
// outside 0..10.
bool readCount(std::string_view bytes, size_t offset, ForecastSet set, int& count, std::string& error) {
    if (bytes.size() < offset + kCountBytes) {
        error = format("ファイルが短すぎます（%zu バイト）: %sの数がありません", bytes.size(), setName(set));
        return false;
    }
    ByteReader r(bytes);
    r.seek(offset);
    const std::int32_t n = r.i32();
    // The count is checked here because parseForecastFile goes on to compute offsets and the size
    // of the building list from it.
    if (n < 0 || n > kShadowMaxBuildings) {
        error = format("%sの数 %d が 0〜%d の範囲にありません", setName(set), static_cast<int>(n),
                       kShadowMaxBuildings);
        return false;
    }
    count = n;
    return true;
}

std::string cutShort(size_t size, ForecastSet set, int count) {
    return format("ファイルが短すぎます（%zu バイト）: %s %d 棟の記録の途中で終わっています", size,
                  setName(set), count);
}

// One building's records at the reader's position; the reader holds all of them (the length was
// checked before).
bool readBuilding(ByteReader& r, ForecastBuilding& b, std::string& error) {
    const std::string name = forecastBuildingName(b);
    for (int k = 0; k < kForecastDays; ++k) {
        ForecastRecord& rec = b.days[k];
        for (ForecastInterval& iv : rec.intervals) {
            iv.start = r.f64();
            iv.end = r.f64();
        }
        // The count follows the intervals in the record, so all eight are read before it is known
        // how many of them are valid.
        const std::int32_t count = r.i32();
        r.skip(4);
        if (count < 0 || count > kForecastMaxIntervals) {
            error = format("%s の %s: 区間数 %d が 0〜%d の範囲にありません", name.c_str(),
                           dayName(k).c_str(), static_cast<int>(count), kForecastMaxIntervals);
            return false;
        }
        rec.count = count;
        for (int j = 0; j < count; ++j) {
            const ForecastInterval& iv = rec.intervals[j];
            if (!withinDay(iv.start) || !withinDay(iv.end)) {
                error = format("%s の %s: 区間 %d が 0〜24 時の範囲外です", name.c_str(), dayName(k).c_str(),
                               j + 1);
                return false;
            }
            // Intervals may meet but not overlap: after 9.0 to 10.0, a start of 9.5 fails and a
            // start of 10.0 passes. An interval whose start equals its end is accepted.
            if (iv.start > iv.end || (j > 0 && iv.start < rec.intervals[j - 1].end)) {
                error = format("%s の %s: 区間 %d の順序が不正です", name.c_str(), dayName(k).c_str(), j + 1);
                return false;
            }
        }
        // Only the valid part carries meaning; the rest is cleared so that nothing reads it.
        for (int j = count; j < kForecastMaxIntervals; ++j) rec.intervals[j] = ForecastInterval{};
    }
    // A reader failure returns false without a message; parseForecastFile then supplies a general
    // one.
    return r.ok();
}

} // namespace

std::string forecastBuildingName(const ForecastBuilding& building) {
    return setName(building.set) + std::to_string(building.index + 1);
}

bool parseForecastFile(std::string_view bytes, ForecastFile& out, std::string& error) {
    out = ForecastFile{};
    error.clear();
    ForecastFile f;
    const size_t mainAt = kForecastTimeTableBytes;
    if (!readCount(bytes, mainAt, ForecastSet::Main, f.mainCount, error)) return false;
    // The place of the second count depends on the first, so the first must be valid before this
    // sum. Two main buildings put it at 2928 + 4 + 2 * 24888 = 52708.
    const size_t surroundingAt = mainAt + kCountBytes + size_t(f.mainCount) * kForecastBuildingBytes;
    if (bytes.size() < surroundingAt) {
        error = cutShort(bytes.size(), ForecastSet::Main, f.mainCount);
        return false;
    }
    if (!readCount(bytes, surroundingAt, ForecastSet::Surrounding, f.surroundingCount, error)) return false;
    const size_t expected = surroundingAt + kCountBytes + size_t(f.surroundingCount) * kForecastBuildingBytes;
    if (bytes.size() < expected) {
        error = cutShort(bytes.size(), ForecastSet::Surrounding, f.surroundingCount);
        return false;
    }
    if (bytes.size() > expected) {
        error =
            format("ファイルの終わりに余分な %zu バイトがあります（建物数 主 %d、周辺 %d からは %zu バイト）",
                   bytes.size() - expected, f.mainCount, f.surroundingCount, expected);
        return false;
    }

    ByteReader r(bytes);
    for (double& v : f.sunrise) v = r.f64();
    for (double& v : f.sunset) v = r.f64();
    // Equal times pass, because computeForecast records 12 for both on a day whose sunrise or
    // sunset was not found.
    for (int k = 0; k < kForecastDays; ++k)
        if (!withinDay(f.sunrise[k]) || !withinDay(f.sunset[k]) || f.sunrise[k] > f.sunset[k]) {
            error = format("%s の日の出・日の入りの時刻が不正です", dayName(k).c_str());
            return false;
        }

    f.buildings.resize(size_t(f.mainCount + f.surroundingCount));
    for (int set = 0; set < 2; ++set) {
        const int count = set == 0 ? f.mainCount : f.surroundingCount;
        // The seek steps over the count, which was read earlier, and puts the reader at the first
        // record of the set.
        r.seek((set == 0 ? mainAt : surroundingAt) + kCountBytes);
        for (int i = 0; i < count; ++i) {
            // With two main buildings, surrounding building 0 goes into slot 2, while its index
            // stays 0 so that its name ends in 1.
            ForecastBuilding& b = f.buildings[size_t(set == 0 ? i : f.mainCount + i)];
            b.set = set == 0 ? ForecastSet::Main : ForecastSet::Surrounding;
            b.index = i;
            if (!readBuilding(r, b, error)) {
                if (error.empty()) error = "ファイルの途中で読めなくなりました";
                return false;
            }
        }
    }
    // Eight intervals of 16 bytes plus the count and the filler make 136. Changing the interval
    // limit or the record size alone stops the build here.
    static_assert(kForecastRecordBytes == kForecastMaxIntervals * kIntervalBytes + 8);
    out = std::move(f);
    return true;
}

bool readForecastFile(const std::string& path, ForecastFile& out, std::string& error) {
    // out is emptied before the file is opened, so a failed read cannot leave an earlier forecast
    // in it.
    out = ForecastFile{};
    const std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes) {
        error = "ファイルを開けません";
        return false;
    }
    return parseForecastFile(*bytes, out, error);
}

std::string forecastFileOfPathFile(const std::string& pathFile, std::string& error) {
    error.clear();
    // The path file is read before workDirectory is asked for the folder. Its name is converted
    // from CP932 because the message is UTF-8.
    if (readSystemPaths(pathFile) < 0) {
        error = "\"" + cp932ToUtf8Lossy(pathFile) + "\" を読めません";
        return {};
    }
    return joinPath(workDirectory(), kForecastFileName);
}

} // namespace solvane
