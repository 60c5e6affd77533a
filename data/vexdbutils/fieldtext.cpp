/*
 * Converts a text to a QVariant whose stored type follows the field type, through one switch that
 * returns at once or raises for a type it does not list.
 */
#include "data/vexdbutils/dsutils.h"

#include "base/datetime.h"
#include "base/exception.h"
#include "base/format.h"
#include "base/vexutilsbase/datetext.h"

QVariant FieldTextToVariant(const QString& text, TFieldType type) {
    switch (type) {
    case ftString:
    case ftBytes:
    case ftVarBytes:
    case ftFixedChar:
    case ftWideString:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
        return text;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
        return StrToInt(text);
    case ftAutoInc:
    case ftLargeint:
        return StrToInt64(text);
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        QString number = text;
        // Works on a copy and replaces each point: with a comma as separator "1.5" becomes "1,5",
        // so a point is not read as a thousands mark.
        number.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
        return StrToFloat(number);
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
        return VarFromDateTime(FlexibleStrToDateTime(text));
    default:
        throw Exception(QStringLiteral("No se puede convertir el tipo ") + FieldTypeName(type));
    }
}
