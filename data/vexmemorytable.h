#pragma once

#include "data/memtablefilter.h"
#include "data/vexdbdic.h"
#include "fbaccess/IBDatabase.h"
#include "platform/dataset/TRxMemoryData.h"

#include <QPointer>
#include <QString>

#include <memory>

class TStringList;

// The framework's memory table: a memory dataset whose fields the data dictionary of a
// database table describes, with a filter in the data source's notation (Filtros) and an
// increment field for line numbers.
//
// The dictionary is read once, at the first open that has TableName and IBTransaction, and
// applied at every open. Filtros takes effect while Filtered is on; writing it then applies
// it again.
class TVexMemoryTable : public TRxMemoryData {
    Q_OBJECT
    Q_PROPERTY(TIBTransaction* IBTransaction READ IBTransaction WRITE SetIBTransaction)
    Q_PROPERTY(TStringList* Filtros READ Filtros WRITE SetFiltros)
    Q_PROPERTY(int Level READ Level WRITE SetLevel)
    Q_PROPERTY(QString CampoInc READ CampoInc WRITE SetCampoInc)
    Q_PROPERTY(QString CampoIncValor READ CampoIncValor)
    Q_PROPERTY(bool InsercionManual READ InsercionManual WRITE SetInsercionManual)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)

public:
    Q_INVOKABLE explicit TVexMemoryTable(QObject* owner = nullptr);
    ~TVexMemoryTable() override;

    TIBTransaction* IBTransaction() const { return ibTransaction_; }
    void SetIBTransaction(TIBTransaction* transaction) { ibTransaction_ = transaction; }
    TStringList* Filtros() const { return filtros_.get(); }
    // Lines and their objects (the insensitive flags); applied again when filtering.
    void SetFiltros(TStringList* lines);
    int Level() const { return level_; }
    void SetLevel(int value) { level_ = value; }
    const QString& CampoInc() const { return campoInc_; }
    void SetCampoInc(const QString& value) { campoInc_ = value; }
    const QString& CampoIncValor() const { return campoIncValor_; }
    bool InsercionManual() const { return insercionManual_; }
    void SetInsercionManual(bool on) { insercionManual_ = on; }
    const QString& TableName() const { return tableName_; }
    void SetTableName(const QString& name) { tableName_ = name; }

    // May be null.
    TDicInterno* DicInterno() const { return dicInterno_.get(); }
    // Frees the previous dictionary and owns the new one (the same object again: nothing).
    virtual void SetDicInterno(TDicInterno* dictionary);
    bool DicLeido() const { return dicLeido_; }
    void SetDicLeido(bool value) { dicLeido_ = value; }

    // The framework's field classes, and the access layer's BCD field for FMT BCD too.
    const QMetaObject* GetFieldClass(TFieldType type) const override;
    // On: Filtros becomes the record filter; off: the record filter is removed.
    void SetFiltered(bool value) override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void DoBeforeInsert() override;
    void DoOnNewRecord() override;

private:
    TFilterRecordEvent FiltrosHandler();
    void ReadDictionary();
    // The counter of the record before the current one, read without moving; 0 at the top.
    qint64 PreviousCounter(TField* field);

    QPointer<TIBTransaction> ibTransaction_;
    std::unique_ptr<TStringList> filtros_;
    TFiltrosEvaluator evaluator_;
    int level_ = -1;
    QString campoInc_;
    QString campoIncValor_;
    bool insercionManual_ = false;
    QString tableName_;
    std::unique_ptr<TDicInterno> dicInterno_;
    bool dicLeido_ = false;
};
