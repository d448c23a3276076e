#pragma once
// The undo journal of the run: every command that changes the user map, a category map or the
// DM elements' deletion flags leaves one entry, named after the command, with the steps that
// take its changes back and make them again. Each step goes through the store's own
// operations, so every file stays as consistent as after any other command: an undone entry
// is a deletion flag the store can lift again, an undone replacement the old record written
// back.
//
// The command frame opens an entry before a command and closes it afterwards; operations
// that change stored data record their steps into the open entry. Entries without steps are
// dropped. A new entry clears what could be redone. The journal lives for the run.

#include <functional>
#include <string>

namespace solvane {

struct UndoStep {
    // Each returns 0, or a negative store code when the files refused.
    std::function<int()> undo;
    std::function<int()> redo;
};

// Opens the entry of a command (a still open one is closed first).
void beginUndoEntry(const std::string& label);
// Adds a step to the open entry; without one, the step forms an entry of its own with the
// label of the last entry opened ("" at first).
void recordUndoStep(UndoStep step);
void endUndoEntry();
// While replaying, recordUndoStep ignores what the replayed operations would record.
bool undoReplaying();

bool canUndo();
bool canRedo();
// The label of the entry that undoLast / redoLast would take ("" when none).
std::string undoLabel();
std::string redoLabel();
int undoEntryCount();

// What undoLast and redoLast give when there is nothing to take back or make again.
inline constexpr int kUndoNothing = -100;

// Takes the last entry back, its steps in reverse order. 0; kUndoNothing; or the first failing
// step's code: the steps already undone are made again and the entry stays.
int undoLast();
// Makes the last undone entry again, its steps in order. 0; kUndoNothing; or the failing step's
// code (the entry stays redoable, the steps already made are undone again).
int redoLast();

// Empties the journal (start-up, tests).
void resetUndo();

} // namespace solvane
