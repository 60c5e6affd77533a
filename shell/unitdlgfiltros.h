#pragma once

#include "shell/unitdlgbase.h"

#include <QList>
#include <QString>

class TDataSet;
class TField;
class TStringGrid;
class TVexDataSource;

// The filters of a data source as rows of field and condition, to change, drop or add.
class TDlgFiltros : public TDlgBase {
    Q_OBJECT

public:
    explicit TDlgFiltros(QWidget* owner = nullptr);

    TStringGrid* Lista;

    // An emptied field cell clears its row's condition; the chosen field is the row's; a
    // row taken into use adds a free one below.
    void ListaSetEditText(int ACol, int ARow, const QString& Value);

    // One row per filter of the data source and a free row; the pick list offers the
    // labels of the dataset's fields in their order.
    void MostrarFiltrosDe(TVexDataSource* DataSource);
    // The rows with a field as the data source's filters, in place of the old ones.
    void AplicarFiltros(TVexDataSource* DataSource) const;

private:
    // What a row stands for: the field it filters and, for a filter it showed, how it was.
    struct TFila {
        QString Campo;
        QString CondicionOriginal;
        bool Literal = false;
    };

    void AnadirFila(const TFila& fila, const QString& etiqueta, const QString& condicion);
    QString CampoDeEtiqueta(int ARow, const QString& Value) const;

    QList<TField*> campos_;
    QList<TFila> filas_; // by grid row; row 0 is the titles
};

// The filters of the data source in a modal TDlgFiltros; OK applies the rows afresh.
void MostrarFiltros(TVexDataSource* DataSource);
