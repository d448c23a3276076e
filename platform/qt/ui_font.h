#pragma once
// The Japanese user-interface font of the programs: the first installed of the usual Japanese
// Gothic families, at the given point size.

#include <QFont>

namespace solvane {

QFont japaneseUiFont(QFont base, int pointSize = 9);

} // namespace solvane
