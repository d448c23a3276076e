#include "platform/allocation.h"

#include "platform/module_state.h"

namespace solvane {
namespace {

int countdown = 0; // allocations until the planted failure; 0: none planted

const StateReset kStateReset{"platform/allocation", [] { countdown = 0; }};

} // namespace

namespace allocation_detail {
bool plantedFailure() {
    if (countdown <= 0) return false;
    return --countdown == 0;
}
} // namespace allocation_detail

void failNthAllocation(int n) {
    countdown = n > 0 ? n : 0;
}

} // namespace solvane
