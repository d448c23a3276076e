/*
 * Empties the engine-step, info-reporter, redraw and command-route tables, then has the modules
 * enter their own steps and commands, so that start-up, redraw and command dispatch find them
 * through the tables. The start-up and release lambdas set here do no work during registration;
 * they run later, when their step is reached. The order of the calls matters where one
 * registration extends or joins an earlier one, as the style steps do with the user-map step.
 */
#include "shell/wiring/modules.h"

#include "engine/dm/dm_map.h"
#include "engine/font/stroke_font.h"
#include "engine/marker/markers.h"
#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "exchange/commands/gis_commands.h"
#include "interaction/coordcmd/coordinate_commands.h"
#include "core/coords/coords.h"
#include "core/frame/command_frame.h"
#include "interaction/measure/measure.h"
#include "interaction/navigation/navigation.h"
#include "interaction/search/search.h"
#include "mapoptions/clipping/clipping.h"
#include "mapoptions/dmedit/dm_edit.h"
#include "mapoptions/layers/layers.h"
#include "mapoptions/regions/special_region.h"
#include "output/commands/output_commands.h"
#include "output/legend/legend.h"
#include "output/print/print.h"
#include "shadow/commands/shadow_commands.h"
#include "shadow/diagram/diagram.h"
#include "shadow/regulation/regulation_settings.h"
#include "shadow/regulation_commands/regulation_commands.h"
#include "shadow/regulation_view/regulation_view.h"
#include "shadow/study/shadow_study.h"
#include "core/config/syspath.h"
#include "shell/commands/shell_commands.h"
#include "core/startup/engine.h"
#include "usermap/category/category.h"
#include "usermap/commands/user_map_commands.h"
#include "usermap/display/user_display.h"
#include "usermap/display/user_objects_eps.h"
#include "usermap/edit/user_edit.h"
#include "usermap/import/import.h"
#include "usermap/store/user_map.h"
#include "usermap/style/user_style.h"

namespace solvane {

void registerAllModules() {
    // Starts from empty tables, so that a second call connects everything once, not twice.
    clearEngineSteps();
    clearInfoReporters();
    clearRedrawSteps();
    clearCommandRoutes();
    registerMapEngineSteps();
    registerStrokeFontSteps();
    registerMarkerSteps();
    registerUserMapSteps();
    registerUserStyleSteps(); // adds to the user-map step, so after it
    registerUserDisplay();
    registerUserObjectsEps();
    registerCategorySteps();
    registerCategoryCommands();
    registerImportCommands();
    registerUserEditCommands();
    registerUserMapCommands(); // joins edit, style, display, category and import
    registerRegionSteps();
    registerRegionCommands();
    registerClippingSteps();
    registerClippingCommands();
    // The hook is handed the Ui when it runs, so no interface has to exist at registration.
    setExitHooks({[](Ui& ui) { confirmUserMapPurge(ui); }});
    registerShadowStudySteps();
    registerShadowRedrawStep();
    registerShadowCommands();
    registerRegulationSettingsStep(); // joins the shadow study's start-up step
    registerRegulationDrawing();
    registerRegulationCommands();

    // This step has no failure case and reports 0 every time.
    setStartupStep(kStepOffscreenOff, [] {
        setOffscreen(0);
        return 0;
    });
    setReleaseStep(kReleaseSurface, [] { releaseSurface(); });
    // A negative result becomes -1 and everything else 0, so a variant call returning 3 would
    // count the same as one returning 0.
    setStartupStep(kStepCoordinateConstants, [] { return selectCoordinateVariant(0) < 0 ? -1 : 0; });
    // definitionDirectory() is asked when the step runs, not here, so the directory may still be
    // settled between registration and start-up.
    setStartupStep(kStepSearchTables, [] { return loadSearchTables(definitionDirectory()) < 0 ? -1 : 0; });
    setReleaseStep(kReleaseSearchTables, [] { releaseSearchTables(); });

    registerSearchCommands();
    registerCoordinateCommands();
    registerMeasureCommands();
    registerDmEditCommands();

    registerLayerSteps();
    registerLayerCommands();
    registerNavigationCommands();

    registerOutputSteps();
    registerOutputCommands();
    registerPrintSteps();
    registerPrintStyleCommand();
    registerLegendSteps();
    registerLegendCommands();
    registerGisCommands();
}

} // namespace solvane
