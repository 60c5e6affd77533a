/*
 * Builds the window that edits the rows of KUZ_DATOS_ACCESO over the inherited header dataset Cab.
 * The constructor sets the statements and hooks Cab's events before anything here opens it. The
 * first opening then fills the pages, and each post passes the saved row's code to the company
 * module.
 */
#include "einvoice/unitformdatosacceso.h"

#include "controls/vexdbcheckbox.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "einvoice/kuzdesign.h"
#include "einvoice/unitdmkuz.h"
#include "platform/forms/TPageControl.h"

namespace {

// The order is the order of the edits on the technical page; CabAfterOpen also uses the list to
// mark the columns as passwords.
const QStringList kClaves{
    QStringLiteral("EMISION_CLAVE_PRINCIPAL"), QStringLiteral("EMISION_CLAVE_SECUNDARIA"),
    QStringLiteral("RECEPCION_CLAVE_SECUNDARIA"), QStringLiteral("RECEPCION_CLAVE_PRINCIPAL")};

} // namespace

TFormDatosAcceso::TFormDatosAcceso(QWidget* owner) : TFormCabLinDet(owner) {
    setObjectName(QStringLiteral("FormDatosAcceso"));
    SetCaption(QString::fromUtf8("Datos de acceso a la plataforma de facturación"));
    DarSentencias(
        Cab,
        {{QStringLiteral("Select *"), QStringLiteral("From KUZ_DATOS_ACCESO"),
          QStringLiteral("order by CODIGO")},
         QStringLiteral("KUZ_DATOS_ACCESO"),
         {QStringLiteral("CODIGO")},
         {QStringLiteral("DESCRIPCION"), QStringLiteral("ES_PRUEBA"),
          QStringLiteral("EMISION_CLAVE_PRINCIPAL"), QStringLiteral("EMISION_CLAVE_SECUNDARIA"),
          QStringLiteral("RECEPCION_CLAVE_PRINCIPAL"), QStringLiteral("RECEPCION_CLAVE_SECUNDARIA"),
          QStringLiteral("CTO_USUARIO"), QStringLiteral("CTO_NOMBRE"), QStringLiteral("CTO_CLAVE"),
          QStringLiteral("CTO_TENANT_ID"), QStringLiteral("URL_BASE"),
          QStringLiteral("CORREO_E_PRUEBAS"), QStringLiteral("SIMULACION")},
         {}});
    TSCabConexion = NuevaPaginaCab(PCCab, QStringLiteral("TSCabConexion"),
                                   QString::fromUtf8("Conexión datos técnicos"));
    // Created hidden because its place depends on edits that do not exist until Cab opens;
    // CabAfterOpen then places it between two groups of columns.
    DBCBEsPrueba = new TVexDBCheckBox(TSCabGeneral);
    DBCBEsPrueba->setObjectName(QStringLiteral("DBCBEsPrueba"));
    DBCBEsPrueba->SetDataSource(DSCab);
    DBCBEsPrueba->SetDataField(QStringLiteral("ES_PRUEBA"));
    DBCBEsPrueba->SetValueChecked(QStringLiteral("S"));
    DBCBEsPrueba->SetValueUnchecked(QStringLiteral("N"));
    DBCBEsPrueba->resize(120, 20);
    DBCBEsPrueba->hide();
    Cab->AfterOpen = [this](TDataSet* d) { CabAfterOpen(d); };
    Cab->AfterPost = [this](TDataSet* d) { CabAfterPost(d); };
}

// The cast gives null for a missing or different module, and then nobody is told. Cab's own
// transaction goes along because in Firebird a posted but uncommitted row is visible only inside
// it.
void TFormDatosAcceso::CabAfterPost(TDataSet*) {
    // The company module keeps the access data in memory: a correction counts from the
    // next call, not from the next start.
    if (auto* modulo = qobject_cast<TDMKuz*>(GetDM()))
        modulo->DatosAccesoGuardados(Cab->FieldByName(QStringLiteral("CODIGO"))->AsString(),
                                     Cab->Transaction());
}

// Its events on the datasets run into this class: they end while it is whole.
TFormDatosAcceso::~TFormDatosAcceso() {
    ReleaseData();
}

void TFormDatosAcceso::CabAfterOpen(TDataSet*) {
    // Stands before the page check so that it runs at every opening, while the edits are built
    // once.
    MarcarContrasenas(Cab, kClaves + QStringList{QStringLiteral("CTO_CLAVE")});
    if (PaginaHecha(TSCabGeneral))
        return;
    // The three calls on this page follow its visual order, so the check box lands after
    // DESCRIPCION and before CORREO_E_PRUEBAS.
    ColumnasEnPagina(
        this, TSCabGeneral, DSCab,
        {QStringLiteral("CODIGO"), QStringLiteral("CTO_USUARIO"), QStringLiteral("DESCRIPCION")});
    ColocarEnPagina(TSCabGeneral, DBCBEsPrueba);
    ColumnasEnPagina(this, TSCabGeneral, DSCab,
                     {QStringLiteral("CORREO_E_PRUEBAS"), QStringLiteral("CTO_NOMBRE"),
                      QStringLiteral("CTO_CLAVE"), QStringLiteral("CTO_TENANT_ID")});
    ColumnasEnPagina(this, TSCabConexion, DSCab, kClaves + QStringList{QStringLiteral("URL_BASE")});
}
