#pragma once

#include "base/datetime.h"

#include <QString>

// "yyyy-mm-dd", then " hh:nn:ss" when the time is not midnight, then ".zzz" when the
// milliseconds are not zero.
QString DateTimeToISOText(TDateTime dt);

// Reads a date-time by a format of letter runs (d, m, y, h, n, s, z) and literals, starting
// from today at 00:00:00.000. Raises "StringToDateTime: el formato ... no coinciden.".
TDateTime StringToDateTime(const QString& s, const QString& format);

// Reads "d/m/yy", "d.m.yy" or "yyyymmdd" dates and "hhnnss", "h:n" or "h:n:s" times, alone or
// together; a time alone lies on day 0 (1899-12-30).
TDateTime FlexibleStrToDateTime(const QString& s);

// Rewrites quoted day/month/year literals of a filter text: to 'yyyy-mm-dd' with toISO,
// else to month/day/year. A literal may end in "%" (a LIKE pattern), which stays.
QString IsoDateLiteralsInSQL(const QString& sql, bool toISO);
