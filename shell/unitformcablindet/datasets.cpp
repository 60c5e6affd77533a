// Datasets by level and zone: the command and the form catalogue, opening by levels,
// parameters, filters and new-record initialisation.
#include "base/trace.h"
#include "controls/VexorUtilsWin/navigation.h"
#include "controls/VexorUtilsWin/queries.h"
#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexdatasourcetext.h"
#include "data/vexdb.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexdbutils/dsutils.h"
#include "data/vexibdataset.h"
#include "data/vexibquery.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdm.h"
#include "shell/unitformcablindet.h"
#include "shell/unitformcablindet/statements.h"
#include "shell/vexappmenus/command.h"

#include <QChildEvent>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

// Sorted by CODIGO because the rows become child datasets in this order, and component order
// settles ties later: which dataset of a level opens first and which one supplies a parameter.
const QString kCatalogue = QStringLiteral(
    "select * from Z_FORM_TABLA where COD_FORM = :COD_FORM and COD_APLICACION = :COD_APLICACION "
    "order by CODIGO");

// The match is exact and case-sensitive. Any other word, an empty one included, gives -1, which
// tells CrearDataset to derive the zone from the level.
int ZoneOfWord(const QString& word) {
    if (word == QLatin1String("CAB"))
        return 0;
    if (word == QLatin1String("LIN"))
        return 1;
    if (word == QLatin1String("DET"))
        return 2;
    return -1;
}

// 0 is a grid, 1 a form of single fields. -1 leaves the choice to CrearDataset, which goes by the
// zone.
int FormTypeOfWord(const QString& word) {
    if (word == QLatin1String("REJILLA"))
        return 0;
    if (word == QLatin1String("FORMULARIO"))
        return 1;
    return -1;
}

// Blank or non-numeric text gives -1, which CrearDataset raises to level 0; " 2 " gives 2.
int LevelOfText(const QString& text) {
    bool ok = false;
    const int level = text.trimmed().toInt(&ok);
    return ok ? level : -1;
}

bool IsEditing(const TDataSet* dataSet) {
    return dataSet->State() == dsEdit || dataSet->State() == dsInsert;
}

// The pairs the command itself reads: they say what to open, not which rows.
bool IsCommandKey(const QString& name) {
    // Kept in upper case because the name is upper-cased before the lookup, so "Form" and "FORM"
    // are the same key. A name left out of this set would be taken for a row filter by
    // CodigoFiltra and AplicarFiltros.
    static const QSet<QString> keys{
        QStringLiteral("FORM"),         QStringLiteral("NOMBRE_TABLA"), QStringLiteral("SQL"),
        QStringLiteral("SOLO_LECTURA"), QStringLiteral("MOSTRAR_TODO"), QStringLiteral("NIVEL"),
        QStringLiteral("ZONA"),         QStringLiteral("TIPO_FORM"),    QStringLiteral("FORM_TIPO"),
        QStringLiteral("ID_COMANDO"),   QStringLiteral("APP"),          QStringLiteral("COMP")};
    return keys.contains(name.toUpper());
}

// A pair of the code that chooses rows: named, and not one the command reads.
bool IsFilterPair(const QString& name) {
    return !name.isEmpty() && !IsCommandKey(name);
}

} // namespace

// ---- datasets of the window ----

QList<TDataSet*> TFormCabLinDet::WindowDataSets() const {
    // Asked several times per header move; the window has many more children (its menu).
    if (!dataSetsKnown_) {
        dataSets_ = findChildren<TDataSet*>(Qt::FindDirectChildrenOnly);
        dataSetsKnown_ = true;
    }
    return dataSets_;
}

void TFormCabLinDet::childEvent(QChildEvent* event) {
    // Qt announces an added child while its base constructor runs, when it cannot yet be cast to
    // TDataSet. The list is therefore only marked stale here and searched again at the next
    // WindowDataSets.
    if (event->added() || event->removed())
        dataSetsKnown_ = false;
    TFormChild::childEvent(event);
}

int TFormCabLinDet::GetNivel(TDataSet* DataSet) {
    if (auto* ib = qobject_cast<TIBCustomDataSet*>(DataSet))
        return ib->Level();
    if (auto* memory = qobject_cast<TVexMemoryTable*>(DataSet))
        return memory->Level();
    // With level -1 a dataset takes no part in the level logic: PostDeeperLevels returns at once,
    // and in ParameterValue the search would start at -2 and so look at no master.
    return -1;
}

