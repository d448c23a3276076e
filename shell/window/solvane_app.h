#pragma once
// The application object: runs the engine start-up before any window exists (a failed start-up
// ends the program silently with its code as the exit status), then creates the document, the
// main frame and the view, shows the frame maximised and runs the event loop; when the loop ends
// it releases the engine.

#include "shell/window/main_frame.h"
#include "shell/window/solvane_view.h"

#include <functional>

namespace solvane {

struct AppSetup {
    // initEngine: 0 or a negative failure code.
    std::function<int()> startEngine;
    // releaseEngine, run when the event loop has ended.
    std::function<void()> releaseEngine;
    // Read after a successful start-up, when the frame is made.
    std::function<FrameSetup()> frameSetup;
    // The draw of the view.
    ViewHooks viewHooks;
    // Called once the frame exists, before it is shown (e.g. to hand its Ui to the engine).
    std::function<void(CMainFrame& frame)> frameCreated;
};

// The program's whole run; returns the exit status.
int runSolvane(int argc, char** argv, const AppSetup& setup);

// The application-wide font: the desktop's Japanese UI font.
void applyUiFont();

// Qt's own texts (message box buttons, the file, print and page set-up dialogs) in Japanese:
// installs Qt's Japanese translation and makes Japanese the default locale. False when the
// translation is not installed (the texts then stay as Qt has them).
bool installJapaneseTranslation();

} // namespace solvane
