/*
 * Runs a dataset over one named table by writing its SQL from the catalogue. Opening does the
 * work: when regenerate_ is set, the index definitions are read, the select is built and prepared,
 * then the update statements, and the master's values are put into the select's parameters before
 * the base class opens. Property changes and closing go through DataEvent, which marks both the
 * index definitions and the statements as stale. An index or filter change on an open table closes
 * and reopens it and then looks for the old row by its DB key. A change in the master only refills
 * the parameters and queries again.
 */
#include "fbaccess/IBTable.h"

#include "base/trace.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBTableCatalog.h"
#include "fbaccess/IBTableSQL.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMasterDataLink.h"

#include <cstring>

TIBTable::TIBTable(QObject* owner)
    : TIBCustomDataSet(owner), indexDefs_(this),
      masterLink_(std::make_unique<TMasterDataLink>(this)) {
    // The callbacks capture this; the table owns the link, so the link does not outlive it.
    masterLink_->OnMasterChange = [this](QObject*) { MasterChanged(); };
    masterLink_->OnMasterDisable = [this](QObject*) { MasterDisabled(); };
    // Generated texts change while the table is open: that must not close it.
    QInsert()->OnSQLChanging = nullptr;
    QModify()->OnSQLChanging = nullptr;
    QDelete()->OnSQLChanging = nullptr;
    QRefresh()->OnSQLChanging = nullptr;
}

// Closing here, while the object is still a TIBTable, lets InternalClose of this class run with
// indexDefs_ and masterLink_ alive. An exception leaving a destructor would end the program, so it
// is traced instead.
TIBTable::~TIBTable() {
    try {
        Close();
    } catch (const std::exception& e) {
        Trace(tlError, QStringLiteral("TIBTable.Destroy: ") + QString::fromUtf8(e.what()));
    }
}

QString TIBTable::InsertText() const {
    return QInsert()->SQL()->Text();
}

// Without a database, dialect 3 is assumed, so that names can still be quoted.
int TIBTable::Dialect() const {
    return Database() ? Database()->SQLDialect() : 3;
}

void TIBTable::SetTableName(const QString& name) {
    CheckInactive();
    if (name == tableName_)
        return;
    // The texts and the index choice belong to the old table, so none of them may survive the new
    // name.
    for (TIBSQL* statement : {QSelect(), QDelete(), QInsert(), QModify(), QRefresh()})
        statement->SQL()->Clear();
    regenerate_ = true;
    tableName_ = name;
    indexValue_.clear();
    indexByFields_ = false;
    primaryIndexFields_.clear();
    DataEvent(dePropertyChange, 0);
}

void TIBTable::SetReadOnly(bool value) {
    CheckInactive();
    readOnly_ = value;
}

QString TIBTable::IndexName() const {
    return indexByFields_ ? QString() : indexValue_;
}

QString TIBTable::IndexFieldNames() const {
    return indexByFields_ ? indexValue_ : QString();
}

void TIBTable::SetIndexName(const QString& name) {
    SetIndex(name, false);
}

// Name and field list share indexValue_, so setting one replaces the other. An empty list passes
// false, which gives the same state as an empty index name: no chosen index.
void TIBTable::SetIndexFieldNames(const QString& names) {
    SetIndex(names, !names.isEmpty());
}

void TIBTable::SetIndex(const QString& value, bool byFields) {
    if (Active())
        CheckBrowseMode();
    if (value == indexValue_ && byFields == indexByFields_)
        return;
    indexValue_ = value;
    indexByFields_ = byFields;
    // A closed table needs no mark here: regenerate_ starts true and InternalClose sets it again,
    // so the next open picks up the new index.
    if (Active())
        SwitchToIndex();
}

void TIBTable::SetIndexDefs(const TIndexDefs& defs) {
    indexDefs_.Assign(defs);
}

TDataSource* TIBTable::MasterSource() const {
    return masterLink_->DataSource();
}

void TIBTable::SetMasterSource(TDataSource* source) {
    // Checked before anything changes, so a refused source leaves the present link as it was.
    if (source && IsLinkedTo(source))
        IBError(ibeCircularDataLink);
    if (source != masterLink_->DataSource())
        DataEvent(dePropertyChange, 0);
    masterLink_->SetDataSource(source);
}

TDataSource* TIBTable::GetDataSource() const {
    return masterLink_->DataSource();
}

QString TIBTable::MasterFields() const {
    return masterLink_->FieldNames();
}

