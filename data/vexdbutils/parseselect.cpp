/*
 * Turns the SELECT of a dataset into lists of column, table and parameter descriptors by running
 * its text through one lexer and one parser shared by the process. The entry point empties the
 * caller's lists, takes the shared lock, fetches the text and insists on an active transaction
 * before parsing. The tree belongs to the parser and refers to user data on the stack, so its
 * entries are copied out before a guard resets the parser. The dataset's own columns are then
 * compared with the copies, and gaps are traced. A standard exception during the analysis becomes
 * a false result with empty lists.
 */
#include "data/vexdbutils/parseselect.h"

#include "base/asciicase.h"
#include "base/trace.h"
#include "data/parserselect.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexdbutils/registry.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace {

// The process's analyser: created on first use, freed at program end.
struct SharedAnalyser {
    // Held by ParseSelect until it returns. A QMutex made this way is not recursive, so calling
    // ParseSelect again from inside the analysis would block the thread.
    QMutex lock;
    // Declared before the parser so that it is destroyed after it: the parser was given a raw
    // pointer to the lexer.
    std::unique_ptr<TSelectLexer> lexer;
    std::unique_ptr<TSelectParser> parser;
};

SharedAnalyser& Analyser() {
    static SharedAnalyser analyser;
    return analyser;
}

// Parses the text with the shared objects; the tree lives until the next Reset.
TSelectExpr* Parse(SharedAnalyser& a, TSelectParserUserData* userData, const QString& sql) {
    // The lexer has to exist first, because both the parser's constructor and its Reset receive
    // its pointer.
    if (!a.lexer)
        a.lexer = std::make_unique<TSelectLexer>();
    if (!a.parser)
        a.parser =
            std::make_unique<TSelectParser>(userData, sql, a.lexer.get(), SelectKeywordTable());
    else
        a.parser->Reset(userData, sql, a.lexer.get());
    a.parser->yyparse();
    return a.parser->Result();
}

// The tree refers to the call's user data: it goes before the user data does.
class TreeRelease {
public:
    explicit TreeRelease(SharedAnalyser& a) : a_(a) {}
    // Runs on normal and exceptional exits alike. The parser is null only when creating the lexer
    // or the parser itself threw.
    ~TreeRelease() {
        if (a_.parser)
            a_.parser->Reset(nullptr, QString(), a_.lexer.get());
    }
    TreeRelease(const TreeRelease&) = delete;
    TreeRelease& operator=(const TreeRelease&) = delete;

private:
    SharedAnalyser& a_;
};

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The alias, else the column; followed by 1, 2 ... while another entry has that
// name.
QString UniqueOutputName(const TVexorFieldDesc& desc, const TVexorFieldDescList& taken) {
    // A third ID after ID and ID1 first becomes ID1, collides again and ends as ID2. The number
    // goes after the base and not after the last candidate, so ID12 does not arise here.
    const QString base = desc.ColumnAlias.isEmpty() ? desc.ColumnName : desc.ColumnAlias;
    QString candidate = base;
    int n = 0;
    for (int i = 0; i < taken.Count(); ++i)
        if (SameName(taken[i]->OutputName, candidate)) {
            candidate = base + QString::number(++n);
            i = -1; // compare the new candidate with every entry again
        }
    return candidate;
}

// The names of the columns the dataset delivers (calculated fields aside).
QStringList DataSetColumns(QObject* dataSet) {
    QStringList names;
    if (auto* ds = qobject_cast<TIBCustomDataSet*>(dataSet)) {
        for (TField* field : ds->Fields())
            if (!field->Calculated())
                names << field->FieldName();
    } else if (auto* sql = qobject_cast<TIBSQL*>(dataSet)) {
        // An unprepared statement yields an empty list, so the column check passes without a
        // trace.
        if (sql->Prepared())
            for (int i = 0; i < sql->GetFieldCount(); ++i)
                names << sql->Fields(i)->Name();
    }
    return names;
}

// By the column, else by the alias (an expression has only that).
bool Matches(const QString& column, const TVexorFieldDesc& desc) {
    const QString quoted = QLatin1Char('"') + column + QLatin1Char('"');
    // A prefix is enough for the column, so a dataset name ID1 matches the entry ID, while an
    // alias must be equal. The empty test is needed because every string starts with the empty
    // string. The quoted form covers entries that keep their double quotes.
    const bool byColumn = !desc.ColumnName.isEmpty() &&
                          (column.startsWith(desc.ColumnName) || quoted == desc.ColumnName);
    return byColumn || column == desc.ColumnAlias || quoted == desc.ColumnAlias;
}

// A column without an entry is only traced; the analysis still succeeds.
void CheckColumns(QObject* dataSet, const TVexorFieldDescList& fields, const QString& sql) {
    for (const QString& column : DataSetColumns(dataSet)) {
        bool found = false;
        for (int i = 0; i < fields.Count() && !found; ++i)
            found = Matches(column, *fields[i]);
        if (!found)
            Trace(tlError, QStringLiteral("ParseSelect: Falta la entrada correspondiente para el "
                                          "campo ") +
                               column + QStringLiteral(" en el sql '") + sql + QStringLiteral("'"));
    }
}

