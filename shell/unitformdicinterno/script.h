#pragma once

#include <QString>

class TDataSet;

// The statements that write a dictionary's texts and settings back into another database,
// one row at a time. Every value goes between apostrophes with its own apostrophes doubled.

// The current row of Z_DIC_TABLAS: its description and its tree, split and filter settings.
void ScriptTabla(TDataSet* tabla, QString& script);
// The current row of Z_DIC_CAMPOS: label, look-up, position, help, flags and description.
void ScriptCampo(TDataSet* campo, QString& script);
// The script's end.
void ScriptFin(QString& script);
