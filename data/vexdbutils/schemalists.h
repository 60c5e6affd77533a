#pragma once

class TIBDatabase;
class TStringList;

// Names of the user objects of a database, read from the catalogue into a list that is
// cleared first. Names come through QuoteName(name, true): a plain upper-case name as it
// is, any other in double quotes. Each runs one query on the database's default
// transaction; one inactive on entry is rolled back afterwards, also after an error, and
// one that had to be made for the call is freed. A missing database or list raises
// "WRONG_PARAMETER" before anything is cleared.

// User triggers (no CHECK_ ones) by name; pairs, when given, is made sorted and
// duplicate-ignoring and gets trigger=table lines.
void GetTriggerNames(TIBDatabase* database, TStringList* names, TStringList* pairs = nullptr);
// System or user tables, or (views true) system or user views, by name.
void GetTableNames(TIBDatabase* database, TStringList* names, bool systemTables, bool views);
// Standalone user procedures (packaged ones are left out), as the server returns them.
void GetProcedureNames(TIBDatabase* database, TStringList* names);
// User indices that back no constraint, by name.
void GetIndexNames(TIBDatabase* database, TStringList* names);
// Primary and foreign keys as table:constraint, by table and constraint name.
void GetConstraintNames(TIBDatabase* database, TStringList* names);
