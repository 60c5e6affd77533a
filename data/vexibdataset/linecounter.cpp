/*
 * Works out the next line counter of a dataset before an insert and leaves it as text in
 * campoIncValor. PrepareLineCounter tries the sources in order: the caller's handler, a generator,
 * a stored procedure, and last plain arithmetic on the counters of the current and previous rows.
 * The name in nombreGenerador belongs to the caller and serves as a cache between calls: "-" asks
 * for a search of the catalogue, while an empty or real name is taken as the answer already.
 */
#include "data/vexibdataset/linecounter.h"

#include "base/exception.h"
#include "base/variants.h"
#include "data/vexdbutils/identifiers.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexdbutils/startedcommit.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"

#include <QVariantList>

#include <memory>

namespace {

std::unique_ptr<TIBSQL> CounterStatement(TIBTransaction* tr, const QString& text) {
    auto sql = std::make_unique<TIBSQL>();
    sql->SetDatabase(tr->DefaultDatabase());
    sql->SetTransaction(tr);
    sql->SQL()->SetText(text);
    return sql;
}

// The counter field's value on the current record, 0 when null or there is none.
qint64 CurrentCounter(TDataSet* dataSet, const QString& campoInc) {
    TField* field = dataSet->FindField(campoInc);
    if (!field || dataSet->IsEmpty() || field->IsNull())
        return 0;
    return field->AsLargeInt();
}

// The counter of the row before the current one, read without moving the cursor.
qint64 PreviousCounter(TDataSet* dataSet, const QString& campoInc) {
    // Only a TIBCustomDataSet can read the previous row's value in place; with another dataset
    // class the previous counter counts as 0.
    auto* ib = qobject_cast<TIBCustomDataSet*>(dataSet);
    TField* field = dataSet->FindField(campoInc);
    if (!ib || !field)
        return 0;
    QVariant value;
    ib->GetPreviousRecordValue(field, value);
    return VarIsClear(value) ? 0 : VarToInt64(value);
}

QString FromGenerator(TIBTransaction* tr, const TLineCounterRequest& request,
                      QString& nombreGenerador, const QString& campoIncValor) {
    if (nombreGenerador == QLatin1String("-")) {
        nombreGenerador =
            FindCounterObject(tr, GeneratorCandidates(request.TableName, request.CampoInc), true);
        if (nombreGenerador.isEmpty())
            throw Exception(QStringLiteral("No se ha encontrado ningún generador para la tabla ") +
                            request.TableName + u'.');
    }
    // An empty name handed in by the caller is not searched again: the value passed in comes back
    // unchanged.
    if (nombreGenerador.isEmpty())
        return campoIncValor;
    return QString::number(NextCounterValue(tr, nombreGenerador));
}

// The procedure's inputs: the record's keys, the last one null unless inserting by hand.
QVariantList ProcedureInputs(TDataSet* dataSet, const TLineCounterRequest& request) {
    QVariantList values;
    for (int i = 0; i < request.Keys.size(); ++i) {
        TField* field = dataSet->FindField(request.Keys[i]);
        const bool last = i == request.Keys.size() - 1;
        // A key without a field goes in as null too, so the later inputs keep their positions.
        values << ((last && !request.InsercionManual) || !field ? Null() : field->Value());
    }
    return values;
}

} // namespace

QString CounterTableName(const QString& tableName) {
    // Quotes come off first so that the prefix and suffix tests see the bare name. Both tests may
    // apply to one name: VW_LINEAS_VW becomes LINEAS.
    QString t = UnquoteName(tableName);
    if (t.toUpper().startsWith(QLatin1String("VW_")))
        t = t.mid(3);
    if (t.toUpper().endsWith(QLatin1String("_VW")))
        t.chop(3);
    return t;
}

QStringList GeneratorCandidates(const QString& tableName, const QString& campoInc) {
    // The order runs from the most specific name to the plainest. For VW_LINEAS and NUM it gives
    // GEN_LINEAS_NUM, LINEAS_NUM, GEN_LINEAS, LINEAS. The count must stay at four, one for each of
    // :C0 to :C3 in FindCounterObject.
    const QString t = CounterTableName(tableName);
    const QString c = UnquoteName(campoInc);
    return {QStringLiteral("GEN_") + t + u'_' + c, t + u'_' + c, QStringLiteral("GEN_") + t, t};
}

QStringList ProcedureCandidates(const QString& tableName, const QString& campoInc) {
    // Three names match the parameters :C0 to :C2 of the procedure search.
    return GeneratorCandidates(tableName, campoInc).mid(0, 3);
}

