#include "shell/unitformcablindet/statements.h"

#include "base/vexutils/sqlscan.h"

namespace {

bool IsNameStart(QChar c) {
    return c.isLetter() || c == u'_';
}

bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The 0-based index of the first character after blanks and comments from index i.
int SkipBlanksAndComments(const QString& sql, int i) {
    while (i < sql.size()) {
        if (sql.at(i).isSpace()) {
            ++i;
            continue;
        }
        int pos = i + 1;
        if (SkipSQLQuoted(sql, pos, sfBlockComment | sfLineComment) == skNone)
            break;
        i = pos - 1;
    }
    return i;
}

// The name starting at index i (letters, digits, "_", "$", and "." between two names).
QString NameAt(const QString& sql, int i) {
    int end = i;
    while (end < sql.size()) {
        if (IsNameChar(sql.at(end)))
            ++end;
        else if (sql.at(end) == u'.' && end + 1 < sql.size() && IsNameStart(sql.at(end + 1)))
            ++end;
        else
            break;
    }
    return sql.mid(i, end - i);
}

// Visits the characters outside quoted texts, quoted names and comments: visit(i) answers
// how many characters to move on (at least 1), or 0 to stop.
template <class Visit> void ScanOutsideQuotes(const QString& sql, Visit visit) {
    int i = 0;
    while (i < sql.size()) {
        int pos = i + 1;
        if (SkipSQLQuoted(sql, pos, sfAll) != skNone) {
            i = pos - 1;
            continue;
        }
        const int step = visit(i);
        if (step == 0)
            return;
        i += step;
    }
}

// The 0-based index just after the word FROM outside quotes and comments; -1 when none.
int AfterFrom(const QString& sql) {
    int after = -1;
    ScanOutsideQuotes(sql, [&](int i) {
        if (!IsNameStart(sql.at(i)) || (i > 0 && IsNameChar(sql.at(i - 1))))
            return 1;
        const QString word = NameAt(sql, i);
        if (word.compare(QLatin1String("FROM"), Qt::CaseInsensitive) != 0)
            return int(word.size());
        after = i + int(word.size());
        return 0;
    });
    return after;
}

} // namespace

bool StatementReadsRows(const QString& sql) {
    const int start = SkipBlanksAndComments(sql, 0);
    int end = start;
    while (end < sql.size() && sql.at(end).isLetter())
        ++end;
    const QString word = sql.mid(start, end - start).toUpper();
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH");
}

QStringList StatementParamNames(const QString& sql) {
    QStringList names;
    ScanOutsideQuotes(sql, [&](int i) {
        if (sql.at(i) != u':' || i + 1 >= sql.size() || !IsNameStart(sql.at(i + 1)))
            return 1;
        const QString name = NameAt(sql, i + 1);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
        return int(name.size()) + 1;
    });
    return names;
}

QString PlainParamArgument(const QString& argument) {
    const QString text = argument.trimmed();
    if (text.size() < 2 || text.at(0) != u':' || !IsNameStart(text.at(1)))
        return {};
    const QString name = NameAt(text, 1);
    return name.size() == text.size() - 1 ? name : QString();
}

QStringList SplitArguments(const QString& list) {
    QStringList arguments;
    int depth = 0;
    int start = 0;
    ScanOutsideQuotes(list, [&](int i) {
        const QChar c = list.at(i);
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u',' && depth == 0) {
            arguments << list.mid(start, i - start).trimmed();
            start = i + 1;
        }
        return 1;
    });
    arguments << list.mid(start).trimmed();
    return arguments;
}

QString RewriteProcedureCall(const QString& sql, const QString& procedure,
                             const QStringList& procParams, QStringList& names) {
    const int from = AfterFrom(sql);
    if (from < 0)
        return sql;
    const int at = SkipBlanksAndComments(sql, from);
    QString name = sql.mid(at, procedure.size());
    if (name.compare(procedure, Qt::CaseInsensitive) != 0) {
        // A quoted name stands with its quotes.
        name = sql.mid(at, procedure.size() + 2);
        if (name.compare(u'"' + procedure + u'"', Qt::CaseInsensitive) != 0)
            return sql;
    }
    const int open = SkipBlanksAndComments(sql, at + int(name.size()));
    if (open >= sql.size() || sql.at(open) != u'(')
        return sql;
    const int close = FindMatchingBracket(sql, open + 1, false, sfAll) - 1;
    QStringList arguments = SplitArguments(sql.mid(open + 1, close - open - 1));
    for (int i = 0; i < arguments.size(); ++i) {
        const QString param = PlainParamArgument(arguments.at(i));
        if (param.isEmpty())
            continue;
        names << param;
        arguments[i] = u':' + (i < procParams.size() ? procParams.at(i) : param);
    }
    return sql.left(open + 1) + arguments.join(QStringLiteral(", ")) + sql.mid(close);
}
