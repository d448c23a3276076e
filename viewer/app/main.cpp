// solvane-forecast: shows the shadow-distribution forecast written by the map program.
//
//   solvane-forecast                      "Vurazi.bin" in the WORKPATH folder of ./syspath.def
//   solvane-forecast --file PATH          another forecast file
//   solvane-forecast ... --export FILE    writes FILE.csv, FILE.png or FILE.pdf and ends, no window

#include "platform/qt/ui_font.h"
#include "platform/text.h"
#include "shadow/forecastfile/forecast_file.h"
#include "viewer/chart/forecast_output.h"
#include "viewer/window/forecast_window.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: solvane-forecast [--file PATH] [--export FILE.csv|FILE.png|FILE.pdf]\n";

// The flags are kept apart from the strings so that main can tell whether an option was given and
// parseArguments can refuse a repeated one.
struct Arguments {
    bool haveFile = false;
    std::string file;
    bool haveExport = false;
    std::string exportPath;
};

// false with a message for anything but the two options, each given once with a value.
bool parseArguments(int argc, char** argv, Arguments& a, std::string& problem) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // An empty problem marks a request for help: main then prints the usage to stdout and
            // ends with 0, while a real mistake goes to stderr and ends with 2.
            problem.clear();
            return false;
        }
        // value and given are chosen by the same tests, so both are null for an unknown argument
        // and the check of value covers both.
        std::string* value = arg == "--file" ? &a.file : arg == "--export" ? &a.exportPath : nullptr;
        bool* given = arg == "--file" ? &a.haveFile : arg == "--export" ? &a.haveExport : nullptr;
        if (!value) {
            problem = "unknown argument \"" + arg + "\"";
            return false;
        }
        if (*given) {
            problem = arg + " is given twice";
            return false;
        }
        // An empty value is refused like a missing one, so a set flag goes with a non-empty
        // string.
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            problem = arg + " needs a value";
            return false;
        }
        *given = true;
        *value = argv[++i];
    }
    return true;
}

// Returns the exit status: 0 when written, 2 for an unknown output extension, 1 for other
// failures. The forecast is read first, so an unreadable one gives 1 even if the extension is
// wrong too.
int exportWithoutWindow(int argc, char** argv, const std::string& path, const QString& shownName,
                        const std::string& output) {
    // Nothing is shown: no window system is needed.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt picks its platform plugin while this object is built, so the variable has to be set
    // before. PNG and PDF output also need the object for fonts and painting.
    QGuiApplication app(argc, argv);
    solvane::ForecastFile file;
    std::string problem;
    if (!solvane::readForecastFile(path, file, problem)) {
        std::fprintf(stderr, "solvane-forecast: %s: %s\n", shownName.toUtf8().constData(), problem.c_str());
        return 1;
    }
    solvane::ForecastChartOptions options;
    options.withLegend = true;
    options.title = QStringLiteral("日影分布予想図");
    QString error;
    const QString target = QFile::decodeName(QByteArray::fromStdString(output));
    if (solvane::writeForecastOutput(file, target, options, error) != 0) {
        std::fprintf(stderr, "solvane-forecast: %s: %s\n", output.c_str(), error.toUtf8().constData());
        return solvane::forecastOutputKind(target) == solvane::ForecastOutputKind::Unknown ? 2 : 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Arguments args;
    std::string problem;
    if (!parseArguments(argc, argv, args, problem)) {
        if (!problem.empty()) std::fprintf(stderr, "solvane-forecast: %s\n", problem.c_str());
        std::fputs(kUsage, problem.empty() ? stdout : stderr);
        return problem.empty() ? 0 : 2;
    }

    // Started by the map program: the forecast file of the data tree in the current directory.
    std::string path = args.file;
    QString shownName = QFile::decodeName(QByteArray::fromStdString(path));
    std::string pathError;
    if (!args.haveFile) {
        path = solvane::forecastFileOfPathFile("syspath.def", pathError);
        // Only the displayed name goes through the lossy conversion; path keeps its bytes for
        // opening the file.
        shownName = QString::fromStdString(solvane::cp932ToUtf8Lossy(path));
    }

    // Handled before QApplication is built, because the export builds its own application object
    // and Qt allows one at a time.
    if (args.haveExport) {
        if (!pathError.empty()) {
            std::fprintf(stderr, "solvane-forecast: %s\n", pathError.c_str());
            return 1;
        }
        return exportWithoutWindow(argc, argv, path, shownName, args.exportPath);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("solvane-forecast"));
    QApplication::setFont(solvane::japaneseUiFont(QApplication::font(), 9));
    solvane::ForecastWindow window;
    window.show();
    // After a path error no file is opened, but the event loop still starts and the window stays
    // open.
    if (!pathError.empty())
        QMessageBox::warning(&window, window.windowTitle(), QString::fromStdString(pathError));
    else
        window.openFileOrTell(path, shownName);
    return app.exec();
}
