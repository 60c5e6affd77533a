#pragma once

#include "data/vexdbutils/connection.h"
#include "fbaccess/transactionscope.h"

#include <optional>

// A query for reading the catalogue, obtained through CreateDBComponents on a database and
// a transaction (the database's default one when none is given). A transaction inactive on
// entry is started here and ended by Finish, or rolled back when the query is left by an
// error; one active on entry is left as it is. A transaction or database that
// CreateDBComponents had to make for the call is freed with it.
class CatalogueQuery {
public:
    CatalogueQuery(TIBDatabase* database, TIBTransaction* transaction);
    CatalogueQuery(const CatalogueQuery&) = delete;
    CatalogueQuery& operator=(const CatalogueQuery&) = delete;

    TIBQuery* Query() const { return query_.Query; }
    // Sets the text and prepares it.
    void Prepare(const QString& sql);
    // Frees the query, then commits or rolls back a transaction started here.
    void Finish(bool commit);

private:
    DBComponentsScope made_;                // what the call made; freed last
    std::optional<TransactionScope> scope_; // ends a transaction started here
    DBComponentsScope query_;               // the query only; freed first
};