QString TFormCabLinDet::StatementOf(TDataSet* dataSet) const {
    if (auto* query = qobject_cast<TIBQuery*>(dataSet))
        return query->SQL()->Text();
    if (auto* ib = qobject_cast<TIBDataSet*>(dataSet))
        return ib->SelectSQL()->Text();
    return {};
}

bool TFormCabLinDet::HasStatement(const TDataSet* dataSet) const {
    // A memory table has no SQL text but can still be opened, so it counts as having a statement
    // and GetDatasets lists it.
    if (qobject_cast<const TVexMemoryTable*>(dataSet))
        return true;
    return !StatementOf(const_cast<TDataSet*>(dataSet)).trimmed().isEmpty();
}

int TFormCabLinDet::GetDatasets(int Nivel, TDatasetArray& Datasets) {
    Datasets.clear();
    // Datasets whose statement is blank are left out, so a component placed on the window but not
    // filled in neither counts as a level nor gets opened with one.
    for (TDataSet* dataSet : WindowDataSets())
        if ((Nivel == -1 || GetNivel(dataSet) == Nivel) && HasStatement(dataSet))
            Datasets << dataSet;
    return int(Datasets.size());
}

bool TFormCabLinDet::EsSelect(TDataSet* DataSet, const QString& SQL) {
    // For a query or a TIBDataSet its own text decides and the SQL argument is ignored, which is
    // why AbrirDataset can pass an empty string.
    const bool isStatement = qobject_cast<TIBQuery*>(DataSet) || qobject_cast<TIBDataSet*>(DataSet);
    return StatementReadsRows(isStatement ? StatementOf(DataSet) : SQL);
}

// ---- the command ----

void TFormCabLinDet::SetGenericStateNode(const QString& suffix) {
    // Only a window of exactly this class takes a state node per form or table, since one class
    // then serves many different layouts. A descendant keeps the node it has. The path must be set
    // before Restore, which reads from it.
    if (QLatin1String(metaObject()->className()) != QLatin1String("TFormCabLinDet"))
        return;
    XMLPropStorage->RootNodePath = QStringLiteral("FormCabLinDet") + suffix;
    XMLPropStorage->Restore();
}

// Rebuilds the window for a new command. A form code wins over SQL or a table name; with none of
// them the datasets already present stay and are merely opened. In the first two cases
// LimpiarListas removes what an earlier command created before new datasets are made.
void TFormCabLinDet::SetCode(const QString& text) {
    TFormChild::SetCode(text);
    if (comando_ && !comando_->Form().isEmpty()) {
        LimpiarListas();
        SetGenericStateNode(comando_->Form());
        TBusyCursor busy;
        CrearDatasetsDeFormulario(comando_->Form());
    } else if (comando_ && (!comando_->SQL().isEmpty() || !comando_->NombreTabla().isEmpty())) {
        LimpiarListas();
        QString tabla = comando_->NombreTabla();
        if (tabla.isEmpty())
            tabla = TableNameFromSQL(comando_->SQL());
        // Only the state node has "$" replaced: for table "A$B" the node ends in "A_B", while the
        // dataset is still created with the name "A$B".
        SetGenericStateNode(QString(tabla).replace(u'$', u'_'));
        const TStringList& pares = comando_->OtrosPares();
        TBusyCursor busy;
        CrearDataset(comando_->SQL(), tabla, tabla, comando_->SoloLectura(),
                     ZoneOfWord(pares.Values(QStringLiteral("ZONA"))),
                     FormTypeOfWord(pares.Values(QStringLiteral("TIPO_FORM"))),
                     LevelOfText(pares.Values(QStringLiteral("NIVEL"))), QString(), QString(),
                     QString(), QString());
    }
    DoAbrirDatasets();
    // The title was put at construction, before the code made its datasets.
    PonerTitulo();
    // Datasets made here come after the child window built its menus.
    BuildAdditionalMenus();
}

