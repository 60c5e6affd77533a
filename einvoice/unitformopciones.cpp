/*
 * Edits the program's options through two memory tables, next to a real header dataset that holds
 * this connection's row. FormAbrirDataset fills the tables from the live options and the loaded
 * modules, and PostDatasets writes the differences back while an accept is running. The list
 * modulos_ is built in the same pass as the database rows and pairs them by position with the
 * stored connection entries, so both must keep the same order until the accept.
 * ReconstruirConexiones then merges rows and stored entries into the new lists.
 */
#include "einvoice/unitformopciones.h"

#include "controls/vexdbcheckbox.h"
#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexdb.h"
#include "data/vexibdataset.h"
#include "data/vexibdataset/fields.h"
#include "data/vexmemorytable.h"
#include "einvoice/kuzdesign.h"
#include "einvoice/unitdmkuz.h"
#include "einvoice/unitoptionkuz.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPageControl.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitinitappbase.h"

namespace {

// The first two names are fields of MTCab, the other three of MTCabDbs; the constructor defines
// the fields with them and the fill and accept code looks them up by them.
const QString kFicheroConfig = QStringLiteral("FICHERO_CONFIG");
const QString kMostrarLogin = QStringLiteral("MOSTRAR_LOGIN");
const QString kClave = QStringLiteral("CLAVE_INSTALACION");
const QString kAcceso = QStringLiteral("ACCESO_DB");
const QString kCodigo = QStringLiteral("COD_DATOS_ACCESO");

// Both brackets are required. A bracketed entry has no place in the list of codes, which is why
// the rebuild tests for it when reading codes and when writing them.
bool EntreCorchetes(const QString& entrada) {
    return entrada.startsWith(u'[') && entrada.endsWith(u']');
}

// The codes as compared: a missing code counts as an empty one.
bool MismosCodigos(const QString& a, const QString& b) {
    // The shorter list is padded with empty texts, so {A} equals {A, empty} while {A} and {A, B}
    // differ. Otherwise a missing trailing code would look like a change and ask for a restart.
    QStringList x = EntradasLista(a);
    QStringList y = EntradasLista(b);
    while (x.size() < y.size())
        x << QString();
    while (y.size() < x.size())
        y << QString();
    return x == y;
}

// Each field: name, type, label and the width it shows with.
TVexMemoryTable* NuevaTabla(QObject* owner, const QString& nombre,
                            const QList<std::tuple<QString, TFieldType, QString, int>>& campos) {
    auto* tabla = new TVexMemoryTable(owner);
    tabla->setObjectName(nombre);
    tabla->SetLevel(0);
    for (const auto& [campo, tipo, etiqueta, anchura] : campos) {
        // Text fields get a size of 255; for the other types the size is passed as 0.
        tabla->FieldDefs().Add(campo, tipo, tipo == ftString ? 255 : 0);
        // Takes the definition just added, the last one, and creates its field at once. The
        // constructor relies on this when it looks up COD_DATOS_ACCESO before the table has been
        // opened.
        TField* field = tabla->FieldDefs()[tabla->FieldDefs().Count() - 1]->CreateField(tabla);
        field->SetDisplayLabel(etiqueta);
        field->SetDisplayWidth(anchura);
    }
    return tabla;
}

TVexDataSource* NuevaFuente(QObject* owner, const QString& nombre, TDataSet* dataSet) {
    auto* fuente = new TVexDataSource(owner);
    fuente->setObjectName(nombre);
    fuente->SetDataSet(dataSet);
    return fuente;
}

// Null while there is no application object or it has no options yet; the callers test for it.
TVexAppOptBaseDeDatos* OpcionesBD() {
    return InitApp && InitApp->PrgOpt() ? InitApp->PrgOpt()->BaseDeDatos : nullptr;
}

} // namespace

