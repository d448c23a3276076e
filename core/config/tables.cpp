/*
 * Loads the feature, colour and pattern tables from text files into one shared TableState and
 * answers lookups on them. Feature names and styles are parallel by row: reading the names fills
 * the code-to-row index, and reading the styles then marks codes visible through the name row at
 * the same position, so names come first. These two readers do not clear the index or the
 * visibility flags; clearFeatureIndex does, and belongs before a reload. Colours and patterns are
 * built in local tables and stored once the lines read have passed.
 */
#include "core/config/tables.h"

#include "platform/module_state.h"

#include "core/config/fields.h"
#include "platform/files.h"

#include <cstring>

namespace solvane {
namespace {

struct TableState {
    FeatureNameTable names;
    FeatureStyleTable styles;
    StyleIndex index;
    VisibilityTable visibility;
    ColourTable colours;
    PatternTable patterns;

    TableState() {
        // -1 stands for a code without a row, since row numbers start at 1 and styleIndexOf
        // returns the entry as it is.
        index.entries.fill(-1);
        visibility.entries.fill(0);
    }
};

TableState& state() {
    static TableState s;
    return s;
}

const std::string kEmpty;

bool validCode(long long code) {
    return code >= 0 && code < kFeatureCodeCount;
}

// The data lines of a colour or pattern table: neither blank nor "/*" comments.
std::vector<std::string> dataLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (!isBlankLine(line) && !isCommentLine(line)) out.push_back(line);
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0; // an invalid digit counts as 0
}

// One pixel row written "0x" or "0X" and two hexadecimal digits; anything else is 0.
std::uint8_t patternRowValue(const std::string& token) {
    if (token.size() != 4 || token[0] != '0' || (token[1] != 'x' && token[1] != 'X')) return 0;
    // "0x3C" gives 3 * 16 + 12 = 60; "0xG1" gives 0 * 16 + 1 = 1.
    return static_cast<std::uint8_t>(hexDigit(token[2]) * 16 + hexDigit(token[3]));
}

} // namespace

void clearFeatureIndex() {
    TableState& s = state();
    s.visibility.entries.fill(0);
    s.index.entries.fill(-1);
}

int readFeatureNames(const std::string& path) {
    TableState& s = state();
    // Emptied before the file is opened, so a failure leaves no old names counted.
    s.names.count = 0;
    const auto lines = readTextLines(path, kFeatureTableLineChars);
    if (!lines) return -1;
    for (const std::string& line : *lines) {
        if (s.names.count >= kFeatureNameCapacity) break; // rows beyond the table are cut
        const FieldList f = splitLine(line, kFeatureTableFields);
        // Unlike a short style line, this is an error, and a blank line counts as one too; the
        // rows already read stay.
        if (f.count < 2) return -2;
        FeatureName& row = s.names.rows[static_cast<size_t>(s.names.count)];
        row.featureCode = parseDecimal32(f.text(line, 0));
        row.name = cutCp932(f.text(line, 1), kFeatureNameBytes);
        // Counted before the index is written, so the entry is the 1-based row number
        // featureStyleRow expects: a code in the third row gets 3. When a code repeats, the last
        // row wins.
        ++s.names.count;
        // A code outside 0..9999 keeps its row (the tables stay parallel) but gets no index entry.
        if (validCode(row.featureCode))
            s.index.entries[static_cast<size_t>(row.featureCode)] = static_cast<std::int16_t>(s.names.count);
    }
    return 0;
}

