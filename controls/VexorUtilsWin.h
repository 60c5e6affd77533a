#pragma once

// The window routines: focus movement and first fields, visibility, closing the windows,
// and which control and field are active.
#include "controls/VexorUtilsWin/navigation.h"
#include "controls/VexorUtilsWin/queries.h"
