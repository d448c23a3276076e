#pragma once
// Connects every module to the start-up and shutdown tables, the ordered redraw and the
// command routes. Called by each program before initEngine; a second call replaces the first.

namespace solvane {

void registerAllModules();

} // namespace solvane