void TIBTable::SetMasterFields(const QString& fields) {
    if (fields != masterLink_->FieldNames())
        DataEvent(dePropertyChange, 0);
    masterLink_->SetFieldNames(fields);
}

// The one place where a property change makes generated state stale. It only sets marks: an open
// table keeps its rows and statements until something reopens it.
void TIBTable::DataEvent(TDataEvent event, qintptr info) {
    if (event == dePropertyChange) {
        indexDefs_.SetUpdated(false);
        regenerate_ = true;
    }
    TIBCustomDataSet::DataEvent(event, info);
}

bool TIBTable::GetCanModify() const {
    return !tableName_.isEmpty() && !readOnly_;
}

// --- index fields and the master link ---

QStringList TIBTable::IndexFieldList() {
    if (!IndexFieldNames().isEmpty())
        return SplitFieldList(IndexFieldNames());
    if (IndexName().isEmpty())
        return {};
    indexDefs_.Update();
    return SplitFieldList(indexDefs_.Find(IndexName())->Fields());
}

TField* TIBTable::IndexField(int index) {
    const QStringList names = IndexFieldList();
    if (index < 0 || index >= names.size())
        IBError(ibeIndexFieldMissing);
    TField* field = FindField(names[index]);
    if (!field)
        IBError(ibeIndexFieldMissing);
    return field;
}

void TIBTable::SetIndexField(int index, TField* value) {
    // Copies the value into this table's own field; the field passed in may belong to another
    // dataset.
    IndexField(index)->SetValue(value->Value());
}

// The fields a master link pairs with the master's: the index's fields (IndexFieldNames,
// else those of IndexName), else the primary key's. The select, new records and
// GetDetailLinkFields all use this one list.
QStringList TIBTable::DetailFieldList() {
    // With a chosen index the primary key plays no part. Otherwise primaryIndexFields_ is used,
    // which is filled only by UpdateIndexDefs, so stale definitions are read first.
    const QStringList indexFields = IndexFieldList();
    if (!indexFields.isEmpty())
        return indexFields;
    if (!indexDefs_.Updated())
        UpdateIndexDefs();
    return SplitFieldList(primaryIndexFields_);
}

void TIBTable::GetDetailLinkFields(std::vector<TField*>& masterFields,
                                   std::vector<TField*>& detailFields) {
    // Cleared first, so a caller gets two empty lists when there is no master or no master fields.
    // Otherwise entries pair up by position.
    masterFields.clear();
    detailFields.clear();
    TDataSet* master = MasterDataSet();
    if (!master || MasterFields().isEmpty())
        return;
    masterFields = master->GetFieldList(MasterFields());
    detailFields = GetFieldList(DetailFieldList().join(QLatin1Char(';')));
}

// --- field and index definitions from the catalogue ---

void TIBTable::InternalInitFieldDefs() {
    // A prepared select already describes its columns, so the catalogue is read only before that.
    if (Prepared()) {
        TIBCustomDataSet::InternalInitFieldDefs();
        return;
    }
    if (tableName_.isEmpty())
        IBError(ibeNoTableName);
    ActivateConnection();
    const std::vector<TIBTableFieldDef> defs = ReadTableFieldDefs(Database(), tableName_);
    FieldDefs().Clear();
    for (const TIBTableFieldDef& def : defs) {
        TFieldDef* fieldDef = FieldDefs().Add(def.name, def.type, def.size, def.required);
        fieldDef->SetPrecision(def.precision);
        fieldDef->SetInternalCalcField(def.internalCalc);
        if (def.readOnly)
            fieldDef->SetAttributes(fieldDef->Attributes() | faReadonly);
    }
}

void TIBTable::UpdateIndexDefs() {
    // An open table keeps its field definitions. During an index switch the table is closed for a
    // moment, but its columns have not changed, so switchingIndex_ saves reading them again.
    if (!Active() && !switchingIndex_)
        FieldDefs().Update();
    indexDefs_.Clear();
    primaryIndexFields_.clear();
    ActivateConnection();
    for (const TIBTableIndex& index : ReadTableIndexes(Database(), tableName_)) {
        TIndexOptions options;
        options.setFlag(ixPrimary, index.primary);
        options.setFlag(ixUnique, index.unique);
        options.setFlag(ixDescending, index.descending);
        TIndexDef* def = indexDefs_.Add(index.name, index.fields, options);
        if (index.descending)
            def->SetDescFields(index.fields);
        if (index.primary)
            primaryIndexFields_ = index.fields;
    }
    // Set last, so a failed catalogue read leaves the definitions marked stale and the next user
    // reads them again.
    indexDefs_.SetUpdated(true);
}

