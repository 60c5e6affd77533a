#include "einvoice/unitformdatosacceso.h"

#include "controls/VexorUtilsWin/layout.h"
#include "controls/vexdbcheckbox.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "einvoice/kuzdesign.h"
#include "platform/forms/TPageControl.h"

namespace {

const QStringList kClaves{
    QStringLiteral("EMISION_CLAVE_PRINCIPAL"), QStringLiteral("EMISION_CLAVE_SECUNDARIA"),
    QStringLiteral("RECEPCION_CLAVE_SECUNDARIA"), QStringLiteral("RECEPCION_CLAVE_PRINCIPAL")};

constexpr int kColumnHeightLimit = 240;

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
    DBCBEsPrueba = new TVexDBCheckBox(TSCabGeneral);
    DBCBEsPrueba->setObjectName(QStringLiteral("DBCBEsPrueba"));
    DBCBEsPrueba->SetDataSource(DSCab);
    DBCBEsPrueba->SetDataField(QStringLiteral("ES_PRUEBA"));
    DBCBEsPrueba->SetValueChecked(QStringLiteral("S"));
    DBCBEsPrueba->SetValueUnchecked(QStringLiteral("N"));
    DBCBEsPrueba->hide();
    Cab->AfterOpen = [this](TDataSet* d) { CabAfterOpen(d); };
}

void TFormDatosAcceso::CabAfterOpen(TDataSet*) {
    MarcarContrasenas(Cab, kClaves + QStringList{QStringLiteral("CTO_CLAVE")});
    if (DBCBEsPrueba->isHidden()) {
        int w = 0;
        int h = 0;
        CrearCamposDeLista(DSCab, TSCabGeneral,
                           {QStringLiteral("CODIGO"), QStringLiteral("CTO_USUARIO"),
                            QStringLiteral("DESCRIPCION")},
                           kColumnHeightLimit, w, h);
        // The check box in the column's next place, then the rest of the page.
        const TFieldPlace place =
            BuscarHuecoCampo(TSCabGeneral, kFieldLabelOffset, 120, kColumnHeightLimit, 20);
        DBCBEsPrueba->setGeometry(place.left, place.top, 120, 20);
        DBCBEsPrueba->show();
        CrearCamposDeLista(DSCab, TSCabGeneral,
                           {QStringLiteral("CORREO_E_PRUEBAS"), QStringLiteral("CTO_NOMBRE"),
                            QStringLiteral("CTO_CLAVE"), QStringLiteral("CTO_TENANT_ID")},
                           kColumnHeightLimit, w, h);
    }
    ColumnasEnPagina(TSCabConexion, DSCab, kClaves + QStringList{QStringLiteral("URL_BASE")});
}
