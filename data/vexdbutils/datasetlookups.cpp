/*
 * Finds the SELECT text, transaction, main table and key columns of a dataset whose class the
 * caller need not know. Most answers come from published properties looked up by name, with
 * shortcuts for the Firebird classes. The lookups build on each other: IsPrimaryKeyField needs
 * GetDataSetTableName, which falls back on GetSelectSQL and TableNameFromSQL when neither a
 * property nor the dictionary names a table. Only the primary key question runs a query.
 */
#include "data/vexdbutils/datasetlookups.h"

#include "base/properties.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "base/vexutils/sqlscan.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/cataloguequery.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TField.h"

namespace {

QString ClassNameOf(const QObject* object) {
    return QString::fromLatin1(object->metaObject()->className());
}

// Whether the component publishes a property of that name whose type is a class.
bool HasClassProp(const QObject* object, const QString& name) {
    // The readable test comes first, so a property that was not found counts as absent. Plain
    // values such as a string named SQL fail the type test.
    const QMetaProperty prop = FindPublishedProp(object, name);
    return prop.isReadable() && prop.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

// An object of another class, or none, gives an empty text, which callers treat as no statement.
QString StringListText(const QObject* object, const QString& name) {
    const auto* lines = qobject_cast<const TStringList*>(GetObjectProp(object, name));
    return lines ? lines->Text() : QString();
}

// Empty when the dataset is not a Firebird one, has no dictionary, or its analysis found no table,
// so the caller can go on to the next source.
QString FirstSelectedTable(const QObject* dataSet) {
    const auto* ibDataSet = qobject_cast<const TIBCustomDataSet*>(dataSet);
    const auto* dictionary =
        ibDataSet ? qobject_cast<const TDicInterno*>(ibDataSet->DicInterno()) : nullptr;
    if (!dictionary || dictionary->SelectedTableCount() == 0)
        return QString();
    return dictionary->GetSelectedTable(0)->TableName;
}

// The token after the first FROM at depth 0 that has one after it; a derived table, whose
// "(" follows, has no name.
QString TokenAfterOuterFrom(const TStringList& tokens) {
    // Depth keeps inner FROMs out: in SELECT (SELECT X FROM A) FROM B the first FROM is met at
    // depth 1 and skipped, and the second gives B. The same holds for EXTRACT(YEAR FROM D).
    int depth = 0;
    for (int i = 0; i + 1 < tokens.Count(); ++i) {
        const QString& token = tokens[i];
        if (token == QLatin1String("("))
            ++depth;
        else if (token == QLatin1String(")"))
            --depth;
        else if (depth == 0 && token == QLatin1String("FROM"))
            return tokens[i + 1] == QLatin1String("(") ? QString() : tokens[i + 1];
    }
    return QString();
}

// A key over several columns has one index segment for each, so filtering on the column as well
// gives a row for any member of the key, not just the first.
const QString kPrimaryKeyColumnSQL = QStringLiteral(
    "SELECT I.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS C INNER JOIN RDB$INDEX_SEGMENTS I "
    "ON I.RDB$INDEX_NAME=C.RDB$INDEX_NAME WHERE C.RDB$RELATION_NAME=:tableName AND "
    "I.RDB$FIELD_NAME=:fieldName AND C.RDB$CONSTRAINT_TYPE='PRIMARY KEY'");

} // namespace

QString GetSelectSQL(const QObject* dataSet) {
    if (!dataSet)
        return QString();
    QString sql;
    if (HasClassProp(dataSet, QStringLiteral("SQL")))
        sql = StringListText(dataSet, QStringLiteral("SQL"));
    else if (HasClassProp(dataSet, QStringLiteral("SelectSQL")))
        sql = StringListText(dataSet, QStringLiteral("SelectSQL"));
    // An empty list and a missing property end in the same warning; a null dataset has returned
    // before this.
    if (sql.isEmpty())
        Trace(tlWarning,
              QStringLiteral("GetSelectSQL: No se puede leer la instrucción para el dataset ") +
                  dataSet->objectName() + QStringLiteral(" de tipo ") + ClassNameOf(dataSet) +
                  QStringLiteral("."));
    return sql;
}

TIBTransaction* GetDataSetTransaction(const QObject* dataSet) {
    // The Firebird datasets publish theirs as Transaction; no look-up by name for them.
    if (const auto* ib = qobject_cast<const TIBCustomDataSet*>(dataSet))
        return ib->Transaction();
    QObject* object = nullptr;
    if (HasClassProp(dataSet, QStringLiteral("Transaction")))
        object = GetObjectProp(dataSet, QStringLiteral("Transaction"));
    else if (HasClassProp(dataSet, QStringLiteral("IBTransaction")))
        object = GetObjectProp(dataSet, QStringLiteral("IBTransaction"));
    // The cast turns both a missing object and one of another class into null.
    return qobject_cast<TIBTransaction*>(object);
}

QString TableNameFromSQL(const QString& sql) {
    static const QString blanksAndParens = QStringLiteral("\"0: =\t\n\r\";\"1:()\"");
    TStringList tokens;
    QString rest;
    // Empty tokens are dropped: two blanks in a row, or a line break and an indent, would
    // leave one between FROM and the name.
    TokenizeStr(sql, blanksAndParens, true, true, -1, tokens, sfString | sfQuotedIdent,
                sfBlockComment | sfLineComment, QString(), false, rest);
    QString table;
    // An UPDATE or DELETE stops here with an empty name, even when it contains a FROM.
    if (tokens.Count() > 0 &&
        (tokens[0] == QLatin1String("WITH") || tokens[0] == QLatin1String("SELECT")))
        table = TokenAfterOuterFrom(tokens);
    // The level is tested first so that the message, which holds the whole statement, is not built
    // for nothing.
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("Tablename is '") + table + QStringLiteral("' for sql '") +
                           sql + QStringLiteral("'"));
    return table;
}

