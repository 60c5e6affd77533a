#pragma once

#include "base/indexedsequence.h"
#include "platform/dataset/TDataSet.h"

#include <QList>

#include <memory>
#include <vector>

// A dataset whose records live in memory. Its columns are its field definitions, or,
// when it has none, its persistent fields. Closing discards the records.
//
// - Bookmarks are record identities: they survive inserts, deletes and sorts, and a deleted
//   record's bookmark is no longer valid.
// - Insert places the new record before the current one; Append at the end.
// - Filtered with OnFilterRecord shows the records the handler accepts. The filter is
//   applied when it is switched on, when the handler changes and on Refresh; a record
//   posted meanwhile stays visible until then. Handler exceptions propagate. The Filter
//   text is kept but not interpreted.
// - SortOnFields reorders the records in place (stable), the cursor staying on its record.
// - Row access for grids is random: reading row N touches only row N.
// Inserting, deleting, reading a row and finding a record's row take O(log n).
class TRxMemoryData : public TDataSet {
    Q_OBJECT

public:
    Q_INVOKABLE explicit TRxMemoryData(QObject* owner = nullptr);
    ~TRxMemoryData() override;

    // Removes every record.
    void EmptyTable();
    // Sorts on ";"-separated data fields, all ascending or all descending, or with one
    // ascending flag per field (fields without a flag take the last one given). Nulls sort
    // first; texts compare as the string lists do (Spanish order), without regard to case
    // when asked.
    void SortOnFields(const QString& fieldNames, bool caseInsensitive = true,
                      bool descending = false);
    void SortOnFields(const QString& fieldNames, const QList<bool>& ascending,
                      bool caseInsensitive = true);
    // The source's data fields become this (closed) table's field definitions.
    void CopyStructure(TDataSet* source);
    // Appends the source's rows (fields matched by name) without the edit cycle; the
    // source's cursor stays. Returns the number of records added.
    int LoadFromDataSet(TDataSet* source);

    int RecordCount() override;
    int RecNo() override;
    void SetRecNo(int value) override;
    bool BookmarkValid(const TBookmark& bookmark) override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
    void SetFiltered(bool value) override;
    void SetOnFilterRecord(const TFilterRecordEvent& handler) override;

protected:
    TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(TRecordBuffer& buffer) override;
    void InternalInitRecord(TRecordBuffer buffer) override;
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return open_; }
    void InternalFirst() override { cur_ = -1; }
    void InternalLast() override { cur_ = view_.size(); }
    void InternalInitFieldDefs() override;
    void InternalInsert() override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalAddRecord(TRecordBuffer buffer, bool append) override;
    void InternalRefresh() override;
    void InternalGotoBookmark(const TBookmark& bookmark) override;
    void InternalSetToRecord(TRecordBuffer buffer) override;
    TBookmark GetBookmarkData(TRecordBuffer buffer) override;
    void SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) override;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
    void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
    QVariant GetFieldData(TField* field, TRecordBuffer buffer) override;
    void SetFieldData(TField* field, TRecordBuffer buffer, const QVariant& value) override;
    TRecordBuffer GetActiveRecBuf() override;
    int GetFetchedRowCount() override { return view_.size(); }
    int DoFetchRows(int upToRow) override;
    bool GetRow(int row, TRecordBuffer buffer) override;
    int GetCurrentRow() override;

private:
    struct Record;
    struct Buffer;
    struct RecordDeleter {
        void operator()(Record* record) const;
    };
    using RecordPtr = std::unique_ptr<Record, RecordDeleter>;
    static RecordPtr NewRecord(quint64 id, int count);
    static Buffer* Buf(TRecordBuffer buffer) { return static_cast<Buffer*>(buffer); }

    TFieldDef* DefFromField(const TField* field);
    Record* Find(quint64 id) const;
    void ForgetRecords();
    Record* CursorRecord() const;
    Record* FindBookmark(const TBookmark& bookmark) const;
    int ActivePosition();
    int PositionOf(const Record* record);
    void Fill(TRecordBuffer buffer, Record* record);
    Record* AddNew(Buffer* from, Record* before, bool checkFilter);
    std::vector<Record*> FilteredRecords(bool filtering);
    std::vector<Record*> TableRecords() const;
    void RebuildView();
    void ShowView(const std::vector<Record*>& view);
    void PlaceInTable(const std::vector<Record*>& records);

    using Sequence = IndexedSequence<Record>;
    Sequence table_;              // all records, in table order
    Sequence view_;               // the visible ones, in the same order
    std::vector<RecordPtr> byId_; // owns the records, by identity - idBase_ - 1; null once deleted
    quint64 idBase_ = 0;
    int cur_ = -1;
    quint64 nextId_ = 0;
    quint64 insertBeforeId_ = 0; // 0: the new record goes at the end
    int valueCount_ = 0;
    bool open_ = false;
    TRecordBuffer oldBuffer_ = nullptr;
    TRecordBuffer scratch_ = nullptr;
};
