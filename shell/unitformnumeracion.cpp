/*
 * Edits numbering counters in a header and lines window: Cab lists the numbered tables and Lin the
 * counters. The constructor gives both datasets their statements and hooks their events. When Lin
 * is about to open, FormAbrirDataset hands over to AbrirLineas, which opens it, narrows it to the
 * header's table and returns to the row the user was on. New lines get their simulation level and
 * company from the data module and their table from the header.
 */
#include "shell/unitformnumeracion.h"

#include "data/vexdatasource.h"
#include "data/vexdb.h"
#include "data/vexibdataset.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TPageControl.h"
#include "shell/toolcontrols.h"
#include "shell/toolstatements.h"
#include "shell/unitdm.h"

namespace {

// These columns identify one counter, so the same list serves as the key of the line statements
// and, with NUMERO added, as their column list.
const QStringList kClaveContador{"COD_EMPRESA", "TABLA", "RECTIFICATIVO",
                                 "ANNO",        "MES",   "SIMULACION"};

} // namespace

TFormNumeracion::TFormNumeracion(QWidget* owner) : TFormCabLinDet(owner) {
    setObjectName(QStringLiteral("FormNumeracion"));
    SetTitulo(QStringLiteral("Numeraciones"));
    OnAbrirDataset = [this](TDataSet* d, bool& abrir) { FormAbrirDataset(d, abrir); };

    EdTABLA = EditConEtiqueta(TSCabGeneral, DSCab, QStringLiteral("TABLA"), QStringLiteral("Tabla"),
                              0, 240);
    EdRECTIFICATIVO = EditConEtiqueta(TSCabGeneral, DSCab, QStringLiteral("RECTIFICATIVO"),
                                      QStringLiteral("Rectificativo"), 1, 20);
    EdCOD_SISTEMA = EditConEtiqueta(TSCabGeneral, DSCab, QStringLiteral("COD_SISTEMA"),
                                    QStringLiteral("Cód. sistema"), 2, 120);

    const QStringList tabla{QStringLiteral("TABLA"), QStringLiteral("RECTIFICATIVO")};
    AsignarSentencias(Cab, {QStringLiteral("QTV_NUMERACION_TABLAS"),
                            {"TABLA", "RECTIFICATIVO", "COD_SISTEMA"},
                            QStringLiteral("Order By A.TABLA"),
                            {"TABLA", "RECTIFICATIVO", "COD_SISTEMA"},
                            {"RECTIFICATIVO", "COD_SISTEMA"},
                            tabla});
    Cab->SetTableName(QStringLiteral("QTV_NUMERACION_TABLAS"));
    Cab->AfterOpen = [this](TDataSet* d) { CabAfterOpen(d); };

    const QStringList columnas = kClaveContador + QStringList{QStringLiteral("NUMERO")};
    // The join on CURRENT_CONNECTION keeps only counters whose SIMULACION equals that of the
    // connection's own row in TPV_DATOS_CONEXION.
    AsignarSentencias(Lin, {QStringLiteral("QTV_NUMERACION_CONTADOR"),
                            columnas,
                            QStringLiteral("Join EMPRESA B On A.COD_EMPRESA = B.CLAVE_INSTALACION\n"
                                           "Join TPV_DATOS_CONEXION C On C.ID_CONEXION = \n"
                                           "CURRENT_CONNECTION And C.SIMULACION = A.SIMULACION"),
                            columnas,
                            {QStringLiteral("NUMERO")},
                            kClaveContador});
    Lin->SetTableName(QStringLiteral("VW_QTV_NUMERACION_CONTADOR"));
    Lin->AfterOpen = [this](TDataSet* d) { LinAfterOpen(d); };
    Lin->OnInicRegistro = [this](QObject*) { LinInicRegistro(Lin); };
}

// Its events on the datasets run into this class: they end while it is whole.
TFormNumeracion::~TFormNumeracion() {
    ReleaseData();
}

bool TFormNumeracion::CabConRegistro() const {
    return Cab->Active() && !Cab->IsEmpty();
}

void TFormNumeracion::FormAbrirDataset(TDataSet* DataSet, bool& Abrir) {
    if (DataSet != Lin)
        return;
    // AbrirLineas has already opened Lin, so Abrir goes back false and the caller has nothing left
    // to open.
    AbrirLineas();
    Abrir = false;
}

void TFormNumeracion::AbrirLineas() {
    TBookmark marca;
    Lin->WithControlsDisabled([&] {
        // The bookmark must be read before Close. On a first opening it stays empty and the cursor
        // is left where Open puts it.
        marca = Lin->Active() ? Lin->GetBookmark() : TBookmark();
        Lin->Close();
        AsignarParametros(Lin);
        Lin->Open();
    });
    // The filter tells the grids at once: they must have seen the reopened dataset first.
    if (CabConRegistro())
        DSLin->AddFiltroLiteral(QStringLiteral("TABLA"),
                                Cab->FieldByName(QStringLiteral("TABLA"))->AsString());
    // The marked row may be gone after reopening, or belong to another table than the header's, so
    // the bookmark is tested before the jump.
    if (!marca.isEmpty() && Lin->BookmarkValid(marca))
        Lin->GotoBookmark(marca);
}

void TFormNumeracion::LinAfterOpen(TDataSet* DataSet) {
    // The user doesn't see these two columns; LinInicRegistro fills them for a new line.
    for (const char* oculto : {"SIMULACION", "COD_EMPRESA"})
        DataSet->FieldByName(QLatin1String(oculto))->SetVisible(false);
}

void TFormNumeracion::LinInicRegistro(TDataSet* DataSet) {
    TDM* dm = GetDM();
    if (!dm)
        return;
    DataSet->FieldByName(QStringLiteral("SIMULACION"))->SetAsInteger(dm->SimulacionConexion);
    if (dm->VexDB)
        DataSet->FieldByName(QStringLiteral("COD_EMPRESA"))
            ->SetAsString(dm->VexDB->InstalationName());
    // A table already set on the new line is kept; only an empty one takes the header's, and only
    // while the header stands on a row.
    TField* tabla = DataSet->FieldByName(QStringLiteral("TABLA"));
    if (CabConRegistro() && tabla->AsString().isEmpty())
        tabla->SetAsString(Cab->FieldByName(QStringLiteral("TABLA"))->AsString());
}
