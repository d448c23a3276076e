// Character code conversions of the stroke fonts: full-width table, Shift_JIS to JIS and the
// vertical forms.

#include "engine/font/stroke_font.h"

#include "platform/text.h"

#include <array>

namespace solvane {
namespace {

// The full-width characters of the single-byte characters 0x20..0x7F, 32 per row.
const char* const kFullWidthRows[3] = {
    "　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？",
    "＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿",
    "　ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝～",
};

// Also serves as the filler: table cells left without a conversion and characters without a
// full-width form come out as this code.
constexpr std::uint16_t kFullWidthSpace = 0x8140;

// Half-width katakana 0xA1..0xDF and the full-width character each stands for alone.
const char* const kKatakanaRow =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
    "ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
// Both marks also lie inside 0xA1..0xDF, so a mark that joins no base is converted by the table
// like any other character.
constexpr unsigned char kHalfVoiced = 0xDE;     // ﾞ
constexpr unsigned char kHalfSemiVoiced = 0xDF; // ﾟ

// Built once, on the first call. The index is the character minus 0x20: 'A' (0x41) gives 33, which
// is row 1, cell 1, and holds 0x8260 (Ａ).
const std::array<std::uint16_t, 96>& fullWidthTable() {
    static const std::array<std::uint16_t, 96> table = [] {
        std::array<std::uint16_t, 96> t{};
        // Filling first means that a row that fails to convert, or is shorter than 32 characters,
        // still yields valid codes. The last row has 31 characters, so the cell of 0x7F keeps this
        // space.
        t.fill(kFullWidthSpace);
        for (int row = 0; row < 3; ++row) {
            std::optional<std::string> sjis = utf8ToCp932(kFullWidthRows[row]);
            if (!sjis) continue;
            // Two bytes make one cell, and the bound of 32 keeps a row from running into the next
            // one.
            for (size_t i = 0; i + 1 < sjis->size() && i / 2 < 32; i += 2) {
                auto hi = static_cast<unsigned char>((*sjis)[i]);
                auto lo = static_cast<unsigned char>((*sjis)[i + 1]);
                t[static_cast<size_t>(row * 32) + i / 2] = static_cast<std::uint16_t>(hi << 8 | lo);
            }
        }
        return t;
    }();
    return table;
}

// Same scheme as fullWidthTable, indexed by the byte minus 0xA1: ｶ (0xB6) gives 21, the cell of カ.
// If the conversion fails, all 63 cells stay spaces.
const std::array<std::uint16_t, 63>& katakanaTable() {
    static const std::array<std::uint16_t, 63> table = [] {
        std::array<std::uint16_t, 63> t{};
        t.fill(kFullWidthSpace);
        std::optional<std::string> sjis = utf8ToCp932(kKatakanaRow);
        if (!sjis) return t;
        for (size_t i = 0; i + 1 < sjis->size() && i / 2 < t.size(); i += 2)
            t[i / 2] = static_cast<std::uint16_t>(static_cast<unsigned char>((*sjis)[i]) << 8 |
                                                  static_cast<unsigned char>((*sjis)[i + 1]));
        return t;
    }();
    return table;
}

// The voiced (ﾞ) or semi-voiced (ﾟ) form of a full-width katakana, or 0 when it has none.
// In CP932 the voiced form follows its base directly (ガ = カ + 1, バ = ハ + 1, パ = ハ + 2);
// ウ + ﾞ is ヴ.
std::uint16_t markedKana(std::uint16_t base, unsigned char mark) {
    // Converted once and kept. If the conversion fails, contains answers false and the mark is
    // left as a character of its own.
    static const std::optional<std::string> voicable =
        utf8ToCp932("カキクケコサシスセソタチツテトハヒフヘホ");
    static const std::optional<std::string> semi = utf8ToCp932("ハヒフヘホ");
    auto contains = [base](const std::optional<std::string>& s) {
        if (!s) return false;
        for (size_t i = 0; i + 1 < s->size(); i += 2)
            if ((static_cast<unsigned char>((*s)[i]) << 8 | static_cast<unsigned char>((*s)[i + 1])) == base)
                return true;
        return false;
    };
    if (mark == kHalfVoiced) {
        // ヴ does not follow ウ directly in the code table, so the +1 rule cannot produce it.
        if (base == 0x8345) return 0x8394; // ウ -> ヴ
        if (contains(voicable)) return static_cast<std::uint16_t>(base + 1);
    } else if (mark == kHalfSemiVoiced && contains(semi)) {
        return static_cast<std::uint16_t>(base + 2);
    }
    // No real code is 0, so widenText can test the result as a plain yes or no.
    return 0;
}

void pushCode(std::string& out, std::uint16_t code) {
    out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
}

struct VerticalPair {
    int from;
    int to;
};
// JIS codes, row in the high byte and cell in the low byte. Several sources may share one target.
// The from values must stay within 0x213C..0x2164, because verticalForm rejects codes outside that
// range before it searches here.
constexpr VerticalPair kVerticalForms[] = {
    {0x214A, 0x2321}, {0x214B, 0x2322}, {0x213C, 0x232C}, {0x213D, 0x232C}, {0x215D, 0x232C},
    {0x2161, 0x2142}, {0x2163, 0x2323}, {0x2152, 0x2323}, {0x2164, 0x2324}, {0x2153, 0x2324},
    {0x214C, 0x2325}, {0x214E, 0x2325}, {0x214D, 0x2326}, {0x214F, 0x2326}, {0x2150, 0x2327},
    {0x2143, 0x2143}, {0x2142, 0x2142}, {0x2151, 0x2328}, {0x2141, 0x2329}, {0x2156, 0x232A},
    {0x2157, 0x232B},
};

} // namespace

// The range check also keeps the index inside the 96 cells of the table. Control characters become
// the space too.
std::uint16_t fullWidthOf(unsigned char c) {
    // 0x7F and every byte from 0x80 up (half-width katakana, lead bytes) become the space.
    if (c < 0x20 || c > 0x7E) return kFullWidthSpace;
    return fullWidthTable()[c - 0x20];
}

// Works byte by byte, so the result is exactly twice as long as the input and a double-byte
// character turns into two characters. widenText is the one for mixed text.
std::string toFullWidth(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        std::uint16_t w = fullWidthOf(static_cast<unsigned char>(ch));
        out.push_back(static_cast<char>(w >> 8));
        out.push_back(static_cast<char>(w & 0xFF));
    }
    return out;
}

