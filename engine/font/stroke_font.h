#pragma once
// The two vector fonts of the map: KanjiFont (a line font, glyphs are open strokes) and
// KolFont (an outline font, glyphs are closed contours that are filled and outlined like
// areas). Both cover JIS X 0208 on a 255 x 255 design grid per character cell. Text
// arrives as CP932 bytes; single-byte text is converted to full-width characters first.
//
// Each font keeps its own current text attributes (a state machine like the line and area
// attributes of the primitives). Drawing code that wants a look of its own passes a style value
// instead (the drawing calls taking a TextAttributes), or sets attributes inside a
// TextAttributeScope, which puts the current ones back when it goes.
//
// KanjiFont files: "kstidx.bin" / "kstrok.bin" in the KNJPATH directory.
// KolFont files:   "kolidx.bin" / "kol.bin"   in the KOLPATH directory.
// Index: one little-endian int32 per code from 0x2120 (entry of code c at (c - 0x2120) * 4,
// codes 0x2120..0x7A20), the byte offset of the glyph or negative for none.
// kstrok.bin glyph: u16 stroke count; per stroke u16 n, n points of (u8 x, u8 y).
// kol.bin glyph:    u16 contour count; per contour u16 n (1..512), u16 outline mode, n (u8 x, u8 y).

#include "platform/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

inline constexpr int kFontFirstCode = 0x2120;
inline constexpr int kFontLastCode = 0x7A20;
inline constexpr int kFontIndexEntries = kFontLastCode - kFontFirstCode + 1;
inline constexpr int kFontGrid = 255;
inline constexpr int kMaxTextChars = 256;
inline constexpr int kMaxKolContourPoints = 512;

// Text attributes of one font (defaults of KanjiFont; KolFont starts with height and width 1.0).
struct TextAttributes {
    double height = 25.0;   // character height, world units (m)
    double width = 25.0;    // character width
    double spacing = 0.0;   // added to width (horizontal) or height (vertical) per advance
    int direction = 0;      // 0 left-to-right, 1 top-to-bottom, 2 right-to-left, 3 bottom-to-top
    double angle = 0.0;     // text angle, degrees counter-clockwise
    bool slant = false;     // glyph axes from baseAngle / baseAngle + includedAngle
    double baseAngle = 0.0; // degrees, absolute
    double includedAngle = 90.0;
    int alignment = 1; // 1..9: cell origin bottom-left .. top-right (per character cell)
    // KanjiFont strokes
    int strokeColour = 0; // colour code
    int strokePenWidth = 1;
    // KolFont fill and outline
    int fillKind = 0; // 0 none, 1 solid, 2 hatch, 3 cross hatch, 9 pattern (nothing: no pattern set)
    int fillColour = 0;
    int outlineColour = 0;
    int outlinePenWidth = 1;
    bool outlineOn = true; // always on
    double hatchAngle = 0.0;
};

// --- lifecycle -------------------------------------------------------------------------
// Opens both fonts (KanjiFont from knjDir, KolFont from kolDir) and sets the start-up
// attributes. A font whose index or glyph file is missing is marked unavailable. Returns 0.
int openStrokeFonts(const std::string& knjDir, const std::string& kolDir);
// Each font on its own: 0, or -1 when a file is missing (the font is then unavailable).
int openKanjiFont(const std::string& dir);
int openKolFont(const std::string& dir);
// Closes the font files; both fonts become unavailable. Attributes return to the defaults.
void closeStrokeFonts();
bool kanjiFontAvailable();
bool kolFontAvailable();
// Registers the start-up step that opens both fonts from the KNJPATH and KOLPATH entries of the
// path file, and the shutdown step that closes them (shell/startup/engine.h).
void registerStrokeFontSteps();

// --- drawing ---------------------------------------------------------------------------
// Draws `count` two-byte characters of the CP932 text with KanjiFont, the first character's
// origin at the world point (x, y). Returns -1 without drawing when the font is unavailable
// or count is outside 1..256, else 0. Characters beyond the end of `text` leave empty cells.
int drawKanjiText(double x, double y, int count, std::string_view text);
// Converts `count` single-byte characters to full width (toFullWidth) and draws them with
// drawKanjiText.
int drawAnkText(double x, double y, int count, std::string_view text);
// Like drawKanjiText with KolFont: contours filled by the fill kind and outlined.
int drawKolText(double x, double y, int count, std::string_view text);