int readFeatureStyles(const std::string& path) {
    TableState& s = state();
    s.styles.count = 0;
    const auto lines = readTextLines(path, kFeatureTableLineChars);
    if (!lines) return -1;
    for (const std::string& line : *lines) {
        if (s.styles.count >= kFeatureStyleCapacity) break;
        const FieldList f = splitLine(line, kFeatureTableFields);
        if (f.count < 10) break; // a short line ends the table
        FeatureStyle row;
        row.featureCode = parseDecimal32(f.text(line, 0));
        row.scaleLimit = parseDecimal32(f.text(line, 1));
        row.elementKind = parseDecimal16(f.text(line, 2));
        row.linePattern = parseDecimal16(f.text(line, 3));
        row.shownByDefault = parseDecimal16(f.text(line, 4));
        row.lineWidth = parseDecimal16(f.text(line, 5));
        row.screenColour = parseDecimal16(f.text(line, 6));
        row.monoColour = parseDecimal16(f.text(line, 7));
        row.printColour = parseDecimal16(f.text(line, 8));
        row.symbolRow = parseDecimal16(f.text(line, 9));
        // Fields 10 to 12 are optional; a line with ten fields leaves them 0.
        row.extra1 = f.count > 10 ? parseDecimal16(f.text(line, 10)) : 0;
        row.extra2 = f.count > 11 ? parseDecimal16(f.text(line, 11)) : 0;
        row.extra3 = f.count > 12 ? parseDecimal16(f.text(line, 12)) : 0;
        s.styles.rows[static_cast<size_t>(s.styles.count)] = row;
        ++s.styles.count;
    }
    // A second pass, because a symbol reference may point to a later row and can be checked only
    // against the final count.
    for (int i = 0; i < s.styles.count; ++i) {
        FeatureStyle& row = s.styles.rows[static_cast<size_t>(i)];
        row.emphasised = 0;
        if (row.symbolRow > 0) {
            // A reference to a symbol row that the table does not hold means "no symbol row".
            const int target = row.symbolRow + kSymbolRowBase;
            row.symbolRow = target <= s.styles.count ? static_cast<std::int16_t>(target) : 0;
        } else {
            row.symbolRow = 0;
        }
        row.workColour = row.screenColour;
        row.workLineWidth = row.lineWidth;
        // Flags are only set here, not cleared: one row shown by default is enough for a code that
        // occurs in several rows. The code is taken from the name row, so a style row beyond the
        // names sets no flag.
        if (i < kFeatureNameCapacity && i < s.names.count && row.shownByDefault >= 1) {
            const std::int32_t code = s.names.rows[static_cast<size_t>(i)].featureCode;
            if (validCode(code)) s.visibility.entries[static_cast<size_t>(code)] = 1;
        }
    }
    return 0;
}

int readFeatureTables(const std::string& directory) {
    // Names must be read first: the style reader takes codes from them. Both failures give the
    // same -20.
    if (readFeatureNames(joinPath(directory, "hcname.tab")) < 0) return -20;
    if (readFeatureStyles(joinPath(directory, "defcode.tab")) < 0) return -20;
    return 0;
}

int readColourTable(const std::string& path) {
    TableState& s = state();
    s.colours.rows.clear();
    const auto lines = readTextLines(path, kColourTableLineChars);
    if (!lines) return -1;
    const std::vector<std::string> data = dataLines(*lines);
    std::vector<ColourRow> rows;
    rows.reserve(data.size());
    for (const std::string& line : data) {
        const FieldList f = splitLine(line, kColourTableFields);
        // Field 0 must hold text; an empty one among the other three reads as 0.
        if (f.count < 4 || !f.present(0)) return -2;
        long long v[4];
        for (int t = 0; t < 4; ++t) {
            v[t] = parseDecimal(f.text(line, t));
            // The row stores 16-bit values, so 40000 is refused here instead of wrapping to a
            // negative number.
            if (v[t] < 0 || v[t] > 32767) return -2;
        }
        rows.push_back(ColourRow{static_cast<std::int16_t>(v[0]), static_cast<std::int16_t>(v[1]),
                                 static_cast<std::int16_t>(v[2]), static_cast<std::int16_t>(v[3])});
    }
    s.colours.rows = std::move(rows);
    return 0;
}

