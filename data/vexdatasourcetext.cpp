/*
 * Plain text conversions between the filter notation, the select's columns and the values given to
 * new records. They keep no state and touch no dataset, so each result depends on the arguments
 * alone. The data source calls them while storing a line, applying it and setting field defaults.
 */
#include "data/vexdatasourcetext.h"

#include <QRegularExpression>

QString InternalColumnName(const TVexorFieldDescList& selectedFields, const QString& fieldName) {
    for (int i = 0; i < selectedFields.Count(); ++i) {
        const TVexorFieldDesc* desc = selectedFields[i];
        if (desc->OutputName.compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        // A select item without a column name, such as an expression, has nothing to be qualified
        // with. Otherwise output name NOMBRE on column NOM with correlation C gives "C.NOM".
        if (desc->ColumnName.isEmpty())
            return fieldName;
        const QString table =
            desc->CorrelationName.isEmpty() ? desc->TableName : desc->CorrelationName;
        return table.isEmpty() ? desc->ColumnName : table + u'.' + desc->ColumnName;
    }
    return fieldName;
}

QString PlainFilterText(const QString& condition) {
    static const QRegularExpression notLike(QStringLiteral("NOT LIKE"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression like(QStringLiteral("LIKE"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString text = condition;
    // "NOT LIKE" must go first, or the second replacement would turn it into "NOT =". For example
    // "NOM LIKE '%ANA%'" ends as "NOM = '*ANA*'".
    text.replace(notLike, QStringLiteral("<>"));
    text.replace(like, QStringLiteral("="));
    text.replace(QStringLiteral("%'"), QStringLiteral("*'"));
    text.replace(QStringLiteral("'%"), QStringLiteral("'*"));
    return text;
}

namespace {

// Operators of the filter notation, anywhere in the value.
bool HoldsOperator(const QString& value) {
    static const QString kOperators = QStringLiteral(".<>&|?,*") + QChar(0x00BF); // ¿
    for (const QChar c : value)
        if (kOperators.contains(c))
            return true;
    // The search starts at the second character because a leading "=" just means equality; "=A=B"
    // does count as holding an operator.
    return value.indexOf(u'=', 1) > 0;
}

const QString kLiteralPairMark = QStringLiteral("==");

bool RunsAsProcedure(const QString& value) {
    return value.startsWith(QLatin1String("A:"), Qt::CaseInsensitive) ||
           value.startsWith(QLatin1String("P:"), Qt::CaseInsensitive);
}

} // namespace

QString FilterDefaultValue(const QString& condition, bool codigo) {
    QString value = codigo ? condition.toUpper() : condition;
    // For a code field "=ab1" becomes "=AB1", holds no operator and gives "AB1"; "A*" gives
    // nothing, since a pattern is not one value.
    if (HoldsOperator(value))
        return {};
    if (value.startsWith(u'='))
        value.remove(0, 1);
    // Tested after the "=" is gone, so "=''" and "=P:X" are caught as well as their bare forms.
    if (value == QLatin1String("''") || value.startsWith(u' ') || RunsAsProcedure(value))
        return {};
    return value;
}

QString LiteralDefaultValue(const QString& value) {
    // Operator characters are not looked at here: a literal "A*" is a real value and becomes the
    // default as it stands.
    return RunsAsProcedure(value) ? QString() : value;
}

QString LiteralPairValue(const QString& value) {
    return kLiteralPairMark + value;
}

bool ReadLiteralPairValue(const QString& pairValue, QString& value) {
    // When the mark is absent the output argument is left untouched. "==A*" gives "A*".
    if (!pairValue.startsWith(kLiteralPairMark))
        return false;
    value = pairValue.mid(kLiteralPairMark.size());
    return true;
}

QString UserOrderBy(const QList<QPair<QString, bool>>& entries) {
    QStringList items;
    // Entries (C.NOM, true) and (C.FECHA, false) give "C.NOM,C.FECHA DESC"; an empty list gives an
    // empty text, which the caller reads as no user sort.
    for (const auto& [column, ascending] : entries)
        items << (ascending ? column : column + QStringLiteral(" DESC"));
    return items.join(u',');
}
