/*
 * Lets the user change the order of the rows stored for one report procedure and parameter set.
 * SetCode takes the window's code and opens the datasets; AsignarParametros then turns the code's
 * NOMBRE_PROC and STRID_PARAMS into the query's parameters. Only ORDEN can be edited, and after a
 * post Cab is refreshed.
 */
#include "shell/unitformprocordenacion.h"

#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexdbutils/recordhelpers.h"
#include "data/vexibdataset.h"
#include "fbaccess/IBSQLDA.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPageControl.h"

namespace {

// Shared by the select and the refresh, so a refreshed row has the same columns. The closing line
// break lets the Where follow directly.
const QString kColumns = QStringLiteral(
    "Select A.ID, A.NOMBRE_PROC, A.STRID_PARAMS, A.ORDEN, A.DESCRIPCION, A.CODIGO_1, A.CODIGO_2\n"
    "From Z_PROC_ORDENACION A\n");

} // namespace

TFormProcOrdenacion::TFormProcOrdenacion(QWidget* owner) : TFormCabLinDet(owner) {
    setObjectName(QStringLiteral("FormProcOrdenacion"));
    SetCaption(QString::fromUtf8("Ordenación de informes"));
    GridCabGeneral = new TVexDBGrid(TSCabGeneral);
    GridCabGeneral->setObjectName(QStringLiteral("GridCabGeneral"));
    SetAlign(GridCabGeneral, alClient);
    GridCabGeneral->SetDataSource(DSCab);
    GridCabGeneral->SetOptionsRx(rdgAutoSort | rdgAllowColumnsForm | rdgAllowDialogFind |
                                 rdgAllowQuickFilter);
    GridCabGeneral->KeyStrokes().DisableAll();

    Cab->SelectSQL()->SetText(kColumns + QStringLiteral("Where A.NOMBRE_PROC = :NOMBRE_PROC\n"
                                                        "And A.STRID_PARAMS = :STRID_PARAMS\n"
                                                        "Order By A.ORDEN"));
    Cab->RefreshSQL()->SetText(kColumns + QStringLiteral("Where A.ID = :ID"));
    // OLD_ID is the key as it was read, so the update finds its row by the stored value.
    Cab->ModifySQL()->SetText(QStringLiteral("Update Z_PROC_ORDENACION A Set \n"
                                             "  A.ORDEN = :ORDEN\n"
                                             "Where A.ID = :OLD_ID"));
    Cab->AfterPost = [this](TDataSet* d) { CabAfterPost(d); };
    Cab->AfterOpen = [this](TDataSet* d) { CabAfterOpen(d); };
}

// Its events on the datasets run into this class: they end while it is whole.
TFormProcOrdenacion::~TFormProcOrdenacion() {
    ReleaseData();
}

void TFormProcOrdenacion::FormCreate() {
    TFormCabLinDet::FormCreate();
    // Set after the base has run, so that this value is the one that stands.
    ListaPermitida = false;
}

void TFormProcOrdenacion::SetCode(const QString& text) {
    // The code must be in place before opening, because AsignarParametros reads its pairs from
    // ParesCodigo.
    TFormCabLinDet::SetCode(text);
    AbrirDatasetsNivel(0, false);
}

void TFormProcOrdenacion::AsignarParametros(TDataSet* DataSet) {
    if (DataSet != Cab) {
        TFormCabLinDet::AsignarParametros(DataSet);
        return;
    }
    const QString proc = ParesCodigo.Values(QStringLiteral("NOMBRE_PROC"));
    const QString strid = ParesCodigo.Values(QStringLiteral("STRID_PARAMS"));
    Cab->Prepare();
    TIBSQLVAR* nombre = Cab->Params()->ByName(QStringLiteral("NOMBRE_PROC"));
    TIBSQLVAR* params = Cab->Params()->ByName(QStringLiteral("STRID_PARAMS"));
    // One missing part clears both: a code with NOMBRE_PROC alone must not show rows of other
    // parameter sets. In SQL a comparison with null is never true.
    if (proc.isEmpty() || strid.isEmpty()) {
        // Without both no row is selected.
        nombre->Clear();
        params->Clear();
        return;
    }
    nombre->SetAsString(proc);
    params->SetAsString(strid);
}

// The two code pairs already select the rows as parameters, so no further filter is put on.
void TFormProcOrdenacion::AplicarFiltros(TDataSet*) {}

void TFormProcOrdenacion::CabAfterPost(TDataSet*) {
    // A new ORDEN can change the row's place in the Order By, which takes effect only when the
    // rows are read again.
    RefreshKeepingPosition(Cab, true);
}

// The update writes only ORDEN: an edit of any other column would look posted and vanish.
void TFormProcOrdenacion::CabAfterOpen(TDataSet* DataSet) {
    for (TField* field : DataSet->Fields())
        field->SetReadOnly(field->FieldName() != QLatin1String("ORDEN"));
}
