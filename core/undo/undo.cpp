// The undo journal: two stacks of entries, each a list of steps.

#include "core/undo/undo.h"

#include "platform/module_state.h"

#include <utility>
#include <vector>

namespace solvane {
namespace {

// Groups recorded changes into labelled entries on two stacks, so that a whole command is taken
// back or made again as a unit. Steps gather in one open entry, which joins the done stack when it
// is closed; undo and redo replay the top entry of one stack and move it to the other only on
// success. All functions share one module state, whose replaying flag stops recording during a
// replay.
struct UndoEntry {
    std::string label;
    std::vector<UndoStep> steps;
};

struct UndoModule {
    std::vector<UndoEntry> done;
    std::vector<UndoEntry> undone;
    UndoEntry open;
    bool isOpen = false;
    bool replaying = false;
    std::string lastLabel;
};

UndoModule g;

// An entry without steps returns before the clear, so a command that changed nothing keeps what
// can be redone.
void push(UndoEntry entry) {
    if (entry.steps.empty()) return;
    g.done.push_back(std::move(entry));
    g.undone.clear();
}

// Lowers the flag on every way out of replay, the failing one included. Copying is barred because
// a copy's destructor would lower it too soon.
class ReplayGuard {
public:
    ReplayGuard() { g.replaying = true; }
    ~ReplayGuard() { g.replaying = false; }
    ReplayGuard(const ReplayGuard&) = delete;
    ReplayGuard& operator=(const ReplayGuard&) = delete;
};

// Runs the steps' undo (backwards) or redo (forwards); on a failure the steps already run are
// turned back. 0 or the failing code.
int replay(UndoEntry& entry, bool undo) {
    ReplayGuard guard;
    const int n = static_cast<int>(entry.steps.size());
    for (int k = 0; k < n; ++k) {
        const int i = undo ? n - 1 - k : k;
        const UndoStep& s = entry.steps[static_cast<size_t>(i)];
        const int rc = undo ? s.undo() : s.redo();
        if (rc < 0) {
            // With three steps, undo runs 2, 1, 0; if 0 fails (k = 2), this redoes 1 and then 2,
            // the latest first.
            for (int j = k - 1; j >= 0; --j) {
                const UndoStep& back = entry.steps[static_cast<size_t>(undo ? n - 1 - j : j)];
                undo ? back.redo() : back.undo();
            }
            return rc;
        }
    }
    return 0;
}

} // namespace

void beginUndoEntry(const std::string& label) {
    if (g.isOpen) endUndoEntry();
    g.open = UndoEntry{label, {}};
    g.isOpen = true;
    g.lastLabel = label;
}

void recordUndoStep(UndoStep step) {
    // Both functions must be set, because replay calls either one without checking.
    if (g.replaying || !step.undo || !step.redo) return;
    if (g.isOpen) {
        g.open.steps.push_back(std::move(step));
        return;
    }
    UndoEntry single{g.lastLabel, {}};
    single.steps.push_back(std::move(step));
    push(std::move(single));
}

void endUndoEntry() {
    if (!g.isOpen) return;
    g.isOpen = false;
    push(std::move(g.open));
    g.open = UndoEntry{};
}

bool undoReplaying() {
    return g.replaying;
}

bool canUndo() {
    return !g.done.empty();
}
bool canRedo() {
    return !g.undone.empty();
}
std::string undoLabel() {
    return g.done.empty() ? std::string() : g.done.back().label;
}
std::string redoLabel() {
    return g.undone.empty() ? std::string() : g.undone.back().label;
}
int undoEntryCount() {
    return static_cast<int>(g.done.size());
}

int undoLast() {
    if (g.done.empty()) return kUndoNothing;
    const int rc = replay(g.done.back(), true);
    if (rc < 0) return rc;
    g.undone.push_back(std::move(g.done.back()));
    g.done.pop_back();
    return 0;
}

int redoLast() {
    if (g.undone.empty()) return kUndoNothing;
    const int rc = replay(g.undone.back(), false);
    if (rc < 0) return rc;
    // Goes straight onto the done stack, since push would clear the entries still waiting to be
    // redone.
    g.done.push_back(std::move(g.undone.back()));
    g.undone.pop_back();
    return 0;
}

void resetUndo() {
    g = UndoModule{};
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"core/undo", [] { resetUndo(); }};
} // namespace

} // namespace solvane
