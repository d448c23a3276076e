#pragma once
// Module-level state and its one reset (at the bottom, so that every layer can declare its own).
//
// Every module that keeps state between calls (records, buffers, routes, registered steps)
// declares, in the source file that owns the state, how to bring it back to what it was before
// start-up:
//
//     const StateReset kStateReset{"engine/view", [] { resetView(); clearRedrawSteps(); }};
//
// resetModuleState() then runs every declared reset. The test programs run it before and after
// every test, so no test sees what an earlier one left behind; the program itself never needs it
// (releaseEngine frees what start-up loaded).
//
// A reset must not depend on another module's reset having run first: the order in which they
// run is the order in which their files were initialised, which the linker chooses.

#include <string>
#include <vector>

namespace solvane {

using StateResetFunction = void (*)();

class StateReset {
public:
    StateReset(const char* owner, StateResetFunction reset);
};

// Runs every declared reset.
void resetModuleState();
// The owners of the declared resets, in the order they run.
std::vector<std::string> moduleStateOwners();

} // namespace solvane
