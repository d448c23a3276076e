#include "shell/wiring/modules.h"

#include "engine/dm/dm_map.h"
#include "engine/font/stroke_font.h"
#include "engine/marker/markers.h"
#include "shadow/study/shadow_study.h"

namespace solvane {

void registerAllModules() {
    static bool done = false;
    if (done) return;
    done = true;
    registerMapEngineSteps();
    registerStrokeFontSteps();
    registerMarkerSteps();
    registerShadowStudySteps();
}

} // namespace solvane