int readPatternTable(const std::string& path) {
    TableState& s = state();
    s.patterns.count = 0;
    const auto lines = readTextLines(path, kColourTableLineChars);
    if (!lines) return -1;
    const std::vector<std::string> data = dataLines(*lines);
    PatternTable table;
    for (const std::string& line : data) {
        if (table.count >= kPatternCapacity) break; // only the first 50 are read
        const FieldList f = splitLine(line, kColourTableFields);
        if (f.count < 9 || !f.present(0)) return -2;
        FillPattern& p = table.rows[static_cast<size_t>(table.count)];
        // Numbers follow the data lines, so blank and comment lines do not shift them.
        p.number = static_cast<std::int16_t>(table.count + 1);
        p.name = cutCp932(f.text(line, 0), kPatternNameBytes);
        for (int r = 0; r < 8; ++r) {
            // Each pixel row takes two bytes, the second 0, so the last row fills bytes 14 and 15
            // of the 16.
            p.bytes[2 * r] = patternRowValue(f.text(line, r + 1));
            p.bytes[2 * r + 1] = 0;
        }
        ++table.count;
    }
    s.patterns = std::move(table);
    return 0;
}

FeatureStyleTable& featureStyleTable() {
    return state().styles;
}
int featureStyleCount() {
    return state().styles.count;
}

// Row numbers start at 1, as in the style index; the -1 of an unlisted code gives null.
FeatureStyle* featureStyleRow(int rowNumber) {
    TableState& s = state();
    if (rowNumber < 1 || rowNumber > s.styles.count) return nullptr;
    return &s.styles.rows[static_cast<size_t>(rowNumber - 1)];
}

const FeatureNameTable& featureNameTable() {
    return state().names;
}
int featureNameCount() {
    return state().names.count;
}
const StyleIndex& styleIndex() {
    return state().index;
}

// The row number comes from the names; the style table may be shorter, so featureStyleRow can
// still return null for it.
int styleIndexOf(int code) {
    if (!validCode(code)) return -1;
    return state().index.entries[static_cast<size_t>(code)];
}

VisibilityTable& visibilityTable() {
    return state().visibility;
}

int visibilityOf(int code) {
    if (!validCode(code)) return 0;
    return state().visibility.entries[static_cast<size_t>(code)];
}

void setVisibility(int code, int value) {
    if (validCode(code))
        state().visibility.entries[static_cast<size_t>(code)] = static_cast<std::int16_t>(value);
}

const ColourTable& colourTable() {
    return state().colours;
}
int colourCount() {
    return static_cast<int>(state().colours.rows.size());
}
// Null for an empty table. The pointer holds until the colours are read again, released or reset.
const ColourRow* colourRows() {
    return state().colours.rows.empty() ? nullptr : state().colours.rows.data();
}

const PatternTable& patternTable() {
    return state().patterns;
}
int patternCount() {
    return state().patterns.count;
}

// Takes the 1-based pattern number, whereas patternName takes a 0-based row. The output is written
// only on success.
bool patternBytes(int number, std::uint8_t out[16]) {
    const PatternTable& t = state().patterns;
    for (int i = 0; i < t.count; ++i) {
        const FillPattern& p = t.rows[static_cast<size_t>(i)];
        if (p.number == number) {
            std::memcpy(out, p.bytes, sizeof p.bytes);
            return true;
        }
    }
    return false;
}

const std::string& patternName(int i) {
    const PatternTable& t = state().patterns;
    if (i < 0 || i >= t.count) return kEmpty;
    return t.rows[static_cast<size_t>(i)].name;
}

void releaseColourTable() {
    state().colours.rows.clear();
    state().colours.rows.shrink_to_fit();
}

void releasePatternTable() {
    state().patterns = PatternTable{};
}

// The fresh state comes from the constructor, which fills the index with -1 again.
void resetTables() {
    state() = TableState{};
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"core/config tables", [] {
                                 resetTables();
                                 state() = TableState{};
                             }};
} // namespace

} // namespace solvane
