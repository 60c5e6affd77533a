/*
 * Builds an editor over four datasets in three levels: the header Cab, then Lin and LinTabla,
 * which both hang from it, and Det, which hangs from LinTabla. The constructor creates LinTabla
 * and its source before the pages and the statements, because both refer to them. Each link
 * between levels is written twice, in the where clause that reads the rows and in the
 * OnInicRegistro handler that fills the key of a new one, and the two must agree. Cab has no
 * dataset above it, so Aplicacion supplies its value in both places.
 */
#include "shell/unitformdesigner.h"

#include "base/properties.h"
#include "controls/vexdbgrid.h"
#include "controls/vexdbmemo.h"
#include "data/vexdatasource.h"
#include "data/vexdatasourcetext.h"
#include "data/vexibdataset.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPageControl.h"
#include "shell/toolcontrols.h"
#include "shell/toolstatements.h"
#include "shell/unitdm.h"

namespace {

// One name serves as the field of a new header row, the parameter of the header's select and the
// pair looked up in ParesCodigo, so a change here reaches all three.
const QString kCodAplicacion = QStringLiteral("COD_APLICACION");

// A new row's key parts from the current row of the dataset above: pairs "new=above".
void ClaveDeArriba(TDataSet* nuevo, TDataSet* arriba, const QStringList& pares) {
    // With no current row above there is no key to copy, and the new row's key fields are left
    // untouched.
    if (!arriba->Active() || arriba->IsEmpty())
        return;
    for (const QString& par : pares) {
        // "COD_FORM=CODIGO" puts the CODIGO of the row above into the COD_FORM of the new row.
        const QString destino = par.section(u'=', 0, 0);
        nuevo->FieldByName(destino)->SetAsString(
            arriba->FieldByName(par.section(u'=', 1))->AsString());
    }
}

// A catalogue table read with "select *": a new row is stored with its keys and every column
// the window edits (an insert of the keys alone dropped what was typed into the new row).
TTablaEditable Catalogo(const QString& tabla, const QString& resto, const QStringList& modificar,
                        const QStringList& clave) {
    // The insert list is the key followed by the edited columns, and the update list leaves the
    // key out. Z_FORM_PESTANA, with 3 key columns and 6 edited ones, inserts 9 and updates 6.
    return {tabla, {}, resto, clave + modificar, modificar, clave};
}

} // namespace

TFormDesigner::TFormDesigner(QWidget* owner) : TFormCabLinDet(owner) {
    setObjectName(QStringLiteral("FormDesigner"));
    SetTitulo(QStringLiteral("Formularios"));
    LinTabla = new TVexIBDataSet(this);
    LinTabla->setObjectName(QStringLiteral("LinTabla"));
    // LinTabla works in the window's transaction, so its changes are committed or rolled back with
    // it.
    LinTabla->SetTransaction(IBT);
    LinTabla->SetLevel(1);
    LinTabla->SetZone(1);
    DSLinTabla = new TVexDataSource(this);
    DSLinTabla->setObjectName(QStringLiteral("DSLinTabla"));
    DSLinTabla->SetDataSet(LinTabla);
    BuildHeader();
    BuildLines();
    BuildDetail();
    SetStatements();
    Cab->AfterOpen = [this](TDataSet* d) { CabAfterOpen(d); };
    // The same value filters the header's select, so a new row belongs to the set that is listed.
    Cab->OnInicRegistro = [this](QObject*) {
        Cab->FieldByName(kCodAplicacion)->SetAsString(Aplicacion());
    };
    // Lin and LinTabla share these pairs: under a header with CODIGO F1 a new row gets COD_FORM
    // F1, while its own CODIGO is not filled in here. The handlers capture the list by value
    // because they outlive the constructor.
    const QStringList deCab{QStringLiteral("COD_APLICACION=COD_APLICACION"),
                            QStringLiteral("COD_FORM=CODIGO")};
    Lin->OnInicRegistro = [this, deCab](QObject*) { ClaveDeArriba(Lin, Cab, deCab); };
    LinTabla->OnInicRegistro = [this, deCab](QObject*) { ClaveDeArriba(LinTabla, Cab, deCab); };
    // Det takes COD_FORM from the LinTabla row, not from the header, and COD_TABLA from that row's
    // CODIGO, so the LinTabla row needs its full key before fields are added under it.
    Det->OnInicRegistro = [this](QObject*) {
        ClaveDeArriba(Det, LinTabla,
                      {QStringLiteral("COD_APLICACION=COD_APLICACION"),
                       QStringLiteral("COD_FORM=COD_FORM"), QStringLiteral("COD_TABLA=CODIGO")});
    };
}

