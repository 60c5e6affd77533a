// Temporary: stand-ins until the date and number formatting modules land. They only let the
// binaries link; each raises when called.
#include "base/datetime.h"
#include "base/exception.h"
#include "base/format.h"

namespace {
[[noreturn]] void Pending(const char* routine) {
    throw Exception(QStringLiteral("%1: not available yet").arg(QLatin1String(routine)));
}
} // namespace

TDateTime DateTimeFromQDateTime(const QDateTime&) {
    Pending("DateTimeFromQDateTime");
}
TDateTime DateTimeFromQDate(const QDate&) {
    Pending("DateTimeFromQDate");
}
TDateTime TimeFromQTime(const QTime&) {
    Pending("TimeFromQTime");
}
QString DateTimeToStr(TDateTime) {
    Pending("DateTimeToStr");
}
bool TryStrToDateTime(const QString&, TDateTime*) {
    Pending("TryStrToDateTime");
}
QString FloatToStr(double) {
    Pending("FloatToStr");
}
