/*
 * Turns catalogue data into SQL text: identifiers on one side, the type part of a column
 * definition on the other. FieldTypeDDL packs its arguments into a ColumnType, TypeText picks the
 * spelling by type code, and the optional clauses are appended in a fixed order. A computed column
 * leaves that path at the start. Nothing here touches a database or keeps state; a type or scale
 * that cannot be written raises an Exception, so no partial text is returned.
 */
#include "data/vexdbutils/identifiers.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "base/trace.h"
#include "base/vexutilsbase/texthelpers.h"

#include <QStringList>

namespace {

const QChar kQuote = QLatin1Char('"');

// Compares code units with ASCII ranges, so a letter such as Ñ or É is not accepted and the name
// that holds it ends up quoted.
bool IsIdentifierStart(QChar c, bool upperCaseOnly) {
    const char16_t u = c.unicode();
    return u == u'$' || u == u'_' || (u >= u'A' && u <= u'Z') ||
           (!upperCaseOnly && u >= u'a' && u <= u'z');
}

// Needs a name that is not empty, since name[0] is read unchecked; QuoteName returns for an empty
// one before it calls this. A digit passes from the second character on: A1 is plain, 1A is not.
bool IsUnquotedIdentifier(const QString& name, bool upperCaseOnly) {
    if (!IsIdentifierStart(name[0], upperCaseOnly))
        return false;
    for (qsizetype i = 1; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (!IsIdentifierStart(name[i], upperCaseOnly) && !(u >= u'0' && u <= u'9'))
            return false;
    }
    return true;
}

// Blanks off both ends; an empty character set or collation is NONE.
QString NameOrNone(const QString& name) {
    const QString trimmed = TrimText(name);
    return trimmed.isEmpty() ? QStringLiteral("NONE") : trimmed;
}

bool IsNone(const QString& name) {
    return UpperCaseAscii(name) == QLatin1String("NONE");
}

// " [lo:hi,lo:hi]" of the whole pairs; empty without one.
QString DimensionText(const QList<int>& dimensions) {
    QStringList pairs;
    // Takes the bounds two at a time and stops when no partner is left: 1, 10, 0, 4 gives "
    // [1:10,0:4]", and a fifth number alone would be dropped.
    for (qsizetype i = 0; i + 1 < dimensions.size(); i += 2)
        pairs << QString::number(dimensions[i]) + QLatin1Char(':') +
                     QString::number(dimensions[i + 1]);
    return pairs.isEmpty() ? QString() : QStringLiteral(" [") + pairs.join(u',') + u']';
}

// Expects the name after NameOrNone, as FieldTypeDDL stores it. An empty text would not count as
// NONE here and would leave a CHARACTER SET without a name.
QString CharacterSetPart(const QString& characterSet) {
    return IsNone(characterSet) ? QString() : QStringLiteral(" CHARACTER SET ") + characterSet;
}

struct ColumnType {
    int type;
    int subType;
    int length;
    int precision;
    int scale;
    QString dimensions;
    int segmentLength;
    QString characterSet;

