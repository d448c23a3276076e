// The Qt print commands: the session printer, its dialogs and the page drawn through a Qt device.

#include "shell/qtprint/qt_print.h"

#include "platform/qt/qt_device.h"
#include "resources/command_ids.h"
#include "shell/window/qt_ui.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

namespace solvane {
namespace {

constexpr int kPrintResolution = 300; // dots per inch

// Empty until sessionPrinter first needs it, and empty again after releasePrinter.
std::unique_ptr<QPrinter> printer;

void releasePrinter() {
    printer.reset();
}

QWidget* parentFor(Ui& ui) {
    // A Ui of another type, or one without a dialog parent, falls back to the active window, which
    // may be null; the dialog then has no parent.
    if (auto* qtUi = dynamic_cast<QtUi*>(&ui)) {
        if (QWidget* parent = qtUi->dialogParent()) return parent;
    }
    return QApplication::activeWindow();
}

} // namespace

QPrinter& sessionPrinter() {
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Pens are given in device pixels: at 300 dpi a one-pixel line stays visible on paper and
        // in the preview, and the stroke fonts keep their shapes.
        printer->setResolution(kPrintResolution);
        printer->setFullPage(false);
        // Runs while the application object is being destroyed. Left to static destruction, the
        // printer would outlive that object.
        qAddPostRoutine(releasePrinter);
    }
    return *printer;
}

PrintPageMetrics printerPageMetrics(const QPrinter& p) {
    const QRectF pixels = p.pageRect(QPrinter::DevicePixel);
    const QRectF mm = p.pageRect(QPrinter::Millimeter);
    PrintPageMetrics m;
    // The cast drops the fraction, so the pixel extent never exceeds the printable area; the
    // millimetres keep theirs.
    m.widthPixels = static_cast<int>(pixels.width());
    m.heightPixels = static_cast<int>(pixels.height());
    m.widthMm = mm.width();
    m.heightMm = mm.height();
    return m;
}

int printOnPrinter(QPrinter& p) {
    const PrintPageMetrics page = printerPageMetrics(p);
    QtDevice device(&p, page.widthPixels, page.heightPixels, page.widthMm, page.heightMm);
    // Left before beginPrintJob, so there is no job to close.
    if (!device.isActive()) return -1;
    beginPrintJob();
    const int drawn = printPage(device, page);
    endPrintJob();
    device.finish();
    // The job is closed and the device finished before the result is looked at, so a failed page
    // ends its job too.
    return drawn < 0 ? -2 : 0;
}

CommandEnd runPrintSetup(Ui& ui) {
    QPageSetupDialog dialog(&sessionPrinter(), parentFor(ui));
    dialog.exec();
    return CommandEnd::RefreshMetrics;
}

CommandEnd runPrint(Ui& ui) {
    QPrinter& p = sessionPrinter();
    QPrintDialog dialog(&p, parentFor(ui));
    // One page only: no page ranges, no selection.
    dialog.setMinMax(1, 1);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted) return CommandEnd::Redraw;
    // Whatever range the dialog left on the session printer, the one page is printed.
    p.setPrintRange(QPrinter::AllPages);
    if (printOnPrinter(p) == -1) ui.messageBox("印刷を開始できません", "印刷", kMbOk | kMbIconWarning);
    return CommandEnd::Redraw;
}

CommandEnd runPrintPreview(Ui& ui) {
    QPrintPreviewDialog preview(&sessionPrinter(), parentFor(ui));
    // The preview asks for the page again whenever its settings change, for example the
    // orientation, and hands over the printer that records it. Drawing goes through the same
    // function as real printing.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [](QPrinter* target) { printOnPrinter(*target); });
    preview.exec();
    return CommandEnd::Redraw;
}

void registerQtPrintCommands() {
    registerCommand(kCmdPrintSetup, runPrintSetup);
    registerCommand(kCmdPrint, runPrint);
    registerCommand(kCmdPrintPreview, runPrintPreview);
}

} // namespace solvane
