// Confirmation of documents and the print command handed to the query window.
#include "data/vexdb.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexdbutils/metadata.h"
#include "data/vexibdataset.h"
#include "data/vexibquery.h"
#include "platform/dataset/TField.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdm.h"
#include "shell/unitformcablindet.h"
#include "shell/unitformcablindet/statements.h"
#include "shell/vexappmenus/command.h"

#include <memory>

namespace {

// Keeps a field writable while it lives.
class WritableField {
public:
    // Remembers the field's own read-only flag before clearing it, so a field that was already
    // writable stays writable afterwards.
    explicit WritableField(TField* field) : field_(field), readOnly_(field->ReadOnly()) {
        field_->SetReadOnly(false);
    }
    // Runs on every way out of the scope, exceptions included. The field is not owned and must
    // outlive this object.
    ~WritableField() { field_->SetReadOnly(readOnly_); }
    WritableField(const WritableField&) = delete;
    WritableField& operator=(const WritableField&) = delete;

private:
    TField* field_;
    bool readOnly_;
};

// Matches the whole name in any case: "p_sim" counts, "SIM2" does not.
bool IsSimulationName(const QString& name) {
    const QString upper = name.toUpper();
    return upper == QLatin1String("SIM") || upper == QLatin1String("P_SIM") ||
           upper == QLatin1String("SIMULACION") || upper == QLatin1String("P_SIMULACION");
}

// Empty both for a dataset of another class and for blank print SQL; Imprimir then prints nothing.
QString PrintStatement(TDataSet* dataSet) {
    if (auto* ib = qobject_cast<TVexIBDataSet*>(dataSet))
        return ib->PrintSQL()->Text().trimmed();
    if (auto* query = qobject_cast<TVexIBQuery*>(dataSet))
        return query->PrintSQL()->Text().trimmed();
    return {};
}

} // namespace

// ---- confirmation ----

void TFormCabLinDet::Confirmar(const QString& Texto, TDataSet* DataSet,
                               const QString& NombreCampo) {
    TDataSet* dataSet = DataSet ? DataSet : GetCab();
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return;
    TField* confirmado = dataSet->FindField(QStringLiteral("CONFIRMADO"));
    if (!confirmado)
        return;
    QString text = Texto;
    // The field's text stands in only when the caller gave none; an unknown field name leaves the
    // question without a text.
    if (text.isEmpty() && !NombreCampo.isEmpty())
        if (TField* field = dataSet->FindField(NombreCampo))
            text = field->Text();
    // The text is joined straight to the verb: "Pedido 7" gives "¿Confirmar Pedido 7?".
    if (!text.isEmpty() && !text.startsWith(u' '))
        text.prepend(u' ');
    // Declared outside the try, so the field is still writable when the catch block puts the old
    // mark back, and read-only again after a refusal.
    WritableField writable(confirmado);
    // Anything other than "S" counts as not confirmed and will be set to "S".
    const bool confirmed = confirmado->AsString() == QLatin1String("S");
    const QString question =
        QString::fromUtf8(confirmed ? "¿Desconfirmar" : "¿Confirmar") + text + u'?';
    if (!DlgConfirmar(question))
        return;
    // Read before Edit, after which an edit begun here could not be told from the user's own.
    const bool wasEditing = dataSet->State() == dsEdit || dataSet->State() == dsInsert;
    const QVariant previous = confirmado->AsVariant();
    try {
        dataSet->Edit();
        confirmado->SetAsString(confirmed ? QStringLiteral("N") : QStringLiteral("S"));
        dataSet->Post();
    } catch (...) {
        // The user's own edit stays; only the mark goes back.
        if (wasEditing)
            confirmado->SetAsVariant(previous);
        else if (dataSet->State() == dsEdit)
            dataSet->Cancel();
        throw;
    }
}

// ---- printing ----

void TFormCabLinDet::PrepararImpresion(const QString&, TStringList*, TDicInterno*, bool&, bool&,
                                       int, QList<QVariant>&) {}

void TFormCabLinDet::Imprimir(bool Directo) {
    TDataSet* cab = GetCab();
    // PrintWith takes a TIBCustomDataSet; this check is what makes the static_cast below valid.
    if (!qobject_cast<TVexIBDataSet*>(cab) && !qobject_cast<TVexIBQuery*>(cab))
        return;
    if (!cab->Active() || cab->IsEmpty())
        return;
    const QString sql = PrintStatement(cab);
    if (!sql.isEmpty())
        PrintWith(static_cast<TIBCustomDataSet*>(cab), sql, Directo);
}

// Collects a value for each parameter of the statement, lets PrepararImpresion adjust them, then
// packs the SQL and options into a command for AbrirConsulta.
void TFormCabLinDet::PrintWith(TIBCustomDataSet* cab, const QString& statement, bool directo) {
    TDM* dm = GetDM();
    QString sql = statement;
    QStringList names;
    const QString table = TableNameFromSQL(sql);
    const bool procedure =
        dm && dm->VexDB && !table.isEmpty() && dm->VexDB->ProcedureList()->IndexOf(table) >= 0;
    if (procedure) {
        TIBFBTable proc(cab->Database(), table);
        QStringList procParams;
        for (int i = 0; i < proc.ParamCount(); ++i)
            procParams << proc.GetParam(i)->Name;
        // The SQL takes the procedure's parameter names while names keeps the original ones for
        // the lookup: P(:A, :B) with parameters X and Y becomes P(:X, :Y), and names holds A, B.
        sql = RewriteProcedureCall(sql, table, procParams, names);
    } else {
        names = StatementParamNames(sql);
    }
    TStringList nameList;
    QList<QVariant> values;
    for (const QString& name : names) {
        nameList.Add(name);
        // A dotted name such as "DS.FIELD" is looked up through NamedDataSetValue, a plain one in
        // the header dataset.
        QVariant value = name.contains(u'.') ? NamedDataSetValue(name) : FieldValueOf(cab, name);
        if (!value.isValid() && IsSimulationName(name) && dm)
            value = dm->SimulacionConexion;
        // Appended even when no value was found, so that values and nameList keep matching
        // indexes.
        values << value;
    }
    bool autoCierre = true;
    bool autoImprimir = true;
    auto dic = std::make_unique<TDicInterno>();
    // Overrides may change both flags and the values by reference. The index passed is that of the
    // last value, -1 when there are none.
    PrepararImpresion(sql, &nameList, dic.get(), autoCierre, autoImprimir, int(values.size()) - 1,
                      values);
    TVexComando comando(dm ? dm->Menus : nullptr);
    comando.SetSQL(sql);
    comando.AddOtroPar(QStringLiteral("COD_FORM_ORIGEN=") + objectName().toUpper());
    if (autoImprimir)
        comando.AddOtroPar(directo ? QStringLiteral("AUTO_IMPRIMIR=S")
                                   : QStringLiteral("AUTO_PRELIMINAR=S"));
    if (autoCierre)
        comando.AddOtroPar(QStringLiteral("AUTO_CIERRE=S"));
    AbrirConsulta(this, QString(), comando.GetTextoLargo(), values, false, dic.get());
}
