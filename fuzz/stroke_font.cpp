// One stroke font (FONT_KIND 0: the kanji font "kstidx.bin" + "kstrok.bin", 1: the outline
// font "kolidx.bin" + "kol.bin"): opened, then the strokes of a text laid out.
#include "engine/font/stroke_font.h"
#include "fuzz/fuzz_support.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const auto parts = fuzz::splitFiles(data, size, 3);
    if (FONT_KIND == 0) {
        const std::string dir = fuzz::putFiles({"kstidx.bin", "kstrok.bin"}, parts);
        openKanjiFont(dir);
    } else {
        const std::string dir = fuzz::putFiles({"kolidx.bin", "kol.bin"}, parts);
        openKolFont(dir);
    }
    // The third part is the text (CP932), cut to a few characters.
    const std::string text = parts[2].substr(0, 16);
    std::vector<KanjiGlyphStrokes> strokes;
    kanjiTextStrokes(0.0, 0.0, static_cast<int>(text.size() / 2), text, strokes);
    closeStrokeFonts();
    return 0;
}