qint64 CounterMidpoint(qint64 current, qint64 previous) {
    if (current == 0)
        current = 20000;
    const qint64 sum = current + previous;
    // This rounds the half down for negative sums too, where plain division would round towards
    // zero: -3 gives -2, not -1. An odd sum then picks the even one of low and low + 1, so 3 gives
    // 2 and 5 gives 2.
    const qint64 low = sum >= 0 ? sum / 2 : -((-sum + 1) / 2);
    if (sum % 2 == 0)
        return low;
    return low % 2 == 0 ? low : low + 1;
}

QString FindCounterObject(TIBTransaction* tr, const QStringList& candidates, bool generators) {
    const QString text = generators
                             ? QStringLiteral("select RDB$GENERATOR_NAME from RDB$GENERATORS where "
                                              "RDB$GENERATOR_NAME in (:C0, :C1, :C2, :C3)")
                             : QStringLiteral("select RDB$PROCEDURE_NAME from RDB$PROCEDURES where "
                                              "RDB$PROCEDURE_NAME in (:C0, :C1, :C2) and "
                                              "RDB$PACKAGE_NAME is null");
    QStringList found;
    RunCommittingStarted(tr, [&] {
        // The statement lives inside the lambda, so it is destroyed before RunCommittingStarted
        // goes on after the call.
        auto sql = CounterStatement(tr, text);
        for (int i = 0; i < candidates.size(); ++i)
            sql->ParamByName(QStringLiteral("C") + QString::number(i))->SetAsString(candidates[i]);
        for (sql->ExecQuery(); !sql->Eof(); sql->Next())
            found << sql->Fields(0)->AsString().trimmed();
    });
    // The catalogue returns its rows in no set order, so the candidate list decides which name
    // wins. The names read were trimmed because the system tables pad them with blanks.
    for (const QString& name : candidates)
        if (found.contains(name))
            return name;
    return QString();
}

qint64 NextCounterValue(TIBTransaction* tr, const QString& generator) {
    qint64 value = 0;
    RunCommittingStarted(tr, [&] {
        // A generator name cannot be a statement parameter, so it is quoted into the text.
        // RDB$DATABASE has exactly one row, which makes gen_id step once; the step is not undone
        // by a rollback, so gaps in the numbers are normal.
        auto sql =
            CounterStatement(tr, QStringLiteral("select gen_id(") + QuoteName(generator, true) +
                                     QStringLiteral(", 1) from rdb$database"));
        sql->ExecQuery();
        value = sql->Fields(0)->AsInt64();
    });
    return value;
}

QString CounterFromRules(TDataSet* dataSet, const TLineCounterRequest& request) {
    const qint64 current = CurrentCounter(dataSet, request.CampoInc);
    if (request.OrdenadoPorUsuario && !request.TableName.isEmpty() && !request.Keys.isEmpty() &&
        request.Keys.last().compare(request.CampoInc, Qt::CaseInsensitive) == 0)
        return QStringLiteral("lastVal:") + QString::number(current);
    // With current 20000 and previous 10000, a manual insertion gives 15000 and an ordinary one
    // 30000. On an empty dataset the ordinary result is 10000.
    if (request.InsercionManual)
        return QString::number(
            CounterMidpoint(current, PreviousCounter(dataSet, request.CampoInc)));
    return QString::number(current + 10000);
}

void PrepareLineCounter(TDataSet* dataSet, TIBTransaction* tr, const TLineCounterRequest& request,
                        QString& nombreGenerador, QString& campoIncValor) {
    if (request.CampoInc.isEmpty())
        return;
    if (request.OnGetGenerador) {
        int value = 0;
        request.OnGetGenerador(request.CampoInc, value);
        campoIncValor = QString::number(value);
        return;
    }
    if (request.IncGenerador) {
        if (tr)
            campoIncValor = FromGenerator(tr, request, nombreGenerador, campoIncValor);
        return;
    }
    // An empty search result is stored as well, so later calls go straight to the rules.
    if (nombreGenerador == QLatin1String("-"))
        nombreGenerador =
            request.Keys.isEmpty() || !tr
                ? QString()
                : FindCounterObject(tr, ProcedureCandidates(request.TableName, request.CampoInc),
                                    false);
    if (!nombreGenerador.isEmpty() && tr) {
        const QVariant outputs =
            ExecuteProcedure(tr, nombreGenerador, ProcedureInputs(dataSet, request), false);
        const QVariantList list = outputs.toList();
        // A procedure that returns no output falls through to the rules below.
        if (!list.isEmpty()) {
            campoIncValor = QString::number(VarToInt64(list.first()));
            return;
        }
    }
    campoIncValor = CounterFromRules(dataSet, request);
}
