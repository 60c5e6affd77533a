#pragma once

// The window routines: focus movement and first fields, visibility, closing the windows,
// which control and field are active, input forms built from a dataset and content sizes,
// menus, pictures and desktop shortcuts.
#include "controls/VexorUtilsWin/layout.h"
#include "controls/VexorUtilsWin/menus.h"
#include "controls/VexorUtilsWin/navigation.h"
#include "controls/VexorUtilsWin/pictures.h"
#include "controls/VexorUtilsWin/queries.h"
#include "controls/VexorUtilsWin/shortcuts.h"
