#pragma once

#include "platform/dataset/DBTypes.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDefs.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class TDataLink;
class TDataSource;
class TStream;

// The dataset engine. Public operations are non-virtual steps that check the state, run
// the Before/After events and the Do... hooks, and call the record-buffer protocol: the
// protected Internal... and buffer hooks that a dataset class (the memory dataset, the
// Firebird dataset) fills in. docs/dataset.md describes the protocol, the event order and
// the data-link notifications.
//
// Buffers: the engine keeps one active record buffer (the cursor's record as the controls
// see it) and one spare buffer, allocated by the dataset class. Field values cross the
// protocol as QVariant (GetFieldData/SetFieldData); calculated and look-up fields are kept
// by the engine per buffer, so a dataset class stores only its data fields.
//
// Re-entrancy: every event handler may navigate, post, cancel, or close and reopen the
// dataset. After a handler returns, an operation goes on only while the dataset is still
// in the state it left it in; After... events fire only while the dataset is active.
//
// Subclass destructors must call Close(): the engine cannot reach the protocol once the
// subclass is gone.
class TDataSet : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilterText)
    Q_PROPERTY(bool AutoCalcFields READ AutoCalcFields WRITE SetAutoCalcFields)
    Q_PROPERTY(TDataSetState State READ State)
    Q_PROPERTY(TDataSetNotifyEvent BeforeOpen READ GetBeforeOpen WRITE SetBeforeOpen)
    Q_PROPERTY(TDataSetNotifyEvent AfterOpen READ GetAfterOpen WRITE SetAfterOpen)
    Q_PROPERTY(TDataSetNotifyEvent BeforeClose READ GetBeforeClose WRITE SetBeforeClose)
    Q_PROPERTY(TDataSetNotifyEvent AfterClose READ GetAfterClose WRITE SetAfterClose)
    Q_PROPERTY(TDataSetNotifyEvent BeforeInsert READ GetBeforeInsert WRITE SetBeforeInsert)
    Q_PROPERTY(TDataSetNotifyEvent AfterInsert READ GetAfterInsert WRITE SetAfterInsert)
    Q_PROPERTY(TDataSetNotifyEvent BeforeEdit READ GetBeforeEdit WRITE SetBeforeEdit)
    Q_PROPERTY(TDataSetNotifyEvent AfterEdit READ GetAfterEdit WRITE SetAfterEdit)
    Q_PROPERTY(TDataSetNotifyEvent BeforePost READ GetBeforePost WRITE SetBeforePost)
    Q_PROPERTY(TDataSetNotifyEvent AfterPost READ GetAfterPost WRITE SetAfterPost)
    Q_PROPERTY(TDataSetNotifyEvent BeforeCancel READ GetBeforeCancel WRITE SetBeforeCancel)
    Q_PROPERTY(TDataSetNotifyEvent AfterCancel READ GetAfterCancel WRITE SetAfterCancel)
    Q_PROPERTY(TDataSetNotifyEvent BeforeDelete READ GetBeforeDelete WRITE SetBeforeDelete)
    Q_PROPERTY(TDataSetNotifyEvent AfterDelete READ GetAfterDelete WRITE SetAfterDelete)
    Q_PROPERTY(TDataSetNotifyEvent BeforeScroll READ GetBeforeScroll WRITE SetBeforeScroll)
    Q_PROPERTY(TDataSetNotifyEvent AfterScroll READ GetAfterScroll WRITE SetAfterScroll)
    Q_PROPERTY(TDataSetNotifyEvent BeforeRefresh READ GetBeforeRefresh WRITE SetBeforeRefresh)
    Q_PROPERTY(TDataSetNotifyEvent AfterRefresh READ GetAfterRefresh WRITE SetAfterRefresh)
    Q_PROPERTY(TDataSetNotifyEvent OnNewRecord READ GetOnNewRecord WRITE SetOnNewRecord)
    Q_PROPERTY(TDataSetNotifyEvent OnCalcFields READ GetOnCalcFields WRITE SetOnCalcFields)
    Q_PROPERTY(TDataSetErrorEvent OnPostError READ GetOnPostError WRITE SetOnPostError)
    Q_PROPERTY(TDataSetErrorEvent OnEditError READ GetOnEditError WRITE SetOnEditError)
    Q_PROPERTY(TDataSetErrorEvent OnDeleteError READ GetOnDeleteError WRITE SetOnDeleteError)
    Q_PROPERTY(TFilterRecordEvent OnFilterRecord READ OnFilterRecord WRITE SetOnFilterRecord)

