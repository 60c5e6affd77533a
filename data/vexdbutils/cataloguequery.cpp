/*
 * Puts a catalogue query, its transaction and any connection object made for it under one owner,
 * leaving those the caller passed in alone.
 */
#include "data/vexdbutils/cataloguequery.h"

CatalogueQuery::CatalogueQuery(TIBDatabase* database, TIBTransaction* transaction) {
    // Noted beforehand: CreateDBComponents fills in null pointers, after which made and given
    // objects look alike.
    const bool makesDatabase = !database;
    const bool makesTransaction = !transaction;
    CreateDBComponents(QString(), QString(), QString(), QString(), database, transaction,
                       query_.Query, false, true, false);
    if (makesDatabase)
        made_.Database = database;
    if (makesTransaction)
        made_.Transaction = transaction;
    scope_.emplace(transaction);
}

void CatalogueQuery::Prepare(const QString& sql) {
    query_.Query->SQL()->SetText(sql);
    query_.Query->Prepare();
}

void CatalogueQuery::Finish(bool commit) {
    FreeDBComponent(query_.Query);
    if (commit)
        scope_->Commit();
    else
        scope_->Rollback();
}
