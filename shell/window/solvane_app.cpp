/*
 * Runs the program from start to exit, with the engine plugged in through optional callbacks. Qt's
 * language, icon and font are set before the first widget exists, and a negative engine start code
 * returns before commands, document or frame are made. Teardown order matters: the frame goes
 * first, then the engine and the command routes, and the document outlives them all.
 */
#include "shell/window/solvane_app.h"

#include "platform/files.h"
#include "core/frame/command_frame.h"
#include "shell/commands/shell_commands.h"
#include "shell/window/command_icons.h"
#include "shell/window/dialog_host.h"
#include "shell/window/solvane_doc.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

namespace solvane {

void applyUiFont() {
    QApplication::setFont(QtDialogHost::dialogFont());
}

// Needs the QApplication, which becomes the translator's parent. The default locale changes even
// if loading fails; only a success is remembered, so a later call after a failure tries again.
bool installJapaneseTranslation() {
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    static QTranslator* qtbase = nullptr;
    if (qtbase) return true;
    auto* translator = new QTranslator(qApp);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_ja"), dir) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    qtbase = translator;
    return true;
}

int runSolvane(int argc, char** argv, const AppSetup& setup) {
    QApplication app(argc, argv);
    installJapaneseTranslation();
    QApplication::setApplicationName(QStringLiteral("Solvane"));
    QApplication::setOrganizationName(QStringLiteral("Solvane"));
    QApplication::setWindowIcon(applicationIcon());
    applyUiFont();

    // A missing callback counts as success, as does any code of 0 or more.
    if (setup.startEngine) {
        const int code = setup.startEngine();
        if (code < 0) return code;
    }

    registerShellCommands();
    CSolvaneDoc document;
    FrameSetup frameSetup = setup.frameSetup ? setup.frameSetup() : FrameSetup{};
    int status = 0;
    {
        // The inner scope destroys the frame and its view before releaseEngine runs.
        CMainFrame frame(document, frameSetup);
        frame.view()->setHooks(setup.viewHooks);
        if (setup.frameCreated) setup.frameCreated(frame);
        // The first paint fixes the view's physical width: open at the full work area even
        // where no window manager maximises the frame.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            frame.setGeometry(screen->availableGeometry());
        frame.showMaximized();
        status = app.exec();
    }
    if (setup.releaseEngine) setup.releaseEngine();
    clearCommandRoutes();
    return status;
}

} // namespace solvane