public:
    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    // --- Opening and state ---
    bool Active() const { return state_ != dsInactive; }
    virtual void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return state_; }
    bool Modified() const { return modified_; }
    // A new record nothing was typed into (what OnNewRecord set does not count): leaving it
    // cancels it instead of posting an empty row.
    bool UntouchedInsert() const { return state_ == dsInsert && !modified_; }
    bool CanModify() const { return GetCanModify(); }

    // --- Navigation ---
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance); // the distance moved
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const;
    virtual int RecNo(); // 1-based; 0 without a record
    virtual void SetRecNo(int value);
    virtual int RecordCount(); // -1 when the class cannot tell
    // Reads the record at the dataset class's cursor into the active buffer (the next or
    // prior one when it is gone) and tells the controls.
    virtual void Resync();

    // --- Bookmarks: opaque bytes, empty when there is none ---
    TBookmark GetBookmark();
    void GotoBookmark(const TBookmark& bookmark);
    TBookmark Bookmark() { return GetBookmark(); }
    void SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }
    virtual bool BookmarkValid(const TBookmark& bookmark);
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);
    void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }

    // --- Editing ---
    void Edit();
    void Insert();
    void Append();
    virtual void Post();
    virtual void Cancel();
    void Delete();
    void Refresh();
    // Insert or append, assign the values to the fields in order, post; on an error the
    // new record is dropped.
    void InsertRecord(const QVariantList& values);
    void AppendRecord(const QVariantList& values);
    // In edit or insert state: has the data links write pending input, then posts when
    // the record was modified, else cancels.
    void CheckBrowseMode();
    // Asks the data links to write their pending input into the fields.
    void UpdateRecord();
    void ClearFields();
    void SetFields(const QVariantList& values); // Unassigned leaves a field alone

    // --- Controls ---
    void DisableControls();
    void EnableControls(); // the last one sends one dataset-changed notification
    bool ControlsDisabled() const { return disableCount_ > 0; }
    // Runs the work with the controls disabled and enables them again however it ends.
    template <class Work> decltype(auto) WithControlsDisabled(Work&& work) {
        DisableControls();
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            try {
                work();
            } catch (...) {
                EnableControls();
                throw;
            }
            EnableControls();
        } else {
            std::invoke_result_t<Work&> result;
            try {
                result = work();
            } catch (...) {
                EnableControls();
                throw;
            }
            EnableControls();
            return result;
        }
    }

    // --- Filtering: the dataset class applies them ---
    bool Filtered() const { return filtered_; }
    virtual void SetFiltered(bool value) { filtered_ = value; }
    const QString& Filter() const { return filterText_; }
    virtual void SetFilterText(const QString& value) { filterText_ = value; }
    TFilterOptions FilterOptions() const { return filterOptions_; }
    virtual void SetFilterOptions(TFilterOptions value) { filterOptions_ = value; }
    const TFilterRecordEvent& OnFilterRecord() const { return onFilterRecord_; }
    virtual void SetOnFilterRecord(const TFilterRecordEvent& handler) { onFilterRecord_ = handler; }

    // --- Searching ---
    // KeyFields "A;B"; KeyValues one value or a QVariantList with one per field. Null
    // matches Null only; strings compare as text (case-insensitive / prefix by options).
    virtual bool Locate(const QString& keyFields, const QVariant& keyValues,
                        TLocateOptions options = {});
    // The result fields' values (a QVariantList for several) of the first match, else Null.
    // The cursor stays.
    virtual QVariant Lookup(const QString& keyFields, const QVariant& keyValues,
                            const QString& resultFields);

    // --- Fields ---
    TFields& Fields() { return fields_; }
    const TFields& Fields() const { return fields_; }
    int FieldCount() const { return fields_.Count(); }
    TField* FindField(const QString& name) const { return fields_.FindField(name); }
    TField* FieldByName(const QString& name) const { return fields_.FieldByName(name); }
    TField* FieldByNumber(int fieldNo) const { return fields_.FieldByNumber(fieldNo); }
    std::vector<TField*> GetFieldList(const QString& names) const; // raises on a missing one
    QVariant FieldValues(const QString& name) const { return FieldByName(name)->Value(); }
    void SetFieldValues(const QString& name, const QVariant& v) { FieldByName(name)->SetValue(v); }
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    // The class of field created for a type (null: none).
    virtual const QMetaObject* GetFieldClass(TFieldType type) const;
    // Asks the dataset class for its field definitions.
    void InitFieldDefs();
    // Index definitions of table datasets (TIndexDefs::Update).
    virtual void UpdateIndexDefs() {}
    bool DefaultFields() const { return defaultFields_; }
    bool AutoCalcFields() const { return autoCalcFields_; }
    void SetAutoCalcFields(bool on) { autoCalcFields_ = on; }
    virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);

    // --- Master and data sources ---
    // The master data source of a detail dataset (null: none).
    virtual TDataSource* GetDataSource() const { return nullptr; }
    // True when the data source is this dataset's or leads back to it through masters.
    bool IsLinkedTo(const TDataSource* dataSource) const;
    // Handles a data event and forwards it to the data sources (not while the controls
    // are disabled, except the requests update-record and check-browse-mode).
    virtual void DataEvent(TDataEvent event, qintptr info);

    // --- Rows for grids: read without moving the cursor and without events ---
    int FetchedRowCount();
    bool AllRowsFetched();
    int FetchRows(int upToRow); // fetches until the row exists or the end
    // The row of the active record; for a record being inserted, the row it is shown at.
    int CurrentRow();
    // The bookmark of a row, read without moving the cursor (empty: no such row).
    TBookmark RowBookmark(int row);

    // --- Field protocol (TField calls these) ---
    QVariant GetFieldValue(TField* field);
    void SetFieldValue(TField* field, const QVariant& value);
    QVariant GetFieldValueInState(TField* field, TDataSetState state);
    // GetFieldValue without a QVariant, when the dataset offers it (GetFieldNumber).
    TFieldNumber GetFieldNumberValue(TField* field);
    // GetFieldValue of a text without a QVariant, when the dataset offers it (GetFieldText).
    TFieldTextRead GetFieldTextValue(TField* field, QString& text);

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh, OnNewRecord, OnCalcFields;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, BeforeOpen)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, AfterOpen)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, BeforeClose)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, AfterClose)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, BeforeInsert)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, AfterInsert)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, BeforeEdit)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, AfterEdit)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, BeforePost)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, AfterPost)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, BeforeCancel)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, AfterCancel)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, BeforeDelete)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, AfterDelete)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, BeforeScroll)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, AfterScroll)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, BeforeRefresh)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, AfterRefresh)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, OnNewRecord)
    VEX_EVENT_ACCESSORS(TDataSetNotifyEvent, OnCalcFields)
    VEX_EVENT_ACCESSORS(TDataSetErrorEvent, OnPostError)
    VEX_EVENT_ACCESSORS(TDataSetErrorEvent, OnEditError)
    VEX_EVENT_ACCESSORS(TDataSetErrorEvent, OnDeleteError)

