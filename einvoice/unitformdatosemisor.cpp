/*
 * Builds the window that edits the issuer's data in KUZ_DATOS_EMISOR, with a separate page for the
 * software's columns. Two column lists feed both the update statement and the pages, so what is
 * shown and what is saved stay in step. The pages wait for Cab's AfterOpen, which may also add a
 * row first.
 */
#include "einvoice/unitformdatosemisor.h"

#include "data/vexdatasource.h"
#include "data/vexdbutils/recordhelpers.h"
#include "data/vexibdataset.h"
#include "einvoice/kuzdesign.h"
#include "platform/forms/TPageControl.h"

namespace {

// A name added here goes both into the update columns and onto the software page, so it must exist
// in the table.
const QStringList kSoftware{QStringLiteral("FAB_SOFT_IDENT"),
                            QStringLiteral("FAB_SOFT_RAZON_SOCIAL"),
                            QStringLiteral("NOMBRE_SOFTWARE")};

const QStringList kEmisor{QStringLiteral("TIPO_PERSONA"),
                          QStringLiteral("TIPO_REGIMEN"),
                          QStringLiteral("TIPOS_RESP_FISCAL"),
                          QStringLiteral("TIPO_TRIBUTO"),
                          QStringLiteral("TIPO_IDENT"),
                          QStringLiteral("IDENT"),
                          QStringLiteral("IDENT_DIG_VERIF"),
                          QStringLiteral("RAZON_SOCIAL"),
                          QStringLiteral("NOMBRE_REGISTRADO"),
                          QStringLiteral("DIRECCION"),
                          QStringLiteral("COD_PROVINCIA"),
                          QStringLiteral("PROVINCIA"),
                          QStringLiteral("COD_POSTAL"),
                          QStringLiteral("COD_POBLACION"),
                          QStringLiteral("CIUDAD"),
                          QStringLiteral("COD_PAIS"),
                          QStringLiteral("CORREO_E")};

} // namespace

TFormDatosEmisor::TFormDatosEmisor(QWidget* owner) : TFormCabLinDet(owner) {
    setObjectName(QStringLiteral("FormDatosEmisor"));
    SetCaption(QStringLiteral("Datos de emisor"));
    // The update list has 21 columns: 17 of the issuer, 3 of the software and CORREO_E_PRUEBAS.
    // CODIGO is the key and stays out of it, though the general page shows it.
    DarSentencias(Cab, {{QStringLiteral("Select *"), QStringLiteral("From KUZ_DATOS_EMISOR A"),
                         QStringLiteral("Order By A.CODIGO")},
                        QStringLiteral("KUZ_DATOS_EMISOR"),
                        {QStringLiteral("CODIGO")},
                        kEmisor + kSoftware + QStringList{QStringLiteral("CORREO_E_PRUEBAS")},
                        {}});
    TSCabSoftware =
        NuevaPaginaCab(PCCab, QStringLiteral("TSCabSoftware"), QStringLiteral("Software"));
    Cab->AfterOpen = [this](TDataSet* d) { CabAfterOpen(d); };
}

// Its events on the datasets run into this class: they end while it is whole.
TFormDatosEmisor::~TFormDatosEmisor() {
    ReleaseData();
}

// A row added here gets no column values from this code, so Cab is read again after the post to
// show what the database stored.
void TFormDatosEmisor::CabAfterOpen(TDataSet*) {
    if (Cab->Bof() && Cab->Eof()) {
        Cab->Insert();
        Cab->Post();
        RefreshKeepingPosition(Cab, true);
    }
    // Both pages are filled in the same pass, so checking the general one is enough to keep a
    // later opening from adding the edits twice.
    if (PaginaHecha(TSCabGeneral))
        return;
    // The issuer's columns up to CORREO_E_PRUEBAS, the software's on their own page.
    ColumnasEnPagina(this, TSCabGeneral, DSCab,
                     QStringList{QStringLiteral("CODIGO")} + kEmisor +
                         QStringList{QStringLiteral("CORREO_E_PRUEBAS")});
    ColumnasEnPagina(this, TSCabSoftware, DSCab, kSoftware);
}
