/*
 * Runs stored procedures and draws generator values with short-lived statements inside a
 * TransactionScope. A procedure call first reads the declared inputs from the system tables,
 * builds a matching list of named parameters, binds the values by position and collects the
 * outputs. In both entry points the statements are destroyed before the transaction is committed,
 * and an exception skips the commit.
 */
#include "data/vexdbutils/proccalls.h"

#include "base/exception.h"
#include "base/trace.h"
#include "base/variants.h"
#include "base/vexutilsbase/texthelpers.h"
#include "data/vexdbutils/identifiers.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/transactionscope.h"

#include <QStringList>

#include <memory>

namespace {

// The inputs of a procedure in order, packaged procedures of the same name left out.
const char* const kInputsSQL =
    "select a.RDB$PARAMETER_NAME, b.RDB$FIELD_TYPE, b.RDB$FIELD_SUB_TYPE, "
    "a.RDB$DEFAULT_SOURCE as SOURCE1, b.RDB$DEFAULT_SOURCE as SOURCE2 "
    "from RDB$PROCEDURE_PARAMETERS a join RDB$FIELDS b on a.RDB$FIELD_SOURCE = "
    "b.RDB$FIELD_NAME and a.RDB$PARAMETER_TYPE = 0 and a.RDB$PROCEDURE_NAME = :procName "
    "and a.RDB$PACKAGE_NAME IS NULL order by a.RDB$PARAMETER_NUMBER ";

std::unique_ptr<TIBSQL> NewStatement(TIBTransaction* tr, const QString& sql) {
    auto query = std::make_unique<TIBSQL>();
    query->SetTransaction(tr);
    query->SQL()->SetText(sql);
    return query;
}

void ExecTraced(TIBSQL& query, const char* routine) {
    // The level is tested first so that the text is not built when it would not be traced.
    if (TraceEnabled(tlTrace))
        Trace(tlTrace,
              QString::fromUtf8(routine) + QStringLiteral(": ") + TrimText(query.SQL()->Text()));
    query.ExecQuery();
}

QVariantList ValueList(const QVariant& values) {
    // Tested before the clear check, so a list keeps its Null elements. To pass a single NULL the
    // caller has to wrap it in a list, because a bare Null means no inputs.
    if (VarIsArray(values))
        return values.toList();
    if (VarIsClear(values))
        return {};
    return {values};
}

// ":A, :B" of the inputs that the values fill: once the values are used up, the first
// input with a default ends the list.
QString InputList(TIBTransaction* tr, const QString& name, qsizetype valueCount) {
    auto query = NewStatement(tr, QString::fromLatin1(kInputsSQL));
    query->ParamByName(QStringLiteral("procName"))->SetAsString(UnquoteName(name));
    ExecTraced(*query, "ExecuteProcedure");
    QStringList inputs;
    for (; !query->GetEOF(); query->Next()) {
        // A default can be declared on the parameter itself (SOURCE1) or on the domain behind it
        // (SOURCE2).
        const bool hasDefault = !query->FieldByName(QStringLiteral("SOURCE1"))->GetIsNull() ||
                                !query->FieldByName(QStringLiteral("SOURCE2"))->GetIsNull();
        // With inputs A, B and C and two values, a default on C ends the list at ":A, :B". Without
        // that default C is added too, and the count of 3 fails the check below.
        if (inputs.size() >= valueCount && hasDefault)
            break;
        // The system tables may pad names with blanks, hence the trim.
        inputs << QLatin1Char(':') + TrimText(query->GetFields(0)->GetAsString());
    }
    // Also catches too many values, as the list cannot grow beyond the declared inputs.
    if (inputs.size() != valueCount)
        throw Exception(QString::fromUtf8("Número de parámetros de entrada está mal"));
    return inputs.join(QStringLiteral(", "));
}

QVariant OutputValues(const TIBSQL& query) {
    if (query.GetFieldCount() == 0)
        return Unassigned();
    QVariantList outputs;
    for (int i = 0; i < query.GetFieldCount(); ++i) {
        const TIBSQLVAR* output = query.GetFields(i);
        // The null test comes first so that a NULL blob gives Null and not a text.
        if (output->GetIsNull())
            outputs << Null();
        else if (output->GetSQLType() == SQL_BLOB)
            outputs << output->GetAsString();
        else
            outputs << output->GetAsVariant();
    }
    return outputs;
}

QVariant RunProcedure(TIBTransaction* tr, const QString& name, const QVariantList& values) {
    auto query = NewStatement(tr, QStringLiteral("execute procedure ") + QuoteName(name, false) +
                                      u' ' + InputList(tr, name, values.size()));
    query->Prepare();
    // Binding by index is right because InputList wrote the parameters in their declared order,
    // one for each value.
    for (int i = 0; i < values.size(); ++i)
        query->Params()->Vars(i)->SetAsVariant(values[i]);
    ExecTraced(*query, "ExecuteProcedure");
    return OutputValues(*query);
}

} // namespace

QVariant ExecuteProcedure(TIBTransaction* tr, const QString& name, const QVariant& values,
                          bool commitRetaining) {
    const QVariantList valueList = ValueList(values);
    TransactionScope scope(tr);
    const bool startedHere = scope.Started();
    const QVariant result = RunProcedure(tr, name, valueList);
    // A transaction started here is committed whatever commitRetaining says. In the caller's own
    // transaction the flag decides, and without it the work stays pending.
    if (startedHere)
        scope.Commit();
    else if (commitRetaining)
        tr->CommitRetaining();
    return result;
}

// GEN_ID adds 1 and gives the new value. Generators work outside transaction control, so a
// rollback does not give the number back. The table rdb$database holds one row, which makes the
// select draw once.
qint64 NextGeneratorValue(TIBTransaction* tr, const QString& generator) {
    TransactionScope scope(tr);
    qint64 value = 0;
    {
        auto query =
            NewStatement(tr, QStringLiteral("select GEN_ID(") + QuoteName(generator, false) +
                                 QStringLiteral(",1) as SECUENCIA from rdb$database "));
        ExecTraced(*query, "NextGeneratorValue");
        if (query->GetEOF())
            throw Exception(QStringLiteral("No se puede leer la secuencia ") + generator +
                            QLatin1Char('.'));
        value = query->FieldByName(QStringLiteral("SECUENCIA"))->GetAsInt64();
    }
    scope.Commit();
    return value;
}