void TFormCabLinDet::CrearDatasetsDeFormulario(const QString& CodForm) {
    TDM* dm = GetDM();
    if (!dm || !dm->VexDB)
        return;
    TIBTransaction* transaction = nullptr;
    TIBQuery* query = dm->VexDB->GetRWQueryTr(transaction);
    // Hands the query back on every way out, also when Open or a CrearDataset in the loop throws.
    struct Release {
        TVexDB* db;
        TIBQuery* query;
        ~Release() { db->FreeRWQueryTr(query); }
    } release{dm->VexDB, query};
    query->SQL()->SetText(kCatalogue);
    query->ParamByName(QStringLiteral("COD_FORM"))->SetValue(CodForm);
    query->ParamByName(QStringLiteral("COD_APLICACION"))->SetValue(dm->CodAplicacion);
    query->Open();
    const auto text = [query](const char* name) {
        return query->FieldByName(QLatin1String(name))->AsString();
    };
    // One dataset per catalogue row; a row with neither SQL nor table name creates none. Only the
    // exact text "S" makes a row read-only.
    for (; !query->Eof(); query->Next())
        CrearDataset(text("SQL"), text("NOMBRE_TABLA"), text("CODIGO"),
                     text("SOLO_LECTURA") == QLatin1String("S"),
                     ZoneOfWord(text("COD_FORM_POSICION")),
                     FormTypeOfWord(text("COD_FORM_TABLA_TIPO")), LevelOfText(text("NIVEL")),
                     text("SQL_INSERT"), text("SQL_DELETE"), text("SQL_UPDATE"),
                     text("SQL_REFRESH"), text("SQL_PRINT"));
}

// Creates a dataset and its data source and records both in created_. No controls are made here:
// they need the fields, so LayOutFirstOpening builds them after the first opening. Without SQL the
// bare table name is handed on as the source of the statement. Returns null when both are empty,
// so callers must not count on a result.
TDataSet* TFormCabLinDet::CrearDataset(const QString& SQL, const QString& Tabla,
                                       const QString& Nombre, bool SoloLectura, int Zona,
                                       int TipoForm, int Nivel, const QString& SQLInsert,
                                       const QString& SQLDelete, const QString& SQLUpdate,
                                       const QString& SQLRefresh, const QString& SQLPrint) {
    if (SQL.isEmpty() && Tabla.isEmpty())
        return nullptr;
    // Edit flags 0 give a read-only query.
    const int flags = SoloLectura ? 0 : edInsert | edModify | edDelete;
    TIBCustomDataSet* dataSet =
        CrearDatasetDeSQL(this, IBT, SQL.isEmpty() ? Tabla : SQL, flags, Nombre, SQLInsert,
                          SQLDelete, SQLUpdate, SQLRefresh);
    Hook(dataSet);
    const int level = std::max(Nivel, 0);
    dataSet->SetLevel(level);
    // A valid zone is kept; otherwise levels 1 and 2 become the zone of the same number and any
    // other level goes to the header. Level 2 without a zone lands in zone 2, level 3 without a
    // zone in zone 0.
    dataSet->SetZone(Zona >= 0 && Zona <= 2 ? Zona : level == 1 || level == 2 ? level : 0);
    if (!SQLPrint.isEmpty()) {
        if (auto* ib = qobject_cast<TIBDataSet*>(dataSet))
            ib->PrintSQL()->SetText(SQLPrint);
        else if (auto* query = qobject_cast<TVexIBQuery*>(dataSet))
            query->PrintSQL()->SetText(SQLPrint);
    }
    Created entry;
    entry.dataSet = dataSet;
    // Without a valid type, the header zone gets a form (1) and the lines and detail zones a grid
    // (0).
    entry.tipoForm = TipoForm == 0 || TipoForm == 1 ? TipoForm : dataSet->Zone() == 0 ? 1 : 0;
    entry.soloLectura = SoloLectura;
    auto* source = new TVexDataSource(this);
    source->setObjectName(QStringLiteral("DS") + dataSet->objectName());
    source->OnStateChange = [this](QObject* s) { DSStateChange(s); };
    // A statement that returns no rows leaves its source without a dataset. AbrirDatasetsNivel
    // tests for that and so builds no controls for it.
    if (EsSelect(dataSet, SQL))
        source->SetDataSet(dataSet);
    entry.source = source;
    created_.push_back(entry);
    return dataSet;
}

void TFormCabLinDet::LimpiarListas() {
    // Timers go first, since their expiry would reopen levels whose datasets are about to be
    // deleted.
    for (QTimer* timer : timers_)
        delete timer;
    timers_.clear();
    std::vector<Created> created;
    // The list is emptied before anything is deleted, so code that runs during the deletions finds
    // no half-removed entries. The entries are guarded pointers: one already destroyed elsewhere
    // reads as null, and deleting null does nothing.
    created.swap(created_);
    // Data sources first: they point at their datasets.
    for (const Created& entry : created)
        delete entry.source.data();
    for (const Created& entry : created)
        delete entry.dataSet.data();
}

