#pragma once
// Dialog templates of the window shell (positions and sizes in dialog units).

#include "platform/dialog.h"

namespace solvane {

// 105 "文書表示": the product description list (list box 1015, OK, Cancel).
extern const DialogTemplate kProductDescriptionDialog;
// 100: the about box.
extern const DialogTemplate kAboutDialog;

} // namespace solvane
