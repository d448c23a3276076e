/*
 * Hooks the two stroke fonts into the engine: they open at start-up from two path entries, close
 * at shutdown, and add a line each on their availability to the information report.
 */
#include "engine/font/stroke_font.h"

#include "core/config/syspath.h"
#include "core/startup/engine.h"

namespace solvane {

void registerStrokeFontSteps() {
    setStartupStep(kStepStrokeFonts,
                   [] { return openStrokeFonts(lookupSystemPath("KNJPATH"), lookupSystemPath("KOLPATH")); });
    setReleaseStep(kReleaseFonts, [] { closeStrokeFonts(); });
    addInfoReporter([](std::vector<std::string>& lines) {
        lines.push_back(std::string("KanjiFont: ") + (kanjiFontAvailable() ? "open" : "unavailable"));
        lines.push_back(std::string("KolFont: ") + (kolFontAvailable() ? "open" : "unavailable"));
    });
}

} // namespace solvane