// Its events on the datasets run into this class: they end while it is whole.
TFormDesigner::~TFormDesigner() {
    ReleaseData();
}

TTabSheet* TFormDesigner::NewPage(TPageControl* pages, const QString& name,
                                  const QString& caption) {
    auto* page = new TTabSheet(pages);
    page->setObjectName(name);
    page->SetCaption(caption);
    return page;
}

TVexDBMemo* TFormDesigner::NewMemo(TTabSheet* page, TDataSource* source, const QString& field) {
    auto* memo = new TVexDBMemo(page);
    // The object name follows the field, so SQL_PRINT gives MemoSQL_PRINT, which is not spelled
    // like the member MemoSQLPrint.
    memo->setObjectName(QStringLiteral("Memo") + field);
    SetAlign(memo, alClient);
    memo->SetDataSource(source);
    memo->SetDataField(field);
    return memo;
}

void TFormDesigner::BuildHeader() {
    const struct {
        const char* campo;
        const char* etiqueta;
        int ancho;
    } campos[] = {{"CODIGO", "Código", 240},
                  {"NOMBRE", "Nombre", 240},
                  {"COD_FORM_TIPO", "Tipo", 120},
                  {"TITULO_PATRON", "Título", 400}};
    // Rows are numbered in the order of the array, from 0 for CODIGO to 3 for TITULO_PATRON, so
    // moving an entry moves its edit.
    int fila = 0;
    for (const auto& c : campos)
        EditConEtiqueta(TSCabGeneral, DSCab, QLatin1String(c.campo), QString::fromUtf8(c.etiqueta),
                        fila++, c.ancho);
    TSCabDescripcion =
        NewPage(PCCab, QStringLiteral("TSCabDescripcion"), QString::fromUtf8("Descripción"));
    NewMemo(TSCabDescripcion, DSCab, QStringLiteral("DESCRIPCION"));
}

void TFormDesigner::BuildLines() {
    TSLinGeneral->SetCaption(QString::fromUtf8("Pestañas"));
    TSLinGeneral->SetTabVisible(true);
    TSLinTabla = NewPage(PCLin, QStringLiteral("TSLinTabla"), QStringLiteral("Tablas"));
    GridLinTabla = new TVexDBGrid(TSLinTabla);
    GridLinTabla->setObjectName(QStringLiteral("GridLinTabla"));
    SetAlign(GridLinTabla, alClient);
    GridLinTabla->SetDataSource(DSLinTabla);
    GridLinTabla->KeyStrokes().DisableAll();
}

void TFormDesigner::BuildDetail() {
    TSDetGeneral->SetCaption(QStringLiteral("Campos"));
    TSDetGeneral->SetTabVisible(true);
    const struct {
        const char* pagina;
        const char* campo;
    } sentencias[] = {{"SQL Select", "SQL"},          {"SQL Insert", "SQL_INSERT"},
                      {"SQL Delete", "SQL_DELETE"},   {"SQL Update", "SQL_UPDATE"},
                      {"SQL Refresh", "SQL_REFRESH"}, {"SQL Print", "SQL_PRINT"}};
    for (const auto& s : sentencias) {
        const QString campo = QLatin1String(s.campo);
        TTabSheet* page = NewPage(PCDet, QStringLiteral("TSDet") + campo, QLatin1String(s.pagina));
        // These memos sit among the detail pages but are bound to DSLinTabla: they edit the
        // statements of the current LinTabla row, not of a Det row.
        TVexDBMemo* memo = NewMemo(page, DSLinTabla, campo);
        // Both members are overwritten on each pass and keep the last one, so SQL_PRINT must stay
        // the last entry of the array. The page activated after the loop depends on it too.
        TSDetSQLPrint = page;
        MemoSQLPrint = memo;
    }
    PCDet->SetActivePage(TSDetSQLPrint);
}

