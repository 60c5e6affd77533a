#include "data/vexdbutils/dsutils.h"

#include "base/asciicase.h"
#include "base/stringlist.h"
#include "base/vexutilsbase/system.h"
#include "base/vexutilsbase/texthelpers.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexdbutils/dicloader.h"
#include "data/vexdbutils/dictionarycache.h"
#include "data/vexdbutils/identifiers.h"
#include "data/vexdbutils/metadata.h"
#include "data/vexdbutils/startedcommit.h"
#include "data/vexibdataset/dataset.h"
#include "data/vexibquery.h"
#include "fbaccess/IBSQL.h"

#include <memory>

namespace {

const QString kError = QStringLiteral("CrearDatasetDeSQL error interno: error en los parámetros.");

bool IsStatementWord(const QString& word) {
    static const QStringList words = {"WITH", "SELECT", "EXECUTE", "UPDATE", "INSERT", "DELETE"};
    return words.contains(word);
}

struct Request {
    QString sql;
    int editFlags = 0;
    QString table;
    QStringList columns; // what the update and refresh statements may name
    std::shared_ptr<const TIBFBTable> metadata;
};

// The description of a table or procedure; a window opened again on the same table does not
// read the catalogue again while the connection keeps the description.
std::shared_ptr<const TIBFBTable> Description(TIBDatabase* db, const QString& name) {
    DictionaryCache& cache = DictionaryCache::Of(db);
    if (auto kept = cache.TakeTable(name))
        return kept;
    const DictionaryCache::Stamp readAt = cache.Now();
    auto read = std::make_shared<const TIBFBTable>(db, name);
    cache.KeepTable(name, readAt, read);
    return read;
}

// A bare table or procedure name (possibly followed by more text) becomes its statement.
void ResolveName(Request& r, TIBDatabase* db) {
    QString rest = r.sql;
    QString word;
    GetNextWord(rest, word, TCharSet(QStringLiteral(" \t\r\n")));
    const QString upper = UpperCaseAscii(word);
    if (IsStatementWord(upper))
        return;
    // A quoted name keeps its case: "hd_lower" is not HD_LOWER.
    if (!word.startsWith(u'"'))
        word = upper;
    r.metadata = Description(db, word);
    if (r.metadata->TabOProc == 1) {
        r.sql = QStringLiteral("select * from ") + r.sql;
        r.table = word;
    } else if (r.metadata->TabOProc == 2) {
        r.editFlags = 0;
        if (rest.trimmed().isEmpty())
            r.sql = r.metadata->ProcedureCallSQLText();
        else if (r.metadata->Selectable())
            r.sql = QStringLiteral("select * from ") + r.sql;
        else
            r.sql = QStringLiteral("execute procedure ") + r.sql;
    } else {
        r.metadata.reset();
    }
}

// The columns the dictionary's analysis found; for a statement it cannot read (WITH), the
// columns the prepared statement gives.
QStringList SourceColumns(TVexIBDataSet* ds) {
    QStringList names;
    const auto* dic = static_cast<TDicInterno*>(ds->DicInterno());
    for (int i = 0; i < dic->SelectedFieldCount(); ++i)
        names << dic->GetSelectedField(i)->ColumnName;
    if (!names.isEmpty())
        return names;
    TIBSQLDA* columns = ds->QSelect()->Current();
    for (int i = 0; columns && i < columns->Count(); ++i)
        names << columns->Vars(i)->Name();
    return names;
}

// Whether the statement's table is a procedure, by its description, which is kept for the
// editing statements.
bool SelectsFromProcedure(TIBDatabase* db, Request& r) {
    if (r.table.isEmpty())
        return false;
    if (!r.metadata)
        r.metadata = Description(db, r.table);
    return r.metadata->TabOProc == 2;
}

// The editable dataset, prepared and with its dictionary; null when the statement is
// not a plain SELECT of one table.
TVexIBDataSet* EditableDataSet(QObject* owner, TIBTransaction* tr, Request& r) {
    auto ds = std::make_unique<TVexIBDataSet>(owner);
    ds->SelectSQL()->SetText(r.sql);
    ds->SetTransaction(tr);
    ds->Prepare();
    LeeDicInterno(ds.get(), false);
    // The dictionary gives the stored name (hd_lower for "hd_lower"); the metadata reader
    // and the generated statements want it as SQL writes it.
    r.table = QuoteName(GetDataSetTableName(ds.get()), true);
    const auto* dic = static_cast<TDicInterno*>(ds->DicInterno());
    if (ds->GetStatementType() != sstSelect || dic->SelectedTableCount() >= 2 ||
        SelectsFromProcedure(tr->DefaultDatabase(), r))
        return nullptr;
    r.columns = SourceColumns(ds.get());
    ds->UnPrepare();
    return ds.release();
}

struct EditTexts {
    QString insert;
    QString erase;
    QString modify;
    QString refresh;
};

void SetEditingStatements(TVexIBDataSet* ds, TIBTransaction* tr, Request& r,
                          const EditTexts& texts) {
    if (!r.metadata && !r.table.isEmpty())
        r.metadata = Description(tr->DefaultDatabase(), r.table);
    if (r.metadata && r.metadata->TabOProc == 0)
        r.metadata.reset();
    const bool needsTable = ((r.editFlags & edInsert) && texts.insert.isEmpty()) ||
                            ((r.editFlags & edModify) && texts.modify.isEmpty()) ||
                            ((r.editFlags & edDelete) && texts.erase.isEmpty()) ||
                            texts.refresh.isEmpty();
    if (!r.metadata && needsTable)
        throw Exception(QStringLiteral("CrearDatasetDeSQL(") + r.sql +
                        QStringLiteral("): no se puede averiguar el nombre de la tabla de "
                                       "modificación."));
    const QStringList& filter = r.columns;
    const auto pick = [](const QString& given, const std::function<QString()>& generate) {
        return given.isEmpty() ? generate() : given;
    };
    // The generated insert writes every column the window shows; one with a database default
    // is left out while the new record leaves it empty, so the default applies.
    if ((r.editFlags & edInsert) && texts.insert.isEmpty()) {
        ds->InsertSQL()->SetText(r.metadata->InsertRowSQLText(&filter));
        ds->SetColumnasConDefecto(r.metadata->DefaultedFields(&filter));
    } else if (r.editFlags & edInsert) {
        ds->InsertSQL()->SetText(texts.insert);
    }
    if (r.editFlags & edModify)
        ds->ModifySQL()->SetText(
            pick(texts.modify, [&] { return r.metadata->UpdateSQLText(&filter); }));
    if (r.editFlags & edDelete)
        ds->DeleteSQL()->SetText(pick(texts.erase, [&] { return r.metadata->DeleteSQLText(); }));
    ds->RefreshSQL()->SetText(
        pick(texts.refresh, [&] { return r.metadata->RefreshSQLText(&filter); }));
}

// "DSet" + table + the first number from 1 that no dataset of the owner bears.
QString DataSetName(QObject* owner, const QString& table) {
    const QString base = QStringLiteral("DSet") + table;
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!FindComponentByName(owner, name, &TDataSet::staticMetaObject))
            return name;
    }
}

} // namespace

TIBCustomDataSet* CrearDatasetDeSQL(QObject* owner, TIBTransaction* tr, const QString& sql,
                                    int editFlags, const QString& name, const QString& insertSQL,
                                    const QString& deleteSQL, const QString& modifySQL,
                                    const QString& refreshSQL) {
    Request r;
    r.sql = sql.trimmed();
    r.editFlags = editFlags;
    if (r.sql.isEmpty() || !tr || !tr->DefaultDatabase())
        throw Exception(kError);
    TIBCustomDataSet* result = nullptr;
    RunCommittingStarted(tr, [&] {
        ResolveName(r, tr->DefaultDatabase());
        if (r.editFlags != 0)
            if (TVexIBDataSet* ds = EditableDataSet(owner, tr, r)) {
                std::unique_ptr<TVexIBDataSet> guard(ds);
                SetEditingStatements(ds, tr, r, {insertSQL, deleteSQL, modifySQL, refreshSQL});
                result = guard.release();
            }
        if (!result) {
            auto* query = new TVexIBQuery(owner);
            query->SQL()->SetText(r.sql);
            query->SetTransaction(tr);
            result = query;
        }
        result->setObjectName(name.isEmpty() ? DataSetName(owner, r.table) : name);
    });
    return result;
}