// Stored entries a, [g], b, c with codes 1, 2, 3, modules for a and c, and rows (a, 1) and (x, 9):
// a stays with 1, [g] stays without a code, b is not shown and keeps 2, and c gives its place to x
// with 9. The result is a;[g];b;x with codes 1;2;9.
TListaConexiones ReconstruirConexiones(const QString& Conexion, const QString& Codigos,
                                       const QList<TModuloBD>& ConModulo,
                                       const QList<TFilaBD>& Filas) {
    const QStringList codigos = EntradasLista(Codigos);
    QStringList entradas;
    QStringList nuevos;
    // Entries and codes are added together here, so the new code list keeps one code for each
    // unbracketed entry, empty ones included.
    auto poner = [&](const QString& entrada, const QString& codigo) {
        entradas << entrada;
        if (!EntreCorchetes(entrada))
            nuevos << codigo;
    };
    // Two separate positions: modulo counts the module entries met so far, sinCorchetes the
    // unbracketed entries. ConModulo must follow the order of the stored list, because modulo
    // waits at an entry until that same text comes up.
    int modulo = 0;
    int sinCorchetes = 0;
    for (const QString& entrada : EntradasLista(Conexion)) {
        // The code position advances only for unbracketed entries, and value() gives an empty code
        // when the stored list of codes is too short.
        const QString codigo = EntreCorchetes(entrada) ? QString() : codigos.value(sinCorchetes++);
        if (modulo >= ConModulo.size() || ConModulo[modulo].entrada != entrada) {
            // Not shown: it keeps its place and its code, even an empty entry.
            poner(entrada, codigo);
            continue;
        }
        // With no row left, or a row without a database, nothing is added and the entry disappears
        // with its code. The position still advances below, so the next module entry is compared
        // with its own row.
        if (modulo < Filas.size() && !Filas[modulo].acceso.isEmpty()) {
            const TFilaBD& fila = Filas[modulo];
            // The row as shown stands for the stored text, which may be written otherwise.
            poner(fila.acceso == ConModulo[modulo].mostrado ? entrada : fila.acceso, fila.codigo);
        }
        ++modulo;
    }
    // Rows past the number of module entries have no stored place and go at the end; blank ones
    // are skipped.
    for (int i = int(ConModulo.size()); i < Filas.size(); ++i)
        if (!Filas[i].acceso.isEmpty())
            poner(Filas[i].acceso, Filas[i].codigo);
    return {entradas.join(u';'), nuevos.join(u';')};
}

TFormOpciones::TFormOpciones(QWidget* owner) : TFormCabLinDet(owner) {
    setObjectName(QStringLiteral("FormOpciones"));
    SetCaption(QStringLiteral("Opciones"));
    // CURRENT_CONNECTION is the server's identifier of the connection running the query, so the
    // header shows this session's row. The refresh finds it by ID_CONEXION instead.
    Cab->SelectSQL()->SetText(QStringLiteral(
        "Select A.ID_CONEXION, A.USUARIO, A.COD_APLICACION, A.IP, A.PUERTO_MENSAJES, "
        "A.NOMBRE_MAQUINA, \nA.NOMBRE_USUARIO_PC, A.FECHA_CREADO, A.FECHA_ACTIVADO, A.TRACE From "
        "Z_CONEXION A\nWhere A.ID_CONEXION = CURRENT_CONNECTION"));
    Cab->RefreshSQL()->SetText(
        QStringLiteral("Select A.ID_CONEXION, A.USUARIO, A.COD_APLICACION, A.IP, "
                       "A.PUERTO_MENSAJES, A.NOMBRE_MAQUINA, \nA.NOMBRE_USUARIO_PC, "
                       "A.FECHA_CREADO, A.FECHA_ACTIVADO, A.TRACE From Z_CONEXION A\nWhere "
                       "A.ID_CONEXION = :ID_CONEXION"));
    // TRACE is the one column written back; the OLD_ parameter takes the key as it was before the
    // edit.
    Cab->ModifySQL()->SetText(QStringLiteral(
        "Update Z_CONEXION A Set \n  A.TRACE = :TRACE\nWhere A.ID_CONEXION = :OLD_ID_CONEXION"));
    Cab->AfterOpen = [this](TDataSet* d) { CabAfterOpen(d); };

    MTCab = NuevaTabla(this, QStringLiteral("MTCab"),
                       {{kFicheroConfig, ftString, QStringLiteral("Fichero conf."), 60},
                        {kMostrarLogin, ftBoolean, QStringLiteral("Mostrar login"), 5}});
    MTCabDbs = NuevaTabla(this, QStringLiteral("MTCabDbs"),
                          {{kClave, ftString, QString::fromUtf8("Código instalación"), 16},
                           {kAcceso, ftString, QStringLiteral("Acceso a base de datos"), 50},
                           {kCodigo, ftString, QString::fromUtf8("Cód. datos acceso"), 16}});
    // The look-up query is set just on a field that offers TVexFieldExtras; with another field
    // class the code column simply has no look-up.
    if (auto* extras = dynamic_cast<TVexFieldExtras*>(MTCabDbs->FieldByName(kCodigo)))
        extras->OjearSQL()->SetText(
            QStringLiteral("select CODIGO, DESCRIPCION, ES_PRUEBA\nfrom KUZ_DATOS_ACCESO"));
    MTCabDbs->BeforePost = [this](TDataSet* d) { MTCabDbsBeforePost(d); };
    DSMTCab = NuevaFuente(this, QStringLiteral("DSMTCab"), MTCab);
    DSMTCabDbs = NuevaFuente(this, QStringLiteral("DSMTCabDbs"), MTCabDbs);

    TSCabDbs = NuevaPaginaCab(PCCab, QStringLiteral("TSCabDbs"), QStringLiteral("Bases de datos"));
    DBGridCabBds = new TVexDBGrid(TSCabDbs);
    DBGridCabBds->setObjectName(QStringLiteral("DBGridCabBds"));
    DBGridCabBds->SetDataSource(DSMTCabDbs);
    SetAlign(DBGridCabBds, alClient);
    // Created hidden; CabAfterOpen hands it to ColocarEnPagina after the page's columns have been
    // built.
    DBCBMostrarLogin = new TVexDBCheckBox(TSCabGeneral);
    DBCBMostrarLogin->setObjectName(QStringLiteral("DBCBMostrarLogin"));
    DBCBMostrarLogin->setText(QStringLiteral("Mostrar Login"));
    DBCBMostrarLogin->SetDataSource(DSMTCab);
    DBCBMostrarLogin->SetDataField(kMostrarLogin);
    DBCBMostrarLogin->resize(120, 20);
    DBCBMostrarLogin->hide();
    OnAbrirDataset = [this](TDataSet* d, bool& abrir) { FormAbrirDataset(d, abrir); };
}

