/*
 * Sets up a window over the KUZ_NUMERACION_DIAN table using the header dataset and pages inherited
 * from TFormCabLinDet. The constructor gives the dataset its statements and hooks the events;
 * opening the dataset then puts its columns on the general page. Confirming is left to the
 * inherited Confirmar.
 */
#include "einvoice/unitformnumdian.h"

#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "einvoice/kuzdesign.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPageControl.h"

TFormNumDian::TFormNumDian(QWidget* owner) : TFormCabLinDet(owner) {
    setObjectName(QStringLiteral("FormNumDian"));
    SetCaption(QStringLiteral("Numeraciones DIAN"));
    DarSentencias(
        Cab,
        {{QStringLiteral("Select *"), QStringLiteral("From KUZ_NUMERACION_DIAN A"),
          QStringLiteral("Order By A.FECHA_INICIO")},
         QStringLiteral("KUZ_NUMERACION_DIAN"),
         {QStringLiteral("NRO_APROB_DIAN")},
         {QStringLiteral("FECHA_APROB_DIAN"), QStringLiteral("FECHA_INICIO"),
          QStringLiteral("FECHA_FIN"), QStringLiteral("PREFIJO"), QStringLiteral("NUM_INICIO"),
          QStringLiteral("NUM_FIN"), QStringLiteral("CLAVE_TECNICA"), QStringLiteral("CONFIRMADO")},
         {QStringLiteral("NRO_APROB_DIAN"), QStringLiteral("FECHA_INICIO"),
          QStringLiteral("FECHA_FIN"), QStringLiteral("PREFIJO"), QStringLiteral("NUM_INICIO"),
          QStringLiteral("NUM_FIN"), QStringLiteral("CONFIRMADO"), QStringLiteral("FECHA_MODIF"),
          QStringLiteral("USUARIO_MODIF"), QStringLiteral("TRG_OFF"),
          QStringLiteral("TRG_OFF_PUESTO")}});
    // The general page gets its columns from this event, so it has to be hooked before the dataset
    // is first opened.
    Cab->AfterOpen = [this](TDataSet* d) { CabAfterOpen(d); };
    Confirmar1->OnClick = [this](QObject* s) { Confirmar1Click(s); };
}

// Its events on the datasets run into this class: they end while it is whole.
TFormNumDian::~TFormNumDian() {
    ReleaseData();
}

void TFormNumDian::CabAfterOpen(TDataSet*) {
    // AfterOpen fires again when the dataset is reopened; without this test the page would be
    // given a second set of columns.
    if (PaginaHecha(TSCabGeneral))
        return;
    ColumnasEnPagina(this, TSCabGeneral, DSCab,
                     {QStringLiteral("NRO_APROB_DIAN"), QStringLiteral("FECHA_INICIO"),
                      QStringLiteral("FECHA_FIN"), QStringLiteral("PREFIJO"),
                      QStringLiteral("NUM_INICIO"), QStringLiteral("NUM_FIN"),
                      QStringLiteral("USUARIO_MODIF"), QStringLiteral("FECHA_MODIF"),
                      QStringLiteral("CLAVE_TECNICA"), QStringLiteral("FECHA_APROB_DIAN")});
}

void TFormNumDian::Confirmar1Click(QObject*) {
    // The phrase carries its article, so the inherited code can place it inside a sentence.
    Confirmar(QString::fromUtf8("la numeración DIAN"));
}
