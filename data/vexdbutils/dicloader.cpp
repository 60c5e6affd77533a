#include "data/vexdbutils/dicloader.h"

#include "base/stringlist.h"
#include "base/trace.h"
#include "base/vexutils/sqlscan.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexdbutils/parseselect.h"
#include "data/vexdbutils/startedcommit.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"

namespace {

// What the main object of a dataset is.
enum class MainKind { Undetermined, Procedure, Table };

const char* const kKindSQL = "select 1 as tabTipo from rdb$relations where "
                             "rdb$relation_name = :nombreTabla union "
                             "select 0 as tabTipo from rdb$procedures where "
                             "rdb$procedure_name = :nombreTabla ";

const char* const kPrimaryKeySQL =
    "select a.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS a join "
    "RDB$RELATION_CONSTRAINTS b on "
    "a.RDB$INDEX_NAME = b.RDB$INDEX_NAME where b.RDB$CONSTRAINT_TYPE = "
    "'PRIMARY KEY' and "
    "b.RDB$RELATION_NAME = :nombreTabla order by a.RDB$FIELD_POSITION ";

bool IsLoadable(QObject* dataSet) {
    return qobject_cast<TIBCustomDataSet*>(dataSet) || qobject_cast<TIBSQL*>(dataSet) ||
           qobject_cast<TVexMemoryTable*>(dataSet);
}

// The text of a query or dataset that names a procedure to execute: its
// upper-cased name.
QString ExecutedProcedure(QObject* dataSet) {
    QString text;
    if (auto* query = qobject_cast<TIBQuery*>(dataSet))
        text = query->SQL()->Text();
    else if (auto* ds = qobject_cast<TIBDataSet*>(dataSet))
        text = ds->SelectSQL()->Text();
    TStringList words;
    QString rest;
    TokenizeStr(text.trimmed(), QStringLiteral("\"0: \t\n\r\""), true, false, 3, words, 0, 0,
                QString(), false, rest);
    if (words.Count() == 3 && words[0] == QLatin1String("EXECUTE") &&
        words[1] == QLatin1String("PROCEDURE"))
        return words[2];
    return QString();
}

// Statements of one load, on the dataset's transaction.
class LoaderStatement {
public:
    explicit LoaderStatement(TIBTransaction* tr) {
        sql_.GoToFirstRecordOnExecute = true;
        sql_.SetDatabase(tr->DefaultDatabase());
        sql_.SetTransaction(tr);
    }
    TIBSQL& Run(const char* text, const QString& table) {
        sql_.Close();
        sql_.SQL()->SetText(QString::fromLatin1(text));
        sql_.ParamByName(QStringLiteral("nombreTabla"))->SetAsString(table);
        sql_.ExecQuery();
        return sql_;
    }

private:
    TIBSQL sql_;
};

MainKind KindOf(LoaderStatement& statement, const QString& table) {
    TIBSQL& sql = statement.Run(kKindSQL, table);
    if (sql.Eof())
        return MainKind::Undetermined;
    return sql.Fields(0)->AsLong() == 1 ? MainKind::Table : MainKind::Procedure;
}

void ReadPrimaryKey(LoaderStatement& statement, const QString& table, TStringList* keyFields) {
    TIBSQL& sql = statement.Run(kPrimaryKeySQL, table);
    keyFields->Clear();
    for (; !sql.Eof(); sql.Next())
        keyFields->Add(sql.Fields(0)->AsString().trimmed());
}

} // namespace

void LeeDicInt(QObject* dataSet, TDicInterno* dic, bool allColumns, TStringList* keyFields) {
    Trace(tlTrace, QStringLiteral("LeeDicInt..."));
    if (!IsLoadable(dataSet) || !dic) {
        Trace(tlTrace, QStringLiteral("...LeeDicInt (ibDSet no es de tipo correcto o no se ha "
                                      "asignado dicInterno)"));
        return;
    }
    QString mainTable;
    if (auto* table = qobject_cast<TVexMemoryTable*>(dataSet)) {
        mainTable = table->TableName();
        allColumns = true;
    } else {
        ParseSelect(dataSet, &dic->SelectedFields(), &dic->SelectedTables(), &dic->ProcParams());
        if (dic->SelectedFieldCount() == 0)
            allColumns = true;
        mainTable = GetDataSetTableName(dataSet);
    }
    if (mainTable.isEmpty() && allColumns)
        mainTable = ExecutedProcedure(dataSet);

    TIBTransaction* tr = GetDataSetTransaction(dataSet);
    if (!tr) {
        Trace(tlTrace, QStringLiteral("...LeeDicInt"));
        return;
    }
    RunCommittingStarted(tr, [&] {
        LoaderStatement statement(tr);
        // Without the framework's catalogue only the kind of the main object is read.
        MainKind kind = MainKind::Undetermined;
        if (!mainTable.isEmpty())
            kind = KindOf(statement, mainTable);
        if (keyFields && kind == MainKind::Table)
            ReadPrimaryKey(statement, mainTable, keyFields);
    });
    dic->CheckAdvertencias();
    Trace(tlTrace, QStringLiteral("...LeeDicInt"));
}

void LeeDicInterno(TIBCustomDataSet* dataSet, bool reload) {
    Trace(tlTrace, QStringLiteral("LeeDicInterno..."));
    auto* dic = qobject_cast<TDicInterno*>(dataSet->DicInterno());
    if (dic) {
        dic->Reset();
    } else {
        dic = new TDicInterno;
        dataSet->SetDicInterno(dic);
    }
    LeeDicInt(dataSet, dic, reload, dataSet->PrimaryKeyFields());
    Trace(tlTrace, QStringLiteral("...LeeDicInterno"));
}
