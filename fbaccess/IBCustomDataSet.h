#pragma once

#include "base/properties.h"
#include "base/stringlist.h"
#include "base/vexclassesbase.h"
#include "fbaccess/IBDataSetUpdateObject.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBFields.h"
#include "fbaccess/IBGenerator.h"
#include "fbaccess/IBRecordBlobs.h"
#include "fbaccess/IBRecordCache.h"
#include "fbaccess/IBRefreshKeys.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TMasterDataLink.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class TIBCustomDataSet;
class TDataSource;

// Cached updates: how an update of the given kind is to be applied. Only its presence
// matters here (an edit may start without a modify statement when it is set).
enum TUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };
using TUpdateRecordEvent =
    std::function<void(TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& UpdateAction)>;

// The master link of a detail dataset: when the master becomes active or moves to another
// record, the detail reopens with the master's values as parameters.
class TIBDataLink : public TDetailDataLink {
public:
    explicit TIBDataLink(TIBCustomDataSet* dataSet) : dataSet_(dataSet) {}
    TDataSet* DetailDataSet() const override;

protected:
    void ActiveChanged() override;
    void RecordChanged(TField* field) override;
    void CheckBrowseMode() override;

private:
    TIBCustomDataSet* dataSet_;
};

// The Firebird dataset: the rows of one SELECT read into a client-side record cache
// (IBRecordCache), browsed both ways, plus the statements that write changes back.
//
// The read side lives here: the six companion statements, opening and preparing with the
// transaction rules (a transaction the dataset started is committed when it closes, unless
// another open dataset still uses it), fetching on demand, navigation with the record
// filter, bookmarks (the 4-byte record number), RecNo/RecordCount, field definitions from
// the select's columns (with the computed and default-value information of the catalogue),
// Locate/Lookup over the cache, and the master link.
//
// Rows for grids and Locate read the cache directly and never move the cursor.
//
// The data dictionary is owned here but read only by the data layer: SetDicInterno hands
// over any QObject (the data layer's TDicInterno), which the dataset frees.
class TIBCustomDataSet : public TDataSet {
    Q_OBJECT
    Q_PROPERTY(TIBDatabase* Database READ Database WRITE SetDatabase)
    Q_PROPERTY(TIBTransaction* Transaction READ Transaction WRITE SetTransaction)
    Q_PROPERTY(bool ForcedRefresh READ ForcedRefresh WRITE SetForcedRefresh)
    Q_PROPERTY(int Level READ Level WRITE SetLevel)
    Q_PROPERTY(int Zone READ Zone WRITE SetZone)
    Q_PROPERTY(bool GridFiltered READ GridFiltered WRITE SetGridFiltered)
    Q_PROPERTY(TStringList* PrimaryKeyFields READ PrimaryKeyFields)
    Q_PROPERTY(TStringList* ClavesPrimarias READ PrimaryKeyFields)
    Q_PROPERTY(TNotifyEvent BeforeDatabaseDisconnect READ GetBeforeDatabaseDisconnect WRITE
                   SetBeforeDatabaseDisconnect)
    Q_PROPERTY(TNotifyEvent AfterDatabaseDisconnect READ GetAfterDatabaseDisconnect WRITE
                   SetAfterDatabaseDisconnect)
    Q_PROPERTY(TNotifyEvent DatabaseFree READ GetDatabaseFree WRITE SetDatabaseFree)
    Q_PROPERTY(TNotifyEvent BeforeTransactionEnd READ GetBeforeTransactionEnd WRITE
                   SetBeforeTransactionEnd)
    Q_PROPERTY(
        TNotifyEvent AfterTransactionEnd READ GetAfterTransactionEnd WRITE SetAfterTransactionEnd)
    Q_PROPERTY(TNotifyEvent TransactionFree READ GetTransactionFree WRITE SetTransactionFree)

public:
    explicit TIBCustomDataSet(QObject* owner = nullptr);
    ~TIBCustomDataSet() override;

    // --- Connection ---
    TIBDatabase* Database() const { return base_->Database(); }
    void SetDatabase(TIBDatabase* database); // refused while open (ibeDatasetOpen)
    TIBTransaction* Transaction() const { return base_->Transaction(); }
    void SetTransaction(TIBTransaction* transaction);
    TIBBase* Base() const { return base_.get(); }

