#pragma once

#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TIndexDefs.h"

#include <QStringList>

#include <memory>

class TMasterDataLink;

enum TIBTableType { ttSystem = 1, ttView = 2 };
Q_DECLARE_FLAGS(TIBTableTypes, TIBTableType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIBTableTypes)

// A dataset bound to one table by name: it reads the table's columns and indexes from the
// catalogue, generates its select, insert, modify, delete and refresh statements (rows are
// addressed by RDB$DB_KEY), orders by the chosen index, filters on the server with Filter,
// and follows a master dataset through MasterFields. A change of name, index, filter or
// master, and every close, makes the next open generate the statements again.
//
// A system table, a view over several tables (a DB key longer than 8 bytes) or a table
// whose generated statements cannot be prepared becomes ReadOnly (until ReadOnly is set
// back while closed).
class TIBTable : public TIBCustomDataSet {
    Q_OBJECT
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool DefaultIndex MEMBER DefaultIndex)
    Q_PROPERTY(QString IndexName READ IndexName WRITE SetIndexName)
    Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE SetIndexFieldNames)
    Q_PROPERTY(bool StoreDefs MEMBER StoreDefs)
    Q_PROPERTY(TDataSource* MasterSource READ MasterSource WRITE SetMasterSource)
    Q_PROPERTY(QString MasterFields READ MasterFields WRITE SetMasterFields)
    Q_PROPERTY(int BufferChunks READ BufferChunks WRITE SetBufferChunks)
    Q_PROPERTY(bool CachedUpdates READ CachedUpdates WRITE SetCachedUpdates)
    Q_PROPERTY(bool UniDirectional READ UniDirectional WRITE SetUniDirectional)
    Q_PROPERTY(TIBDataSetUpdateObject* UpdateObject READ UpdateObject WRITE SetUpdateObject)

public:
    explicit TIBTable(QObject* owner = nullptr);
    ~TIBTable() override;

    const QString& TableName() const { return tableName_; }
    // Needs a closed table; a new name drops the generated statements and the index.
    void SetTableName(const QString& name);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value); // needs a closed table
    QString IndexName() const;
    void SetIndexName(const QString& name);
    QString IndexFieldNames() const;
    void SetIndexFieldNames(const QString& names);
    TIndexDefs& IndexDefs() { return indexDefs_; }
    void SetIndexDefs(const TIndexDefs& defs);
    TDataSource* MasterSource() const;
    // A source that leads back to this table raises ibeCircularDataLink.
    void SetMasterSource(TDataSource* source);
    QString MasterFields() const;
    void SetMasterFields(const QString& fields);
    TIBTableTypes TableTypes;
    bool DefaultIndex = true;
    bool StoreDefs = false;

    // The field of the i-th (0-based) index field; none raises ibeIndexFieldMissing.
    TField* IndexField(int index);
    void SetIndexField(int index, TField* value);
    // The master's fields and this table's fields that the link pairs up.
    virtual void GetDetailLinkFields(std::vector<TField*>& masterFields,
                                     std::vector<TField*>& detailFields);
    // Reopens on the current index, keeping the current record.
    void SwitchToIndex();

    void SetFiltered(bool value) override;
    void SetFilterText(const QString& value) override;
    // Any option raises ibeNotSupported.
    void SetFilterOptions(TFilterOptions value) override;
    void DataEvent(TDataEvent event, qintptr info) override;
    TDataSource* GetDataSource() const override;
    void UpdateIndexDefs() override;

protected:
    virtual void DefChanged(QObject*) { StoreDefs = true; }
    bool GetCanModify() const override;
    void InternalInitFieldDefs() override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalRefresh() override;
    void ChooseRefreshSQL(const std::byte* record) override;
    void DoOnNewRecord() override;

    // For the framework's table dataset.
    bool RegenerateSQL() const { return regenerate_; }
    void SetRegenerateSQL(bool value) { regenerate_ = value; }
    const QString& PrimaryIndexFields() const { return primaryIndexFields_; }
    QString InsertText() const;
    // After the select or the insert statement is generated and before it is prepared.
    virtual void StatementGenerated(TIBSQL* statement) { Q_UNUSED(statement); }

private:
    void SetIndex(const QString& value, bool byFields);
    QStringList IndexFieldList();
    QStringList DetailFieldList();
    QString OrderFields();
    void GenerateSQL();
    void GenerateUpdateSQL();
    void SetParamsFromMaster();
    void MasterChanged();
    void MasterDisabled();
    void Regenerate();
    bool GotoDBKey(const QString& key);
    int Dialect() const;

    QString tableName_;
    bool readOnly_ = false;
    QString indexValue_;
    bool indexByFields_ = false;
    TIndexDefs indexDefs_;
    std::unique_ptr<TMasterDataLink> masterLink_;
    QStringList masterFieldList_;
    QString primaryIndexFields_;
    bool regenerate_ = true;
    bool switchingIndex_ = false;
    QString refreshByDBKey_;
    QString refreshByPrimaryKey_;
    QString refreshByAllColumns_;
};
