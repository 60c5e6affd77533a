#pragma once

#include "data/vexdbdic.h"
#include "fbaccess/IBDatabase.h"
#include "platform/dataset/TRxMemoryData.h"

#include <QPointer>
#include <QString>

#include <memory>

// The framework's memory table: a memory dataset whose fields the data dictionary of a
// database table describes. It names that table and the transaction to read it through,
// owns the dictionary, and remembers whether the dictionary was read, so that opening the
// table does not read it again.
class TVexMemoryTable : public TRxMemoryData {
    Q_OBJECT
    Q_PROPERTY(TIBTransaction* IBTransaction READ IBTransaction WRITE SetIBTransaction)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)

public:
    Q_INVOKABLE explicit TVexMemoryTable(QObject* owner = nullptr);
    ~TVexMemoryTable() override;

    TIBTransaction* IBTransaction() const { return ibTransaction_; }
    void SetIBTransaction(TIBTransaction* transaction) { ibTransaction_ = transaction; }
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

private:
    QPointer<TIBTransaction> ibTransaction_;
    QString tableName_;
    std::unique_ptr<TDicInterno> dicInterno_;
    bool dicLeido_ = false;
};