// Its events on the datasets run into this class: they end while it is whole.
TFormOpciones::~TFormOpciones() {
    ReleaseData();
}

void TFormOpciones::FormCreate() {
    TFormCabLinDet::FormCreate();
    ListaPermitida = false;
    PCCab->SetActivePage(TSCabDbs);
}

void TFormOpciones::CabAfterOpen(TDataSet*) {
    // Done at each open, outside the test below, and before the columns are built for the first
    // time.
    if (TField* trace = Cab->FindField(QStringLiteral("TRACE")))
        trace->SetDisplayLabel(QString::fromUtf8("Depuración"));
    if (PaginaHecha(TSCabGeneral))
        return;
    ColumnasEnPagina(this, TSCabGeneral, DSMTCab, {kFicheroConfig});
    ColumnasEnPagina(this, TSCabGeneral, DSCab, {QStringLiteral("TRACE")});
    ColocarEnPagina(TSCabGeneral, DBCBMostrarLogin);
}

// The two memory tables are opened and filled here, so Abrir goes back false to stop the caller
// from opening them again. For other datasets it keeps the value it came with.
void TFormOpciones::FormAbrirDataset(TDataSet* DataSet, bool& Abrir) {
    if (DataSet == MTCab) {
        LlenarMTCab();
        Abrir = false;
    } else if (DataSet == MTCabDbs) {
        LlenarMTCabDbs();
        Abrir = false;
    }
}

// Copies the options into the table for editing. Without an application object the file name is
// empty, and without options the login box is unticked.
void TFormOpciones::LlenarMTCab() {
    MTCab->Close();
    MTCab->Open();
    MTCab->Insert();
    MTCab->FieldByName(kFicheroConfig)->SetAsString(InitApp ? InitApp->IniFileName() : QString());
    const TVexAppOptBaseDeDatos* bd = OpcionesBD();
    MTCab->FieldByName(kMostrarLogin)->SetAsBoolean(bd && bd->MostrarLogin);
    MTCab->Post();
}

void TFormOpciones::LlenarMTCabDbs() {
    MTCabDbs->Close();
    MTCabDbs->Open();
    // Cleared before the early return, so that no pairs from a previous fill remain when there are
    // no modules to list.
    modulos_.clear();
    if (!DMPrincipal)
        return;
    const TStringList* lista = DMPrincipal->ListaDM;
    for (int i = 0; i < lista->Count(); ++i) {
        auto* dm = qobject_cast<TDM*>(lista->Objects(i));
        if (!dm)
            continue;
        const QString acceso = dm->VexDB ? dm->VexDB->DBFullName() : QString();
        auto* kuz = qobject_cast<TDMKuz*>(dm);
        // Added in step with the row below: element n of modulos_ belongs to row n. It keeps the
        // stored entry beside the full database name shown, which lets the rebuild recognise a row
        // that was not changed.
        modulos_ << TModuloBD{lista->Names(i), acceso};
        MTCabDbs->Append();
        MTCabDbs->FieldByName(kClave)->SetAsString(dm->ClaveInstalacion);
        MTCabDbs->FieldByName(kAcceso)->SetAsString(acceso);
        MTCabDbs->FieldByName(kCodigo)->SetAsString(kuz ? kuz->CodDatosAcceso : QString());
        MTCabDbs->Post();
        // The first module's key and database become the model from which MTCabDbsBeforePost
        // derives a new row's database.
        if (modulos_.size() == 1) {
            PrimeraClave = dm->ClaveInstalacion;
            PrimeraBD = acceso;
        }
    }
    MTCabDbs->First();
}

