#pragma once

// The framework's buttons: the dialogs' push button with a glyph and the painted speed button.
#include "controls/vexbuttons/TVexBitBtn.h"
#include "controls/vexbuttons/TVexSpeedButton.h"
