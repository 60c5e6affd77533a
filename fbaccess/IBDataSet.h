#pragma once

#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TDataSource.h"

// The general-purpose dataset: the six statement texts as published string lists, so that
// a form or a caller writes its own select, insert, modify, delete, refresh and print SQL.
// Giving one of them a different text closes and unprepares the dataset; the same text
// changes nothing.
class TIBDataSet : public TIBCustomDataSet {
    Q_OBJECT
    Q_PROPERTY(TStringList* SelectSQL READ SelectSQL)
    Q_PROPERTY(TStringList* InsertSQL READ InsertSQL)
    Q_PROPERTY(TStringList* ModifySQL READ ModifySQL)
    Q_PROPERTY(TStringList* DeleteSQL READ DeleteSQL)
    Q_PROPERTY(TStringList* RefreshSQL READ RefreshSQL)
    Q_PROPERTY(TStringList* PrintSQL READ PrintSQL)
    Q_PROPERTY(bool Prepared READ Prepared)
    Q_PROPERTY(int BufferChunks READ BufferChunks WRITE SetBufferChunks)
    Q_PROPERTY(bool CachedUpdates READ CachedUpdates WRITE SetCachedUpdates)
    Q_PROPERTY(TIBGenerator* GeneratorField READ GeneratorField)
    Q_PROPERTY(bool ParamCheck READ ParamCheck WRITE SetParamCheck)
    Q_PROPERTY(bool UniDirectional READ UniDirectional WRITE SetUniDirectional)
    Q_PROPERTY(TDataSource* DataSource READ GetDataSource WRITE SetDataSource)

public:
    explicit TIBDataSet(QObject* owner = nullptr);
    ~TIBDataSet() override;

    TStringList* SelectSQL() const { return QSelect()->SQL(); }
    TStringList* InsertSQL() const { return QInsert()->SQL(); }
    TStringList* ModifySQL() const { return QModify()->SQL(); }
    TStringList* DeleteSQL() const { return QDelete()->SQL(); }
    TStringList* RefreshSQL() const { return QRefresh()->SQL(); }
    TStringList* PrintSQL() const { return QPrint()->SQL(); }
    void SetSelectSQL(const TStringList& lines) { SetStatementSQL(QSelect(), lines); }
    void SetInsertSQL(const TStringList& lines) { SetStatementSQL(QInsert(), lines); }
    void SetModifySQL(const TStringList& lines) { SetStatementSQL(QModify(), lines); }
    void SetDeleteSQL(const TStringList& lines) { SetStatementSQL(QDelete(), lines); }
    void SetRefreshSQL(const TStringList& lines) { SetStatementSQL(QRefresh(), lines); }
    void SetPrintSQL(const TStringList& lines) { SetStatementSQL(QPrint(), lines); }

    // Runs the select statement as a command (a statement that returns no rows).
    void ExecSQL() { InternalExecQuery(); }
    void SetFiltered(bool value) override;

protected:
    void InternalOpen() override;

private:
    void SetStatementSQL(TIBSQL* statement, const TStringList& lines);
};