    // --- The six statements (owned) ---
    TIBSQL* QSelect() const { return qSelect_; }
    TIBSQL* QInsert() const { return qInsert_; }
    TIBSQL* QModify() const { return qModify_; }
    TIBSQL* QDelete() const { return qDelete_; }
    TIBSQL* QRefresh() const { return qRefresh_; }
    TIBSQL* QPrint() const { return qPrint_; }

    // --- Settings ---
    int BufferChunks() const { return bufferChunks_; }
    void SetBufferChunks(int value) { bufferChunks_ = value <= 0 ? 1000 : value; }
    bool UniDirectional() const { return uniDirectional_; }
    void SetUniDirectional(bool value); // refused while open
    bool CachedUpdates() const { return cachedUpdates_; }
    // Switching off cancels the cached changes; switching on needs a closed dataset.
    void SetCachedUpdates(bool value);
    bool ParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool value) { paramCheck_ = value; }
    bool ForcedRefresh() const { return forcedRefresh_; }
    void SetForcedRefresh(bool value) { forcedRefresh_ = value; }
    // Cached statuses shown (bits of IBCachedStatus); when open, moves to the first record.
    unsigned UpdateRecordTypes() const { return cache_.UpdateRecordTypes(); }
    void SetUpdateRecordTypes(unsigned types);
    TIBGenerator* GeneratorField() const { return generator_; }
    TIBDataSetUpdateObject* UpdateObject() const { return updateObject_; }
    void SetUpdateObject(TIBDataSetUpdateObject* object);

    // --- Master ---
    TDataSource* GetDataSource() const override;
    // A source that leads back to this dataset raises ibeCircularReference.
    void SetDataSource(TDataSource* source);
    TIBDataLink* DataLink() const { return dataLink_.get(); }

    // --- Statement ---
    // The select's parameters, preparing first (the transaction started for it stays).
    TIBSQLDA* GetSQLParams();
    TIBSQLDA* Params() { return GetSQLParams(); }
    TIBSQLVAR* ParamByName(const QString& name);
    TIBSQLStatementType GetStatementType() const { return qSelect_->SQLType(); }
    bool Prepared() const { return prepared_; }
    void Prepare() { InternalPrepare(); }
    void UnPrepare() { InternalUnPrepare(); }
    virtual void InternalPrepare();
    virtual void InternalUnPrepare();
    virtual void InternalExecQuery();
    virtual void Disconnect();
    // Set by the field definitions: every post re-reads the row.
    bool NeedsRefresh() const { return needsRefresh_; }

    // --- Records ---
    bool IsSequenced() const;
    int RecordCount() override;
    int RecNo() override;
    void SetRecNo(int value) override;
    bool BookmarkValid(const TBookmark& bookmark) override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
    TUpdateStatus UpdateStatus();
    // The active record's DB key as 16 upper-case hex digits; empty without one.
    virtual void GetDBKeyHex(QVariant& value);
    QString DBKeyHex();

    // --- Editing (IBCustomDataSetEditing.cpp) ---
    // Cached updates: changes were cached and not yet undone.
    bool UpdatesPending() const { return updatesPending_; }
    // Cached updates: the active record gets its values from before its changes back.
    void RevertRecord();
    // Cached updates: every cached change undone.
    void CancelUpdates();
    // A stream over the active record's blob field, written when the record is posted.
    std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
    TUpdateRecordEvent OnUpdateRecord;

    // --- Searching ---
    bool Locate(const QString& keyFields, const QVariant& keyValues,
                TLocateOptions options = {}) override;
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues,
                    const QString& resultFields) override;

    // --- Filtering: a handler's exception accepts the record (traced) ---
    void SetFiltered(bool value) override;
    void SetOnFilterRecord(const TFilterRecordEvent& handler) override;
    const TFilterRecordEvent& UserFilterRecord() const { return userFilter_; }

    const QMetaObject* GetFieldClass(TFieldType type) const override;

    // --- Framework members ---
    QObject* DicInterno() const { return dicInterno_.get(); }
    // Frees the previous dictionary and owns the new one (the same object again: nothing).
    virtual void SetDicInterno(QObject* dictionary);
    TStringList* PrimaryKeyFields() const { return primaryKeyFields_.get(); }
    int Level() const { return level_; }
    void SetLevel(int value) { level_ = value; }
    int Zone() const { return zone_; }
    void SetZone(int value) { zone_ = value; }
    bool GridFiltered() const { return gridFiltered_; }
    void SetGridFiltered(bool value) { gridFiltered_ = value; }
    TVexVarSL* ParamValues() const { return paramValues_.get(); }
    int PrevRecordIndex() const { return prevRecordIndex_; }
    void SetPrevRecordIndex(int value) { prevRecordIndex_ = value; }
    const TIBRefreshKeyLists& RefreshKeyLists() const { return refreshKeyLists_; }

    // --- Framework operations (IBCustomDataSetFramework.cpp) ---
    // The select's parameter values kept in ParamValues and put back (when prepared).
    virtual void SaveParamValues();
    virtual void RestoreParamValues();
    // Sets the entry name of the select's WHERE (part 0) or ORDER BY (part 1) additions and
    // prepares again keeping the parameter values; reopens when it was open. When the new
    // text cannot be prepared the previous entry comes back and the answer is false.
    virtual bool SetParsedSQLPart(int part, const QString& name, bool replace, const QString& text);
    // The field's value in the nearest visible cached record before the current one (while
    // inserting, before where the insert began); unassigned when there is none.
    virtual void GetPreviousRecordValue(TField* field, QVariant& value);
    // A record's column value as a variant: by field, or by 1-based select column when the
    // field is null. Unassigned for no such column, Null for a null value.
    QVariant RecordFieldValue(TField* field, const std::byte* record, int column = 0);
    // Registers a key list (FIELD=value;...; empty: every record); false when known.
    virtual bool AddRefreshKeyList(const QString& text);
    // Re-reads the cached records that match a registered key list (the whole select when
    // there is no refresh statement); the lists are emptied afterwards.
    bool RefreshChangedRecords();
    // Sets the record-modified flag.
    virtual void RecordModified(bool value) { SetModified(value); }

    // --- Connection events ---
    TNotifyEvent BeforeDatabaseDisconnect, AfterDatabaseDisconnect, DatabaseFree;
    TNotifyEvent BeforeTransactionEnd, AfterTransactionEnd, TransactionFree;
    VEX_EVENT_ACCESSORS(TNotifyEvent, BeforeDatabaseDisconnect)
    VEX_EVENT_ACCESSORS(TNotifyEvent, AfterDatabaseDisconnect)
    VEX_EVENT_ACCESSORS(TNotifyEvent, DatabaseFree)
    VEX_EVENT_ACCESSORS(TNotifyEvent, BeforeTransactionEnd)
    VEX_EVENT_ACCESSORS(TNotifyEvent, AfterTransactionEnd)
    VEX_EVENT_ACCESSORS(TNotifyEvent, TransactionFree)

