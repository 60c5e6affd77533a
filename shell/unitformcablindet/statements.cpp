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

// A parameter standing at index i: ":name", or ":" and a quoted name (the only form the
// server takes for "dataset.field"); its name comes without quotes.
struct ParamToken {
    int start = 0;
    int length = 0; // 0: no parameter stands there
    QString name;
};

ParamToken ParamAt(const QString& sql, int i) {
    if (sql.at(i) != u':' || i + 1 >= sql.size())
        return {};
    if (IsNameStart(sql.at(i + 1))) {
        const QString name = NameAt(sql, i + 1);
        return {i, int(name.size()) + 1, name};
    }
    if (sql.at(i + 1) != u'"')
        return {};
    const int close = int(sql.indexOf(u'"', i + 2));
    if (close <= i + 2)
        return {};
    return {i, close - i + 1, sql.mid(i + 2, close - i - 2)};
}

// The parameter an argument is made of, blanks and comments around it aside.
ParamToken PlainParam(const QString& argument) {
    const int start = SkipBlanksAndComments(argument, 0);
    if (start >= argument.size())
        return {};
    const ParamToken param = ParamAt(argument, start);
    if (param.length == 0 ||
        SkipBlanksAndComments(argument, start + param.length) < argument.size())
        return {};
    return param;
}

// Whether the text ends inside a "--" comment, which would swallow whatever follows it on
// the line.
bool EndsInLineComment(const QString& text) {
    int i = 0;
    while (i < text.size()) {
        int pos = i + 1;
        const int kind = SkipSQLQuoted(text, pos, sfAll);
        if (kind == skNone) {
            ++i;
            continue;
        }
        if (kind == skLineComment && pos > text.size() && !text.endsWith(u'\n'))
            return true;
        i = pos - 1;
    }
    return false;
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
        const ParamToken param = ParamAt(sql, i);
        if (param.length == 0)
            return 1;
        if (!names.contains(param.name, Qt::CaseInsensitive))
            names << param.name;
        return param.length;
    });
    return names;
}

QString PlainParamArgument(const QString& argument) {
    return PlainParam(argument).name;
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
        QString& argument = arguments[i];
        const ParamToken param = PlainParam(argument);
        if (param.length > 0) {
            names << param.name;
            if (i < procParams.size())
                argument.replace(param.start, param.length, u':' + procParams.at(i));
        }
        // What follows a "--" comment goes on the next line, out of the comment.
        if (EndsInLineComment(argument))
            argument += u'\n';
    }
    return sql.left(open + 1) + arguments.join(QStringLiteral(", ")) + sql.mid(close);
}
