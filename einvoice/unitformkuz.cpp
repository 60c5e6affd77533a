/*
 * Builds the documents window in code and keeps its view of the current document up to date. The
 * constructor makes the datasets, then the pages bound to them, then the menu. Cab holds the
 * headers, the line datasets follow Cab's row and the detail datasets follow Lin's row through
 * their query parameters. RefrescarDetalles works out DocType from the header's numbers, and the
 * title is composed from it. CabAfterScroll remembers those numbers so that CabAfterPost can tell
 * whether the kind has to be worked out again.
 */
#include "einvoice/unitformkuz.h"

#include "base/exception.h"
#include "base/variants.h"
#include "base/vexutilsbase/texthelpers.h"
#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexibdataset.h"
#include "data/vexibdataset/fields.h"
#include "einvoice/kuzwindowparts.h"
#include "einvoice/unitdmkuz.h"
#include "fbaccess/IBSQLDA.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TSplitter.h"
#include "platform/forms/keycodes.h"

// The three arrays are parallel, so a new kind needs its entry at the same position in each. A
// list shorter than the array size still compiles and leaves empty strings at the end.
const std::array<QString, 6> TFormKuz::DocTypeHeaderValues = {
    QStringLiteral("Documento"),
    QStringLiteral("FA"),
    QStringLiteral("NC"),
    QStringLiteral("ND"),
    QStringLiteral("SOPORTE-ADQUISICION"),
    QStringLiteral("NA-SOPORTE-ADQUISICION")};
const std::array<QString, 6> TFormKuz::DocTypeTitles = {
    QStringLiteral("Documento"),       QStringLiteral("Factura"),
    QStringLiteral("Nota de crédito"), QStringLiteral("Nota de débito"),
    QStringLiteral("Adquisición"),     QStringLiteral("Nota de ajuste")};
const std::array<QString, 6> TFormKuz::DocTypePhrases = {
    QStringLiteral("el documento"),       QStringLiteral("la factura"),
    QStringLiteral("la nota de crédito"), QStringLiteral("la nota de débito"),
    QStringLiteral("la adquisición"),     QStringLiteral("la nota de ajuste")};

