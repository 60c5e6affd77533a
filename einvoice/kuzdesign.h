#pragma once

#include <QString>
#include <QStringList>

class TDataSet;
class TDataSource;
class TIBDataSet;
class QWidget;
class TFormCabLinDet;
class TPageControl;
class TTabSheet;

// What the small e-invoicing windows give their header dataset: the select lines, the table
// with its key columns, the columns an update sets and those a refresh reads (all when
// empty).
struct TSentenciasKuz {
    QStringList select;
    QString tabla;
    QStringList claves;
    QStringList actualizar;
    QStringList refrescar;
};

// Update by the old key, delete and refresh by the key; the insert writes the key and the
// updated columns, so a new row keeps what was typed into it.
void DarSentencias(TIBDataSet* dataSet, const TSentenciasKuz& sentencias);

// A further page of the header.
TTabSheet* NuevaPaginaCab(TPageControl* pages, const QString& nombre, const QString& caption);

// Whether the page's edits were made (a window makes them at its first opening).
bool PaginaHecha(TTabSheet* pagina);
// The captioned edits of the named columns (of an open dataset) on the page, below those it
// holds, the window grown by the height they need (the header gives it their width when it
// is arranged after the opening).
void ColumnasEnPagina(TFormCabLinDet* form, TTabSheet* pagina, TDataSource* source,
                      const QStringList& columnas);
// A control of the page's own (a check box) in the next free place of its column.
void ColocarEnPagina(TTabSheet* pagina, QWidget* control);

// The fields whose text shows as "*" except to SYSDBA, whatever the dictionary says.
void MarcarContrasenas(TDataSet* dataSet, const QStringList& campos);
