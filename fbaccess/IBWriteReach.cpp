#include "fbaccess/IBWriteReach.h"

#include "fbaccess/IBSQL.h"

#include <functional>

namespace {

// Every object and the relations, views, procedures, functions and packages it refers to
// (a domain or a sequence shared leads nowhere); a packaged routine's rows stand for code not
// followed.
const char* const kReferencesSQL =
    "select RDB$DEPENDENT_NAME, RDB$DEPENDED_ON_NAME, RDB$PACKAGE_NAME from RDB$DEPENDENCIES "
    "where RDB$DEPENDED_ON_TYPE in (0, 1, 5, 15, 18, 19)";
const char* const kTriggersSQL =
    "select RDB$RELATION_NAME, RDB$TRIGGER_NAME from RDB$TRIGGERS where RDB$RELATION_NAME is "
    "not null and coalesce(RDB$SYSTEM_FLAG, 0) = 0";
// A key's update or delete rule that writes the referencing relation.
const char* const kCascadesSQL =
    "select P.RDB$RELATION_NAME, D.RDB$RELATION_NAME from RDB$REF_CONSTRAINTS K join "
    "RDB$RELATION_CONSTRAINTS D on D.RDB$CONSTRAINT_NAME = K.RDB$CONSTRAINT_NAME join "
    "RDB$RELATION_CONSTRAINTS P on P.RDB$CONSTRAINT_NAME = K.RDB$CONST_NAME_UQ where "
    "K.RDB$UPDATE_RULE in ('CASCADE', 'SET NULL', 'SET DEFAULT') or K.RDB$DELETE_RULE in "
    "('CASCADE', 'SET NULL', 'SET DEFAULT')";
// Routines whose writes the references don't show: a dynamic statement ("EXECUTE STATEMENT",
// however spaced), external code, or no source to tell.
const char* const kOpaqueSQL =
    "select RDB$PROCEDURE_NAME from RDB$PROCEDURES where RDB$PROCEDURE_SOURCE is null or "
    "RDB$PROCEDURE_SOURCE containing 'STATEMENT' union all select RDB$TRIGGER_NAME from "
    "RDB$TRIGGERS where RDB$RELATION_NAME is not null and coalesce(RDB$SYSTEM_FLAG, 0) = 0 and "
    "(RDB$TRIGGER_SOURCE is null or RDB$TRIGGER_SOURCE containing 'STATEMENT') union all "
    "select RDB$FUNCTION_NAME from RDB$FUNCTIONS where RDB$ENGINE_NAME is not null or "
    "RDB$FUNCTION_SOURCE containing 'STATEMENT' or (RDB$FUNCTION_SOURCE is null and "
    "RDB$MODULE_NAME is null)";

// Runs the select and hands each row to the routine.
void ForEachRow(TIBTransaction* transaction, const char* sql,
                const std::function<void(const TIBSQLDA&)>& row) {
    TIBSQL statement(nullptr);
    statement.SetDatabase(transaction->DefaultDatabase());
    statement.SetTransaction(transaction);
    statement.GoToFirstRecordOnExecute = false;
    statement.SQL()->SetText(QString::fromLatin1(sql));
    statement.ExecQuery();
    while (const TIBSQLDA* r = statement.Next())
        row(*r);
    statement.Close();
}

QString Name(const TIBSQLDA& row, int column) {
    return row.Vars(column)->AsString().trimmed();
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

// The index of the first character from at that is no blank and in no comment.
qsizetype SkipBlank(const QByteArray& text, qsizetype at) {
    while (at < text.size()) {
        if (IsBlank(text[at])) {
            ++at;
        } else if (text.mid(at, 2) == "--") {
            at = text.indexOf('\n', at);
            if (at < 0)
                return text.size();
        } else if (text.mid(at, 2) == "/*") {
            at = text.indexOf("*/", at + 2);
            if (at < 0)
                return text.size();
            at += 2;
        } else {
            break;
        }
    }
    return at;
}

// The word or name from at, moving at past it: a quoted one as it stands, any other
// upper-cased; empty when there is none.
QString NextName(const QByteArray& text, qsizetype& at) {
    at = SkipBlank(text, at);
    if (at < text.size() && text[at] == '"') {
        QByteArray name;
        for (++at; at < text.size(); ++at) {
            if (text[at] != '"') {
                name += text[at];
            } else if (at + 1 < text.size() && text[at + 1] == '"') {
                name += '"';
                ++at;
            } else {
                ++at;
                return QString::fromUtf8(name);
            }
        }
        return {};
    }
    const qsizetype start = at;
    while (at < text.size() && IsNameChar(text[at]))
        ++at;
    return QString::fromLatin1(text.mid(start, at - start)).toUpper();
}

// The index of the next name from at, past literals, comments, parameters' colons and
// punctuation.
qsizetype SkipToName(const QByteArray& text, qsizetype at) {
    for (at = SkipBlank(text, at); at < text.size(); at = SkipBlank(text, at)) {
        const char c = text[at];
        if (c == '"' || (IsNameChar(c) && !(c >= '0' && c <= '9')))
            return at;
        if (c >= '0' && c <= '9') {
            while (at < text.size() && IsNameChar(text[at]))
                ++at;
            continue;
        }
        if (c == '\'') {
            do {
                at = text.indexOf('\'', at + 1);
                if (at < 0)
                    return text.size();
                ++at;
            } while (at < text.size() && text[at] == '\'');
        } else {
            ++at;
        }
    }
    return at;
}

} // namespace

QStringList WrittenObjects(const QByteArray& text) {
    qsizetype at = 0;
    const auto next = [&] { return NextName(text, at); };
    const QString first = next();
    bool known = false;
    if (first == QLatin1String("INSERT") || first == QLatin1String("MERGE")) {
        known = next() == QLatin1String("INTO");
    } else if (first == QLatin1String("DELETE")) {
        known = next() == QLatin1String("FROM");
    } else if (first == QLatin1String("EXECUTE")) {
        known = next() == QLatin1String("PROCEDURE");
    } else if (first == QLatin1String("UPDATE")) {
        qsizetype peek = at;
        const bool quoted = text.mid(SkipBlank(text, at), 1) == "\"";
        if (!quoted && NextName(text, peek) == QLatin1String("OR")) { // UPDATE OR INSERT INTO
            at = peek;
            known = next() == QLatin1String("INSERT") && next() == QLatin1String("INTO");
        } else {
            known = true;
        }
    }
    if (!known)
        return {};
    QStringList names;
    for (QString name = next(); !name.isEmpty(); name = next()) {
        if (names.isEmpty() && text.mid(SkipBlank(text, at), 1) == ".")
            return {}; // a packaged routine
        names << name;
        at = SkipToName(text, at);
    }
    return names;
}

IBWriteGraph IBWriteGraph::Read(TIBTransaction* transaction) {
    IBWriteGraph graph;
    ForEachRow(transaction, kReferencesSQL, [&](const TIBSQLDA& row) {
        if (row.Vars(2)->IsNull())
            graph.refersTo[Name(row, 0)] << Name(row, 1);
        else
            graph.opaque << Name(row, 0);
    });
    ForEachRow(transaction, kTriggersSQL,
               [&](const TIBSQLDA& row) { graph.triggersOf[Name(row, 0)] << Name(row, 1); });
    ForEachRow(transaction, kCascadesSQL,
               [&](const TIBSQLDA& row) { graph.cascadesTo[Name(row, 0)] << Name(row, 1); });
    ForEachRow(transaction, kOpaqueSQL, [&](const TIBSQLDA& row) { graph.opaque << Name(row, 0); });
    return graph;
}

IBWriteReach::IBWriteReach(const IBWriteGraph& graph, const QStringList& relations,
                           const QStringList& procedures) {
    // What the watched procedures read is watched too.
    QSet<QString> watched(relations.cbegin(), relations.cend());
    QStringList pending = procedures;
    while (!pending.isEmpty()) {
        const QString object = pending.takeLast();
        if (watched.contains(object))
            continue;
        watched << object;
        if (graph.opaque.contains(object)) {
            everything_ = true; // reads what nobody can tell
            return;
        }
        pending << graph.refersTo.value(object);
    }
    // Whatever refers to a watched or opaque object, relations whose triggers do, and
    // relations that cascade into one, may change it.
    QHash<QString, QStringList> reachedFrom;
    for (auto it = graph.refersTo.cbegin(); it != graph.refersTo.cend(); ++it)
        for (const QString& target : it.value())
            reachedFrom[target] << it.key();
    for (auto it = graph.triggersOf.cbegin(); it != graph.triggersOf.cend(); ++it)
        for (const QString& trigger : it.value())
            reachedFrom[trigger] << it.key();
    for (auto it = graph.cascadesTo.cbegin(); it != graph.cascadesTo.cend(); ++it)
        for (const QString& child : it.value())
            reachedFrom[child] << it.key();
    pending = QStringList(watched.cbegin(), watched.cend());
    pending << QStringList(graph.opaque.cbegin(), graph.opaque.cend());
    while (!pending.isEmpty()) {
        const QString object = pending.takeLast();
        if (reaching_.contains(object))
            continue;
        reaching_ << object;
        pending << reachedFrom.value(object);
    }
}

bool IBWriteReach::MayChange(const QStringList& written) const {
    if (everything_ || written.isEmpty())
        return true;
    for (const QString& name : written)
        if (reaching_.contains(name))
            return true;
    return false;
}
