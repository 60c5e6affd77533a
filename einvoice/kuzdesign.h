#pragma once

#include <QString>
#include <QStringList>

class TDataSet;
class TDataSource;
class TIBDataSet;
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

// The captioned edits of the named columns on the page, made once (when the page holds no
// control yet; the dataset must be open).
void ColumnasEnPagina(TTabSheet* pagina, TDataSource* source, const QStringList& columnas);

// The fields whose text shows as "*" except to SYSDBA, whatever the dictionary says.
void MarcarContrasenas(TDataSet* dataSet, const QStringList& campos);
