#include "engine/font/stroke_font.h"

#include "shell/config/syspath.h"
#include "shell/startup/engine.h"

namespace solvane {

void registerStrokeFontSteps() {
    setStartupStep(kStepStrokeFonts,
                   [] { return openStrokeFonts(lookupSystemPath("KNJPATH"), lookupSystemPath("KOLPATH")); });
    setReleaseStep(kReleaseFonts, [] { closeStrokeFonts(); });
}

} // namespace solvane