// Proposes a database for a row that has a key but no database. With first key EMP1, first
// database srv:/data/QDZEMP1.fdb and new key EMP2, it finds qdzemp1 ignoring case and stores
// srv:/data/qdzemp2.fdb. If the pattern does not occur, the first database is stored unchanged.
void TFormOpciones::MTCabDbsBeforePost(TDataSet*) {
    TField* clave = MTCabDbs->FieldByName(kClave);
    TField* acceso = MTCabDbs->FieldByName(kAcceso);
    if (clave->IsNull() || !acceso->IsNull())
        return;
    QString bd = PrimeraBD;
    const QString antes = QStringLiteral("qdz") + PrimeraClave.toLower();
    const int donde = int(bd.indexOf(antes, 0, Qt::CaseInsensitive));
    if (donde >= 0)
        bd.replace(donde, antes.size(), QStringLiteral("qdz") + clave->AsString().toLower());
    acceso->SetAsString(bd);
}

// Reads the rows from first to last, the order that matches them with modulos_. Controls are
// disabled because the walk moves the table's current row.
QList<TFilaBD> TFormOpciones::FilasMostradas() {
    QList<TFilaBD> filas;
    MTCabDbs->WithControlsDisabled([&] {
        for (MTCabDbs->First(); !MTCabDbs->Eof(); MTCabDbs->Next())
            filas << TFilaBD{MTCabDbs->FieldByName(kAcceso)->AsString(),
                             MTCabDbs->FieldByName(kCodigo)->AsString()};
    });
    return filas;
}

// The flag is up only while the inherited accept runs, which is how PostDatasets tells it from
// other posts. It is lowered on an error too; otherwise a later close would store the options.
void TFormOpciones::Aceptar() {
    aceptando_ = true;
    try {
        TFormCabLinDet::Aceptar();
    } catch (...) {
        aceptando_ = false;
        throw;
    }
    aceptando_ = false;
}

void TFormOpciones::Cancelar() {
    TVexFormBase::Cancelar();
}

// The inherited post runs first, so edits still pending in the grid are in the tables before they
// are read. Its result is returned whatever happens to the options.
bool TFormOpciones::PostDatasets() {
    const bool result = TFormCabLinDet::PostDatasets();
    TVexAppOptBaseDeDatos* bd = OpcionesBD();
    if (!bd || !aceptando_)
        return result;
    bool changed = false;
    bool restart = false;
    if (MTCab->Active()) {
        const bool mostrar = MTCab->FieldByName(kMostrarLogin)->AsBoolean();
        if (mostrar != bd->MostrarLogin) {
            bd->MostrarLogin = mostrar;
            changed = true;
        }
    }
    if (MTCabDbs->Active()) {
        // InitApp and its options need no test here: OpcionesBD returned a non-null pointer, which
        // requires both.
        TVexAppOptBDKuz* kuz = OpcionesKuz(InitApp->PrgOpt())->BaseDeDatosKuz();
        const TListaConexiones nueva =
            ReconstruirConexiones(bd->Conexion, kuz->CodDatosAcceso, modulos_, FilasMostradas());
        // A changed connection or code needs both a save and a restart; a change in the login box
        // alone just needs the save.
        if (nueva.conexion != bd->Conexion) {
            bd->Conexion = nueva.conexion;
            changed = restart = true;
        }
        if (!MismosCodigos(nueva.codigos, kuz->CodDatosAcceso)) {
            kuz->CodDatosAcceso = nueva.codigos;
            changed = restart = true;
        }
    }
    // Values are compared before they are assigned, so an accept without changes leaves the file
    // alone. When a restart is needed, the file is written before the notice appears.
    if (changed)
        InitApp->PrgOpt()->SaveToFile(InitApp->IniFileName());
    if (restart)
        DlgAviso(QString::fromUtf8(
            "Tiene que reiniciar la aplicación para que sus cambios tengan efecto."));
    return result;
}
