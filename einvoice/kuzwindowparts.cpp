/*
 * Supplies the pieces from which windows are put together in code: SQL texts for editable
 * datasets, the datasets and sources, and the pages, grids, memos and field edits bound to them.
 * Objects are created with a form, page control or page as owner or parent, so callers get plain
 * pointers they must not delete on their own. A second group acts on field contents: HookUrlFields
 * attaches a handler such as OpenFieldUrl to fields, and SaveDocumentXml generates a document's
 * XML and writes it through SaveBytesWhole.
 */
#include "einvoice/kuzwindowparts.h"

#include "base/exception.h"
#include "base/streams.h"
#include "base/trace.h"
#include "controls/VexorUtilsWin/layout.h"
#include "controls/vexdbedit/TVexDBEdit.h"
#include "controls/vexdbedit/vexlabel.h"
#include "controls/vexdbgrid.h"
#include "controls/vexdbmemo.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "data/vexibdataset/fields.h"
#include "einvoice/unitdmkuz.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TColor.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/controlfacts.h"
#include "platform/xml/savefile.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

QString Joined(const QStringList& columns, const QString& prefix, const QString& separator) {
    QStringList parts;
    for (const QString& column : columns)
        parts << prefix + column;
    return parts.join(separator);
}

// The key list must not be empty, or the text ends in a bare "where". Keys A and B with the prefix
// "OLD_" give "where A = :OLD_A and B = :OLD_B".
QString KeyCondition(const QStringList& keys, const QString& prefix) {
    QStringList parts;
    for (const QString& key : keys)
        parts << key + QStringLiteral(" = :") + prefix + key;
    return QStringLiteral("where ") + parts.join(QStringLiteral(" and "));
}

// The "OLD_" prefix keeps the condition's parameters apart from those of the set list, so a key
// column that is itself updated can have its new value in :A and the one to search by in :OLD_A.
QString UpdateText(const TableStatements& s) {
    QStringList sets;
    for (const QString& column : s.Updated)
        sets << QStringLiteral("  ") + column + QStringLiteral(" = :") + column;
    return QStringLiteral("update ") + s.Table + QStringLiteral(" set\n") +
           sets.join(QStringLiteral(",\n")) + u'\n' + KeyCondition(s.Keys, QStringLiteral("OLD_"));
}

constexpr int kEditWidth = 160;
constexpr int kEditHeight = 22;
constexpr int kRowsPerColumn = 10;
// Distance between the left edges of neighbouring edit columns: room for the label, the edit and a
// 12 pixel gap.
constexpr int kEditColumnPitch = kFieldLabelOffset + kEditWidth + 12;

} // namespace

// An empty column list or Deletable being false leaves the matching statement of the dataset as it
// was. The refresh text is set in every case and reads the row back by its keys.
void SetTableStatements(TVexIBDataSet* dataSet, const TableStatements& s) {
    if (!s.Inserted.isEmpty())
        dataSet->InsertSQL()->SetText(
            QStringLiteral("insert into ") + s.Table + QStringLiteral(" (") +
            s.Inserted.join(QStringLiteral(", ")) + QStringLiteral(")\nvalues (") +
            Joined(s.Inserted, QStringLiteral(":"), QStringLiteral(", ")) + u')');
    if (s.Deletable)
        dataSet->DeleteSQL()->SetText(QStringLiteral("delete from ") + s.Table + u'\n' +
                                      KeyCondition(s.Keys, QString()));
    dataSet->RefreshSQL()->SetText(QStringLiteral("Select * from ") + s.Table + u'\n' +
                                   KeyCondition(s.Keys, QString()));
    if (!s.Updated.isEmpty())
        dataSet->ModifySQL()->SetText(UpdateText(s));
}

// The level doubles as the zone. The select text arrives as separate lines and is joined with line
// breaks, so no line needs a trailing space.
TVexIBDataSet* NewWindowDataSet(TForm* form, TIBTransaction* transaction, const QString& name,
                                int level, const QStringList& select) {
    auto* dataSet = new TVexIBDataSet(form);
    dataSet->setObjectName(name);
    dataSet->SetTransaction(transaction);
    dataSet->SetLevel(level);
    dataSet->SetZone(level);
    dataSet->SelectSQL()->SetText(select.join(u'\n'));
    return dataSet;
}

TVexDataSource* NewWindowSource(TForm* form, const QString& name, TDataSet* dataSet) {
    auto* source = new TVexDataSource(form);
    source->setObjectName(name);
    source->SetDataSet(dataSet);
    return source;
}

TTabSheet* NewTabPage(TPageControl* pages, const QString& name, const QString& caption) {
    auto* page = new TTabSheet(pages);
    page->setObjectName(name);
    page->SetCaption(caption);
    return page;
}

