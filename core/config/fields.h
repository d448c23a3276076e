#pragma once
// The field splitter and the blank-line rule shared by every text-table reader, plus the small
// token helpers and the line reader those readers use. All text stays CP932 bytes.

#include "platform/text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// Field capacities used by the table readers.
inline constexpr int kFeatureTableFields = 20;
inline constexpr int kColourTableFields = 80;

// Splits line into fields. A field is a run of characters up to a space, tab, comma or the end of the
// line, or a double-quoted text ("" is an empty field). A comma that does not follow a quoted field
// adds an empty field. The line ends at its first NUL or line feed.
// Stores, for each of at most `capacity` fields, the offsets of its first and last character (both
// inclusive), or -1 and -1 for an empty field. Returns the number of fields stored.
int splitFields(std::string_view line, int capacity, int* starts, int* ends);

// True when the line, cut at its line feed and at its first '#', is empty or holds only spaces and '!'.
bool isBlankLine(std::string_view line);

// True when the line begins with "/*" (comment line of the .tab readers).
bool isCommentLine(std::string_view line);

// The split fields of one line, held with a fixed capacity.
struct FieldList {
    static constexpr int kCapacity = 80;
    int count = 0;
    int starts[kCapacity] = {};
    int ends[kCapacity] = {};

    // Text of field i; empty for an empty or absent field.
    std::string text(std::string_view line, int i) const;
    // True when field i exists and is not empty.
    bool present(int i) const { return i >= 0 && i < count && starts[i] >= 0; }
};

// Splits line with a capacity of min(capacity, FieldList::kCapacity).
FieldList splitLine(std::string_view line, int capacity = FieldList::kCapacity);

// The text of the field [start, end] of line; empty when start is -1 or the range is invalid.
std::string fieldText(std::string_view line, int start, int end);

// Decimal conversion as the table readers do it: optional leading blanks, an optional sign, then the
// leading decimal digits; stops at the first other character; no digits gives 0. Saturates instead of
// overflowing.
long long parseDecimal(std::string_view token);
// The same, limited to the range of a 32-bit or 16-bit field (values beyond it are clamped).
std::int32_t parseDecimal32(std::string_view token);
std::int16_t parseDecimal16(std::string_view token);
// Real conversion of the leading part of token (as strtod, in the "C" locale); 0.0 when none.
double parseReal(std::string_view token);

// Reads a text file as lines. Each line is cut at its line feed (a carriage return before it is
// dropped, as a text-mode read would) and then to at most maxChars bytes; the rest of an over-long
// line is discarded. nullopt when the file cannot be opened.
std::optional<std::vector<std::string>> readTextLines(const std::string& path, size_t maxChars);

} // namespace solvane
