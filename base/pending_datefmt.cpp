// Temporary stand-ins until base/datetime.cpp and base/format.cpp land; only what the
// linker asks for, and only FloatToStr does anything useful. Remove with this commit.
#include "base/datetime.h"
#include "base/exception.h"
#include "base/format.h"

namespace {
[[noreturn]] void Pending(const char* name) {
    throw Exception(QStringLiteral("%1 is not available yet").arg(QLatin1String(name)));
}
} // namespace

QString FloatToStr(double value) {
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}
QString DateTimeToStr(TDateTime) {
    Pending("DateTimeToStr");
}
TDateTime DateTimeFromQDateTime(const QDateTime&) {
    Pending("DateTimeFromQDateTime");
}
TDateTime DateTimeFromQDate(const QDate&) {
    Pending("DateTimeFromQDate");
}
TDateTime TimeFromQTime(const QTime&) {
    Pending("TimeFromQTime");
}
bool TryStrToDateTime(const QString&, TDateTime*) {
    Pending("TryStrToDateTime");
}