TVexDBGrid* NewPageGrid(QWidget* page, const QString& name, TDataSource* source) {
    auto* grid = new TVexDBGrid(page);
    grid->setObjectName(name);
    SetAlign(grid, alClient);
    grid->SetDataSource(source);
    return grid;
}

TVexDBMemo* NewPageMemo(QWidget* page, TDataSource* source, const QString& column, bool wordWrap) {
    auto* memo = new TVexDBMemo(page);
    // The name comes from the column, so two memos for different columns of one page can be told
    // apart by name.
    memo->setObjectName(QStringLiteral("Memo") + column);
    memo->SetDataSource(source);
    memo->SetDataField(column);
    SetAlign(memo, alClient);
    memo->SetWordWrap(wordWrap);
    // Unwrapped lines can be wider than the memo, so both scroll bars are allowed when needed.
    if (!wordWrap) {
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    return memo;
}

void AddFieldEdits(QWidget* page, TDataSource* source, const QStringList& columns) {
    for (int i = 0; i < columns.size(); ++i) {
        // Fills downwards, ten edits to a column, then moves right: index 13 lands in column 1,
        // row 3, one pitch to the right and three row steps below the first row.
        const int column = i / kRowsPerColumn;
        const int row = i % kRowsPerColumn;
        auto* edit = new TVexDBEdit(page);
        edit->setObjectName(QStringLiteral("Edit") + columns[i]);
        edit->SetDataSource(source);
        edit->SetDataField(columns[i]);
        edit->SetReadOnlyColor(clBtnFace);
        edit->setGeometry(kFirstColumnLeft + column * kEditColumnPitch,
                          kFieldGap + row * (kEditHeight + kFieldGap), kEditWidth, kEditHeight);
        auto* label = new TVexLabel(page);
        label->SetWidth(kFieldLabelWidth);
        label->SetVexDBEdit(edit);
        label->SetDBEditCaption(QStringLiteral("FieldName"));
        // Changes a copy of the label's own font, so its family and style stay and just the size
        // differs.
        QFont font = label->font();
        font.setPointSize(kFieldLabelFontSize);
        label->setFont(font);
    }
}

void HookUrlFields(TDataSet* dataSet, const QStringList& columns, const TNotifyEvent& handler) {
    for (const QString& column : columns) {
        // A column the dataset lacks, or one that is neither a string nor a memo field, matches no
        // cast and is passed over without an error. The fields must therefore exist before this is
        // called.
        TField* field = dataSet->FindField(column);
        if (auto* text = qobject_cast<TVexIBStringField*>(field))
            text->SetOnFicha(handler);
        else if (auto* memo = qobject_cast<TVexIBMemoField*>(field))
            memo->SetOnFicha(handler);
    }
}

void OpenFieldUrl(QObject* sender) {
    // The handler expects the field itself as sender; with another object it does nothing.
    const auto* field = qobject_cast<TField*>(sender);
    if (!field)
        return;
    const QString text = field->AsString();
    if (text.isEmpty())
        return;
    // The provider's answer chose the text: a file, a share or a program's scheme would be
    // opened by the desktop on its say.
    const QUrl url(text);
    // Text without a scheme is refused too, as is "https:" with no host; the message shows the
    // text so the user can still read it.
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        Application()->ShowMessage(
            QStringLiteral("Sólo se abren direcciones http y https; esta no se abre:\r\n") + text);
        return;
    }
    // A desktop that cannot open the address leaves a warning in the trace and raises nothing.
    if (!QDesktopServices::openUrl(url))
        Trace(tlWarning, QStringLiteral("No se puede abrir la url ") + text);
}

QString SXmlVacio() {
    return QStringLiteral("El xml creado es vacío.");
}

// A short write raises from inside the callback, so the save does not pass for complete when, for
// example, the disk is full.
void SaveBytesWhole(const QString& fileName, const QByteArray& bytes) {
    SaveFileWhole(fileName, [&bytes, &fileName](QIODevice& file) {
        if (file.write(bytes) != bytes.size())
            throw EInOutError(QStringLiteral("No se puede escribir el fichero ") + fileName);
    });
}

void SaveDocumentXml(TDMKuz& dm, TIBTransaction* transaction, const QString& nroDoc,
                     const QString& fileName) {
    // The XML is built in memory first, so if GenerarXML raises, the target file has not been
    // touched.
    TMemoryStream xml;
    dm.GenerarXML(transaction, nroDoc, &xml);
    // The save comes before the size check: for an empty result the file is written with no bytes
    // and the caller then gets the exception.
    SaveBytesWhole(fileName, xml.Bytes());
    if (xml.Size() == 0)
        throw Exception(SXmlVacio());
}
