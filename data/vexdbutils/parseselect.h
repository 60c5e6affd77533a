#pragma once

#include "data/vexdbdic.h"

#include <QObject>

class TSelectLexer;
class TSelectParser;

// Maps the columns of a dataset's SELECT (a TIBCustomDataSet or a TIBSQL) to their origin:
// one descriptor per selected column (its output name the alias, else the column, made
// unique), per table of the FROM list and, when asked, per procedure parameter. The
// analysis reads the catalogue through the dataset's transaction, which must be active
// ("ParseSelect: La transacción de aIBCustomDataset no está asignada o no está abierta").
// False, with the lists empty, for a text that is not a SELECT and when the analysis fails;
// a failure is traced and recorded through RegistraDepuracion in that transaction. One
// lexer and one parser serve the whole process, one call at a time.
bool ParseSelect(QObject* dataSet, TVexorFieldDescList* selectedFields,
                 TVexorTableDescList* selectedTables, TVexorFieldDescList* procParams);

// The shared analyser objects; null before the first analysis.
const TSelectLexer* ParseSelectLexer();
const TSelectParser* ParseSelectParser();
