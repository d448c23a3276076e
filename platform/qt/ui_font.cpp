/*
 * Picks the first preferred family that the font database lists and sets it, with the point size,
 * on the caller's font.
 */
#include "platform/qt/ui_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace solvane {

QFont japaneseUiFont(QFont font, int pointSize) {
    static const char* const kPreferred[] = {"IPAexGothic",      "IPAPGothic", "IPAGothic",
                                             "Noto Sans CJK JP", "VL PGothic", "TakaoPGothic"};
    const QStringList families = QFontDatabase::families();
    // When no name matches, the font passed in keeps its own families.
    for (const char* name : kPreferred) {
        if (families.contains(QString::fromLatin1(name))) {
            font.setFamilies({QString::fromLatin1(name)});
            break;
        }
    }
    font.setPointSize(pointSize);
    return font;
}

} // namespace solvane
