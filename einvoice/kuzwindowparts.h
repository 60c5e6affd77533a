#pragma once

#include "base/properties.h"

#include <QString>
#include <QStringList>

class QObject;
class QWidget;
class TDataSet;
class TDataSource;
class TForm;
class TPageControl;
class TTabSheet;
class TVexDBGrid;
class TVexDBMemo;
class TVexDataSource;
class TVexIBDataSet;
class TIBTransaction;

// Pieces the e-invoicing windows are built from: datasets over one table, pages of
// captioned edits, and the URL columns that open in the desktop's browser.

// The table's statements besides the select: an insert of the inserted columns (none: no
// insert), a delete (when deletable) and a refresh ("Select *") of the row whose key columns
// equal the key parameters, and an update of the updated columns with the old key
// (:OLD_ + key column) in its condition.
struct TableStatements {
    QString Table;
    QStringList Keys;
    QStringList Inserted;
    QStringList Updated;
    bool Deletable = true;
};
void SetTableStatements(TVexIBDataSet* dataSet, const TableStatements& statements);

// A framework dataset of the window at the level (zone = level) on its transaction, with
// the select lines.
TVexIBDataSet* NewWindowDataSet(TForm* form, TIBTransaction* transaction, const QString& name,
                                int level, const QStringList& select);
TVexDataSource* NewWindowSource(TForm* form, const QString& name, TDataSet* dataSet);

// A page with a visible tab.
TTabSheet* NewTabPage(TPageControl* pages, const QString& name, const QString& caption);
// The grid filling the page.
TVexDBGrid* NewPageGrid(QWidget* page, const QString& name, TDataSource* source);
// A memo filling the page; without word wrap it scrolls both ways as needed.
TVexDBMemo* NewPageMemo(QWidget* page, TDataSource* source, const QString& column, bool wordWrap);
// One captioned edit per column, in columns of rows on the page.
void AddFieldEdits(QWidget* page, TDataSource* source, const QStringList& columns);

// The columns whose string or memo field opens its text as a URL from the record card.
void HookUrlFields(TDataSet* dataSet, const QStringList& columns, const TNotifyEvent& handler);
// Opens the field's text with the desktop's URL handler when it is an http or https URL
// with a host; any other text is shown in a message, not opened. A refusal of the handler is
// only traced at tlWarning: "No se puede abrir la url " + the text.
void OpenFieldUrl(QObject* sender);

class TDMKuz;

// "El xml creado es vacío.": the database rendered nothing for the document.
QString SXmlVacio();
// Writes the document's XML as the database renders it now into the file, which is replaced
// only once the XML was produced (a failing render leaves the old file as it was); an empty
// XML leaves an empty file and raises SXmlVacio.
void SaveDocumentXml(TDMKuz& dm, TIBTransaction* transaction, const QString& nroDoc,
                     const QString& fileName);
// Writes the bytes into the file whole or not at all.
void SaveBytesWhole(const QString& fileName, const QByteArray& bytes);
