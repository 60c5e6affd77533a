#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

class TDataSet;
class TIBTransaction;

// Supplies the next line counter of a dataset: the handler sets aValor.
using TGetGeneradorEvent = std::function<void(const QString& aCampo, int& aValor)>;
Q_DECLARE_METATYPE(TGetGeneradorEvent)

// What the framework's datasets share to prepare the line counter before an insert.

// The table name without a leading "VW_" or a trailing "_VW" (compared upper-case).
QString CounterTableName(const QString& tableName);
// The generator names tried for a table's counter, in the order they are tried:
// GEN_T_C, T_C, GEN_T, T (T from CounterTableName, in its stored form).
QStringList GeneratorCandidates(const QString& tableName, const QString& campoInc);
// The procedure names tried: the first three generator candidates.
QStringList ProcedureCandidates(const QString& tableName, const QString& campoInc);
// The counter between two rows: the integer nearest to the mean, a half going to the even
// neighbour; a current counter of 0 counts as 20000.
qint64 CounterMidpoint(qint64 current, qint64 previous);

// The first candidate, in candidate order, that the catalogue holds; empty when none.
// generators False looks among the stored procedures.
QString FindCounterObject(TIBTransaction* tr, const QStringList& candidates, bool generators);
// The next value of the generator (its name quoted when its stored form needs it).
qint64 NextCounterValue(TIBTransaction* tr, const QString& generator);

// The settings of one preparation; NombreGenerador is "-" until searched, empty when
// nothing was found.
struct TLineCounterRequest {
    QString TableName;
    QString CampoInc;
    bool IncGenerador = false;
    bool InsercionManual = false;
    bool OrdenadoPorUsuario = false;
    QStringList Keys;
    TGetGeneradorEvent OnGetGenerador;
};

// The counter when no generator or procedure gives one, from the current record's counter C
// (0 when null or none): "lastVal:" + C while the user's sort ends on the counter field,
// the midpoint with the previous row's counter under InsercionManual, else C + 10000.
QString CounterFromRules(TDataSet* dataSet, const TLineCounterRequest& request);

// Prepares the value of the next line counter of the dataset (before the insert, on its
// current record) into campoIncValor, searching the generator or procedure when
// nombreGenerador is "-". Raises "No se ha encontrado ningún generador para la tabla X."
// when a generator is asked for and none exists. Nothing happens without CampoInc.
void PrepareLineCounter(TDataSet* dataSet, TIBTransaction* tr, const TLineCounterRequest& request,
                        QString& nombreGenerador, QString& campoIncValor);
