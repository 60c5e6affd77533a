/*
 * Rewrites SQL statements by plain text search and joining; nothing is parsed and no state is
 * kept. For an exclusion, each value becomes a literal in ExclusionValueText, ExclusionCondition
 * joins the pairs, and AddConditionToSelect places the result before the ORDER BY. For a
 * descending order, DescendingOrderList builds the list that ReplaceOrderBy puts at the end.
 * ReducedInsertSQL builds its insert from column lists alone.
 */
#include "data/vexibtablesql.h"

#include "base/datetime.h"
#include "data/vexdbutils/identifiers.h"

qsizetype FindKeyword(const QString& select, QLatin1StringView keyword) {
    return select.indexOf(keyword, 0, Qt::CaseInsensitive);
}

QString OrderByTail(const QString& select) {
    const qsizetype at = FindKeyword(select, QLatin1StringView("ORDER BY"));
    if (at < 0)
        return QString();
    // The 9 is the eight characters of "ORDER BY" plus the one after them.
    QString tail = select.mid(at + 9);
    while (!tail.isEmpty() && tail.back().isSpace())
        tail.chop(1);
    return tail;
}

QString ExclusionValueText(const QString& value, TExclusionKind kind) {
    if (kind == TExclusionKind::Number) {
        QString number = value.trimmed();
        // "1,5" becomes 1.5 and is written bare; "1.234,5" becomes "1.234.5", which does not read
        // as a number, so the original text goes out quoted.
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        number.toDouble(&ok);
        if (ok && !number.isEmpty())
            return number;
    } else if (kind == TExclusionKind::Date) {
        TDateTime date = 0;
        if (TryStrToDate(value, &date))
            return QLatin1Char('\'') + FormatDateTime(QStringLiteral("yyyy-mm-dd"), date) +
                   QLatin1Char('\'');
    }
    return SQLLiteral(value);
}

QString ExclusionCondition(const QList<TExclusion>& exclusions) {
    QStringList parts;
    for (const TExclusion& e : exclusions)
        parts << e.name + QLatin1Char('=') + ExclusionValueText(e.value, e.kind);
    return parts.join(QLatin1String(" AND "));
}

QString AddConditionToSelect(const QString& select, const QString& condition) {
    const qsizetype order = FindKeyword(select, QLatin1StringView(" ORDER BY "));
    const QString head = order < 0 ? select : select.left(order);
    const QString tail = order < 0 ? QString() : select.mid(order);
    // Only the part before the ORDER BY is searched, so both pieces can be joined again around the
    // new condition.
    const qsizetype where = FindKeyword(head, QLatin1StringView(" WHERE "));
    if (where < 0)
        return head + QLatin1String(" where ") + condition + tail;
    // The 7 is the length of " WHERE ". The parentheses matter because AND binds tighter than OR:
    // "A=1 or B=2" with "C=3" must become "(A=1 or B=2) and C=3".
    const QString own = head.mid(where + 7);
    return head.left(where) + QLatin1String(" where (") + own + QLatin1String(") and ") +
           condition + tail;
}

QString DescendingOrderList(const QStringList& indexFields, const QStringList& formattedFields,
                            const QStringList& descFields) {
    QStringList list;
    // The two lists are parallel: the plain name is looked up in descFields, the formatted one is
    // written. The shorter list sets the end.
    for (qsizetype i = 0; i < indexFields.size() && i < formattedFields.size(); ++i)
        list << (descFields.contains(indexFields[i]) ? formattedFields[i] + QLatin1String(" DESC")
                                                     : formattedFields[i]);
    return list.join(QLatin1String(", "));
}

QString ReplaceOrderBy(const QString& select, const QString& orderList) {
    const qsizetype order = FindKeyword(select, QLatin1StringView(" ORDER BY "));
    const QString head = order < 0 ? select : select.left(order);
    return head + QLatin1String(" ORDER BY ") + orderList;
}

QString SQLLiteral(const QString& text) {
    QString doubled = text;
    // O'Neil becomes 'O''Neil'.
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString ReducedInsertSQL(const QString& tableName, const QStringList& columns,
                         const QList<QPair<QString, QString>>& constants) {
    // Names and values grow together, so their positions match. Constants enter the text as they
    // are and must already be SQL literals: column A with constant (B, 'x') gives names (A,B) and
    // values (:A,'x').
    QStringList names, values;
    for (const QString& column : columns) {
        names << QuoteName(column, true);
        values << QLatin1Char(':') + column;
    }
    for (const auto& constant : constants) {
        names << QuoteName(constant.first, true);
        values << constant.second;
    }
    return QLatin1String("insert into ") + QuoteName(tableName, true) + QLatin1String(" (") +
           names.join(QLatin1Char(',')) + QLatin1String(") values (") +
           values.join(QLatin1Char(',')) + QLatin1Char(')');
}