void Analyse(QObject* dataSet, TIBTransaction* tr, const QString& sql, TVexorFieldDescList& fields,
             TVexorTableDescList& tables, TVexorFieldDescList* params) {
    SharedAnalyser& a = Analyser();
    TSelectParserUserData userData;
    userData.Query()->SetDatabase(tr->DefaultDatabase());
    userData.Query()->SetTransaction(tr);
    // Declared after userData so that it is destroyed before it, and before the parse so that a
    // parse that throws is cleaned up too.
    TreeRelease release(a);
    TSelectExpr* root = Parse(a, &userData, sql);
    for (int i = 0; i < root->SelectedFieldCount(); ++i) {
        auto* desc = new TVexorFieldDesc(*root->GetSelectedField(i));
        // The name is chosen before the entry is added, while the list holds just the earlier
        // entries it must differ from.
        desc->OutputName = UniqueOutputName(*desc, fields);
        fields.Add(desc);
    }
    for (int i = 0; i < root->SelectedTableCount(); ++i)
        tables.Add(new TVexorTableDesc(*root->GetSelectedTable(i)));
    if (params)
        for (int i = 0; i < root->ProcParamCount(); ++i)
            params->Add(new TVexorFieldDesc(*root->GetProcParam(i)));
    CheckColumns(dataSet, fields, sql);
}

// After a failure the lists hold whatever was copied before the exception, which shows how far the
// analysis got.
void TraceEntries(const TVexorFieldDescList& fields, const TVexorTableDescList& tables,
                  const TVexorFieldDescList* params) {
    for (int i = 0; i < fields.Count(); ++i) {
        const TVexorFieldDesc& f = *fields[i];
        Trace(tlTrace, QStringLiteral("Campo %1: %2(%3).%4 as %5")
                           .arg(i)
                           .arg(f.CorrelationName, f.TableName, f.ColumnName, f.ColumnAlias));
    }
    for (int i = 0; i < tables.Count(); ++i) {
        const TVexorTableDesc& t = *tables[i];
        Trace(tlTrace,
              QStringLiteral("Tabla %1: %2(%3)").arg(i).arg(t.CorrelationName, t.TableName));
    }
    for (int i = 0; params && i < params->Count(); ++i) {
        const TVexorFieldDesc& p = *(*params)[i];
        Trace(tlTrace, QStringLiteral("Parametro %1: %2 para proc. %3(%4).")
                           .arg(i)
                           .arg(p.ColumnName, p.CorrelationName, p.TableName));
    }
}

// The message and the statement, in pieces of 255 characters, into the debug
// record.
void RecordFailure(const QString& message, const QString& sql, TIBTransaction* tr) {
    try {
        RegistraDepuracion(QStringLiteral("EXCEPCION ParseSelect mensaje"), message.left(255), tr);
        // The label is the 1-based position of the piece: 600 characters give records 1, 256 and
        // 511, the last with 90 characters.
        for (qsizetype pos = 0; pos < sql.size(); pos += 255)
            RegistraDepuracion(QStringLiteral("EXCEPCION ParseSelect sql (%1)").arg(pos + 1),
                               sql.mid(pos, 255), tr);
    } catch (const std::exception&) {
        // The failure was traced; a debug record that cannot be written changes
        // nothing.
    }
}

} // namespace

bool ParseSelect(QObject* dataSet, TVexorFieldDescList* selectedFields,
                 TVexorTableDescList* selectedTables, TVexorFieldDescList* procParams) {
    if (!selectedFields || !selectedTables)
        return false;
    // Emptied before the remaining checks, so that a later false result or exception cannot leave
    // entries of an earlier call.
    selectedFields->Clear();
    selectedTables->Clear();
    if (procParams)
        procParams->Clear();
    // A null dataset also ends here, since qobject_cast of null gives null.
    if (!qobject_cast<TIBCustomDataSet*>(dataSet) && !qobject_cast<TIBSQL*>(dataSet))
        return false;

    QMutexLocker locker(&Analyser().lock);
    const QString sql = GetSelectSQL(dataSet);
    // Only the first word decides: "  select a" passes, while a statement that opens with WITH or
    // a comment is refused.
    if (UpperCaseAscii(sql.trimmed().left(6)) != QLatin1String("SELECT"))
        return false;
    Trace(tlTrace, QStringLiteral("ParseSelect(") + sql + QLatin1Char(')'));
    TIBTransaction* tr = GetDataSetTransaction(dataSet);
    // Thrown outside the try block, so this reaches the caller as an exception and not as false.
    if (!tr || !tr->InTransaction())
        throw Exception(QStringLiteral("ParseSelect: La transacción de aIBCustomDataset no "
                                       "está asignada o no está abierta"));
    try {
        Analyse(dataSet, tr, sql, *selectedFields, *selectedTables, procParams);
    } catch (const std::exception& e) {
        Trace(tlError, MessageOf(e));
        Trace(tlInfo, sql);
        // Must come before the lists are cleared, or there would be no entries to trace.
        TraceEntries(*selectedFields, *selectedTables, procParams);
        selectedFields->Clear();
        selectedTables->Clear();
        if (procParams)
            procParams->Clear();
        // The debug record is written in the same transaction, so it is attempted only while that
        // is still active.
        if (tr->InTransaction())
            RecordFailure(MessageOf(e), sql, tr);
        return false;
    }
    Trace(tlTrace, QStringLiteral("SelectParser success: ") + sql);
    return true;
}

// The shared analyser keeps ownership. Once made, neither object is replaced, so the pointer stays
// the same for later calls.
const TSelectLexer* ParseSelectLexer() {
    return Analyser().lexer.get();
}

const TSelectParser* ParseSelectParser() {
    return Analyser().parser.get();
}
