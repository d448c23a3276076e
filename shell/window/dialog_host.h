#pragma once
// The one Qt host of every dialog: builds a QDialog (or a property sheet) from a
// DialogTemplate and drives its DialogHandler through a DialogContext.
//
// Positions and sizes are dialog units: a horizontal unit is a quarter of the dialog font's
// average character width, a vertical unit an eighth of its height. Every control's widget
// gets the object name "ctl<id>" (tests and accessibility find it by that name).

#include "platform/dialog.h"
#include "platform/ui.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

class QWidget;

namespace solvane {

class QtDialogHost {
public:
    // Runs the dialog modally; kDialogOk only when the handler ended it through its OK path.
    static int run(QWidget* parent, const DialogTemplate& dialog, DialogHandler& handler);
    // A property sheet: one tab per page, OK and Cancel below. OK runs every page's onOk; the
    // sheet closes with kDialogOk when all pages accepted, otherwise it stays open on the first
    // page that did not.
    static int runSheet(QWidget* parent, const std::string& caption, const std::vector<PropertyPage>& pages);

    // The dialog font: the desktop's Japanese UI font at 9 points.
    static QFont dialogFont();
    // Dialog units to pixels for a font.
    static QPoint dialogBaseUnits(const QFont& font);
    static QRect toPixels(const QFont& font, int x, int y, int width, int height);

    // The text a control shows for its template text (the framework's "Cancel" reads "キャンセル").
    static QString displayText(const std::string& text);

    static QString controlName(int id) { return QStringLiteral("ctl%1").arg(id); }
};

} // namespace solvane
