#pragma once
// Printing and print preview with the Qt print system: the printer of the session (chosen and
// set up by its dialogs), a Device over it, and the three framework commands print set-up
// (57606), print (57607) and print preview (57609). Every printout is one page, drawn through
// the print job of output/print.

#include "output/print/print.h"
#include "platform/ui.h"
#include "core/frame/command_frame.h"

class QPrinter;
class QWidget;

namespace solvane {

// The printer of the session (the system's default printer at first), made on first use and
// freed when the application object goes.
QPrinter& sessionPrinter();

// The printable area of a printer: pixels and millimetres.
PrintPageMetrics printerPageMetrics(const QPrinter& printer);

// Draws the one page on printer (its own print job): 0, -1 when the printer cannot be painted
// on, -2 when the page or the view has no extent.
int printOnPrinter(QPrinter& printer);

CommandEnd runPrintSetup(Ui& ui);   // 57606: page and paper
CommandEnd runPrint(Ui& ui);        // 57607: print dialog, then one page
CommandEnd runPrintPreview(Ui& ui); // 57609: preview of the page
void registerQtPrintCommands();

} // namespace solvane