protected:
    // One key value per key field: the elements of an array, or a single value for the
    // first field and Null for the others.
    static QVariantList ExpandKeys(size_t count, const QVariant& keyValues);
    // What Lookup gives: the value of one result field, or the list of several.
    static QVariant LookupResult(const std::vector<TField*>& results);
    // ===== The record-buffer protocol =====
    // Buffers. The engine frees every buffer it allocated; a class that allocates scratch
    // buffers for itself uses AcquireBuffer/ReleaseBuffer.
    virtual TRecordBuffer AllocRecordBuffer() = 0;
    virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
    // An empty new record (every data field Null).
    virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
    // Reads the current, next or prior record into the buffer and moves the cursor there.
    // On grOK the class calls GetCalcFields(buffer).
    virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) = 0;
    // The cursor.
    virtual void InternalOpen() = 0;  // calls InitFieldDefs/CreateFields/BindFields as needed
    virtual void InternalClose() = 0; // the engine unbinds and frees default fields after it
    virtual bool IsCursorOpen() const = 0;
    virtual void InternalFirst() = 0; // before the first record
    virtual void InternalLast() = 0;  // after the last record
    virtual void InternalInitFieldDefs() = 0;
    // Editing. InternalPost leaves the cursor on the posted record; InternalDelete leaves it
    // on the record that takes the deleted one's place.
    virtual void InternalEdit() {}
    virtual void InternalInsert() {} // the active buffer's flag says insert or append
    virtual void InternalPost();     // the engine's own: checks required fields
    virtual void InternalCancel() {}
    virtual void InternalDelete() = 0;
    // Adds a complete record without the edit cycle (no events).
    virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
    virtual void InternalRefresh() {}
    // Bookmarks.
    virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
    virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
    virtual TBookmark GetBookmarkData(TRecordBuffer buffer) = 0;
    virtual void SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) = 0;
    virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
    virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
    // Data fields: the value in the buffer (Null when null), and storing one.
    virtual QVariant GetFieldData(TField* field, TRecordBuffer buffer) = 0;
    virtual void SetFieldData(TField* field, TRecordBuffer buffer, const QVariant& value) = 0;
    // The value GetFieldData gives, as a number or a TDateTime, for datasets that can read one
    // without building a QVariant; Unavailable (the default) sends the field to GetFieldData.
    virtual TFieldNumber GetFieldNumber(TField* field, TRecordBuffer buffer) {
        Q_UNUSED(field);
        Q_UNUSED(buffer);
        return {};
    }
    // Likewise the text GetFieldData gives for a text column, into text.
    virtual TFieldTextRead GetFieldText(TField* field, TRecordBuffer buffer, QString& text) {
        Q_UNUSED(field);
        Q_UNUSED(buffer);
        Q_UNUSED(text);
        return TFieldTextRead::Unavailable;
    }
    // The buffer field reads and writes use in the current state; classes that keep the
    // record's old values answer dsOldValue here.
    virtual TRecordBuffer GetActiveRecBuf();
    virtual bool GetCanModify() const { return true; }
    // Rows for grids. The defaults walk the cursor privately (correct for any class, but
    // slow); classes with random access override them.
    virtual int GetFetchedRowCount();
    virtual bool GetAllRowsFetched() { return true; }
    virtual int DoFetchRows(int upToRow);
    virtual bool GetRow(int row, TRecordBuffer buffer); // calls GetCalcFields on success
    virtual int GetCurrentRow();                        // browse and edit states

    // ===== Hooks around the public operations =====
    virtual void DoBeforeOpen() { Fire(BeforeOpen); }
    virtual void DoAfterOpen() { Fire(AfterOpen); }
    virtual void DoBeforeClose() { Fire(BeforeClose); }
    virtual void DoAfterClose() { Fire(AfterClose); }
    virtual void DoBeforeInsert() { Fire(BeforeInsert); }
    virtual void DoAfterInsert() { Fire(AfterInsert); }
    virtual void DoBeforeEdit() { Fire(BeforeEdit); }
    virtual void DoAfterEdit() { Fire(AfterEdit); }
    virtual void DoBeforePost() { Fire(BeforePost); }
    virtual void DoAfterPost() { Fire(AfterPost); }
    virtual void DoBeforeCancel() { Fire(BeforeCancel); }
    virtual void DoAfterCancel() { Fire(AfterCancel); }
    virtual void DoBeforeDelete() { Fire(BeforeDelete); }
    virtual void DoAfterDelete() { Fire(AfterDelete); }
    virtual void DoBeforeScroll() { Fire(BeforeScroll); }
    virtual void DoAfterScroll() { Fire(AfterScroll); }
    virtual void DoBeforeRefresh() { Fire(BeforeRefresh); }
    virtual void DoAfterRefresh() { Fire(AfterRefresh); }
    virtual void DoOnNewRecord() { Fire(OnNewRecord); }
    virtual void DoOnCalcFields() { Fire(OnCalcFields); }

    // ===== Helpers for dataset classes =====
    TRecordBuffer ActiveBuffer() const { return activeBuffer_; }
    bool HasActiveRecord() const { return hasRecord_; }
    void SetState(TDataSetState value);
    TDataSetState SetTempState(TDataSetState value); // no notification; returns the old
    void RestoreState(TDataSetState value);
    void SetModified(bool value) { modified_ = value; }
    TRecordBuffer AcquireBuffer();
    void ReleaseBuffer(TRecordBuffer& buffer);
    // For InternalOpen: default fields from the definitions (when the dataset has no
    // fields of its own) and binding them to their definitions.
    void CreateFields();
    void DestroyFields();
    void BindFields(bool binding);
    // Calculated and look-up fields of a buffer.
    void GetCalcFields(TRecordBuffer buffer);
    virtual void CalculateFields(TRecordBuffer buffer);
    virtual void ClearCalcFields(TRecordBuffer buffer);
    bool HasCalcFields() const { return calcFieldCount_ > 0; }
    // OnFilterRecord for the record in the buffer, in the filter state (exceptions pass).
    bool FilterRecord(TRecordBuffer buffer);
    // The class's cursor is no longer on the active record (the engine repositions it
    // with InternalSetToRecord before the next operation that needs it).
    void CursorPosChanged() { cursorOnActive_ = false; }
    void UpdateCursorPos();
    void CheckActive() const;
    void CheckInactive() const;
    void CheckCanModify() const;
    // Runs an operation; on an Exception asks the error handler: fail (raise again),
    // abort (EAbort) or retry.
    void CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& onError);
    void CheckRequiredFields();
    void Fire(const TDataSetNotifyEvent& event) {
        if (event)
            event(this);
    }

