#pragma once
// Connects every module to the start-up and shutdown tables, the ordered redraw and the
// command routes. Called once by each program before initEngine.

namespace solvane {

void registerAllModules();

} // namespace solvane
