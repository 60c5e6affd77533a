#pragma once

#include <QString>

class TIBTransaction;

// SQL facts drawn from the primary and foreign keys in the catalogue. Both routines read
// on the caller's transaction: one inactive on entry is started for the read and rolled
// back afterwards, also when the read fails; one active on entry stays as it was.

// Completes the look-up settings of a dictionary field. OjearCampo becomes the first key
// column of the look-up table not excluded; a table written "TABLE:v1;v2" fixes its first
// key columns to those values (they go to OjearDatos and OjearExcluir, which must be empty:
// otherwise one tlError line is traced and the rest is skipped). A look-up SELECT naming
// its first column gives that column instead; "*" gives none.
void ResolveOjearCampo(TIBTransaction* tr, QString& ojearTabla, QString& ojearSQL,
                       QString& ojearDatos, QString& ojearExcluir, QString& ojearCampo);

// What BuildMaxCounterSQL needs; pass by name, as in {.detailTable = ..., .counter = ...}.
struct TMaxCounterArgs {
    QString detailTable = {};
    QString detailField = {};
    QString masterTable = {}; // empty: the master comes from the detail field's foreign key
    QString keyText = {};     // a SELECT whose WHERE holds the master's other key values
    QString counter = {};     // "NRO", or "NRO|KEYCOLUMN" to name the key column the field fills
};

// "select max(<counter>) from <master> where <key conditions>": the highest counter within
// the current master record; empty when no master table or no condition is found.
QString BuildMaxCounterSQL(TIBTransaction* tr, const TMaxCounterArgs& args);