// --- generating the statements ---

QString TIBTable::OrderFields() {
    // Chosen field names win over a chosen index, and both win over the primary key, which counts
    // only with DefaultIndex. An empty result means no order was asked for. GenerateSQL calls this
    // after refreshing the definitions it looks in.
    if (!IndexFieldNames().isEmpty())
        return IndexFieldNames();
    if (!IndexName().isEmpty())
        return indexDefs_.Find(IndexName())->Fields();
    return DefaultIndex ? primaryIndexFields_ : QString();
}

void TIBTable::GenerateSQL() {
    if (!indexDefs_.Updated())
        UpdateIndexDefs();
    TIBTableSelect select;
    select.dialect = Dialect();
    select.tableName = tableName_;
    select.filter = Filter();
    select.filtered = Filtered();
    TDataSet* master = MasterDataSet();
    if (master && !MasterFields().isEmpty()) {
        select.masterFields = SplitFieldList(MasterFields());
        select.detailFields = DetailFieldList();
    }
    select.orderFields = OrderFields();
    // Kept from the same list the select was built with, because SetParamsFromMaster looks up the
    // parameters by these names.
    masterFieldList_ = select.masterFields;
    QSelect()->SQL()->SetText(TableSelectSQL(select));
    refreshByDBKey_ = TableRefreshByDBKeySQL(select.dialect, tableName_);
    QRefresh()->SQL()->SetText(refreshByDBKey_);
    // Must stay ahead of InternalPrepare, so that an override can still change the text that is
    // prepared.
    StatementGenerated(QSelect());
    InternalPrepare();
}

void TIBTable::GenerateUpdateSQL() {
    const TIBTableRelation relation = ReadTableRelation(Database(), tableName_);
    // Rows are addressed by an 8-byte DB key, the size ChooseRefreshSQL compares. A view joining
    // two tables has a 16-byte key, which the generated statements cannot use.
    if (relation.system || relation.dbKeyLength != 8) {
        readOnly_ = true;
        return;
    }
    const TIBTableUpdateSQL sql =
        TableUpdateSQL(Dialect(), tableName_, TableColumns(FieldDefs()), primaryIndexFields_);
    QDelete()->SQL()->SetText(sql.deleteSQL);
    QInsert()->SQL()->SetText(sql.insertSQL);
    QModify()->SQL()->SetText(sql.modifySQL);
    StatementGenerated(QInsert());
    refreshByAllColumns_ = sql.refreshByAllColumns;
    refreshByPrimaryKey_ = sql.refreshByPrimaryKey;
    // Preparing now shows early whether the server accepts the statements. A refusal is traced and
    // not passed on, so the table still opens for reading.
    try {
        for (TIBSQL* statement : {QDelete(), QInsert(), QModify()})
            if (!statement->Prepared())
                statement->Prepare();
    } catch (const std::exception& e) {
        Trace(tlWarning, QStringLiteral("TIBTable.GenerateUpdateSQL(") + tableName_ +
                             QStringLiteral("): ") + QString::fromUtf8(e.what()));
        readOnly_ = true;
    }
}

// --- opening ---

void TIBTable::InternalOpen() {
    if (tableName_.isEmpty())
        IBError(ibeNoTableName);
    ActivateConnection();
    ActivateTransaction();
    if (regenerate_) {
        // The old statement is released before its text is replaced.
        InternalUnPrepare();
        GenerateSQL();
        if (!readOnly_)
            GenerateUpdateSQL();
        // Cleared only after both generators return: if one throws, the next open starts over.
        regenerate_ = false;
    }
    // The parameters exist only once the select is generated, and must hold the master's values
    // before the base class opens.
    SetParamsFromMaster();
    TIBCustomDataSet::InternalOpen();
}

void TIBTable::InternalClose() {
    // This is why each open after a close reads the index definitions and generates the statements
    // again.
    DataEvent(dePropertyChange, 0);
    TIBCustomDataSet::InternalClose();
}