// Sources are tried from the most direct to the least, and the SQL text is parsed only when the
// others are empty. A memory table stops at its TableName.
QString GetDataSetTableName(const QObject* dataSet) {
    if (!qobject_cast<const TDataSet*>(dataSet) && !qobject_cast<const TIBSQL*>(dataSet))
        return QString();
    QString table = GetStrProp(dataSet, QStringLiteral("TableName"));
    if (table.isEmpty() && !qobject_cast<const TVexMemoryTable*>(dataSet)) {
        table = FirstSelectedTable(dataSet);
        if (table.isEmpty()) {
            const QString sql = GetSelectSQL(dataSet);
            if (!sql.isEmpty())
                table = TableNameFromSQL(sql);
        }
    }
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("Tablename for dataset ") + dataSet->objectName() +
                           QStringLiteral(" (") + ClassNameOf(dataSet) + QStringLiteral("): ") +
                           table + QStringLiteral("."));
    return table;
}

bool IsPrimaryKeyField(const TField* field) {
    if (!field || !field->DataSet())
        return false;
    const QString table = GetDataSetTableName(field->DataSet());
    const auto* dataSet = qobject_cast<const TIBCustomDataSet*>(field->DataSet());
    // The cast gives null for a dataset that is not a Firebird one, which has no catalogue to ask.
    if (table.isEmpty() || field->FieldName().isEmpty() || !dataSet)
        return false;
    // Without a transaction there is no database to ask.
    TIBTransaction* transaction = dataSet->Transaction();
    if (!transaction || !transaction->DefaultDatabase())
        return false;
    CatalogueQuery catalogue(transaction->DefaultDatabase(), transaction);
    catalogue.Prepare(kPrimaryKeyColumnSQL);
    TIBQuery* query = catalogue.Query();
    // Both names are bound as they stand, so they match only when spelled as the catalogue stores
    // them, case included.
    query->ParamByName(QStringLiteral("tableName"))->SetAsString(table);
    query->ParamByName(QStringLiteral("fieldName"))->SetAsString(field->FieldName());
    query->Open();
    // The answer must be read before Close, while the cursor still tells whether a row came.
    const bool found = !query->Eof();
    query->Close();
    catalogue.Finish(true);
    return found;
}
