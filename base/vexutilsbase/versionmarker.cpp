#include "base/vexutilsbase/versionmarker.h"

#ifndef VEX_VERSION
#error "VEX_VERSION must be defined by the build"
#endif

// Alone in its object file: the link option of the base library pulls exactly this in.
[[gnu::used]] const char vexVersionMarker[] = "VEXVERSION:" VEX_VERSION;
