/*
 * Finds and runs the look-up that suits a field: its own handler, a selection window over its
 * look-up dataset, the long-text box, or a colour, picture or date choice. EjecutarOjear picks by
 * field class and falls through to the next kind when one does not apply. For a selection window
 * the dataset is prepared, placed on the field's present value or marked with its codes, and
 * OpenSelection ties the window to the field, which receives the choice when the window closes.
 * Colour, picture and date choices write the field and post its dataset straight away.
 */
#include "shell/unitformseltab.h"

#include "base/datetime.h"
#include "base/properties.h"
#include "controls/VexorUtilsWin/pictures.h"
#include "controls/VexorUtilsWin/queries.h"
#include "controls/vexdbedit/TVexDBEdit.h"
#include "controls/vexdbgrid.h"
#include "controls/vexdbtreeview.h"
#include "data/vexdatasource.h"
#include "data/vexdbutils/recordhelpers.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TParams.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/choosers.h"
#include "platform/grids/TCalendarPicker.h"
#include "shell/unitdlginput.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace {

bool Editing(const TDataSet* dataSet) {
    return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

// Posts even when the dataset was already in edit, so other pending changes of the same record are
// saved with the value.
void EditAndPost(TField* field, const QVariant& value) {
    TDataSet* dataSet = field->DataSet();
    if (!Editing(dataSet))
        dataSet->Edit();
    field->SetValue(value);
    dataSet->Post();
}

bool HasLookUpData(const TVexFieldExtras& field) {
    return field.GetOnSeleccion() || !field.OjearTabla().isEmpty() || field.OjearSQL()->Count() > 0;
}

bool IsDateField(const TField* field) {
    return field->DataType() == ftDate || field->DataType() == ftDateTime;
}

// The size of 8 matches the eight digits TextoDeColor writes. The name test is case-sensitive.
bool IsColourField(const TField* field) {
    return field->Size() == 8 && field->FieldName().startsWith(QLatin1String("COLOR"));
}

// The field's own handler replaces the look-up; its tag tells it whether to filter.
void RunOnSeleccion(TField* field, const TVexFieldExtras& extras, bool filtrar) {
    // Set before the call because the handler receives just the field: -1 asks for the filter, 0
    // does not.
    field->SetTag(filtrar ? -1 : 0);
    extras.GetOnSeleccion()(field);
}

// Null for a window that is not a TForm; the callers treat that like having no focused control.
QWidget* FocusedControl(QWidget* window) {
    auto* form = qobject_cast<TForm*>(window);
    return form ? GetControlActivo(form) : nullptr;
}

// The long-text box of the window's focused grid or edit; false when neither is focused.
bool EditLongText(QWidget* window) {
    QWidget* control = FocusedControl(window);
    if (auto* grid = qobject_cast<TVexDBGrid*>(control)) {
        grid->EditarTextoLargo();
        return true;
    }
    if (auto* edit = qobject_cast<TVexDBEdit*>(control)) {
        edit->EditarTextoLargo();
        return true;
    }
    return false;
}

// The key and parent fields of a hierarchical look-up; all empty when the field asks for
// no levels or the look-up table has no usable tree.
struct TLevels {
    QString delim;
    QString key;
    QString parent;
};

TLevels LevelsOf(const TVexFieldExtras& extras, TDataSet* dataSet) {
    TLevels levels{extras.OjearMultiMultiSelDelim(), {}, {}};
    if (levels.delim.isEmpty())
        return levels;
    QString second;
    bool plain = false, keyVisible = false;
    // Returning a fresh value drops any name already filled in. With the delimiter empty too,
    // LocalizarValor then does a plain locate.
    if (!GetTreeViewFields(dataSet, levels.key, levels.parent, second, plain, keyVisible))
        return {};
    return levels;
}

// The look-up's own search field on a Firebird dataset, or null.
TField* SearchField(const TVexFieldExtras& extras, TDataSet* dataSet) {
    // A null result also tells the callers not to place the dataset on the field's present value,
    // so other kinds of dataset stay where they are.
    if (!qobject_cast<TIBCustomDataSet*>(dataSet) || extras.OjearCampo().isEmpty())
        return nullptr;
    return dataSet->FindField(extras.OjearCampo());
}

void LocateText(const TVexFieldExtras& extras, TDataSet* dataSet, const QString& text) {
    const TLevels levels = LevelsOf(extras, dataSet);
    LocalizarValor(dataSet, text, extras.OjearCampo(), levels.key, levels.parent, levels.delim);
}

// CreateSel shows the window itself for the owners that fail this test, so the two conditions must
// agree: otherwise a window would be shown twice or not at all.
bool CallerIsModal(QWidget* window) {
    auto* form = qobject_cast<TForm*>(window);
    return form && (form->ShownModally() || form->BorderStyle() == bsNone);
}

// The selection window over the look-up for the field. A modal or borderless caller gets
// it modally, freed when it closes (the work runs before that); anyone else a separate
// window already shown.
void OpenSelection(QWidget* window, TField* field, TVexDataSource* source, bool multi, bool filtrar,
                   const TNotifyEvent& onBeforeClose,
                   const std::function<void(TFormSelTab*)>& work) {
    TFormSelTab* sel = TFormSelTab::CreateSel(window, source);
    // The target is set before the window can close, since a window without one writes nothing
    // back. The multi-selection option also comes before the work, which may mark several rows.
    sel->GridSel->SetCampoRel(field);
    sel->SetCampo(field);
    if (multi)
        sel->GridSel->SetOptions(sel->GridSel->Options() | dgMultiSelect);
    sel->ActivarFiltro(filtrar);
    if (work)
        work(sel);
    // ShowModal returns after the window has closed and been freed, so sel must not be touched
    // after it. The early return also means onBeforeClose is not installed for a modal caller.
    if (CallerIsModal(window)) {
        sel->ShowModal();
        return;
    }
    if (onBeforeClose)
        sel->OnBeforeClose = onBeforeClose;
}

void MarkAndSync(TFormSelTab* sel, TField* field) {
    MarcarSeleccion(sel, field);
    TVexDBTreeView* tree = sel->Arbol();
    // A hidden tree needs no marks. The tree is also the timer's context object, so the call is
    // dropped if the window is destroyed before the event loop gets to it.
    if (!tree || tree->isHidden())
        return;
    // The tree rebuilds on the dataset's change notice, which comes after the marking: it
    // takes the marks once that has run.
    QTimer::singleShot(0, tree, [tree] { Guard(tree, [tree] { tree->SincronizarDesdeGrid(); }); });
}

// The field's look-up dataset with its data source attached; false when it has none.
template <class Field>
bool PrepareLookUp(Field* field, TDataSet*& dataSet, TVexDataSource*& source) {
    // PedirParametro is handed over to ask the user for the statement's parameters. False lets
    // EjecutarOjear go on to its next choice.
    if (!field->GetOjearDataSet(dataSet, source, PedirParametro))
        return false;
    source->SetDataSet(dataSet);
    return true;
}

bool StringLookUp(QWidget* window, TVexIBStringField* field, bool filtrar, const QString& text,
                  const TNotifyEvent& onBeforeClose) {
    TDataSet* dataSet = nullptr;
    TVexDataSource* source = nullptr;
    if (!PrepareLookUp(field, dataSet, source))
        return false;
    const QString& campo = field->OjearCampo();
    if (!campo.isEmpty() && dataSet->FindField(campo)) {
        // With no typed text and no filter on the column, the source is left untouched. A filter
        // already there is given the new text even when that is empty.
        QString present;
        source->GetFiltro(campo, present);
        if (!text.isEmpty() || !present.isEmpty())
            source->AddFiltro(campo, text);
    }
    // The present value matters when the user typed nothing. A single value is located before the
    // window exists; several codes have to wait for its grid, because marking needs the selected
    // rows.
    const bool multi = !field->OjearMultiSelDelim().isEmpty();
    const bool fromValue = text.isEmpty() && SearchField(*field, dataSet) && !field->IsNull();
    if (fromValue && !multi)
        LocateText(*field, dataSet, field->AsString());
    const bool multiGrid = multi && qobject_cast<TIBCustomDataSet*>(dataSet);
    // Capturing locals by reference holds because OpenSelection runs the work before it returns.
    OpenSelection(window, field, source, multiGrid, filtrar, onBeforeClose, [&](TFormSelTab* sel) {
        if (fromValue && multi)
            MarkAndSync(sel, field);
    });
    return true;
}

bool MemoLookUp(QWidget* window, TVexIBMemoField* field, bool filtrar,
                const TNotifyEvent& onBeforeClose) {
    TDataSet* dataSet = nullptr;
    TVexDataSource* source = nullptr;
    if (!PrepareLookUp(field, dataSet, source))
        return false;
    const bool multi = !field->OjearMultiSelDelim().isEmpty();
    // Both cases are placed once the window is made and its filter requested. A null field, or a
    // look-up without a usable search field, opens with no row sought.
    OpenSelection(window, field, source, multi, filtrar, onBeforeClose, [&](TFormSelTab* sel) {
        if (!SearchField(*field, dataSet) || field->IsNull())
            return;
        if (multi)
            MarkAndSync(sel, field);
        else
            LocateText(*field, dataSet, field->AsString());
    });
    return true;
}

bool IntegerLookUp(QWidget* window, TVexIntegerField* field, bool filtrar,
                   const TNotifyEvent& onBeforeClose) {
    TDataSet* dataSet = nullptr;
    TVexDataSource* source = nullptr;
    if (!PrepareLookUp(field, dataSet, source))
        return false;
    // Located by number rather than by text. The search column is made visible so the user sees
    // the code being chosen, even when the field is null.
    if (TField* search = SearchField(*field, dataSet)) {
        if (!field->IsNull())
            dataSet->Locate(field->OjearCampo(), field->AsInteger());
        search->SetVisible(true);
    }
    OpenSelection(window, field, source, false, filtrar, onBeforeClose, {});
    return true;
}

void ChooseFieldColour(QWidget* window, TField* field) {
    // Black is the starting colour for a null field and for text that is no number, as
    // ColorDeTexto leaves its argument alone on failure. Cancelling writes nothing.
    TColor colour = clBlack;
    if (!field->IsNull())
        ColorDeTexto(field->AsString(), colour);
    if (ChooseColor(window, colour))
        EditAndPost(field, TextoDeColor(colour));
}

// The picture of a file as a bitmap of its own size; empty when the kind is unknown.
QByteArray BitmapOfFile(const QString& fileName) {
    // The file's kind decides the graphic class. No class for it, or a file Qt cannot load, gives
    // an empty result, which the caller takes as no picture.
    std::unique_ptr<TGraphic> graphic = CrearGrafico(TipoImagenArchivo(fileName));
    if (!graphic)
        return {};
    QImage loaded(fileName);
    if (loaded.isNull())
        return {};
    graphic->SetImage(loaded);
    // A new QImage holds undefined pixels and this format has no transparency, so the white fill
    // gives see-through parts of the picture a definite colour.
    QImage bitmap(graphic->Width(), graphic->Height(), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    // The temporary painter ends with this statement, so the drawing is finished before the bitmap
    // is saved.
    QPainter(&bitmap).drawImage(0, 0, graphic->Image());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bitmap.save(&buffer, "BMP");
    return bytes;
}

void ChooseFieldPicture(QWidget* window, TField* field) {
    const QString fileName = ChooseOpenFile(window, TFileChoice{});
    if (fileName.isEmpty())
        return;
    // Converted before the dataset is touched: a cancelled choice or an unreadable file leaves the
    // record out of edit.
    const QByteArray bitmap = BitmapOfFile(fileName);
    if (bitmap.isEmpty())
        return;
    TDataSet* dataSet = field->DataSet();
    if (!Editing(dataSet))
        dataSet->Edit();
    field->SetAsBytes(bitmap);
    dataSet->Post();
}

void ChooseFieldDate(QWidget* window, TField* field) {
    QWidget* control = FocusedControl(window);
    // A null field starts from an invalid date. The calendar drops down at the focused control
    // when that has a parent; otherwise a separate date choice opens.
    QDate date = field->IsNull() ? QDate() : QDateFromDateTime(field->AsDateTime());
    const bool chosen = control && control->parentWidget() ? PopupCalendarAt(control, date)
                                                           : PickDate(window, date);
    // Focus goes back to the control whether or not a date was chosen, and before the post.
    if (control && control->isEnabled() && control->isVisible())
        control->setFocus();
    if (chosen)
        EditAndPost(field, VarFromDateTime(DateTimeFromQDate(date)));
}

} // namespace

// Accepts a field or a control, from which the field is taken. Each of the three look-up classes
// answers for itself, so a TVexIBMemoField without look-up data gives false and does not reach the
// blob test at the end.
bool TieneOjear(QObject* controlOrField) {
    TField* field = qobject_cast<TField*>(controlOrField);
    if (!field)
        field = GetCampoDeControl(controlOrField);
    if (!field)
        return false;
    if (auto* text = qobject_cast<TVexIBStringField*>(field))
        return HasLookUpData(*text) || IsColourField(field);
    if (auto* memo = qobject_cast<TVexIBMemoField*>(field))
        return HasLookUpData(*memo);
    if (auto* integer = qobject_cast<TVexIntegerField*>(field))
        return HasLookUpData(*integer);
    return field->IsBlob() || IsDateField(field);
}

// The order within each class matters: the field's own handler wins over a look-up dataset, and
// the built-in choices come last. False means that no choice applied, so the caller may treat the
// key or click as unhandled.
bool EjecutarOjear(QWidget* Ventana, TField* Campo, bool Filtrar, const QString& Texto,
                   const TNotifyEvent& OnBeforeClose) {
    if (!Campo)
        return false;
    if (auto* text = qobject_cast<TVexIBStringField*>(Campo)) {
        if (text->GetOnSeleccion()) {
            RunOnSeleccion(Campo, *text, Filtrar);
            return true;
        }
        if (StringLookUp(Ventana, text, Filtrar, Texto, OnBeforeClose))
            return true;
        // Reached when the field has no look-up dataset. A Size of 80 opens the long-text box, a
        // field COLORFONDO of Size 8 the colour choice, and a plain field of Size 20 gives false.
        if (Campo->Size() >= 60)
            return EditLongText(Ventana);
        if (IsColourField(Campo)) {
            ChooseFieldColour(Ventana, Campo);
            return true;
        }
        return false;
    }
    if (auto* memo = qobject_cast<TVexIBMemoField*>(Campo)) {
        if (memo->GetOnSeleccion()) {
            RunOnSeleccion(Campo, *memo, Filtrar);
            return true;
        }
        return MemoLookUp(Ventana, memo, Filtrar, OnBeforeClose) || EditLongText(Ventana);
    }
    if (auto* integer = qobject_cast<TVexIntegerField*>(Campo)) {
        if (integer->GetOnSeleccion()) {
            RunOnSeleccion(Campo, *integer, Filtrar);
            return true;
        }
        return IntegerLookUp(Ventana, integer, Filtrar, OnBeforeClose);
    }
    // Must come before the general blob case below, which would offer a picture file for a text
    // blob. Blobs with "SQL" in their name are edited as text.
    if (qobject_cast<TMemoField*>(Campo) || Campo->DataType() == ftMemo ||
        (Campo->IsBlob() && Campo->FieldName().contains(QLatin1String("SQL"))))
        return EditLongText(Ventana);
    if (Campo->IsBlob()) {
        ChooseFieldPicture(Ventana, Campo);
        return true;
    }
    if (IsDateField(Campo)) {
        ChooseFieldDate(Ventana, Campo);
        return true;
    }
    return false;
}

bool LocalizarValor(TDataSet* DataSet, const QString& Valor, const QString& CampoBusqueda,
                    const QString& CampoClave, const QString& CampoPadre,
                    const QString& Delimitador) {
    // Levels need the delimiter and all three field names; if one is missing the whole value is
    // sought as a single text.
    if (Delimitador.isEmpty() || CampoBusqueda.isEmpty() || CampoClave.isEmpty() ||
        CampoPadre.isEmpty())
        return DataSet->Locate(CampoBusqueda, Valor);
    const QString fields = CampoPadre + QLatin1Char(';') + CampoBusqueda;
    // The empty variant stands for the null parent of a root row. For "A/B" with delimiter "/",
    // the first pass finds "A" with no parent and takes its key, say 1; the second finds "B" whose
    // parent is 1. This reverses the path RutaDesdeRaiz builds, and a value without pieces returns
    // true with the dataset unmoved.
    QVariant parent;
    for (const QString& level : Valor.split(Delimitador, Qt::SkipEmptyParts)) {
        if (!DataSet->Locate(fields, QVariantList{parent, level}))
            return false;
        parent = DataSet->FieldByName(CampoClave)->Value();
    }
    return true;
}

void PedirParametro(TParam* Param) {
    const QVariant answer = VexInputBox(nullptr, QStringLiteral("Introduzca parámetro"), QString(),
                                        QVariantList{Param->Name(), QString(), 0});
    // A cancel arrives as no list of values, which turns into the empty text.
    const QVariantList values = answer.toList();
    Param->SetAsString(values.isEmpty() ? QString() : values.first().toString());
}

TFormSelTab* MostrarLista(QWidget* Ventana) {
    auto* form = qobject_cast<TFormBase*>(Ventana);
    TDataSource* source = form ? form->GetDataSourceActivo() : nullptr;
    if (!source)
        return nullptr;
    // No target field is set here, unlike in OpenSelection: the window serves to view the rows of
    // the caller's own source.
    TFormSelTab* sel = TFormSelTab::CreateSel(Ventana, source);
    sel->Lista1->setEnabled(false);
    sel->GridSel->SetOptions(sel->GridSel->Options() | dgDisableInsert);
    // After a modal showing the window has already closed, so there is nothing left to return.
    if (CallerIsModal(Ventana)) {
        sel->ShowModal();
        return nullptr;
    }
    return sel;
}

void MarcarSeleccion(TFormSelTab* Ventana, TField* Campo) {
    // TVexFieldExtras is a separate base beside TField, hence the dynamic_cast; a field without it
    // marks nothing.
    const auto* extras = dynamic_cast<const TVexFieldExtras*>(Campo);
    TDataSet* dataSet = Ventana->GridSel->DataSet();
    if (!extras || !dataSet)
        return;
    // Empty pieces are dropped, so "A1;;B2" gives two codes. The delimiter must not be empty, as
    // Qt would then split between single characters; both callers' look-ups check this before
    // marking.
    const QStringList pieces =
        Campo->AsString().split(extras->OjearMultiSelDelim(), Qt::SkipEmptyParts);
    TBookmarkList& rows = Ventana->GridSel->SelectedRows();
    const TLevels levels = LevelsOf(*extras, dataSet);
    if (!levels.delim.isEmpty()) {
        // Each piece moves the dataset to its row, which is then marked as the current one. A path
        // that is not found is skipped and the rest still count.
        for (const QString& piece : pieces)
            if (LocalizarValor(dataSet, piece, extras->OjearCampo(), levels.key, levels.parent,
                               levels.delim))
                rows.SetCurrentRowSelected(true);
        return;
    }
    if (TField* search = dataSet->FindField(extras->OjearCampo()))
        MarcarCodigos(Ventana->GridSel, pieces, search);
}

void MarcarCodigos(TCustomDBGrid* Grid, const QStringList& Codigos, TField* Busqueda) {
    // One pass over the rows finds the row of every wanted code; the rows are then marked
    // in the codes' order, which is the order written back, without moving the dataset.
    TDataSet* dataSet = Busqueda->DataSet();
    // Holds the row of each distinct code, -1 while not found. Repeated codes share one entry, so
    // the count of missing ones below can reach zero.
    QHash<QString, int> found;
    for (const QString& code : Codigos)
        found.insert(code, -1);
    dataSet->WithControlsDisabled([&] {
        const TBookmark start = dataSet->GetBookmark();
        qsizetype missing = found.size();
        // Stops as soon as every code has its row. For codes C3, A1 over rows A1, B2, C3 numbered
        // 0 to 2, missing falls from 2 to 1 at row 0 and to 0 at row 2; rows 2 and 0 are then
        // marked in that order, and the dataset ends on A1.
        for (dataSet->First(); !dataSet->Eof() && missing > 0; dataSet->Next()) {
            auto it = found.find(Busqueda->AsString());
            // The first row holding a code wins; later rows with the same code are passed over.
            if (it != found.end() && *it < 0) {
                *it = dataSet->CurrentRow();
                --missing;
            }
        }
        dataSet->GotoBookmark(start);
    });
    TBookmarkList& rows = Grid->SelectedRows();
    int last = -1;
    for (const QString& code : Codigos)
        if (const int row = found.value(code, -1); row >= 0) {
            // The grid's model may number its rows differently from the dataset, so the row is
            // translated first.
            rows.SetRowSelected(Grid->Model()->ModelRow(row), true);
            last = row;
        }
    // The dataset ends on the last code found, as locating them one by one leaves it.
    if (last >= 0)
        dataSet->GotoBookmark(dataSet->RowBookmark(last));
}

// Surrounding blanks are ignored. "000000ff" gives 255, which is pure red as the lowest byte holds
// it; empty text is no number, and colour then keeps its previous value.
bool ColorDeTexto(const QString& text, TColor& colour) {
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    if (ok)
        colour = static_cast<TColor>(value);
    return ok;
}

// Padded with zeros to eight digits, so 255 gives "000000ff", which ColorDeTexto reads back as
// 255. The unsigned cast keeps a minus sign out of the text.
QString TextoDeColor(TColor colour) {
    return QStringLiteral("%1").arg(static_cast<quint32>(colour), 8, 16, QLatin1Char('0'));
}