std::string widenText(std::string_view cp932) {
    std::string out;
    out.reserve(cp932.size() * 2);
    for (size_t i = 0; i < cp932.size(); ++i) {
        const auto c = static_cast<unsigned char>(cp932[i]);
        // Lead and trail byte are copied together; otherwise a trail byte such as 0x41 would be
        // widened as the letter A.
        if (isCp932LeadByte(c)) {
            if (i + 1 >= cp932.size()) break; // a lone lead byte at the end is dropped
            out.push_back(cp932[i]);
            out.push_back(cp932[++i]);
        } else if (c >= 0xA1 && c <= 0xDF) {
            std::uint16_t code = katakanaTable()[c - 0xA1];
            if (i + 1 < cp932.size()) {
                // Looks one byte ahead: ｶ ﾞ (0xB6 0xDE) gives 0x834A + 1 = 0x834B, ガ, and the mark
                // is skipped. Without the skip it would appear again as ゛.
                if (std::uint16_t marked = markedKana(code, static_cast<unsigned char>(cp932[i + 1]))) {
                    code = marked;
                    ++i;
                }
            }
            pushCode(out, code);
        } else {
            pushCode(out, fullWidthOf(c));
        }
    }
    return out;
}

// Each lead byte covers two JIS rows: trail bytes from 0x9F up belong to the even row, lower ones
// to the odd row before it. 0x889F gives 0x3021 and 0x8140 gives 0x2121. Returns 0 for an invalid
// pair.
int sjisToJis(int sjis) {
    int s1 = (sjis >> 8) & 0xFF;
    int s2 = sjis & 0xFF;
    bool lead = (s1 >= 0x81 && s1 <= 0x9F) || (s1 >= 0xE0 && s1 <= 0xFC);
    if (!lead || s2 < 0x40 || s2 > 0xFC || s2 == 0x7F) return 0;
    // The two lead ranges join without a gap: 0x9F ends at row 0x5E and 0xE0 begins at row 0x5F.
    int row = (s1 - (s1 <= 0x9F ? 0x70 : 0xB0)) * 2;
    int cell;
    if (s2 >= 0x9F) {
        cell = s2 - 0x7E;
    } else {
        row -= 1;
        // Trail byte 0x7F is not used, so the subtraction grows by one behind it: 0x7E gives cell
        // 0x5F and 0x80 gives 0x60.
        cell = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
    }
    return row << 8 | cell;
}

// Codes without an entry come back unchanged, so any JIS code may be passed in, including the 0 of
// a failed sjisToJis.
int verticalForm(int jis) {
    if (jis < 0x213C || jis > 0x2164) return jis;
    for (const VerticalPair& p : kVerticalForms)
        if (p.from == jis) return p.to;
    return jis;
}

} // namespace solvane
