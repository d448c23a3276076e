// The map engine's rows of the start-up and shutdown tables.

#include "core/config/syspath.h"
#include "core/startup/engine.h"
#include "engine/catalog/catalog.h"
#include "engine/dm/dm_layer_cache.h"
#include "engine/dm/dm_map.h"
#include "engine/view/view_transform.h"

#include <cstdio>

namespace solvane {

int registerMapEngineSteps() {
    {
        // Step 5 is shared with the layer settings, so its work is added, not set.
        addStartupAction(kStepResetModes, [] {
            setHighestSelectionLevel(1);
            setPrinting(false);
            return 0;
        });
        addInfoReporter([](std::vector<std::string>& lines) {
            const MeshRect e = wholeMapExtent();
            char text[160];
            std::snprintf(text, sizeof text, "meshes: %d", static_cast<int>(catalogHeader().meshCount));
            lines.push_back(text);
            // Shown as the user reads plane coordinates: X (north) first.
            std::snprintf(text, sizeof text, "whole map: X %.1f .. %.1f, Y %.1f .. %.1f", e.minY, e.maxY,
                          e.minX, e.maxX);
            lines.push_back(text);
        });
    }
    setStartupStep(kStepCatalogHeader, [] {
        clearDmLayerCache(); // a new tree: nothing kept from another one
        initCatalog(mapRoot());
        return catalogReadHeader();
    });
    setStartupStep(kStepMeshCountPositive, [] { return catalogHeader().meshCount < 1 ? -21 : 0; });
    setStartupStep(kStepMeshCountExact, [] { return catalogHeader().meshCount != kMeshCapacity ? -99 : 0; });
    setStartupStep(kStepMeshList, [] { return catalogAllocate(); });
    setStartupStep(kStepWholeMapExtent, [] { return catalogDeriveExtent(); });
    setStartupStep(kStepBindCatalog, [] {
        catalogBind();
        return bindDmMap();
    });
    setReleaseStep(kReleaseMeshList, [] {
        clearDmLayerCache();
        releaseCatalog();
    });
    return 0;
}

} // namespace solvane