// ---- opening by levels ----

void TFormCabLinDet::DoAbrirDatasets() {
    layoutPending_ = true;
    nivelLimite_ = 100;
    // Only the top level is opened directly; deeper ones follow from RefrescarDetalles, called as
    // each dataset opens. A result of 0 means level 0 held no Firebird dataset with a valid zone,
    // and then level 1 is opened as the start.
    if (AbrirDatasetsNivel(0, true) == 0)
        AbrirDatasetsNivel(1, true);
}

void TFormCabLinDet::PostPending(TDataSet* dataSet) {
    if (IsEditing(dataSet))
        dataSet->Post();
}

// A record typed in a deeper level takes its master's key when posted: it is posted while
// the master is still on the record it was typed under. A failed post stops the move.
void TFormCabLinDet::PostDeeperLevels(TDataSet* dataSet) {
    // Runs before every move of every level: a walk of many rows pays only this look.
    const bool someoneEditing =
        std::any_of(hooked_.begin(), hooked_.end(), [dataSet](const QPointer<TDataSet>& d) {
            return d && d != dataSet && IsEditing(d);
        });
    // -1 stands both for "nobody else is editing" and for a dataset without a level, so one test
    // ends the method in either case.
    const int nivel = someoneEditing ? GetNivel(dataSet) : -1;
    if (nivel < 0)
        return;
    TDatasetArray all;
    GetDatasets(-1, all);
    // Shallower levels are posted first, so a level 1 record is stored before the level 2 record
    // that depends on it. The stable sort keeps component order within a level.
    std::stable_sort(all.begin(), all.end(),
                     [this](TDataSet* a, TDataSet* b) { return GetNivel(a) < GetNivel(b); });
    for (TDataSet* deeper : all)
        if (GetNivel(deeper) > nivel)
            PostPending(deeper);
}

// Takes each dataset of the level through the same steps: post what is pending, ask
// OnAbrirDataset, open, filter. Controls are built afterwards for those opened for the first time.
// Datasets in zones 0 and 2 give the result 1 + 4 = 5.
int TFormCabLinDet::AbrirDatasetsNivel(int Nivel, bool ConFiltros) {
    TBusyCursor busy;
    TDatasetArray datasets;
    const int count = GetDatasets(Nivel, datasets);
    int mask = 0;
    for (TDataSet* dataSet : datasets) {
        if (auto* ib = qobject_cast<TIBCustomDataSet*>(dataSet))
            if (ib->Zone() >= 0 && ib->Zone() <= 2)
                mask |= 1 << ib->Zone();
        // Reopening would drop a record typed and not yet posted.
        try {
            PostPending(dataSet);
        } catch (const std::exception& e) {
            // A failed post is reported and only this dataset is skipped, so its typed record is
            // not lost to a reopening; the others of the level still open.
            Application()->HandleException(this, e);
            continue;
        }
        bool continuar = true;
        if (OnAbrirDataset)
            OnAbrirDataset(dataSet, continuar);
        // Used only when the opening may go on, filters are wanted and the code holds a filter
        // pair. Otherwise the dataset opens straight on its rows.
        TVexDataSource* sinFilas =
            continuar && ConFiltros && CodigoFiltra() ? FuenteSinFilas(dataSet) : nullptr;
        try {
            if (continuar)
                AbrirDataset(dataSet);
            if (ConFiltros)
                AplicarFiltros(dataSet);
        } catch (...) {
            // The source must leave its no-rows state on failure too, or it would stay in it after
            // the error has been passed on.
            if (sinFilas)
                try {
                    sinFilas->TerminarAperturaSinFilas();
                } catch (...) { // the first error is the one to tell
                }
            throw;
        }
        if (sinFilas)
            sinFilas->TerminarAperturaSinFilas();
    }
    for (Created& entry : created_)
        if (entry.primeraApertura && entry.source && entry.source->DataSet() &&
            datasets.contains(entry.dataSet.data()))
            LayOutFirstOpening(entry);
    // An empty level marks where the levels end. Otherwise the panels are arranged only if nothing
    // lies one level deeper; if something does, arranging waits for that level's own opening.
    if (count == 0) {
        nivelLimite_ = Nivel;
    } else {
        TDatasetArray next;
        if (GetDatasets(Nivel + 1, next) == 0)
            OrganizarPaneles();
    }
    return mask;
}