protected:
    // --- Record-buffer protocol ---
    TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(TRecordBuffer& buffer) override;
    void InternalInitRecord(TRecordBuffer buffer) override;
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return cache_.IsOpen(); }
    void InternalFirst() override { cache_.First(); }
    void InternalLast() override { cache_.Last(); }
    void InternalInitFieldDefs() override;
    void InternalDelete() override;
    void InternalAddRecord(TRecordBuffer buffer, bool append) override;
    void InternalInsert() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalRefresh() override;
    TRecordBuffer GetActiveRecBuf() override;
    void DoBeforeEdit() override;
    void DoBeforeInsert() override;
    void DoAfterInsert() override;
    void DoBeforeDelete() override;
    void DoBeforePost() override;
    void InternalGotoBookmark(const TBookmark& bookmark) override;
    void InternalSetToRecord(TRecordBuffer buffer) override;
    TBookmark GetBookmarkData(TRecordBuffer buffer) override;
    void SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) override;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
    void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
    QVariant GetFieldData(TField* field, TRecordBuffer buffer) override;
    TFieldNumber GetFieldNumber(TField* field, TRecordBuffer buffer) override;
    TFieldTextRead GetFieldText(TField* field, TRecordBuffer buffer, QString& text) override;
    void SetFieldData(TField* field, TRecordBuffer buffer, const QVariant& value) override;
    bool GetCanModify() const override;
    int GetFetchedRowCount() override;
    bool GetAllRowsFetched() override { return !cache_.IsOpen() || cache_.Exhausted(); }
    int DoFetchRows(int upToRow) override;
    bool GetRow(int row, TRecordBuffer buffer) override;
    int GetCurrentRow() override;

    // --- Slots of the Firebird dataset ---
    virtual bool InternalLocate(const QString& keyFields, const QVariant& keyValues,
                                TLocateOptions options);
    virtual void SQLChanging();
    virtual void SQLChanged() {}
    virtual void InternalSetParamsFromCursor();
    virtual QVariant InternalGetFieldData(TField* field, const std::byte* record);
    virtual void InternalSetFieldData(TField* field, std::byte* record, const QVariant& value);
    virtual void InternalPostRecord(TIBSQL* statement, TRecordBuffer buffer);
    virtual void InternalDeleteRecord(TIBSQL* statement, TRecordBuffer buffer);
    virtual void InternalRevertRecord(int recordNumber);
    // Bulk transfers through the select text: input runs the select statement's own
    // transfer; output reads through a private statement, so the dataset's cursor stays.
    virtual void InternalBatchInput(TIBBatchInput& input);
    virtual void InternalBatchOutput(TIBBatchOutput& output);
    // Re-reads the active record through the refresh statement.
    virtual void InternalRefreshRow();
    // The framework's datasets decide themselves whether posts re-read the row.
    void SetNeedsRefresh(bool value) { needsRefresh_ = value; }
    // Before a record is re-read: a class that generates its refresh text picks it here.
    virtual void ChooseRefreshSQL(const std::byte* record) { Q_UNUSED(record); }
    // Before a record is inserted through the insert statement: a class that tailors the
    // insert to the record's values picks its text here.
    virtual void ChooseInsertSQL(TRecordBuffer buffer) { Q_UNUSED(buffer); }
    // The statement's parameters from the record: OLD_X from its values before the edit,
    // NEW_X and X from the record, IB_INTERNAL_DBKEY its DB key.
    void SetInternalSQLParams(TIBSQL* statement, TRecordBuffer buffer);
    // Runs the select again from its start and goes to the first record.
    void ReQuery();
    // SetFiltered that also reopens an open dataset when the setting changes.
    void SetFilteredReopening(bool value);
    bool CanInsert() const;
    bool CanEdit() const;
    bool CanDelete() const;
    bool CanRefresh() const;

    // Connects and starts the transaction when needed (remembering that it did).
    void ActivateConnection();
    bool ActivateTransaction();
    // Ends a transaction this dataset started, unless another open dataset uses it.
    void DeactivateTransaction();
    // Runs the work connected and in a transaction; a transaction started for it ends with
    // it, also when the work raises.
    void RunInTransaction(const std::function<void()>& work);
    // The master data source's dataset refreshes the parameters: reopen (TIBDataLink).
    void RefreshParams();
    // The dataset of the data source (GetDataSource), null without one.
    TDataSet* MasterDataSet() const;
    const IBRecordCache& Cache() const { return cache_; }
    // The select column of a result name (1-based), 0 when the select has none.
    int SelectColumnOf(const QString& name) const;

