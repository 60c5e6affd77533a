#pragma once

// The base utilities: text helpers, conversions, tax identifiers and file and system
// routines. One header per topic in base/vexutilsbase/.
#include "base/vexutilsbase/compression.h"
#include "base/vexutilsbase/conversions.h"
#include "base/vexutilsbase/datetext.h"
#include "base/vexutilsbase/files.h"
#include "base/vexutilsbase/system.h"
#include "base/vexutilsbase/taxid.h"
#include "base/vexutilsbase/texthelpers.h"