void TFormDesigner::SetStatements() {
    // Each quoted parameter names a dataset and one of its fields. The clause serves Lin and
    // LinTabla alike and mirrors the pairs in deCab: the header's CODIGO is matched against
    // COD_FORM.
    const QString deCab = QStringLiteral("where COD_APLICACION = :\"Cab.COD_APLICACION\"\n"
                                         "and COD_FORM = :\"Cab.CODIGO\"");
    // NOMBRE and TITULO_PATRON are edited on the header page.
    AsignarSentencias(Cab, Catalogo(QStringLiteral("Z_FORM"),
                                    QStringLiteral("where COD_APLICACION = :COD_APLICACION"),
                                    {"NOMBRE", "TITULO_PATRON", "DESCRIPCION", "COD_FORM_TIPO",
                                     "ES_FIJO", "ES_CLASE_BASE", "NOMBRE_CLASE"},
                                    {"COD_APLICACION", "CODIGO"}));
    AsignarSentencias(
        Lin, Catalogo(QStringLiteral("Z_FORM_PESTANA"), deCab,
                      {"ETIQUETA", "COD_POSICION", "ES_FIJO", "VISIBLE", "ORDEN", "PERTENECE_A"},
                      {"COD_APLICACION", "COD_FORM", "CODIGO"}));
    AsignarSentencias(LinTabla, Catalogo(QStringLiteral("Z_FORM_TABLA"), deCab,
                                         {"DESCRIPCION", "NOMBRE_TABLA", "SQL", "SQL_INSERT",
                                          "SQL_DELETE", "SQL_UPDATE", "SQL_REFRESH", "SQL_PRINT",
                                          "SOLO_LECTURA", "COD_FORM_TABLA_TIPO", "COD_FORM_PESTANA",
                                          "COD_FORM_POSICION", "NIVEL"},
                                         {"COD_APLICACION", "COD_FORM", "CODIGO"}));
    // The fields follow the current row of LinTabla, not that of Lin. Of the four key columns,
    // NOMBRE_CAMPO is the one that the new-row handler does not fill.
    AsignarSentencias(
        Det, Catalogo(QStringLiteral("Z_FORM_CAMPO"),
                      QStringLiteral("where COD_APLICACION = :\"LinTabla.COD_APLICACION\"\n"
                                     "and COD_FORM = :\"LinTabla.COD_FORM\"\n"
                                     "and COD_TABLA = :\"LinTabla.CODIGO\""),
                      {"COD_FORM_PESTANA", "ETIQUETA", "VISIBLE", "POS_X", "POS_Y", "ANCHURA",
                       "POSICION", "FILA", "ORDER_BY", "ORDEN"},
                      {"COD_APLICACION", "COD_FORM", "COD_TABLA", "NOMBRE_CAMPO"}));
    Cab->SetTableName(QStringLiteral("Z_FORM"));
    Lin->SetTableName(QStringLiteral("Z_FORM_PESTANA"));
    LinTabla->SetTableName(QStringLiteral("Z_FORM_TABLA"));
    Det->SetTableName(QStringLiteral("Z_FORM_CAMPO"));
}

QString TFormDesigner::Aplicacion() const {
    QString valor = ParesCodigo.Values(kCodAplicacion);
    // When the pair holds a literal, the text read from it replaces the raw value. This comes
    // before the emptiness test, so a literal that reads as empty also falls back to the module's
    // variable.
    if (QString literal; ReadLiteralPairValue(valor, literal))
        valor = literal;
    // The cast is there because GetDM is called from a const method. Without a module or its
    // variables the result can be empty.
    TDM* dm = const_cast<TFormDesigner*>(this)->GetDM();
    if (valor.isEmpty() && dm && dm->Variables)
        valor = dm->Variables->Values(QStringLiteral("CodAplicacion"));
    return valor;
}

void TFormDesigner::AsignarParametros(TDataSet* DataSet) {
    // The other datasets get their parameters from the base class. Cab is prepared before its
    // parameter is looked up, and the application is worked out anew on each call.
    if (DataSet != Cab) {
        TFormCabLinDet::AsignarParametros(DataSet);
        return;
    }
    Cab->Prepare();
    Cab->ParamByName(kCodAplicacion)->SetAsString(Aplicacion());
}

void TFormDesigner::CabAfterOpen(TDataSet* DataSet) {
    // The fields are looked up once Cab is open, because it reads with "select *" and its columns
    // are not listed in this class.
    for (const char* campo : {"CODIGO", "COD_FORM_TIPO"})
        SetPropValue(DataSet->FieldByName(QLatin1String(campo)), QStringLiteral("DelayPost"), true);
}
