#pragma once

// The options tree and its XML files, the list of installations and the framework's
// option sections.
#include "shell/vexoption/appoptions.h"
#include "shell/vexoption/installations.h"
#include "shell/vexoption/option.h"
