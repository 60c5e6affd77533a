// The action handlers for filters and totals.
#include "shell/unitdmprincipal.h"

#include "base/format.h"
#include "base/vexutilsbase/conversions.h"
#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexdbutils/recordhelpers.h"
#include "data/vexibdataset.h"
#include "platform/dataset/TDataSet.h"
#include "platform/forms/TForm.h"
#include "shell/unitdlgfiltro.h"
#include "shell/unitdlgfiltros.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdmprincipal/context.h"
#include "shell/vexoption.h"

#include <QList>

namespace {

// Only these decimal and floating types get a total. Integer fields fall to the default and are
// left out.
bool Sumable(const TField* field) {
    switch (field->DataType()) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// Gives false for a null field and for any field that is not a TVexIBStringField.
bool EsCodigo(const TField* field) {
    const auto* text = qobject_cast<const TVexIBStringField*>(field);
    return text && text->Codigo();
}

struct TTotal {
    TField* Campo;
    double Suma = 0;
};

} // namespace

void TDMPrincipal::DBFiltrarExecute(QObject*) {
    auto* source = qobject_cast<TVexDataSource*>(DataSourceAbierto());
    TField* field = CampoActivo();
    if (!source || !field || field->FieldName().isEmpty())
        return;
    GrabarCambioPendiente(source->DataSet());
    // The stored preference is the dialog's starting value. It is written back only on mrOk, so
    // any other answer leaves the option as it was.
    bool ignorar = Opciones()->Interfaz->IgnorarMayusMinus;
    TStringList lista;
    const TModalResult respuesta = PedirFiltro(source, field->FieldName(), &lista, ignorar);
    if (respuesta == mrOk) {
        Opciones()->Interfaz->IgnorarMayusMinus = ignorar;
        // Values for a code field are put in upper case even when case matters: "ab1" is filtered
        // as "AB1", while ignorar still goes to AddFiltro with its own value.
        const bool mayusculas = EsCodigo(field) || ignorar;
        for (int i = 0; i < lista.Count(); ++i) {
            const QString valor = lista.ValueFromIndex(i);
            source->AddFiltro(lista.Names(i), mayusculas ? valor.toUpper() : valor, ignorar, false);
        }
        TDataSet* dataSet = source->DataSet();
        if (dataSet->Bof() && dataSet->Eof())
            dataSet->First();
    } else if (respuesta == mrYes) {
        // mrYes is the answer that removes the filters. Any further answer changes no filter, yet
        // the action still counts as executed.
        source->ClearFiltros();
    }
    AccionEjecutada = true;
}

void TDMPrincipal::DBMostrarTodoExecute(QObject*) {
    auto* source = qobject_cast<TVexDataSource*>(DataSourceAbierto());
    if (!source)
        return;
    GrabarCambioPendiente(source->DataSet());
    TVexDBGrid* grid = ComoRejilla(GetControlActivo());
    // The record in view stays current when the whole result still holds it.
    KeepingPosition(source->DataSet(), [&] {
        // The grid's quick filter and the data source's filters are both removed inside the one
        // KeepingPosition call, so the position is dealt with once for the two changes. Without a
        // focused grid only the second step applies.
        if (grid)
            grid->QuitarFiltroRapido();
        source->ClearFiltros();
    });
    AccionEjecutada = true;
}

void TDMPrincipal::DBInformacionFiltroExecute(QObject*) {
    if (auto* source = qobject_cast<TVexDataSource*>(DataSourceAbierto())) {
        MostrarFiltros(source);
        AccionEjecutada = true;
    }
}

QString TextoTotales(TDataSet* DataSet) {
    QList<TTotal> totales;
    // The fields are picked once, before the walk, so a single pass over the records feeds all the
    // sums.
    for (TField* field : DataSet->Fields())
        if (Sumable(field))
            totales.append(TTotal{field});
    int registros = 0;
    RecorrerDataSet(DataSet, [&] {
        ++registros;
        // Null values are skipped and add nothing, but their record is still counted.
        for (TTotal& total : totales)
            if (!total.Campo->IsNull())
                total.Suma += total.Campo->AsFloat();
    });
    QStringList lineas;
    // Rounding to four decimals hides the binary noise of adding doubles: 0.1 + 0.2 gives
    // 0.30000000000000004 and is shown as 0.3. A dataset without summable fields yields just the
    // record count.
    for (const TTotal& total : totales)
        lineas << total.Campo->DisplayLabel() + QStringLiteral(" = ") +
                      FloatToStr(RoundDecimals(4, total.Suma));
    lineas << QStringLiteral("Nº de registros = ") + FloatToStr(registros);
    return lineas.join(QStringLiteral("\r\n"));
}

void TDMPrincipal::DBTotalesExecute(QObject*) {
    TDataSource* source = DataSourceAbierto();
    if (!source)
        return;
    const QString texto = TextoTotales(source->DataSet());
    AccionEjecutada = true;
    DlgAviso(texto);
}
