#include "platform/module_state.h"

namespace solvane {
namespace {

struct Entry {
    const char* owner;
    StateResetFunction reset;
};

// A function-local table: declarations run during static initialisation, in any order.
std::vector<Entry>& entries() {
    static std::vector<Entry> table;
    return table;
}

} // namespace

StateReset::StateReset(const char* owner, StateResetFunction reset) {
    if (reset) entries().push_back({owner, reset});
}

void resetModuleState() {
    for (const Entry& e : entries()) e.reset();
}

std::vector<std::string> moduleStateOwners() {
    std::vector<std::string> owners;
    for (const Entry& e : entries()) owners.emplace_back(e.owner);
    return owners;
}

} // namespace solvane
