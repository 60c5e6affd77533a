/*
 * Builds and runs a form of typed fields over a memory table that holds a single record.
 * VexInputBox has CrearDlgInput check the triples, create one table field per triple, post the
 * defaults as the record and lay out the edit controls; after OK it reads the record back as a
 * list. The field order of the triples is kept throughout, because values are matched to fields by
 * position. Aceptar posts the typed values first, so a value that is refused keeps the dialog
 * open.
 */
#include "shell/unitdlginput.h"

#include "base/datetime.h"
#include "base/exception.h"
#include "base/variants.h"
#include "controls/VexorUtilsWin.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"
#include "shell/unitdlgmsg.h"

#include <QLabel>
#include <QMetaType>
#include <QPlainTextEdit>
#include <QPointer>

namespace {

constexpr int kTopBorder = 5;
constexpr int kMemoHeight = 60;
constexpr int kColumnHeight = 240;
constexpr int kWidestText = 60;

// One field of the box: its label, default value and width.
struct TCampoEntrada {
    QString Etiqueta;
    QVariant Defecto;
    int Ancho = 0;
};

QList<TCampoEntrada> LeerCampos(const QVariant& Campos) {
    if (Campos.typeId() != QMetaType::QVariantList)
        throw Exception(
            QStringLiteral("VexInputBox: El parámetro aCampos tiene que ser un VarArray."));
    const QVariantList list = Campos.toList();
    for (const QVariant& item : list)
        if (item.typeId() == QMetaType::QVariantList)
            throw Exception(QStringLiteral(
                "VexInputBox: El parámetro aCampos tiene que ser un VarArray con dimensión 1."));
    // Every field takes three consecutive items: 6 items give two fields, 7 raise the error, and
    // an empty list gives no fields.
    if (list.size() % 3 != 0)
        throw Exception(QStringLiteral(
            "VexInputBox: El parámetro aCampos tiene que tener un múltiple de 3 de campos."));
    QList<TCampoEntrada> campos;
    for (qsizetype i = 0; i < list.size(); i += 3)
        campos.append({VarToStr(list[i]), list[i + 1], VarToInt(list[i + 2])});
    return campos;
}

bool Es64Bits(const QVariant& value) {
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong;
}

// The field type the default value asks for, and its size.
std::pair<TFieldType, int> TipoCampo(const TCampoEntrada& campo) {
    const QVariant& v = campo.Defecto;
    // The 64-bit test goes ahead of the general integer test, so that a large default gets a field
    // wide enough for it.
    if (Es64Bits(v))
        return {ftLargeint, 0};
    if (VarIsInteger(v))
        return {ftInteger, 0};
    if (VarIsFloat(v))
        return {ftFloat, 0};
    if (VarIsDateTime(v))
        return {ftDateTime, 0};
    // The width only matters for defaults that matched no test above: 60 gives a string field of
    // size 60, 61 gives a memo.
    if (campo.Ancho > kWidestText)
        return {ftMemo, 0};
    return {ftString, campo.Ancho};
}

// A zero, the zero date and the empty text leave the field empty.
bool DejaVacio(const QVariant& v) {
    if (VarIsClear(v))
        return true;
    if (VarIsDateTime(v))
        return VarToDateTime(v) == 0.0;
    // Numeric text and booleans skip the zero test: the integer 0 leaves the field empty, but the
    // string "0" is kept as a value.
    if (VarIsNumeric(v) && !VarIsStr(v) && v.typeId() != QMetaType::Bool)
        return VarToDouble(v) == 0.0;
    return VarToStr(v).isEmpty();
}

// A typed date the field cannot read, in the user's words; the field to correct.
class EFechaNoValida : public EConvertError {
public:
    EFechaNoValida(const QString& texto, TField* campo)
        : EConvertError(QStringLiteral("«%1» no es una fecha válida.").arg(texto)), Campo(campo) {}
    // Becomes null if the field is destroyed while the exception is still in flight, hence the
    // check in Aceptar before it is used.
    QPointer<TField> Campo;
};

// Setter hook for date fields: it swaps the conversion error for one that carries the typed text
// and the field, which lets Aceptar put the focus back there.
void LeerFecha(TField* campo, const QString& texto) {
    try {
        campo->SetAsString(texto);
    } catch (const EConvertError&) {
        throw EFechaNoValida(texto, campo);
    }
}

void CrearCampos(TVexMemoryTable* table, const QList<TCampoEntrada>& campos) {
    for (qsizetype k = 0; k < campos.size(); ++k) {
        const auto [type, size] = TipoCampo(campos[k]);
        // Names are numbered from 1 (Campo_1, Campo_2) and so stay unique even when labels repeat;
        // the user sees the label.
        TFieldDef* def = table->FieldDefs().Add(QStringLiteral("Campo_%1").arg(k + 1), type, size);
        TField* field = def->CreateField(table);
        field->SetDisplayLabel(campos[k].Etiqueta);
        if (type == ftDateTime)
            field->OnSetText = LeerFecha;
    }
}

// Runs after CrearCampos, since the k-th value goes into the k-th field. Fields skipped by
// DejaVacio get no value and are read back as Null.
void InsertarValores(TVexMemoryTable* table, const QList<TCampoEntrada>& campos) {
    table->Open();
    table->Insert();
    for (qsizetype k = 0; k < campos.size(); ++k)
        if (!DejaVacio(campos[k].Defecto))
            table->Fields()[int(k)]->SetValue(campos[k].Defecto);
    table->Post();
}

QVariant LeerResultado(TVexMemoryTable* table) {
    // A closed or empty table gives the same Unassigned as a cancelled dialog.
    if (!table->Active() || table->IsEmpty())
        return Unassigned();
    QVariantList result;
    for (TField* field : table->Fields())
        result.append(field->IsNull() ? Null() : field->Value());
    return result;
}

} // namespace

