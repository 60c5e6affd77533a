#pragma once

// The window routines: focus movement and first fields, visibility, closing the windows,
// which control and field are active, and menus built at run time.
#include "controls/VexorUtilsWin/menus.h"
#include "controls/VexorUtilsWin/navigation.h"
#include "controls/VexorUtilsWin/queries.h"