TPageControl* TFormCabLinDet::ZoneContainer(int zone) const {
    return zone == 1 ? PCLin : zone == 2 ? PCDet : PCCab;
}

void TFormCabLinDet::LayOutFirstOpening(Created& entry) {
    // Cleared before any work, so an error or a nested opening cannot build the same controls
    // twice.
    entry.primeraApertura = false;
    auto* dataSet = qobject_cast<TIBCustomDataSet*>(entry.dataSet.data());
    TPageControl* container = ZoneContainer(dataSet ? dataSet->Zone() : 0);
    const bool grid = entry.tipoForm == 0;
    int extraWidth = 0;
    int extraHeight = 0;
    CrearCamposPanel(entry.source, container, extraWidth, extraHeight, grid);
    // The header's width comes when the panels are arranged, from what its fields measure:
    // the page is not laid out yet, and growing by what it lacked widened a restored window
    // again at every opening.
    if (extraHeight > 0) {
        // Window and header panel grow by the same amount, so the header does not take its extra
        // room from the panels below: with 40 extra, a window of 400 becomes 440 and a header of
        // 120 becomes 160.
        resize(width(), height() + extraHeight);
        PanelCab->resize(PanelCab->width(), PanelCab->height() + extraHeight);
    }
    if (entry.soloLectura)
        for (auto* shown : findChildren<TVexDBGrid*>())
            if (shown->DataSource() == entry.source)
                shown->SetReadOnly(true);
    // AbrirDataset has already made this call, but before the grid existed; it is repeated now
    // that the grid is in place.
    if (grid)
        TFormChild::AbrirDataset(entry.dataSet);
}

// Chooses among three ways: a dataset without a statement goes straight to the base class, a
// statement that returns no rows is executed, and a select is reopened.
void TFormCabLinDet::AbrirDataset(TDataSet* DataSet) {
    if (!HasStatement(DataSet)) {
        TFormChild::AbrirDataset(DataSet);
        return;
    }
    const bool statement = qobject_cast<TIBQuery*>(DataSet) || qobject_cast<TIBDataSet*>(DataSet);
    if (statement && !EsSelect(DataSet, QString())) {
        ExecuteStatement(DataSet);
        return;
    }
    ReopenSelect(DataSet);
    // Must follow the reopening, because the next level takes its parameters from the record this
    // dataset now stands on.
    RefrescarDetalles(DataSet);
    TFormChild::AbrirDataset(DataSet);
}

void TFormCabLinDet::ExecuteStatement(TDataSet* DataSet) {
    AsignarParametros(DataSet);
    if (auto* query = qobject_cast<TIBQuery*>(DataSet))
        query->ExecSQL();
    else
        static_cast<TIBDataSet*>(DataSet)->ExecSQL();
    TIBTransaction* transaction = static_cast<TIBCustomDataSet*>(DataSet)->Transaction();
    // With AutoConfirmar the change is committed unasked and the window stays open. Otherwise the
    // user decides: yes commits and closes the window, no rolls back and leaves it open. The
    // retaining forms keep the transaction active for the other datasets that use it.
    if (AutoConfirmar) {
        transaction->CommitRetaining();
        return;
    }
    const QString kCRLF = QStringLiteral("\r\n");
    const QString asked = QString::fromUtf8("¡Instrucción ejecutada!") + kCRLF + u'(' +
                          StatementOf(DataSet).trimmed().left(50) + QStringLiteral("...)") + kCRLF +
                          QString::fromUtf8("¿Quiere guardar los cambios?");
    if (DlgConfirmar(asked)) {
        transaction->CommitRetaining();
        Close();
    } else {
        transaction->RollbackRetaining();
    }
}

void TFormCabLinDet::ReopenSelect(TDataSet* DataSet) {
    // The controls follow the dataset again and the bookmark goes, whatever happens.
    DataSet->WithControlsDisabled([&] {
        TBookmark bookmark = DataSet->Active() ? DataSet->GetBookmark() : TBookmark();
        DataSet->Close();
        // Parameters are assigned between Close and Open, so the new rows match the masters'
        // current records. The old record may be missing from them, hence the validity check
        // before going back to the bookmark.
        AsignarParametros(DataSet);
        DataSet->Open();
        if (!bookmark.isEmpty() && DataSet->BookmarkValid(bookmark))
            DataSet->GotoBookmark(bookmark);
    });
    if (comando_ && comando_->MostrarTodo())
        for (TField* field : DataSet->Fields())
            field->SetVisible(true);
}

