#pragma once

// The framework's utilities above the base ones: program variables, SQL-aware scanning,
// the operating-system error, remote resources, local addresses, program starts and the UDP
// command listener. One header per topic in base/vexutils/.
#include "base/vexutils/execprogram.h"
#include "base/vexutils/localhost.h"
#include "base/vexutils/oserror.h"
#include "base/vexutils/programvars.h"
#include "base/vexutils/serverdata.h"
#include "base/vexutils/sqlscan.h"
#include "base/vexutils/udpcommand.h"
#include "base/vexutils/udplistener.h"
#include "base/vexutilsbase.h"

// AddToken under the name the upper layers use.
inline QString AppendToken(const QString& list, const QString& token, const QString& sep,
                           QChar quoteChar = QChar()) {
    return AddToken(list, token, sep, quoteChar);
}
