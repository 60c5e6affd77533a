// The clipboard actions, by the focused control.
#include "shell/unitdmprincipal.h"

#include "base/codepages.h"
#include "base/vexutilsbase/conversions.h"
#include "controls/vexdbedit.h"
#include "controls/vexdbgrid.h"
#include "controls/vexdbmemo.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TFields.h"
#include "shell/unitdlginput.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdmprincipal/context.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

enum class TOperacion { Copiar, Cortar, Pegar };

// A plain line or text edit; false for anything else.
bool OperarEdicion(QWidget* control, TOperacion operacion) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        operacion == TOperacion::Copiar   ? edit->copy()
        : operacion == TOperacion::Cortar ? edit->cut()
                                          : edit->paste();
        return true;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        operacion == TOperacion::Copiar   ? memo->copy()
        : operacion == TOperacion::Cortar ? memo->cut()
                                          : memo->paste();
        return true;
    }
    return false;
}

// A TVexDBMemo passes the QPlainTextEdit cast too, so the second cast keeps data-aware memos out:
// their changes must go through the dataset's Edit and Post. A null control gives false.
bool MemoSimple(QWidget* control) {
    return qobject_cast<QPlainTextEdit*>(control) && !qobject_cast<TVexDBMemo*>(control);
}

// The edit's own operation; run here only when a menu item or button asked. Run by its
// short-cut (the action is its own sender) the key goes on to the edit, which does it.
void OperarDBEdit(TVexDBEdit* edit, TOperacion operacion, bool porAtajo) {
    if (porAtajo)
        return;
    operacion == TOperacion::Copiar   ? edit->CopyToClipboard()
    : operacion == TOperacion::Cortar ? edit->CutToClipboard()
                                      : edit->PasteFromClipboard();
}

void AlPortapapeles(const QString& texto) {
    QGuiApplication::clipboard()->setText(texto);
}

// A memo field's text; other blobs one character per byte (windows-1252 keeps all 256).
QString BlobComoTexto(const TField* field) {
    if (qobject_cast<const TMemoField*>(field))
        return field->AsString();
    return DecodeText(field->AsBytes(), 1252);
}

// Asks for the hexadecimal copy of a blob field and makes it: true when it did.
bool CopiarHexadecimal(const TField* field) {
    // The question is put only for a blob field. False means either that the field is no blob or
    // that the user declined, and in both cases the callers go on to their ordinary copy.
    if (!field || !field->IsBlob() || !DlgConfirmar(QStringLiteral("¿Copiar en formato HEX?")))
        return false;
    AlPortapapeles(BytesToHexText(field->AsBytes(), 80));
    return true;
}

// Asks up to which column and copies every row of the grid so far.
void CopiarFilasHasta(TVexDBGrid* grid) {
    const QString pregunta = QStringList{QStringLiteral("¿Hasta qué columna quiere exportar la "
                                                        "rejilla?"),
                                         QStringLiteral("0 = todas las columnas visibles."),
                                         QStringLiteral("-1 = todas las columnas.")}
                                 .join(QStringLiteral("\r\n"));
    // The suggested column counts from 1 because 0 is taken by "all visible columns": with the
    // first column selected, SelectedIndex() is 0 and the box offers 1.
    const QVariant respuesta =
        VexInputBox(nullptr, QStringLiteral("Seleccionar columna"), pregunta,
                    QVariantList{QStringLiteral("Columna"), grid->SelectedIndex() + 1, 0});
    // An answer that is not a list ends the action with nothing copied.
    if (respuesta.typeId() != QMetaType::QVariantList)
        return;
    // An empty list or a value that is not a number converts to 0, which the prompt defines as all
    // the visible columns.
    grid->CopiarFilas(grid->GetIndicesColumnas(respuesta.toList().value(0).toInt()));
}

} // namespace

// The tests run from the specific to the general, and the first match decides. A grid or
// data-aware memo without an open dataset matches neither of its branches and falls through to the
// last ones, where OperarEdicion tries the active window's control instead.
void TDMPrincipal::CopiarOCortar(QObject* Sender, bool cortar) {
    const TOperacion operacion = cortar ? TOperacion::Cortar : TOperacion::Copiar;
    QWidget* control = GetControlActivo();
    const bool activo = DataSourceAbierto() != nullptr;
    if (MemoSimple(control)) {
        OperarEdicion(control, operacion);
    } else if (TVexDBGrid* grid = ComoRejilla(control); grid && activo) {
        TField* field = CampoActivo();
        // Cutting in a grid removes nothing: it copies rows, as copying does on a field that is
        // not a blob. Only a copy on a blob field takes the single value, as hexadecimal if the
        // user agrees and as text otherwise.
        if (cortar || !field || !field->IsBlob())
            CopiarFilasHasta(grid);
        else if (!CopiarHexadecimal(field))
            AlPortapapeles(BlobComoTexto(field));
    } else if (auto* memo = qobject_cast<TVexDBMemo*>(control); memo && activo) {
        // The dataset enters edit state before the text changes, and the Post stores the cut at
        // once, together with any other pending change in the record.
        if (cortar) {
            memo->DataLink().Edit();
            memo->cut();
            memo->DataLink().DataSet()->Post();
        } else if (!CopiarHexadecimal(CampoActivo())) {
            // This takes only the memo's selection, while the hexadecimal copy above takes the
            // whole field.
            memo->copy();
        }
    } else if (auto* edit = qobject_cast<TVexDBEdit*>(control)) {
        // Sender equals the action itself only for the short-cut. Both outcomes return without
        // touching AccionEjecutada, unlike the other branches that do some work.
        OperarDBEdit(edit, operacion, Sender == (cortar ? Cortar : Copiar));
        return;
    } else if (!OperarEdicion(GetControlVentanaActiva(), operacion)) {
        return;
    }
    AccionEjecutada = true;
}

void TDMPrincipal::CopiarExecute(QObject* Sender) {
    CopiarOCortar(Sender, false);
}

void TDMPrincipal::CortarExecute(QObject* Sender) {
    CopiarOCortar(Sender, true);
}

void TDMPrincipal::PegarExecute(QObject* Sender) {
    QWidget* control = GetControlActivo();
    const bool activo = DataSourceAbierto() != nullptr;
    if (MemoSimple(control)) {
        OperarEdicion(control, TOperacion::Pegar);
    } else if (auto* memo = qobject_cast<TVexDBMemo*>(control)) {
        // Without an open dataset the paste stops here, whereas CopiarOCortar would go on to try
        // OperarEdicion.
        if (!activo)
            return;
        // The same order as for a cut: edit state first, then the change, then the Post that
        // stores it.
        memo->DataLink().Edit();
        memo->paste();
        memo->DataLink().DataSet()->Post();
    } else if (auto* edit = qobject_cast<TVexDBEdit*>(control)) {
        OperarDBEdit(edit, TOperacion::Pegar, Sender == Pegar);
        return;
    } else if (!OperarEdicion(GetControlVentanaActiva(), TOperacion::Pegar)) {
        return;
    }
    AccionEjecutada = true;
}
