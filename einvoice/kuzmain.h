#pragma once

#include "shell/vexmain.h"

// The e-invoicing program's classes for VexMain, with the single-instance step: a start
// that finds this program already running for the same user and configuration traces
// "Ya estamos funcionando, cerrar." and ends.
TVexMainClasses KuzMainClasses();