private:
    friend class TIBDataLink;
    class Binding;

    // A scratch record buffer of the dataset, released on every way out.
    class ScratchRecord {
    public:
        explicit ScratchRecord(TIBCustomDataSet* ds) : ds_(ds), buffer_(ds->AcquireBuffer()) {}
        ~ScratchRecord() { ds_->ReleaseBuffer(buffer_); }
        ScratchRecord(const ScratchRecord&) = delete;
        ScratchRecord& operator=(const ScratchRecord&) = delete;
        TRecordBuffer Buffer() const { return buffer_; }
        std::byte* Get() const { return Bytes(buffer_); }

    private:
        TIBCustomDataSet* ds_;
        TRecordBuffer buffer_;
    };

    TIBSQL* NewStatement();
    // A statement text with more than blanks.
    static bool HasText(const TStringList* lines);
    static bool HasText(const TIBSQL* statement);
    // An empty select raises ibeEmptyQuery.
    void CheckSelectText() const;
    void ForEachStatement(const std::function<void(TIBSQL*)>& fn) const;
    bool StatementOfOpenDataSet() const;
    void OpenCursorOnSelect();
    IBRecordLayout LayoutOfSelect() const;
    void AddFieldDef(const XSQLVAR& var, int column, int& counter);
    int ColumnOf(const TField* field) const; // the select column read, 0: none
    // A stored value as a variant (blobs as their bytes or, for memo, their text).
    QVariant ColumnValue(int column, const std::byte* record, bool memo);
    QVariant ReadBlob(int column, const std::byte* record, bool text);
    void WriteBlob(int column, std::byte* record, const QByteArray& bytes);
    // The record's stream for a blob column, made from the column's identifier when it has
    // none (an insert not yet placed is placed first).
    TStream* RecordBlobStream(int column, std::byte* record);
    // --- editing helpers ---
    bool UpdateObjectHas(TUpdateKind kind) const;
    void CheckEditState() const;
    void PlaceInsertAtEnd(std::byte* record);
    void FetchRestBeforeInsert();
    void NoteRecordChange(std::byte* record);
    void WriteRecordToCache(const std::byte* record);
    void PostOrCache(TIBSQL* statement, TRecordBuffer buffer);
    void FinalizeBlobStreams(std::byte* record);
    const std::byte* OldValuesOf(const std::byte* record) const;
    void SetParamFromColumn(TIBSQLVAR& param, const std::byte* record, int column);
    void RefreshRecord(std::byte* record);
    void StoreRowByName(std::byte* record, const TIBSQLDA& row);
    void SaveOldCopy(std::byte* buffer);
    bool RevertCachedRecord(int recordNumber);
    // --- framework helpers ---
    void Reprepare(bool prepare);
    bool RefreshMatchingRecords();
    QString DecodeText(const char* bytes, int length) const;
    bool Filtering() const;
    bool DirectRows() const;
    bool RowShows(int index, TRecordBuffer scratch);
    int RecordIndexOfRow(int row);
    int RowsBefore(int end); // the rows among the cached records before index end
    bool ScanRows(const std::function<bool(int index)>& match, int* found);
    bool FindKeys(const QString& keyFields, const QVariant& keyValues, TLocateOptions options,
                  const std::function<void()>& onMatch, int* found);
    bool RecordMatches(const std::vector<TField*>& fields, const QVariantList& keys,
                       TLocateOptions options) const;
    static QString DBKeyHexOf(const std::byte* record);
    static std::byte* Bytes(TRecordBuffer buffer) { return static_cast<std::byte*>(buffer); }
    static const std::byte* Rec(TRecordBuffer buffer) {
        return static_cast<const std::byte*>(buffer);
    }

    std::unique_ptr<TIBBase> base_;
    TIBSQL* qSelect_;
    TIBSQL* qInsert_;
    TIBSQL* qModify_;
    TIBSQL* qDelete_;
    TIBSQL* qRefresh_;
    TIBSQL* qPrint_;
    TIBGenerator* generator_;
    std::unique_ptr<TIBDataLink> dataLink_;
    QPointer<TIBDataSetUpdateObject> updateObject_;

    IBRecordCache cache_;
    std::vector<int> mappedPositions_; // field number k (1-based) -> select column (1-based)
    bool prepared_ = false;
    bool didActivate_ = false;
    bool needsRefresh_ = false;
    int bufferChunks_ = 1000;
    bool uniDirectional_ = false;
    bool cachedUpdates_ = false;
    bool paramCheck_ = true;
    bool forcedRefresh_ = false;
    TFilterRecordEvent userFilter_;
    // While ScanRows walks: the row being read and its record, and the cursor's row, so
    // that hidden records do not make each step walk from the start.
    bool scanning_ = false;
    int scanRow_ = -1;
    int scanIndex_ = -1;
    int scanCurrentRow_ = -1;

    std::unique_ptr<QObject> dicInterno_;
    std::unique_ptr<TStringList> primaryKeyFields_;
    int level_ = -1;
    int zone_ = -1;
    bool gridFiltered_ = false;
    std::unique_ptr<TVexVarSL> paramValues_;
    int prevRecordIndex_ = -1;
    TIBRefreshKeyLists refreshKeyLists_;

    // Editing: the copy of the record being edited, the records' copies saved before their
    // first cached change (SavedOffset is the index), the records' blob streams.
    std::vector<std::byte> oldBuffer_;
    std::vector<std::vector<std::byte>> savedCopies_;
    bool updatesPending_ = false;
    TIBRecordBlobs blobs_;
};