TDlgInput::TDlgInput(QWidget* owner) : TDlgBase(owner) {
    SetCaption(QStringLiteral("Introducir datos"));
    PanelTop->hide();
    PanelTop->setContentsMargins(kTopBorder, kTopBorder, kTopBorder, kTopBorder);
    LblMsg = new QLabel(PanelTop);
    LblMsg->setObjectName(QStringLiteral("LblMsg"));
    LblMsg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LblMsg->setWordWrap(true);
    LblMsg->setTextFormat(Qt::PlainText);
    SetAlign(LblMsg, alTop);

    MemoMsg = new QPlainTextEdit(PanelCenter);
    MemoMsg->setObjectName(QStringLiteral("MemoMsg"));
    MemoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMsg->setFixedHeight(kMemoHeight);
    SetAlign(MemoMsg, alBottom);

    MTCab = new TVexMemoryTable(this);
    MTCab->setObjectName(QStringLiteral("MTCab"));
    MTCab->SetIBTransaction(IBT);
    DSCab = new TDataSource(this);
    DSCab->setObjectName(QStringLiteral("DSCab"));
    DSCab->SetDataSet(MTCab);
}

TDlgInput::~TDlgInput() {
    // Derived dialogs such as TDlgMensajes call this in their own destructors too, so it has to
    // stand being called again here.
    ReleaseData();
}

void TDlgInput::Aceptar() {
    // A value the fields refuse (a mistyped date) is said and the box stays open to correct
    // it: the accept goes on only once every typed value is in its field.
    try {
        PostDatasets();
    } catch (const std::exception& error) {
        DlgError(MessageOf(error));
        // Only a refused date names its field. The focus moves after the modal message has closed,
        // so the user returns to the value to correct.
        if (const auto* fecha = dynamic_cast<const EFechaNoValida*>(&error); fecha && fecha->Campo)
            fecha->Campo->FocusControl();
        return;
    }
    TDlgBase::Aceptar();
}

void TDlgInput::SetMessageText(const QString& texto) {
    LblMsg->setText(texto);
    if (texto.isEmpty()) {
        PanelTop->setFixedHeight(0);
        PanelTop->hide();
        return;
    }
    // The label wraps, so its height depends on the width left between the side margins: a dialog
    // 400 wide measures the text at 390. The panel adds 12 for its top and bottom margins of 5 and
    // 2 spare.
    const int width = this->width() - 2 * kTopBorder;
    LblMsg->setFixedHeight(LblMsg->heightForWidth(width));
    PanelTop->setFixedHeight(LblMsg->height() + 12);
    PanelTop->show();
}

TDlgInput* CrearDlgInput(QWidget* Owner, const QString& Titulo, const QString& Mensaje,
                         const QVariant& Campos) {
    // Parsed before the dialog is created, so a malformed argument raises its error with nothing
    // to free.
    const QList<TCampoEntrada> campos = LeerCampos(Campos);
    TDlgInput* dlg = CreateForm<TDlgInput>(Owner);
    try {
        dlg->SetCaption(Titulo);
        dlg->SetMessageText(Mensaje);
        CrearCampos(dlg->MTCab, campos);
        InsertarValores(dlg->MTCab, campos);
        // The memo hides only once the panels are placed: hidden, it keeps its place at the
        // bottom of the centre panel, and the fields, which keep clear of every child, start
        // at the top.
        PlaceChildrenNow(dlg);
        dlg->MemoMsg->hide();
        int extraWidth = 0;
        int extraHeight = 0;
        CrearCamposFromDataset(dlg->DSCab, dlg->PanelCenter, false, kColumnHeight, extraWidth,
                               extraHeight);
        dlg->resize(dlg->width() + extraWidth, dlg->height() + extraHeight);
    } catch (...) {
        // The caller receives no pointer when something throws, so the half-built dialog is
        // deleted here.
        delete dlg;
        throw;
    }
    return dlg;
}

QVariant VexInputBox(QWidget* Owner, const QString& Titulo, const QString& Mensaje,
                     const QVariant& Campos) {
    const TDialogGuard<TDlgInput> dlg(CrearDlgInput(Owner, Titulo, Mensaje, Campos));
    if (dlg->ShowModal() != mrOk)
        return Unassigned();
    // The result is copied out while the guard still keeps the dialog, and with it the table,
    // alive.
    return LeerResultado(dlg->MTCab);
}