// The strokes drawKanjiText would draw, in world coordinates, for writers that do not draw
// (the exports): one entry per character that has a glyph, in text order. Same results as
// drawKanjiText; nothing is drawn.
struct KanjiGlyphStrokes {
    int character = 0; // 0-based position in the text
    std::vector<std::vector<PlanePoint>> strokes;
};
int kanjiTextStrokes(double x, double y, int count, std::string_view text,
                     std::vector<KanjiGlyphStrokes>& out);

// --- drawing with a style value -----------------------------------------------------------
// The same drawings with the attributes of style, whatever the font's current ones, which stay
// as they are. Build the style from kanjiTextAttributes() / kolTextAttributes() or from the
// defaults and change what the drawing needs; a value outside its range keeps the current one,
// as with the setters below.
int drawKanjiText(const TextAttributes& style, double x, double y, int count, std::string_view text);
int drawAnkText(const TextAttributes& style, double x, double y, int count, std::string_view text);
int drawKolText(const TextAttributes& style, double x, double y, int count, std::string_view text);
int kanjiTextStrokes(const TextAttributes& style, double x, double y, int count, std::string_view text,
                     std::vector<KanjiGlyphStrokes>& out);

// Keeps both fonts' current attributes: whatever is set while the scope lives is undone when
// it goes.
class TextAttributeScope {
public:
    TextAttributeScope();
    ~TextAttributeScope();
    TextAttributeScope(const TextAttributeScope&) = delete;
    TextAttributeScope& operator=(const TextAttributeScope&) = delete;

private:
    TextAttributes kanji_;
    TextAttributes kol_;
};

// --- KanjiFont attribute setters (a value outside the range keeps the current one) ------
void setKanjiHeight(double height); // > 0
void setKanjiWidth(double width);   // > 0
void setKanjiSpacing(double spacing);
void setKanjiDirection(int direction); // 0..3
void setKanjiAngle(double degrees);
void setKanjiSlantOn(double baseAngle, double includedAngle);
void setKanjiSlantOff();               // base angle 0, included angle 90
void setKanjiAlignment(int alignment); // 1..9
void setKanjiColour(int colourCode);
void setKanjiPenWidth(int width); // > 0

// --- KolFont attribute setters -----------------------------------------------------------
void setKolHeight(double height);
void setKolWidth(double width);
void setKolSpacing(double spacing);
void setKolDirection(int direction);
void setKolAngle(double degrees);
void setKolSlantOn(double baseAngle, double includedAngle);
void setKolSlantOff();
void setKolAlignment(int alignment);
void setKolFillKind(int kind); // >= 0
void setKolFillColour(int colourCode);
void setKolOutlineColour(int colourCode);
void setKolOutlineWidth(int width); // > 0
void setKolHatchAngle(double degrees);

// Current attributes (read-only views, for callers that save and restore them).
const TextAttributes& kanjiTextAttributes();
const TextAttributes& kolTextAttributes();

// --- conversions -------------------------------------------------------------------------
// Single-byte text to full-width CP932: 2 bytes per input byte. Bytes 0x20..0x7E map through
// the full-width table; every other byte (control, 0x7F, 0x80 and above) becomes "　".
std::string toFullWidth(std::string_view text);
// The full-width CP932 character (2 bytes, lead byte first) for one single-byte character.
std::uint16_t fullWidthOf(unsigned char c);
// Shift_JIS (lead byte << 8 | trail byte) to JIS X 0208 (row byte << 8 | cell byte) by the
// standard arithmetic conversion; 0 when the pair is not a two-byte Shift_JIS code.
int sjisToJis(int sjis);
// The vertical-writing form of a JIS code (the code itself when it has none).
int verticalForm(int jis);

} // namespace solvane
