#pragma once
// Shared between the files of the editing module.

#include "usermap/edit/user_edit.h"

namespace solvane {

EditPick& mutableEditPick();

} // namespace solvane