namespace {

// Empty parts are skipped, so a doubled space does no harm. A space missing where two literals
// join does: "FECHA" "HORA" would become the single name FECHAHORA.
QStringList Columns(const char* text) {
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// The order matters beyond the update statement: CabRange cuts page contents out of this list, so
// moving a column can move it to another page or drop it from one. NRO_DOC, ES_PRUEBA, ENVIADO,
// ACEPTADO and the RES_ columns are read by the window but are not in the list.
const QStringList kCabUpdated = Columns(
    "NRO_FACTURA_VEXOR NRO_FC_VEXOR NRO_DOC_DIAN FECHA VENCIMIENTO HORA OBSERVACIONES "
    "TIPO_FACTURA TIPO_OP SUBTIPO_OP FORMA_DE_PAGO MEDIO_PAGO COD_DIVISA NRO_FACTURA_ASOCIADA "
    "NRO_DIAN_FACTURA_ASOCIADA FECHA_FACTURA_ASOCIADA CUFE_FACTURA_ASOCIADA ORDEN_COMPRA "
    "FECHA_ORDEN_COMPRA TIPO_NOTA COD_EMISOR EMISOR_TIPO_PERSONA EMISOR_TIPO_REGIMEN "
    "EMISOR_TIPO_IDENT EMISOR_IDENT EMISOR_IDENT_DIG_VERIF EMISOR_RAZON_SOCIAL "
    "EMISOR_NOMBRE_REGISTRADO EMISOR_DIRECCION EMISOR_COD_PROVINCIA EMISOR_PROVINCIA "
    "EMISOR_COD_POSTAL EMISOR_COD_POBLACION EMISOR_CIUDAD EMISOR_COD_PAIS "
    "EMISOR_TIPOS_RESP_FISCAL EMISOR_TIPO_TRIBUTO CL_TIPO_TERCERO CL_COD_TERCERO "
    "CL_TIPO_PERSONA CL_TIPO_REGIMEN CL_TIPO_IDENT CL_IDENT CL_IDENT_DIG_VERIF CL_RAZON_SOCIAL "
    "CL_NOMBRE_REGISTRADO CL_DIRECCION CL_COD_PROVINCIA CL_PROVINCIA CL_COD_POSTAL "
    "CL_COD_POBLACION CL_CIUDAD CL_COD_PAIS CL_PRIMER_NOMBRE CL_SEGUNDO_NOMBRE CL_APELLIDO "
    "CL_CONTACTO_NOMBRE CL_CONTACTO_TELEFONO CL_CONTACTO_MAIL CL_TIPOS_RESP_FISCAL "
    "CL_TIPO_TRIBUTO IMPORTE_BRUTO IMPORTE_BASE IMPORTE_IMPUESTOS IMPORTE_RETENCIONES "
    "IMPORTE_GENERAL NUM_NRO_APROB_DIAN NUM_FECHA_INICIO NUM_FECHA_FIN NUM_PREFIJO NUM_INICIO "
    "NUM_FIN NUM_CLAVE_TECNICA CAMBIO_TASA CAMBIO_COD_DIVISA CAMBIO_IMPORTE_BRUTO "
    "CAMBIO_IMPORTE_BASE CAMBIO_IMPORTE_CARGOS CAMBIO_IMPORTE_DESCUENTOS "
    "CAMBIO_IMPORTE_ANTICIPIO CAMBIO_IMPORTE_REDONDEO CAMBIO_IMPORTE_GENERAL CONFIRMADO");

// The update columns from first to last, both included.
QStringList CabRange(const QString& first, const QString& last) {
    // The + 1 keeps the last column: IMPORTE_BRUTO to IMPORTE_GENERAL are four positions apart and
    // give five names. Both names must be in the list, in that order; indexOf returns -1 for an
    // unknown name without raising, and the cut would then be wrong.
    const qsizetype from = kCabUpdated.indexOf(first);
    return kCabUpdated.mid(from, kCabUpdated.indexOf(last) - from + 1);
}

// The quoted parameter names Cab's NRO_DOC, so every table read through this select needs the
// columns NRO_DOC and NRO_LINEA.
QStringList LineSelect(const QString& table) {
    return {QStringLiteral("Select *"), QStringLiteral("From ") + table + QStringLiteral(" A"),
            QStringLiteral("Where A.NRO_DOC = :\"Cab.NRO_DOC\""),
            QStringLiteral("Order By A.NRO_LINEA")};
}

QStringList DetailSelect(const QString& table) {
    return {QStringLiteral("Select *"), QStringLiteral("From ") + table + QStringLiteral(" A"),
            QStringLiteral("Where A.NRO_DOC = :\"Lin.NRO_DOC\""),
            QStringLiteral("And A.NRO_LINEA_LIN = :\"Lin.NRO_LINEA\""),
            QStringLiteral("Order By A.NRO_LINEA")};
}

const QStringList kLineKeys{QStringLiteral("NRO_DOC"), QStringLiteral("NRO_LINEA")};
// NRO_LINEA_LIN is the number of the owning line and NRO_LINEA the row's own number, so two lines
// of a document can each have a detail row 1.
const QStringList kDetailKeys{QStringLiteral("NRO_DOC"), QStringLiteral("NRO_LINEA_LIN"),
                              QStringLiteral("NRO_LINEA")};

// Unlike the detail datasets, the line datasets also get the automatic key setting, with NRO_LINEA
// as its column. Key columns are passed apart from the updated ones, so the updated text must not
// repeat them.
void LineStatements(TVexIBDataSet* dataSet, const QString& table, const char* updated) {
    dataSet->SetClaveAuto(true);
    dataSet->SetCampoInc(QStringLiteral("NRO_LINEA"));
    SetTableStatements(dataSet, {table, kLineKeys, kLineKeys, Columns(updated)});
}

void DetailStatements(TVexIBDataSet* dataSet, const QString& table, const char* updated) {
    SetTableStatements(dataSet, {table, kDetailKeys, kDetailKeys, Columns(updated)});
}

} // namespace

TFormKuz::TFormKuz(QWidget* owner) : TFormCabLinDet(owner) {
    setObjectName(QStringLiteral("FormKuz"));
    SetCaption(QStringLiteral("Facturas electrónicas"));
    OnPonerTitulo = [this](QObject* s) { FormPonerTitulo(s); };
    // The order of these calls is needed: the line and detail pages take the data sources that
    // BuildDataSets creates, which are uninitialised pointers until then.
    BuildDataSets();
    BuildHeaderPages();
    BuildLinePages();
    BuildMenu();
    SaveDlgXML.DefaultExt = QStringLiteral(".xml");
    SaveDlgXML.Filter = QStringLiteral("Ficheros xml (*.xml)|*.xml|Todos los ficheros (*.*)|*.*");
}

// Its events on the datasets run into this class: they end while it is whole.
TFormKuz::~TFormKuz() {
    ReleaseData();
}

void TFormKuz::BuildDataSets() {
    // NRO_DOC is sorted as text, so it is padded to ten characters to sort like a number: 9
    // becomes 0000000009 and falls below 0000000010, while unpadded '9' would come before '10' in
    // descending order. Ten digits are enough for the 32-bit numbers that CabInicRegistro gives.
    Cab->SelectSQL()->SetText(QStringList{QStringLiteral("Select *"),
                                          QStringLiteral("From KUZ_FACTURA_CAB A"),
                                          QStringLiteral("Where A.ES_PRUEBA = :ES_PRUEBA"),
                                          QStringLiteral("And A.SIMULACION = :SIMULACION"),
                                          QStringLiteral("Order By LPAD(A.NRO_DOC,10,'0') Desc")}
                                  .join(u'\n'));
    Cab->SetClaveAuto(true);
    // ES_PRUEBA goes with NRO_DOC in the third list and is absent from the update columns:
    // CabInicRegistro fills it in a new row.
    SetTableStatements(Cab, {QStringLiteral("KUZ_FACTURA_CAB"),
                             {QStringLiteral("NRO_DOC")},
                             {QStringLiteral("NRO_DOC"), QStringLiteral("ES_PRUEBA")},
                             kCabUpdated});
    // An insert also takes the remembered numbers, so that CabAfterPost compares the new row with
    // itself and not with the row that was current before.
    Cab->AfterInsert = [this](TDataSet* d) { CabAfterScroll(d); };
    Cab->AfterScroll = [this](TDataSet* d) { CabAfterScroll(d); };
    Cab->AfterOpen = [this](TDataSet* d) { CabAfterOpen(d); };
    Cab->AfterPost = [this](TDataSet* d) { CabAfterPost(d); };
    Cab->SetOnInicRegistro([this](QObject* s) { CabInicRegistro(s); });

    Lin->SelectSQL()->SetText(LineSelect(QStringLiteral("KUZ_FACTURA_LIN")).join(u'\n'));
    LineStatements(Lin, QStringLiteral("KUZ_FACTURA_LIN"),
                   "COD_PRODUCTO COD_PROD_COMUNICADO DESCRIPCION CANTIDAD COD_UDAD PRECIO "
                   "SUBTOTAL IMPORTE CAMBIO_IMPORTE CAMBIO_PRECIO PRECIO_REF_IMPORTE "
                   "PRECIO_REF_TIPO FECHA_COMPRA COD_FORMA_GEN_Y_TRANS IDENTIFICADOR_BS");
    // Lin comes with the base window and only gets its statements; the other four line datasets
    // are created here with the same select and keys, differing in table and updated columns.
    const auto line = [this](const QString& name, const QString& table, const char* updated) {
        TVexIBDataSet* dataSet = NewWindowDataSet(this, IBT, name, 1, LineSelect(table));
        LineStatements(dataSet, table, updated);
        return dataSet;
    };
    LinNotificaciones =
        line(QStringLiteral("LinNotificaciones"), QStringLiteral("KUZ_FACTURA_NOTIFICACION"),
             "TIPO_NOTIFICACION DE PARA");
    LinImpRet = line(QStringLiteral("LinImpRet"), QStringLiteral("KUZ_FACTURA_IMP_RE"),
                     "TIPO_IMPUESTO TIPO_RE BASE PORC IMPORTE");
    LinDtoCargo = line(QStringLiteral("LinDtoCargo"), QStringLiteral("KUZ_FACTURA_DTO_CARGO"),
                       "ES_CARGO JUSTIFICACION BASE PORC IMPORTE");
    LinItemsAdic = line(QStringLiteral("LinItemsAdic"), QStringLiteral("KUZ_FACTURA_ITEMS_ADIC"),
                        "FILA COD_CATEGORIA CATEGORIA COD_NOMBRE NOMBRE VALOR");

    Det->SelectSQL()->SetText(
        DetailSelect(QStringLiteral("KUZ_FACTURA_LIN_ITEMS_ADIC")).join(u'\n'));
    DetailStatements(Det, QStringLiteral("KUZ_FACTURA_LIN_ITEMS_ADIC"),
                     "COD_NOMBRE NOMBRE VALOR CANTIDAD COD_UDAD");
    // The same pattern one level down: these rows hang from Lin, not from Cab, so they change with
    // the current line.
    const auto detail = [this](const QString& name, const QString& table, const char* updated) {
        TVexIBDataSet* dataSet = NewWindowDataSet(this, IBT, name, 2, DetailSelect(table));
        DetailStatements(dataSet, table, updated);
        return dataSet;
    };
    DetImpRe = detail(QStringLiteral("DetImpRe"), QStringLiteral("KUZ_FACTURA_LIN_IMP_RE"),
                      "ES_IMPUESTO TIPO_IMPUESTO TIPO_RE BASE PORC IMPORTE");
    DetDtoCargo = detail(QStringLiteral("DetDtoCargo"), QStringLiteral("KUZ_FACTURA_LIN_DTO_CARGO"),
                         "ES_CARGO JUSTIFICACION BASE PORC IMPORTE");

    // Each source takes the dataset's pointer, so the datasets have to exist by now.
    DSLinNotificaciones =
        NewWindowSource(this, QStringLiteral("DSLinNotificaciones"), LinNotificaciones);
    DSLinImpRet = NewWindowSource(this, QStringLiteral("DSLinImpRet"), LinImpRet);
    DSLinDtoCargo = NewWindowSource(this, QStringLiteral("DSLinDtoCargo"), LinDtoCargo);
    DSLinItemsAdic = NewWindowSource(this, QStringLiteral("DSLinItemsAdic"), LinItemsAdic);
    DSDetImpRe = NewWindowSource(this, QStringLiteral("DSDetImpRe"), DetImpRe);
    DSDetDtoCargo = NewWindowSource(this, QStringLiteral("DSDetDtoCargo"), DetDtoCargo);
}

void TFormKuz::BuildHeaderPages() {
    AddFieldEdits(TSCabGeneral, DSCab,
                  Columns("NRO_DOC FECHA HORA VENCIMIENTO TIPO_FACTURA FORMA_DE_PAGO "
                          "FECHA_FACTURA_ASOCIADA NRO_FACTURA_ASOCIADA CUFE_FACTURA_ASOCIADA "
                          "NRO_DOC_DIAN NRO_DIAN_FACTURA_ASOCIADA NRO_FACTURA_VEXOR TIPO_OP "
                          "SUBTIPO_OP COD_DIVISA NRO_FC_VEXOR MEDIO_PAGO ORDEN_COMPRA "
                          "FECHA_ORDEN_COMPRA TIPO_NOTA"));
    const auto page = [this](const QString& name, const QString& caption,
                             const QStringList& columns) {
        TTabSheet* sheet = NewTabPage(PCCab, name, caption);
        AddFieldEdits(sheet, DSCab, columns);
        return sheet;
    };
    TSCabEmisor =
        page(QStringLiteral("TSCabEmisor"), QStringLiteral("Emisor"),
             CabRange(QStringLiteral("COD_EMISOR"), QStringLiteral("EMISOR_TIPO_TRIBUTO")));
    // The range stops at CL_COD_PAIS because the name and contact columns that follow it in
    // kCabUpdated belong to the next page. The two tax columns stand after those, so they are
    // added by name.
    TSCabCliente = page(QStringLiteral("TSCabCliente"), QStringLiteral("Cliente"),
                        CabRange(QStringLiteral("CL_TIPO_TERCERO"), QStringLiteral("CL_COD_PAIS")) +
                            Columns("CL_TIPOS_RESP_FISCAL CL_TIPO_TRIBUTO"));
    TSCliente2 = page(QStringLiteral("TSCliente2"), QStringLiteral("Cliente (cont.)"),
                      Columns("CL_CONTACTO_MAIL CL_CONTACTO_TELEFONO CL_CONTACTO_NOMBRE "
                              "CL_APELLIDO CL_SEGUNDO_NOMBRE CL_PRIMER_NOMBRE"));
    TSCabImportes =
        page(QStringLiteral("TSCabImportes"), QStringLiteral("Importes"),
             CabRange(QStringLiteral("IMPORTE_BRUTO"), QStringLiteral("IMPORTE_GENERAL")));
    TSCabNumeracion =
        page(QStringLiteral("TSCabNumeracion"), QStringLiteral("Numeración"),
             CabRange(QStringLiteral("NUM_NRO_APROB_DIAN"), QStringLiteral("NUM_CLAVE_TECNICA")));
    TSCabCambio =
        page(QStringLiteral("TSCabCambio"), QStringLiteral("Cambio"),
             CabRange(QStringLiteral("CAMBIO_TASA"), QStringLiteral("CAMBIO_IMPORTE_GENERAL")));
    TSCabObservaciones =
        NewTabPage(PCCab, QStringLiteral("TSCabObservaciones"), QStringLiteral("Observaciones"));
    NewPageMemo(TSCabObservaciones, DSCab, QStringLiteral("OBSERVACIONES"), true);
    // CONFIRMADO is the only column of this page in kCabUpdated; the others, like those of the
    // result page, are not part of the header's update list.
    TSCabControl = page(QStringLiteral("TSCabControl"), QStringLiteral("Control"),
                        Columns("CONFIRMADO ENVIADO ACEPTADO FECHA_CREAR USUARIO_CREAR FECHA_MODIF "
                                "USUARIO_MODIF ESTADO"));
    TSCabResultado =
        page(QStringLiteral("TSCabResultado"), QStringLiteral("Resultado"),
             Columns("RES_ID_ULT_ENVIO RES_REQUEST_ID RES_UUID RES_LDF RES_URL "
                     "RES_URL_PDF RES_URL_XML RES_NOMBRE_FICH_PDF RES_NOMBRE_FICH_XML"));
}

void TFormKuz::BuildLinePages() {
    TSLinGeneral->SetCaption(QStringLiteral("Líneas"));
    TSLinGeneral->SetTabVisible(true);
    // The grid's name comes from the page's by dropping the leading TS: TSLinImpRet gets
    // GridLinImpRet.
    const auto linePage = [this](const QString& name, const QString& caption, TDataSource* source) {
        TTabSheet* sheet = NewTabPage(PCLin, name, caption);
        NewPageGrid(sheet, QStringLiteral("Grid") + name.mid(2), source);
        return sheet;
    };
    TSLinNotificaciones = linePage(QStringLiteral("TSLinNotificaciones"),
                                   QStringLiteral("Notificaciones"), DSLinNotificaciones);
    TSLinImpRet = linePage(QStringLiteral("TSLinImpRet"), QStringLiteral("Impuestos y retenciones"),
                           DSLinImpRet);
    TSLinDtoCargo =
        linePage(QStringLiteral("TSLinDtoCargo"), QStringLiteral("Dtos. y cargos"), DSLinDtoCargo);
    TSLinItemsAdic = linePage(QStringLiteral("TSLinItemsAdic"), QStringLiteral("Info. adicional"),
                              DSLinItemsAdic);
    // The window's own handler replaces the generic one.
    disconnect(PCLin, &QTabWidget::currentChanged, this, nullptr);
    // Must come after the disconnect, which drops every connection of this signal to the window
    // and would take this one too.
    connect(PCLin, &QTabWidget::currentChanged, this,
            [this] { Guard(this, [this] { PCLinChange(PCLin); }); });

    TSDetGeneral->SetCaption(QStringLiteral("Info. adic. línea"));
    TSDetGeneral->SetTabVisible(true);
    const auto detailPage = [this](const QString& name, const QString& caption,
                                   TDataSource* source) {
        TTabSheet* sheet = NewTabPage(PCDet, name, caption);
        NewPageGrid(sheet, QStringLiteral("Grid") + name.mid(2), source);
        return sheet;
    };
    TSDetImpRe = detailPage(QStringLiteral("TSDetImpRe"),
                            QStringLiteral("Impuestos y retenciones líneas"), DSDetImpRe);
    TSDetDtoCargo = detailPage(QStringLiteral("TSDetDtoCargo"),
                               QStringLiteral("Dtos. y cargos líneas"), DSDetDtoCargo);
}

// Items appear in the order of the calls. A shortCut of 0 leaves the item without a key, and a
// null handler leaves it without an action, as the separator needs.
TMenuItem* TFormKuz::AddRecordItem(const QString& name, const QString& caption, int shortCut,
                                   void (TFormKuz::*handler)(QObject*)) {
    auto* item = new TMenuItem(this);
    item->setObjectName(name);
    item->SetCaption(caption);
    if (shortCut)
        item->SetShortCut(shortCut);
    if (handler)
        item->OnClick = [this, handler](QObject* s) { (this->*handler)(s); };
    Registro1->Add(item);
    return item;
}

void TFormKuz::BuildMenu() {
    // These two items already exist in the base window's menu and only get their action here; the
    // others are added to Registro1.
    Calcular1->OnClick = [this](QObject* s) { Calcular1Click(s); };
    Confirmar1->OnClick = [this](QObject* s) { Confirmar1Click(s); };
    // Function key codes are consecutive, so VK_F1 + 10 is F11 and the shortcut is Ctrl+F11.
    Enviar1 = AddRecordItem(QStringLiteral("Enviar1"), QStringLiteral("Enviar"),
                            scCtrl | (VK_F1 + 10), &TFormKuz::Enviar1Click);
    Guardarxml1 = AddRecordItem(QStringLiteral("Guardarxml1"), QStringLiteral("Guardar XML"), 0,
                                &TFormKuz::Guardarxml1Click);
    Registro1N1 = AddRecordItem(QStringLiteral("Registro1N1"), QStringLiteral("-"), 0, nullptr);
    Consultaraceptacion =
        AddRecordItem(QStringLiteral("Consultaraceptacion"), QStringLiteral("Consultar aceptación"),
                      0, &TFormKuz::ConsultaraceptacionClick);
    Resultados1 = AddRecordItem(QStringLiteral("Resultados1"), QStringLiteral("Resultados"), 0,
                                &TFormKuz::Resultados1Click);
}

// ---- creation and refresh ----

void TFormKuz::FormCreate() {
    // Cleared before the base call, so that whatever the dataset events set during it is not wiped
    // afterwards.
    DocType = 0;
    NroFacturaVexor.clear();
    NroFcVexor.clear();
    NroDocDian.clear();
    TFormCabLinDet::FormCreate();
}

void TFormKuz::DespuesDeCrear() {
    TFormCabLinDet::DespuesDeCrear();
    DSCab->AddFiltro(QStringLiteral("ESTADO"), QStringLiteral("=''"));
}

// The base class runs first for whichever dataset is passed; only the header query has parameters
// of its own. They come from the company module, so the list is limited to documents of its test
// mode and simulation number.
void TFormKuz::AsignarParametros(TDataSet* DataSet) {
    TFormCabLinDet::AsignarParametros(DataSet);
    if (DataSet != Cab)
        return;
    TDMKuz& dm = Kuz();
    Cab->ParamByName(QStringLiteral("ES_PRUEBA"))
        ->SetAsString(dm.EsPrueba ? QStringLiteral("S") : QStringLiteral("N"));
    Cab->ParamByName(QStringLiteral("SIMULACION"))->SetAsInt64(dm.Simulacion);
}

bool TFormKuz::HayDocumento() const {
    // Not Bof and Eof: a single row stands at both ends.
    return Cab->Active() && !Cab->IsEmpty();
}

QString TFormKuz::CabText(const QString& column) const {
    return Cab->FieldByName(column)->AsString();
}

TDMKuz& TFormKuz::Kuz() {
    // The cast gives null both for no module and for one of another class, so both cases raise and
    // callers can use the reference unchecked.
    auto* dm = qobject_cast<TDMKuz*>(GetDM());
    if (!dm)
        throw Exception(QStringLiteral("TFormKuz: el módulo de datos no es de tipo TDMKuz."));
    return *dm;
}

// Runs after the base refresh and does its own part only for Cab, since the kind and the status
// text depend on the header row alone.
void TFormKuz::RefrescarDetalles(TDataSet* DataSet) {
    TFormCabLinDet::RefrescarDetalles(DataSet);
    if (DataSet != Cab)
        return;
    // Cleared first, so that an empty list or an ordinary document does not keep the mark of the
    // previous one.
    SetStatusText(QString());
    if (!HayDocumento()) {
        DocType = 0;
        return;
    }
    // A value in NRO_FC_VEXOR decides the kind by itself, whatever prefix the other numbers have.
    if (!Cab->FieldByName(QStringLiteral("NRO_FC_VEXOR"))->IsNull()) {
        DocType = 4;
    } else {
        // The first two letters decide, taken from NRO_FACTURA_VEXOR while NRO_DOC_DIAN is empty.
        // NC120 gives 2, ND7 gives 3, and anything else, such as FV15 or no number at all, gives
        // 1. The comparison is case-sensitive.
        QString prefix = CabText(QStringLiteral("NRO_DOC_DIAN")).left(2);
        if (prefix.isEmpty())
            prefix = CabText(QStringLiteral("NRO_FACTURA_VEXOR")).left(2);
        DocType = prefix == QLatin1String("NC") ? 2 : prefix == QLatin1String("ND") ? 3 : 1;
    }
    QString status;
    if (CabText(QStringLiteral("ES_PRUEBA")) == QLatin1String("S"))
        status = QStringLiteral("PRUEBAS");
    const int simulacion = Cab->FieldByName(QStringLiteral("SIMULACION"))->AsInteger();
    // Simulation 1 gets no mark. A test document of simulation 2 has both PRUEBAS and SIM2 in the
    // status text, with a slash as the separator.
    if (simulacion != 1)
        status = JoinTokens(status, QStringLiteral("SIM") + QString::number(simulacion),
                            QStringLiteral("/"));
    if (!status.isEmpty())
        SetStatusText(status);
}

void TFormKuz::FormPonerTitulo(QObject*) {
    // Uses GetDM and not Kuz, which raises: the title can be composed before there is a module,
    // just without the company prefix.
    TDM* dm = GetDM();
    const QString prefix = dm && !dm->EmpresaNombreCorto.isEmpty()
                               ? u'[' + dm->EmpresaNombreCorto + QStringLiteral("] ")
                               : QString();
    QString title = QStringLiteral("Documentos");
    if (HayDocumento()) {
        // DocType must be within 0 to 5 here, since operator[] does not check the index. ENVIADO
        // is tested before CONFIRMADO, so a document that is both shows only the former, as in
        // "[ABC] Factura FV15 (ENVIADO)".
        title = DocTypeTitles[size_t(DocType)] + u' ' + CabText(QStringLiteral("NRO_DOC_DIAN"));
        if (CabText(QStringLiteral("ENVIADO")) == QLatin1String("S"))
            title += QStringLiteral(" (ENVIADO)");
        else if (CabText(QStringLiteral("CONFIRMADO")) == QLatin1String("S"))
            title += QStringLiteral(" (CONFIRMADO)");
    }
    if (Caption() != prefix + title)
        SetCaption(prefix + title);
}

// Only the rows of Lin have detail tables, so the detail panel and its splitter are hidden on the
// other line pages. The splitter is moved to the top while visibility changes and put back at the
// bottom last, so that it is laid out again after the panel.
void TFormKuz::PCLinChange(QObject*) {
    SetAlign(SplitterDet, alTop);
    const bool lines = PCLin->ActivePage() == TSLinGeneral;
    SplitterDet->setVisible(lines);
    PanelDet->setVisible(lines);
    SetAlign(SplitterDet, alBottom);
}

// ---- header events ----

void TFormKuz::CabAfterScroll(TDataSet*) {
    // These are the three columns from which RefrescarDetalles derives DocType; a new column in
    // that decision belongs here and in CabAfterPost too.
    NroFacturaVexor = CabText(QStringLiteral("NRO_FACTURA_VEXOR"));
    NroFcVexor = CabText(QStringLiteral("NRO_FC_VEXOR"));
    NroDocDian = CabText(QStringLiteral("NRO_DOC_DIAN"));
}

// Refreshes only when one of the numbers behind DocType was changed, so posting another column
// does not query the lines and details again.
void TFormKuz::CabAfterPost(TDataSet*) {
    if (CabText(QStringLiteral("NRO_FACTURA_VEXOR")) != NroFacturaVexor ||
        CabText(QStringLiteral("NRO_FC_VEXOR")) != NroFcVexor ||
        CabText(QStringLiteral("NRO_DOC_DIAN")) != NroDocDian)
        RefrescarDetalles(Cab);
}

void TFormKuz::CabAfterOpen(TDataSet*) {
    HookUrlFields(
        Cab,
        {QStringLiteral("RES_URL"), QStringLiteral("RES_URL_XML"), QStringLiteral("RES_URL_PDF")},
        [this](QObject* s) { AbrirUrlCampo(s); });
    // FindField is used because the cast passes a null on, so a missing column or another field
    // type just leaves the lookup as it is. The lookup query lists only sales invoices of the
    // module's simulation.
    if (auto* field =
            qobject_cast<TVexIBStringField*>(Cab->FindField(QStringLiteral("NRO_FACTURA_VEXOR"))))
        field->OjearSQL()->SetText(
            QStringLiteral("select * from CAB_FACTURA_VENTA where SIMULACION = ") +
            QString::number(Kuz().Simulacion));
    // Called directly so that the row current after opening has its numbers remembered without
    // depending on a scroll event.
    CabAfterScroll(Cab);
}

void TFormKuz::CabInicRegistro(QObject*) {
    TField* nroDoc = Cab->FieldByName(QStringLiteral("NRO_DOC"));
    // A number already present is kept. Firebird generators work outside transactions, so a new
    // row that is cancelled leaves a gap in the numbering.
    if (nroDoc->IsNull()) {
        // Held in 32 bits: a generator past them raises instead of wrapping.
        const int next = VarToInt(NextGeneratorValue(IBT, QStringLiteral("GEN_KUZ_FACTURA_CAB")));
        nroDoc->SetAsString(QString::number(next));
    }
    // Copied from the parameter of the open query and not from the module, so the new row carries
    // the same test mark as the rows listed around it.
    Cab->FieldByName(QStringLiteral("ES_PRUEBA"))
        ->SetAsString(Cab->ParamByName(QStringLiteral("ES_PRUEBA"))->AsString());
}

void TFormKuz::AbrirUrlCampo(QObject* Sender) {
    OpenFieldUrl(Sender);
}