void TIBTable::SetParamsFromMaster() {
    TDataSet* master = MasterDataSet();
    // With no active master the parameters keep their present values.
    if (!master || !master->Active() || masterFieldList_.isEmpty())
        return;
    for (const QString& name : masterFieldList_)
        if (TIBSQLVAR* param = QSelect()->Params()->VarByName(TableQuotedName(Dialect(), name)))
            param->SetAsVariant(master->FieldByName(name)->Value());
}

void TIBTable::DoOnNewRecord() {
    if (masterLink_->Active() && !masterLink_->Fields().empty()) {
        const auto& fields = masterLink_->Fields();
        const QStringList detail = DetailFieldList();
        // Pairs go by position, so the detail side may be longer but not shorter. With one master
        // field and index fields A;B, only A is filled; with two master fields and only A, the
        // error is raised before any value is set.
        if (detail.size() < qsizetype(fields.size()))
            IBError(ibeIndexFieldMissing);
        for (size_t i = 0; i < fields.size(); ++i)
            FieldByName(detail[qsizetype(i)])->SetValue(fields[i]->Value());
    }
    TIBCustomDataSet::DoOnNewRecord();
}

void TIBTable::MasterChanged() {
    // Pending edits are dealt with first, while the rows they belong to are still loaded.
    CheckBrowseMode();
    SetParamsFromMaster();
    ReQuery();
}

void TIBTable::MasterDisabled() {
    DataEvent(dePropertyChange, 0);
    ReQuery();
}

// --- regenerating while open ---

void TIBTable::Regenerate() {
    CheckActive();
    // Read before Close, since the current record is gone afterwards. An empty key means there is
    // no row to return to.
    const QString key = DBKeyHex();
    regenerate_ = true;
    WithControlsDisabled([&] {
        Close();
        Open();
        if (!key.isEmpty())
            GotoDBKey(key);
    });
}

void TIBTable::SwitchToIndex() {
    switchingIndex_ = true;
    try {
        Regenerate();
    } catch (...) {
        // Reset on failure too, or later calls of UpdateIndexDefs on the closed table would skip
        // the field definitions.
        switchingIndex_ = false;
        throw;
    }
    switchingIndex_ = false;
}

// Walks from the first row and compares keys one by one, so the cost grows with the row's
// position. When the key is missing, the cursor ends on the first row and the result is false.
bool TIBTable::GotoDBKey(const QString& key) {
    CheckActive();
    return WithControlsDisabled([&] {
        First();
        while (!Eof() && DBKeyHex() != key)
            Next();
        const bool found = !Eof();
        if (!found)
            First();
        return found;
    });
}

void TIBTable::SetFiltered(bool value) {
    if (value == Filtered())
        return;
    TDataSet::SetFiltered(value);
    if (Active())
        Regenerate();
}

void TIBTable::SetFilterText(const QString& value) {
    // While the filter is off its text does not reach the rows, so it is only stored; switching
    // Filtered on later regenerates the select with it.
    if (!Filtered() || value == Filter()) {
        TDataSet::SetFilterText(value);
        return;
    }
    TDataSet::SetFilterText(value);
    if (Active())
        Regenerate();
}

void TIBTable::SetFilterOptions(TFilterOptions value) {
    if (value)
        IBError(ibeNotSupported);
    TDataSet::SetFilterOptions(value);
}

// --- re-reading ---

// The platform's refresh: the select runs again and the cursor goes back to its row.
void TIBTable::InternalRefresh() {
    const QString key = DBKeyHex();
    const int current = Cache().CurrentIndex();
    ReQuery();
    // A row deleted meanwhile is not found: the cursor is then on the first record.
    if (!key.isEmpty())
        GotoDBKey(key);
    else
        SetRecNo(std::max(current + 1, 1));
}

// The row by its DB key when the record has one, else by the primary key, else by all its
// columns (an inserted row learns its key from this re-read).
void TIBTable::ChooseRefreshSQL(const std::byte* record) {
    static const std::uint8_t noKey[8] = {};
    const bool hasKey = std::memcmp(RecordHeader(record)->dbKey, noKey, sizeof noKey) != 0;
    const QString& text = hasKey                            ? refreshByDBKey_
                          : !refreshByPrimaryKey_.isEmpty() ? refreshByPrimaryKey_
                                                            : refreshByAllColumns_;
    // The statement is left alone when it already holds this text; trimming ignores line ends
    // added by the text list. With no text to choose, the present one stays.
    if (!text.isEmpty() && QRefresh()->SQL()->Text().trimmed() != text)
        QRefresh()->SQL()->SetText(text);
}
