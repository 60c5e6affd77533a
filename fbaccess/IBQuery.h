#pragma once

#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TParams.h"

// The dataset for ad-hoc statements: one SQL text that is both the select statement and,
// for statements that return no rows, what ExecSQL runs, with named parameters kept in a
// TParams collection.
//
//   TIBQuery q;
//   q.SetDatabase(&db);
//   q.SQL()->SetText("select * from CLIENTES where ID = :ID");
//   q.ParamByName("ID")->SetAsInteger(7);
//   q.Open();
//
// Changing SQL closes and unprepares the query; parameters of the new text keep the values
// of same-named parameters of the old one. Parameters reach the statement by name.
class TIBQuery : public TIBCustomDataSet {
    Q_OBJECT
    Q_PROPERTY(TStringList* SQL READ SQL)
    Q_PROPERTY(TParams* Params READ Params)
    Q_PROPERTY(bool Prepared READ Prepared WRITE SetPrepared)
    Q_PROPERTY(int BufferChunks READ BufferChunks WRITE SetBufferChunks)
    Q_PROPERTY(bool CachedUpdates READ CachedUpdates WRITE SetCachedUpdates)
    Q_PROPERTY(bool UniDirectional READ UniDirectional WRITE SetUniDirectional)
    Q_PROPERTY(bool ParamCheck READ ParamCheck WRITE SetParamCheck)
    Q_PROPERTY(TDataSource* DataSource READ GetDataSource WRITE SetDataSource)
    Q_PROPERTY(TIBGenerator* GeneratorField READ GeneratorField)
    Q_PROPERTY(TIBDataSetUpdateObject* UpdateObject READ UpdateObject WRITE SetUpdateObject)
    Q_PROPERTY(QString Text READ Text)

public:
    explicit TIBQuery(QObject* owner = nullptr);
    ~TIBQuery() override;

    TStringList* SQL() const { return sql_; }
    // Copies the lines when their text differs (one change event).
    void SetSQL(const TStringList& lines);
    TParams* Params() const { return params_; }
    // Copies the values of same-named parameters.
    void SetParams(const TParams& params);
    // The parameter of the collection; absent raises the collection's error.
    TParam* ParamByName(const QString& name) const;
    int ParamCount() const;
    // The SQL text with its named parameters replaced by "?".
    const QString& Text() const { return text_; }

    // The query's own prepared state: the statements may be dropped underneath it (a
    // transaction this query started and ended), and are prepared again when used.
    bool Prepared() const { return prepared_; }
    // Refused while open (ibeDatasetOpen); preparing a text shorter than 2 characters
    // raises ibeEmptySQLStatement.
    void SetPrepared(bool value);
    void Prepare() { SetPrepared(true); }
    void UnPrepare() { SetPrepared(false); }
    // Runs a statement that returns no rows; a transaction this call starts ends with it.
    void ExecSQL();
    // Rows of the last insert, update or delete; -1 while unprepared. The count of an
    // ExecSQL outlives the transaction the call ended.
    int RowsAffected();

    void SetFiltered(bool value) override;
    void Disconnect() override;

protected:
    virtual void QueryChanged(QObject* sender);
    void InternalOpen() override;

private:
    void SetParamsFromMaster();

    TStringList* sql_;
    TParams* params_;
    QString text_;
    bool prepared_ = false;
    int lastRowsAffected_ = -1;
};
