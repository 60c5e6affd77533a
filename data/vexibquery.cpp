/*
 * Opens a SELECT together with its data dictionary. InternalOpen prepares the statement, reads the
 * dictionary if needed, runs the query and then applies formats and field order; DoAfterOpen
 * commits and takes the captions. QueryChanged ties the two to the statement by clearing
 * dicLeido_, so the next open reads the dictionary again. It also drops a table name that was not
 * set explicitly, which tableNameSet_ records.
 */
#include "data/vexibquery.h"

#include "base/properties.h"
#include "base/stringlist.h"
#include "data/vexdbdic.h"
#include "data/vexibdataset/dictionary.h"
#include "data/vexibdataset/fields.h"
#include "data/vexibtablesql.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"

TVexIBQuery::TVexIBQuery(QObject* owner) : TIBQuery(owner), rels_(std::make_unique<TRels>()) {}

TVexIBQuery::~TVexIBQuery() {
    try {
        // Closing happens here while the members of this class still exist; by the time the base
        // destructor runs they are gone.
        Close();
    } catch (...) {
        // the base class traces what closing raises; nothing may leave a destructor
    }
    rels_->Clear();
}

TStringList* TVexIBQuery::PrintSQL() const {
    return QPrint()->SQL();
}

void TVexIBQuery::SetTableName(const QString& value) {
    if (value == tableName_)
        return;
    tableName_ = value;
    tableNameSet_ = true;
}

void TVexIBQuery::SetCondicionCampo(const QString& value) {
    condicionCampo_ = value;
    if (Active())
        DoAfterOpen();
}

void TVexIBQuery::GetFiltroPorDefecto(const QString& fieldName, QString& filter) const {
    const TCampo* e = ReadCampoDic(this, fieldName);
    filter = e ? e->FiltroPorDefecto : QString();
}

const QMetaObject* TVexIBQuery::GetFieldClass(TFieldType type) const {
    return VexFieldClass(type);
}

void TVexIBQuery::Assign(const QObject* source) {
    const auto* query = qobject_cast<const TIBQuery*>(source);
    if (!query)
        RaiseAssignError(source, this);
    SetBufferChunks(query->BufferChunks());
    SetCachedUpdates(query->CachedUpdates());
    SetParamCheck(query->ParamCheck());
    // The statement goes in before the parameters, so that its change cannot disturb the values
    // copied after it.
    SQL()->Assign(*query->SQL());
    Params()->Clear();
    Params()->Assign(*query->Params());
    SetUniDirectional(query->UniDirectional());
    SetUpdateObject(query->UpdateObject());
    SetFiltered(query->Filtered());
    BeforeDatabaseDisconnect = query->BeforeDatabaseDisconnect;
    AfterDatabaseDisconnect = query->AfterDatabaseDisconnect;
    DatabaseFree = query->DatabaseFree;
    BeforeTransactionEnd = query->BeforeTransactionEnd;
    AfterTransactionEnd = query->AfterTransactionEnd;
    TransactionFree = query->TransactionFree;
    SetOnFilterRecord(query->UserFilterRecord());
    if (auto* vex = qobject_cast<const TVexIBQuery*>(source)) {
        condicionCampo_ = vex->condicionCampo_;
        // The name must follow the statement, because QueryChanged clears a name not marked as
        // set. Going through the setter marks a differing name as set here, even if the source had
        // only derived it.
        SetTableName(vex->tableName_);
        titulo_ = vex->titulo_;
        commitAlAbrir_ = vex->commitAlAbrir_;
    }
}

void TVexIBQuery::QueryChanged(QObject* sender) {
    TIBQuery::QueryChanged(sender);
    if (!tableNameSet_)
        tableName_.clear();
    dicLeido_ = false;
}

void TVexIBQuery::InternalOpen() {
    ActivateConnection();
    ActivateTransaction();
    if (!Prepared())
        Prepare();
    const auto* dic = qobject_cast<const TDicInterno*>(DicInterno());
    if (!dicLeido_ || (dic && dic->LeerSiempre)) {
        // The name the dictionary read takes from the statement is no explicit setting.
        const bool nameSet = tableNameSet_;
        PreparaDiccionario(this);
        tableNameSet_ = nameSet;
        dicLeido_ = true;
    }
    TIBQuery::InternalOpen();
    if (!orderByCaptured_) {
        orderByText_ = OrderByTail(SQL()->Text());
        orderByCaptured_ = true;
    }
    // Both steps work on the fields, so they come after the base open.
    AplicaDiccionario(this);
    OrdenaCampos(this);
}

void TVexIBQuery::DoAfterOpen() {
    TIBQuery::DoAfterOpen();
    TIBTransaction* tr = Transaction();
    if (commitAlAbrir_ && tr && tr->InTransaction())
        tr->CommitRetaining();
    if (DicInterno() && comprobarEtiqueta_ && Active() && !IsEmpty()) {
        // The flag drops before the captions are taken, so later opens skip this. An empty result
        // leaves it on, and the next open with rows tries again.
        comprobarEtiqueta_ = false;
        TakeCaptions();
    }
}

void TVexIBQuery::TakeCaptions() {
    TakeDictionaryCaptions(this);
}
