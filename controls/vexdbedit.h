#pragma once

// The data-aware edit with its field link, caption labels and the rules it shares with
// the memo and the check box.
#include "controls/vexdbedit/TVexDBEdit.h"
#include "controls/vexdbedit/dbcontrolrules.h"
#include "controls/vexdbedit/editmask.h"
#include "controls/vexdbedit/vexfielddatalink.h"
#include "controls/vexdbedit/vexlabel.h"