private:
    friend class TField;
    friend class TFields;
    friend class TDataSource;
    friend class TRowScope;
    struct CalcSlot;

    void OpenDataSet();
    void CloseDataSet();
    void OpenCursor();
    void CloseCursor() noexcept;
    void FreeBuffers() noexcept;
    bool BeginInsertAppend();
    void StartInsert(bool append);
    void RestoreSpareRecord();
    void CheckEditing() const; // raises unless editing, inserting or setting a key
    void ReadActive(TGetMode first);
    bool StillIn(TDataSetState state, quint64 generation) const;
    QVariant& CalcValue(TRecordBuffer buffer, TField* field);
    TRecordBuffer FieldBuffer();
    void FieldListChanged();
    int ScanRows(const std::function<bool()>& match);
    bool RecordMatches(const std::vector<TField*>& fields, const QVariantList& keys,
                       TLocateOptions options) const;
    void AddRecord(const QVariantList& values, bool append);
    bool BeginRowRead(int row);
    void EndRowRead();

    TFields fields_;
    TFieldDefs fieldDefs_;
    std::vector<TDataSource*> dataSources_;
    TDataSetState state_ = dsInactive;
    TDataSetState disableState_ = dsInactive;
    int disableCount_ = 0;
    bool fieldsChangedWhileDisabled_ = false;
    bool modified_ = false;
    bool bof_ = true;
    bool eof_ = true;
    bool hasRecord_ = false;
    bool cursorOnActive_ = false;
    bool defaultFields_ = false;
    bool autoCalcFields_ = true;
    bool filtered_ = false;
    QString filterText_;
    TFilterOptions filterOptions_;
    TFilterRecordEvent onFilterRecord_;
    quint64 generation_ = 0; // counts opens and closes, so operations see a reopen
    TRecordBuffer activeBuffer_ = nullptr;
    TRecordBuffer spareBuffer_ = nullptr; // the record left behind by an insert
    bool spareHasRecord_ = false;
    int insertRow_ = -1;
    TRecordBuffer calcBuffer_ = nullptr;
    TRecordBuffer filterBuffer_ = nullptr;
    int calcFieldCount_ = 0;
    std::vector<CalcSlot> calcSlots_;
    std::vector<TRecordBuffer> rowStack_;   // buffers fields read instead of the active one
    std::vector<TRecordBuffer> rowBuffers_; // one per nesting level, kept while open
};

// The platform's field class for a type (null: none), which TDataSet::GetFieldClass gives.
const QMetaObject* DefaultFieldClass(TFieldType type);

// While alive, the dataset's fields read one row (by TDataSet::CurrentRow numbering)
// without moving the cursor: grids paint a row's cells inside one. The row the cursor is
// on reads the active buffer, so a record being edited shows its edits. A record being
// inserted is no row yet: the grid shows it at CurrentRow, read outside any scope, and the
// stored rows from there on one line lower. Writing a field inside the scope raises.
class TRowScope {
public:
    TRowScope(TDataSet* dataSet, int row);
    // The dataset of an active link (an inactive link gives an invalid scope).
    TRowScope(const TDataLink& link, int row);
    ~TRowScope();
    TRowScope(const TRowScope&) = delete;
    TRowScope& operator=(const TRowScope&) = delete;
    bool Valid() const { return valid_; }

private:
    TDataSet* dataSet_;
    bool valid_;
};
