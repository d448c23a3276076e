#include "output/commands/output_commands.h"

#include "output/emf/emf_export.h"
#include "output/eps/eps_export.h"
#include "output/range/conversion_range.h"

namespace solvane {

void registerOutputSteps() {
    registerRangeSteps();
}

void registerOutputCommands() {
    registerRangeCommands();
    registerPostScriptCommands();
    registerMetafileCommands();
}

} // namespace solvane
