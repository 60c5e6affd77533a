/*
 * Runs the SQL text of an extra menu entry on a dataset's current record and turns the outcome
 * into text for the user. TMenuAdicional holds the parts of one entry and passes them to its
 * handler, and EjecutarMenuAdicional does the database work: prepare, bind, then open or execute.
 * The statement runs in the dataset's own transaction, and no commit is made here.
 */
#include "shell/unitformchild/menuadicional.h"

#include "base/exception.h"
#include "base/trace.h"
#include "data/vexdbutils/connection.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TParams.h"
#include "platform/forms/TMenus.h"

TMenuAdicional::TMenuAdicional(TMenuItem* Item, const QString& SQL, const TEjecutar& Ejecucion,
                               TDataSet* DataSet)
    : QObject(Item ? Item->parent() : nullptr), item_(Item), sql_(SQL), ejecucion_(Ejecucion),
      dataSet_(DataSet) {
    // The parent is taken from Item before this test, which is why the initialiser guards against
    // a null item.
    if (!Item || SQL.isEmpty() || !Ejecucion || !DataSet)
        throw Exception(QString::fromUtf8(
            "TMenuAdicional.Create error interno: uno de los parámetros es vacío o nulo."));
}

void TMenuAdicional::Ejecutar(QString& Resultado) {
    Resultado.clear();
    // The dataset is held by a QPointer, so after its destruction the result is just left empty.
    if (dataSet_ && ejecucion_)
        ejecucion_(dataSet_, sql_, Resultado);
}

namespace {

void BindParams(TIBQuery& query, TDataSet* dataSet) {
    TParams* params = query.Params();
    for (int i = 0; i < params->Count(); ++i) {
        TParam* param = params->Items(i);
        if (TField* field = dataSet->FindField(param->Name()))
            param->SetValue(field->Value());
        else
            param->Clear();
    }
}

// Reads the row on which the query stands and does not move on, so after Open the first row alone
// is reported.
QString OutputLines(TIBQuery& query) {
    QString result;
    for (int i = 0; i < query.FieldCount(); ++i) {
        TField* field = query.Fields()[i];
        if (field->IsNull())
            continue;
        result += QStringLiteral("\r\n") + field->DisplayLabel() + QStringLiteral(": ") +
                  field->AsString();
    }
    return result;
}

} // namespace

void EjecutarMenuAdicional(TDataSet* DataSet, const QString& SQL, QString& Resultado) {
    Resultado.clear();
    auto* dataSet = qobject_cast<TIBCustomDataSet*>(DataSet);
    if (!dataSet) {
        Trace(tlTrace, QStringLiteral("TMDIChild.DoMenusAdicionales(") + SQL +
                           QStringLiteral("): aDataSet no es un TIBCustomDataSet - salir."));
        return;
    }
    DBComponentsScope scope;
    TIBDatabase* database = dataSet->Database();
    TIBTransaction* transaction = dataSet->Transaction();
    CreateDBComponents({}, {}, {}, {}, database, transaction, scope.Query, false, true, false);
    scope.Query->SQL()->SetText(SQL);
    // Comes before binding and before the type is asked for, as the choice below depends on the
    // prepared statement.
    scope.Query->Prepare();
    BindParams(*scope.Query, DataSet);
    const TIBSQLStatementType type = scope.Query->GetStatementType();
    // A procedure with output fields must be opened to read them. Without output fields it is
    // executed like any other statement that returns no rows.
    if (type == sstSelect ||
        (type == sstExecProcedure && scope.Query->QSelect()->GetFieldCount() > 0)) {
        scope.Query->Open();
        Resultado = OutputLines(*scope.Query);
    } else {
        scope.Query->ExecSQL();
    }
    // Removes the line break before the first line: a label Total with value 5 gives CR LF "Total:
    // 5" and then "Total: 5".
    Resultado = Resultado.trimmed();
    if (Resultado.isEmpty())
        Resultado = QStringLiteral("Listo");
}