// ---- parameters and filters ----

QVariant TFormCabLinDet::FieldValueOf(TDataSet* dataSet, const QString& field) const {
    TField* found = dataSet && dataSet->Active() ? dataSet->FindField(field) : nullptr;
    if (!found)
        return {};
    // Tells a NULL field (a valid variant holding null) from a missing field or closed dataset (an
    // invalid variant). AssignEach clears the parameter in both cases.
    return found->IsNull() ? QVariant::fromValue(nullptr) : found->AsVariant();
}

QVariant TFormCabLinDet::NamedDataSetValue(const QString& name) const {
    // "Lin.CODIGO" is split at the first dot into dataset LIN, compared without regard to case,
    // and field CODIGO. The first dataset of that name ends the search, even if it is closed.
    const int dot = int(name.indexOf(u'.'));
    const QString dataSetName = name.left(dot).toUpper();
    for (TDataSet* dataSet : WindowDataSets())
        if (dataSet->objectName().toUpper() == dataSetName)
            return FieldValueOf(dataSet, name.mid(dot + 1));
    return {};
}

// Finds a parameter's value in a fixed order: a dotted name only in the dataset it names, a plain
// one in the lower levels, then in the code's pairs, then in the data module's variables. For
// nivel 2 level 1 is searched before level 0. An invalid result means nothing was found.
QVariant TFormCabLinDet::ParameterValue(QString name, int nivel) {
    if (name.startsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    if (name.contains(u'.'))
        return NamedDataSetValue(name);
    // The nearest lower level wins; within a level, component order.
    const QList<TDataSet*> dataSets = WindowDataSets();
    // A master that has the field ends the search even when the field is NULL, so a pair or
    // variable of the same name does not stand in for an empty master value.
    for (int level = nivel - 1; level >= 0; --level)
        for (TDataSet* dataSet : dataSets)
            if (GetNivel(dataSet) == level && dataSet->Active() && dataSet->FindField(name))
                return FieldValueOf(dataSet, name);
    const QString pair = ParesCodigo.Values(name);
    // An empty pair counts as absent and the search goes on to the variables. A pair written as a
    // literal yields its inner text, any other its raw text.
    if (!pair.isEmpty()) {
        QString literal;
        return ReadLiteralPairValue(pair, literal) ? literal : pair;
    }
    TDM* dm = GetDM();
    const QString variable = dm && dm->Variables ? dm->Variables->Values(name) : QString();
    return variable.isEmpty() ? QVariant() : QVariant(variable);
}

namespace {

// The two overloads hide the different setters of the two parameter classes, so AssignEach can
// serve both.
void Give(TParam* param, const QVariant& value) {
    param->SetValue(value);
}

void Give(TIBSQLVAR* param, const QVariant& value) {
    param->SetAsVariant(value);
}

} // namespace

// params is a callable that turns an index into a parameter, since the two kinds of list are
// indexed through different methods.
template <class Params>
void TFormCabLinDet::AssignEach(const Params& params, int count, int nivel) {
    for (int i = 0; i < count; ++i) {
        auto* param = params(i);
        const QVariant value = ParameterValue(param->Name(), nivel);
        // Parameters without a value are cleared, not skipped; otherwise the value from an earlier
        // opening would remain and select the wrong rows.
        if (value.isValid() && !value.isNull())
            Give(param, value);
        else
            param->Clear();
    }
}

void TFormCabLinDet::AsignarParametros(TDataSet* DataSet) {
    const int nivel = GetNivel(DataSet);
    if (auto* query = qobject_cast<TIBQuery*>(DataSet)) {
        // Prepared first, so that the parameter list walked next belongs to the statement as it
        // now stands.
        query->Prepare();
        TParams* params = query->Params();
        AssignEach([params](int i) { return params->Items(i); }, params->Count(), nivel);
    } else if (auto* ib = qobject_cast<TIBDataSet*>(DataSet)) {
        ib->Prepare();
        TIBSQLDA* params = ib->Params();
        AssignEach([params](int i) { return params->Vars(i); }, params->Count(), nivel);
    }
}

bool TFormCabLinDet::CodigoFiltra() const {
    for (int i = 0; i < ParesCodigo.Count(); ++i)
        if (IsFilterPair(ParesCodigo.Names(i)))
            return true;
    return false;
}

// The data source that opens the dataset on no rows until the code's filters apply.
TVexDataSource* TFormCabLinDet::FuenteSinFilas(TDataSet* DataSet) {
    // Only the first source attached to the dataset is asked. If it declines, the result is null
    // and the dataset opens in the ordinary way.
    for (TVexDataSource* source : findChildren<TVexDataSource*>())
        if (source->DataSet() == DataSet)
            return source->PrepararAperturaSinFilas() ? source : nullptr;
    return nullptr;
}

// Runs after the opening because it looks the pairs up among the dataset's fields. A pair that
// matches no field is passed over, so one code can hold filters for several datasets; a matching
// pair goes to every source on this dataset.
void TFormCabLinDet::AplicarFiltros(TDataSet* DataSet) {
    const QList<TVexDataSource*> sources = findChildren<TVexDataSource*>();
    for (int i = 0; i < ParesCodigo.Count(); ++i) {
        const QString name = ParesCodigo.Names(i);
        if (!IsFilterPair(name) || !DataSet->FindField(name))
            continue;
        for (TVexDataSource* source : sources)
            if (source->DataSet() == DataSet)
                source->AddFiltroPar(name, ParesCodigo.ValueFromIndex(i));
    }
}

// ---- new records ----

void TFormCabLinDet::InicRegistro(TDataSet* DataSet) {
    // Fills a new record's key from its master. Relations are handled in runs sharing an index
    // name, and a run counts only if all its fields belong to the primary key. Datasets of another
    // class, or without relations, are left alone.
    auto* dataSet = qobject_cast<TVexIBDataSet*>(DataSet);
    TRels* rels = dataSet ? dataSet->Rels() : nullptr;
    if (!rels)
        return;
    const int nivel = GetNivel(DataSet);
    const QList<TDataSet*> dataSets = WindowDataSets();
    int i = 0;
    while (i < rels->Count()) {
        int end = i;
        bool qualifies = true;
        const QString index = rels->GetItem(i)->NomIndex;
        // Entries of one index must be adjacent. With indexes A, A, B the first run covers 0 and 1
        // and the next starts at 2. The end advances even after a field fails, so the whole run is
        // skipped together.
        for (; end < rels->Count() && rels->GetItem(end)->NomIndex == index; ++end)
            qualifies =
                qualifies && IsPrimaryKeyField(DataSet->FindField(rels->GetItem(end)->Campo));
        TDataSet* master = nullptr;
        if (qualifies)
            for (TDataSet* candidate : dataSets)
                if (candidate != DataSet && candidate->Active() &&
                    GetNivel(candidate) == nivel - 1 &&
                    GetDataSetTableName(candidate) == rels->GetItem(i)->TablaRel &&
                    (!dataSet->DataSetCabecera() || dataSet->DataSetCabecera() == candidate)) {
                    master = candidate;
                    break;
                }
        if (master) {
            for (int j = i; j < end; ++j) {
                const TRel* rel = rels->GetItem(j);
                TField* from = master->FindField(rel->CampoRel);
                TField* to = DataSet->FindField(rel->Campo);
                // Only empty fields are filled, so a value already given to the new record is
                // kept.
                if (from && to && to->IsNull())
                    to->SetAsVariant(from->AsVariant());
            }
            // The first run that finds a master settles the matter; later relations are not tried,
            // so keys from two masters never mix.
            return;
        }
        i = end;
    }
}

void TFormCabLinDet::DBControlOnExit(QObject* sender) {
    auto* control = qobject_cast<QWidget*>(sender);
    TField* field = control ? GetCampoDeControl(control) : nullptr;
    if (!field)
        return;
    Trace(tlTrace, QStringLiteral("DBControlOnExit(") + field->FieldName() + u')');
    try {
        // Leaving a control posts its field. The active field is passed along as well, as focus
        // may already have moved on to another one.
        TVexDataSource::PostFieldIfNeeded(field, GetCampoActivo(this));
    } catch (...) {
        // On failure the whole record's edit is cancelled, not just this field, and focus returns
        // to the control before the error goes on to the caller.
        TDataSet* dataSet = field->DataSet();
        if (dataSet && IsEditing(dataSet))
            dataSet->Cancel();
        SetFocusVisible(control);
        throw;
    }
}
