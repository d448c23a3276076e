#pragma once
// The commands the window shell itself handles: the product description (dialog 105), the
// about box and the exit question.

#include "platform/dialog.h"
#include "platform/ui.h"
#include "core/frame/command_frame.h"

#include <functional>
#include <string>
#include <utility>

namespace solvane {

inline constexpr const char* kProductDescriptionFile = "svnprod.txt";

// Dialog 105: fills list 1015 with the lines of a CP932 text file. Lines longer than the
// 127-byte read buffer continue on the next list line (cut between characters, never inside
// one). A missing file gives an empty list; a line that cannot be added shows
// "リストボックスが作れません" and closes the dialog.
class ProductDescriptionHandler : public DialogHandler {
public:
    explicit ProductDescriptionHandler(std::string path = kProductDescriptionFile) : path_(std::move(path)) {}
    void onInit(DialogContext& ctx) override;

private:
    std::string path_;
};

// Shows dialog 105 with the lines of "svnprod.txt" in the current directory.
CommandEnd runProductDescription(Ui& ui);
// Shows the about box.
CommandEnd runAbout(Ui& ui);

// Exit question: when deletedObjects() is above 0 asks whether the deleted user-map objects
// are to be purged from their files and on Yes calls purge(). Either hook may be empty.
struct ExitHooks {
    std::function<int()> deletedObjects;
    std::function<void()> purge;
};
void setExitHooks(ExitHooks hooks);
// Runs the question of the exit command; the caller then quits.
void confirmExit(Ui& ui);

// Undo and redo of the changes to the user map, the category maps and the DM elements'
// deletion flags (core/undo/undo.h): every framed command opens one journal entry named after
// its menu item; "元に戻す: <name>" takes the last one back, "やり直し: <name>" makes it again.
CommandEnd runUndo(Ui& ui);
CommandEnd runRedo(Ui& ui);
// The texts and greying of the two items after the journal changed.
void refreshUndoCommands(Ui& ui);

// Routes 30402, 57643, 57644 and 57664 (framed) to the handlers above, and lets the frame open
// and close the journal entry of every other command.
void registerShellCommands();

} // namespace solvane
