/*
 * Cuts configuration-style text lines into fields and turns fields into text or numbers. The
 * splitter copies nothing: it records each field as a pair of inclusive positions in the line,
 * with -1 for both when the field is empty. The positions mean something only together with the
 * line they came from, so the same line must be passed again when the text is taken out. The
 * number parsers report no errors; unusable input gives 0 and integers out of range stop at a
 * limit.
 */
#include "core/config/fields.h"

#include "platform/files.h"
#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace solvane {
namespace {

// Length of the line up to its first NUL or line feed.
size_t lineLength(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && line[n] != '\0' && line[n] != '\n') ++n;
    return n;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// Blanks and commas both separate fields, so `a b,,"c d"` gives a, b, an empty field and c d. Both
// arrays need room for capacity entries; fields beyond that are dropped. A comma at the end of the
// line adds no empty field.
int splitFields(std::string_view line, int capacity, int* starts, int* ends) {
    const size_t n = lineLength(line);
    int count = 0;
    size_t i = 0;
    while (i < n && isBlank(line[i])) ++i;
    // Set while the comma that may follow a closing quote is still to come; that comma belongs to
    // the quoted field and must not count as an empty one.
    bool afterQuoted = false;
    while (i < n && count < capacity) {
        const char c = line[i];
        if (c == '"') {
            const size_t first = i + 1;
            size_t j = first;
            while (j < n && line[j] != '"') ++j;
            starts[count] = j > first ? static_cast<int>(first) : -1;
            ends[count] = j > first ? static_cast<int>(j - 1) : -1;
            ++count;
            // Without a closing quote the field runs to the end of the line, and there is no quote
            // to step over.
            i = j < n ? j + 1 : j;
            afterQuoted = true;
        } else if (c == ',') {
            if (!afterQuoted) {
                starts[count] = -1;
                ends[count] = -1;
                ++count;
            }
            afterQuoted = false;
            ++i;
        } else {
            const size_t first = i;
            while (i < n && !isBlank(line[i]) && line[i] != ',') ++i;
            starts[count] = static_cast<int>(first);
            ends[count] = static_cast<int>(i - 1);
            ++count;
            if (i < n) ++i; // the delimiter goes with the field
            afterQuoted = false;
        }
        while (i < n && isBlank(line[i])) ++i;
    }
    return count;
}

// A tab or carriage return makes the line count as filled; what follows a # is not looked at.
bool isBlankLine(std::string_view line) {
    const size_t n = lineLength(line);
    for (size_t i = 0; i < n; ++i) {
        const char c = line[i];
        if (c == '#') break;
        if (c != ' ' && c != '!') return false;
    }
    return true;
}

bool isCommentLine(std::string_view line) {
    return line.size() >= 2 && line[0] == '/' && line[1] == '*';
}

std::string FieldList::text(std::string_view line, int i) const {
    if (i < 0 || i >= count) return {};
    return fieldText(line, starts[i], ends[i]);
}

FieldList splitLine(std::string_view line, int capacity) {
    FieldList f;
    if (capacity > FieldList::kCapacity) capacity = FieldList::kCapacity;
    if (capacity > 0) f.count = splitFields(line, capacity, f.starts, f.ends);
    return f;
}

std::string fieldText(std::string_view line, int start, int end) {
    // Also catches the -1 pair of an empty field and positions beyond a shorter line.
    if (start < 0 || end < start || static_cast<size_t>(end) >= line.size()) return {};
    return std::string(line.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1)));
}

long long parseDecimal(std::string_view token) {
    size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || (token[i] >= '\t' && token[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    constexpr long long kMax = std::numeric_limits<long long>::max();
    long long value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        const int digit = token[i] - '0';
        // Tested before multiplying, since signed overflow is undefined. With kMax ending in 5807,
        // the value 922337203685477580 still takes a 7 but not an 8.
        if (value > (kMax - digit) / 10) {
            value = kMax;
            while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::int32_t parseDecimal32(std::string_view token) {
    const long long v = parseDecimal(token);
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Clamps instead of wrapping: 70000 becomes 32767.
std::int16_t parseDecimal16(std::string_view token) {
    const long long v = parseDecimal(token);
    if (v > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
    if (v < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(v);
}

double parseReal(std::string_view token) {
    size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || (token[i] >= '\t' && token[i] <= '\r'))) ++i;
    // std::from_chars rejects a leading plus, so it is skipped, but not before a second sign:
    // otherwise "+-5" would read as -5.
    if (i + 1 < token.size() && token[i] == '+' && token[i + 1] != '+' && token[i + 1] != '-') ++i;
    double value = 0.0;
    const char* first = token.data() + i;
    const char* last = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars leaves value untouched here, so the exponent's sign decides: 1e-400 gives 0,
    // -1e400 gives minus infinity.
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small to hold: keep the sign and the magnitude class.
        const bool negative = *first == '-';
        std::string_view digits(first, static_cast<size_t>(last - first));
        const bool tiny =
            digits.find("e-") != std::string_view::npos || digits.find("E-") != std::string_view::npos;
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return negative ? -magnitude : magnitude;
    }
    if (ec != std::errc()) return 0.0;
    (void)ptr;
    return value;
}

// An unreadable file gives nullopt, an empty one an empty list. A final line feed adds no extra
// line.
std::optional<std::vector<std::string>> readTextLines(const std::string& path, size_t maxChars) {
    const std::optional<std::string> content = readWholeFile(path);
    if (!content) return std::nullopt;
    std::vector<std::string> lines;
    const std::string& s = *content;
    size_t begin = 0;
    while (begin < s.size()) {
        size_t end = s.find('\n', begin);
        const bool hasFeed = end != std::string::npos;
        if (!hasFeed) end = s.size();
        size_t stop = end;
        // Only a carriage return directly before a line feed is part of the line end; elsewhere it
        // stays in the text.
        if (hasFeed && stop > begin && s[stop - 1] == '\r') --stop;
        lines.push_back(cutCp932(std::string_view(s).substr(begin, stop - begin), maxChars));
        begin = hasFeed ? end + 1 : end;
    }
    return lines;
}

} // namespace solvane
