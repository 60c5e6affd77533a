#pragma once

#include "platform/dataset/TDataSet.h"
#include "platform/forms/TMenus.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// One additional menu entry of a child window: a menu item whose click runs an SQL text on
// the current record of a dataset through the window's execution handler. Owned by the
// item's owner; a freed dataset leaves an entry that does nothing.
class TMenuAdicional : public QObject {
    Q_OBJECT

public:
    using TEjecutar =
        std::function<void(TDataSet* DataSet, const QString& SQL, QString& Resultado)>;

    // Raises "TMenuAdicional.Create error interno: uno de los parámetros es vacío o nulo."
    // when a part is missing.
    TMenuAdicional(TMenuItem* Item, const QString& SQL, const TEjecutar& Ejecucion,
                   TDataSet* DataSet);

    TMenuItem* Item() const { return item_; }
    TDataSet* DataSet() const { return dataSet_; }
    const QString& SQL() const { return sql_; }
    // Clears the result; with dataset and handler, runs the handler.
    void Ejecutar(QString& Resultado);

private:
    QPointer<TMenuItem> item_;
    QString sql_;
    TEjecutar ejecucion_;
    QPointer<TDataSet> dataSet_;
};

// The statement on the dataset's current record: parameters take the fields of their
// names (others cleared); the output fields become CR LF + label + ": " + text lines (nulls
// skipped), trimmed; "Listo" when nothing. Not a Firebird dataset: a trace and no result.
void EjecutarMenuAdicional(TDataSet* DataSet, const QString& SQL, QString& Resultado);
