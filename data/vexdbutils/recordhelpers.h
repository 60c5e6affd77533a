#pragma once

#include <QString>

#include <functional>

class TDataSet;
class TIBCustomDataSet;

// Helpers over the current record of a dataset with a data dictionary (its DicInterno is
// a TDicInterno).

// The one-line description of the current record for titles and messages: the title (or
// the dictionary's Titulo), " - ", the visible key fields joined with "," and "-" the first
// RAZON_SOCIAL, NOMBRE or DESCRIPCION, then " (CONFIRMADO)" when CONFIRMADO is "S".
// Empty without a dictionary.
void RecordDescription(TIBCustomDataSet* dataSet, const QString& title, QString& text);

// Closes and reopens an active dataset with its controls disabled (enabled again however
// it ends); with keepPosition, returns to the record that was current, found by its DB
// key, else its primary-key fields, else all its fields.
void RefreshKeepingPosition(TDataSet* dataSet, bool keepPosition);

// Runs a change that may close and reopen the dataset (new filters, a new statement) with
// its controls disabled, then returns to the record that was current when the result still
// holds it, found as RefreshKeepingPosition finds it.
void KeepingPosition(TDataSet* dataSet, const std::function<void()>& change);

// The fields of a tree view over the dataset from its dictionary's TreeView text:
// "[PARENT]<sep>SECOND" (plainForm false), "FIRST\SECOND" or "FIRST" alone; a single
// character as the first part is a separator. True when exactly one key field qualifies
// (a hidden one only as the last key name).
bool GetTreeViewFields(TDataSet* dataSet, QString& keyField, QString& firstPart,
                       QString& secondPart, bool& plainForm, bool& keyVisible);
