#pragma once

#include "fbaccess/IBCustomDataSet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TIBDatabase;
class TIBTransaction;

// The datasets of one window registered for delayed refresh: entries of a table name and a
// dataset (one dataset under several tables, one table under several datasets), and the
// distinct transactions and databases of their datasets, rebuilt after every change. Table
// names match without regard to case. A registered dataset's destruction removes its
// entries.
class TDSetsRefresco : public QObject {
    Q_OBJECT

public:
    TDSetsRefresco();
    ~TDSetsRefresco() override;

    // Nothing when the pair is present.
    void Add(const QString& Tabla, TIBCustomDataSet* DataSet);
    bool Existe(const QString& Tabla, const TIBCustomDataSet* DataSet) const;
    // A table name, optionally ";" and a key list: the key list (empty without ";") is
    // registered with every dataset of that table; true when one registration was new.
    bool Marcar(const QString& Texto);
    // Re-reads the marked records of every entry's dataset, in entry order.
    void Refrescar();
    void Limpiar();

    int Count() const { return int(entries_.size()); }
    int TransCount() const { return int(transactions_.size()); }
    // Raise "TDSetsRefresco.GetTrans: index out of bounds (" + index + ")." (GetDB alike).
    TIBTransaction* GetTrans(int Index) const;
    int DBCount() const { return int(databases_.size()); }
    TIBDatabase* GetDB(int Index) const;

private:
    struct Entry {
        QString table;
        QPointer<TIBCustomDataSet> dataSet;
    };

    void Rebuild();
    void Forget(QObject* dataSet);

    QList<Entry> entries_;
    QList<TIBTransaction*> transactions_;
    QList<TIBDatabase*> databases_;
};