    // Type, sub-type, length, precision and scale, as the errors name a type.
    QString Numbers() const {
        return QStringList{QString::number(type), QString::number(subType), QString::number(length),
                           QString::number(precision), QString::number(scale)}
            .join(u',');
    }
};

QString IntegerTypeName(int type) {
    switch (type) {
    case 7:
        return QStringLiteral("SMALLINT");
    case 8:
        return QStringLiteral("INTEGER");
    default:
        return QStringLiteral("BIGINT");
    }
}

// "precision,scale)" of NUMERIC and DECIMAL; the catalogue keeps the scale negative.
QString DigitsText(const ColumnType& c) {
    constexpr int kMaxScale = 18; // the most digits an exact numeric holds
    // Tested before qAbs, so the sign can be dropped knowing the result is 0 to 18. Precision 9
    // with scale -2 gives "9,2)"; the opening parenthesis comes from the caller.
    if (c.scale < -kMaxScale || c.scale > kMaxScale)
        throw Exception(QStringLiteral("Escala de campo no válida (") + c.Numbers() + u')');
    return QString::number(c.precision) + QLatin1Char(',') + QString::number(qAbs(c.scale)) +
           QLatin1Char(')');
}

// The integer storages 7, 8 and 16: plain, NUMERIC or DECIMAL by sub-type.
QString ExactNumericText(const ColumnType& c) {
    // The type code gives the storage width, the sub-type how the number was declared. Type 8 with
    // sub-type 0 is INTEGER; with sub-type 1, precision 9 and scale -2 it is NUMERIC(9,2), and the
    // width no longer shows in the text.
    switch (c.subType) {
    case 0:
        return IntegerTypeName(c.type) + c.dimensions;
    case 1:
        return QStringLiteral("NUMERIC(") + DigitsText(c) + c.dimensions;
    case 2:
        return QStringLiteral("DECIMAL(") + DigitsText(c) + c.dimensions;
    default:
        throw Exception(QStringLiteral("UNKNOWN_FIELD_TYPE (") + c.Numbers() + u')');
    }
}

QString BlobText(const ColumnType& c) {
    int subType = c.subType;
    // Sub-types above 1 are written as 0 with a warning in the trace, so the resulting DDL differs
    // from the catalogue there. Negative sub-types pass through unchanged.
    if (subType > 1) {
        Trace(tlWarning, QStringLiteral("Changed subtype for blob from ") +
                             QString::number(subType) + QStringLiteral(" to 0."));
        subType = 0;
    }
    QString text = QStringLiteral("BLOB SUB_TYPE ") + QString::number(subType);
    // A length of 0 or less means no SEGMENT SIZE clause at all.
    if (c.segmentLength > 0)
        text += QStringLiteral(" SEGMENT SIZE ") + QString::number(c.segmentLength);
    return text + CharacterSetPart(c.characterSet);
}

// The array bounds follow the type name and its length, before any character set: VARCHAR(20)
// [1:5] CHARACTER SET followed by the name. Blobs take no bounds, so dimensions given for type 261
// are ignored.
QString TypeText(const ColumnType& c) {
    switch (c.type) {
    case 7:
    case 8:
    case 16:
        return ExactNumericText(c);
    case 9:
        throw Exception(QStringLiteral("QUAD_NOT_SUPPORTED"));
    case 10:
        return QStringLiteral("FLOAT") + c.dimensions;
    case 11:
        throw Exception(QStringLiteral("DFLOAT_NOT_SUPPORTED"));
    case 12:
        return QStringLiteral("DATE") + c.dimensions;
    case 13:
        return QStringLiteral("TIME") + c.dimensions;
    case 14:
        return QStringLiteral("CHAR(") + QString::number(c.length) + u')' + c.dimensions +
               CharacterSetPart(c.characterSet);
    case 23:
        return QStringLiteral("BOOLEAN") + c.dimensions;
    case 27:
        return QStringLiteral("DOUBLE PRECISION") + c.dimensions;
    case 35:
        return QStringLiteral("TIMESTAMP") + c.dimensions;
    case 37:
        return QStringLiteral("VARCHAR(") + QString::number(c.length) + u')' + c.dimensions +
               CharacterSetPart(c.characterSet);
    case 40:
        throw Exception(QStringLiteral("CSTRING_NOT_SUPPORTED"));
    case 261:
        return BlobText(c);
    default:
        throw Exception(QStringLiteral("Tipo de campo desconocido (") + c.Numbers() + u')');
    }
}

// Firebird 3 keeps a computed column's expression without its COMPUTED BY.
QString ComputedText(const QString& computedSource) {
    // The test uses a trimmed, upper-cased copy, but the source is returned as it came, so its
    // case and blanks survive.
    if (UpperCaseAscii(TrimText(computedSource)).startsWith(QLatin1String("COMPUTED")))
        return computedSource;
    return QStringLiteral("COMPUTED BY ") + computedSource;
}

} // namespace

QString QuoteName(const QString& name, bool upperCaseOnly) {
    const QString trimmed = TrimText(name);
    // An already quoted name must leave here, or its own quotes would be doubled below and become
    // part of the name.
    if (trimmed.isEmpty() || IsQuotedText(trimmed, kQuote))
        return trimmed;
    // For Codigo the flag decides: with upperCaseOnly false the result is CODIGO, with true the
    // small letters fail the test and the name is quoted as "Codigo". Pass true for names read
    // from the catalogue, where small letters are significant.
    if (IsUnquotedIdentifier(trimmed, upperCaseOnly))
        return UpperCaseAscii(trimmed);
    QString inner = trimmed;
    inner.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + inner + kQuote;
}

QString UnquoteName(const QString& name) {
    const QString trimmed = TrimText(name);
    if (IsQuotedText(trimmed, kQuote))
        return DequoteText(trimmed, TCharSet(kQuote));
    return UpperCaseAscii(trimmed);
}

QString FieldTypeDDL(int type, int subType, int length, int precision, int scale,
                     const QList<int>& dimensions, int segmentLength, const QString& characterSet,
                     const QString& collation, const QString& validationSource,
                     const QString& computedSource, const QString& defaultSource, bool notNull) {
    // Returns before TypeText runs, so a computed column of a type without DDL does not raise, and
    // its default, NOT NULL, check and collation are left out.
    if (!computedSource.isEmpty())
        return ComputedText(computedSource);
    // The values are matched to the fields of ColumnType by position; reordering that struct means
    // reordering this list, and the adjacent ints would be swapped without a compile error.
    const ColumnType column{type,          subType,
                            length,        precision,
                            scale,         DimensionText(dimensions),
                            segmentLength, NameOrNone(characterSet)};
    // Firebird takes DEFAULT right after the type, then NOT NULL, CHECK and COLLATE.
    QString text = TypeText(column);
    // The default and validation sources are appended as they are, so each must bring its own
    // keyword, such as DEFAULT or CHECK.
    if (!defaultSource.isEmpty())
        text += u' ' + defaultSource;
    if (notNull)
        text += QStringLiteral(" NOT NULL");
    if (!validationSource.isEmpty())
        text += u' ' + validationSource;
    const QString collationName = NameOrNone(collation);
    if (!IsNone(collationName))
        text += QStringLiteral(" COLLATE ") + collationName;
    return text;
}
