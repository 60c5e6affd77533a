#pragma once

#include "fbaccess/IBTableSQL.h"

#include <vector>

class TIBDatabase;

// What the table dataset reads of a table from the Firebird catalogue, each through a
// private statement on the database's internal transaction (started when needed and
// committed again, also when the reading fails).

// The table's columns in position order.
std::vector<TIBTableFieldDef> ReadTableFieldDefs(TIBDatabase* database, const QString& tableName);
// The table's indexes, segments in position order.
std::vector<TIBTableIndex> ReadTableIndexes(TIBDatabase* database, const QString& tableName);

struct TIBTableRelation {
    bool found = false;
    bool system = false; // RDB$SYSTEM_FLAG not 0
    int dbKeyLength = 0; // 8 for a table, 8 × tables for a view
};
TIBTableRelation ReadTableRelation(TIBDatabase* database, const QString& tableName);
