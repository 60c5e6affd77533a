#pragma once

// The SQL tokenizer and the SELECT analysis that adds conditions and sort items to a
// statement. One header per topic in fbaccess/vexsqlparser/.
#include "fbaccess/vexsqlparser/parsedsql.h"
#include "fbaccess/vexsqlparser/regexpr.h"
#include "fbaccess/vexsqlparser/sqlconfig.h"
#include "fbaccess/vexsqlparser/tokenlist.h"
#include "fbaccess/vexsqlparser/tokens.h"
