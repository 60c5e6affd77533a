#pragma once

// The options tree and its XML files, and the list of installations.
#include "shell/vexoption/installations.h"
#include "shell/vexoption/option.h"
