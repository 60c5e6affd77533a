/*
 * Asks for filter conditions, either for one field in an edit or for the visible fields of the
 * dataset in a grid. The dialog starts with the edit on PanelCTop, and VexBitBtn2Click switches it
 * to the grid on PanelCBottom; which panel is hidden tells the other methods the current mode.
 * Conditions come in from the data source's GetFiltro and go out through GetFiltros as
 * "field=condition" lines. PedirFiltro runs the whole exchange: it creates the dialog, shows it,
 * copies the results and frees it.
 */
#include "shell/unitdlgfiltro.h"

#include "base/stringlist.h"
#include "base/vexutils/programvars.h"
#include "controls/vexbuttons.h"
#include "data/vexdatasource.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TFields.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TPanel.h"
#include "platform/grids/TStringGrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

constexpr int kAncho = 451;
constexpr int kAltoSinRejilla = 165;
constexpr int kAltoConRejilla = 274;
// Column 0 shows the field's label. The hidden columns carry what GetFiltros needs: the field
// name, and "S" on the rows to return.
enum { kColFiltro = 1, kColCodigo = 2, kColCambiado = 3 };

const QString kVarIgnorar = QStringLiteral("FILTROS_IGNORAR_MAYUS_MINUS");

QString SiNo(bool valor) {
    return valor ? QStringLiteral("S") : QStringLiteral("N");
}

// Case can be ignored only on text of a dataset that filters it so.
bool PuedeIgnorarCampo(TDataSet* dataSet, TField* field) {
    const bool dataSetOk =
        qobject_cast<TIBCustomDataSet*>(dataSet) || qobject_cast<TVexMemoryTable*>(dataSet);
    // A string field must have a size above 0, while a memo field qualifies whatever its size. The
    // program variable must also be exactly "S"; another value turns the option off.
    const bool texto = (qobject_cast<TStringField*>(field) && field->Size() > 0) ||
                       qobject_cast<TMemoField*>(field);
    return dataSetOk && texto &&
           GetVariable(QStringLiteral("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS")) == QStringLiteral("S");
}

} // namespace

// Filtros is one list that GetFiltros refills on each call, so a caller who wants to keep the
// lines must copy them.
TDlgFiltro::TDlgFiltro(QWidget* owner) : TDlgInput(owner), Filtros(new TStringList(this)) {
    SetCaption(QStringLiteral("Introducir filtro"));
    SetPosition(poScreenCenter);
    MemoMsg->hide();
    VexBitBtn1 = AddBarButton(QStringLiteral("VexBitBtn1"), QStringLiteral("&Mostrar todo"));
    // PedirFiltro returns this result as it is, so its caller can tell "show all" from accepting.
    VexBitBtn1->SetModalResult(mrYes);

    PanelCTop = new TPanel(PanelCenter);
    PanelCTop->setObjectName(QStringLiteral("PanelCTop"));
    SetAlign(PanelCTop, alClient);
    LblFiltro = new QLabel(QStringLiteral("Filtro:"), PanelCTop);
    LblFiltro->setObjectName(QStringLiteral("LblFiltro"));
    LblFiltro->setGeometry(12, 14, 300, 17);
    EdtFiltro = new QLineEdit(PanelCTop);
    EdtFiltro->setObjectName(QStringLiteral("EdtFiltro"));
    EdtFiltro->setGeometry(12, 34, 276, 24);
    VexBitBtn2 = new TVexBitBtn(PanelCTop);
    VexBitBtn2->setObjectName(QStringLiteral("VexBitBtn2"));
    VexBitBtn2->setText(QStringLiteral("..."));
    VexBitBtn2->setGeometry(294, 34, 28, 24);
    connect(VexBitBtn2, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { VexBitBtn2Click(VexBitBtn2); }); });
    CBIgnorar = new QCheckBox(QStringLiteral("Ignorar mayúsculas y minúsculas"), PanelCTop);
    CBIgnorar->setObjectName(QStringLiteral("CBIgnorar"));
    CBIgnorar->setGeometry(12, 64, 310, 22);

    PanelCBottom = new TPanel(PanelCenter);
    PanelCBottom->setObjectName(QStringLiteral("PanelCBottom"));
    // Both panels fill PanelCenter, so just one of them may be shown at a time.
    SetAlign(PanelCBottom, alClient);
    PanelCBottom->hide();
    GridFiltros = new TStringGrid(PanelCBottom);
    GridFiltros->setObjectName(QStringLiteral("GridFiltros"));
    GridFiltros->SetFixedCols(1);
    GridFiltros->SetColCount(4);
    GridFiltros->SetRowCount(1);
    GridFiltros->SetCells(kColFiltro, 0, QStringLiteral("Filtro"));
    GridFiltros->SetCells(kColCodigo, 0, QStringLiteral("Codigo"));
    GridFiltros->SetCells(kColCambiado, 0, QStringLiteral("Cambiado"));
    GridFiltros->SetColWidths(kColFiltro, 300);
    GridFiltros->SetColHidden(kColCodigo, true);
    GridFiltros->SetColHidden(kColCambiado, true);
    GridFiltros->setTabKeyNavigation(true);
    GridFiltros->OnValidateEntry = [this](int col, int row, const QString& old, QString& value) {
        GridFiltrosValidateEntry(col, row, old, value);
    };
    GridFiltros->OnEditingDone = [this] { GridFiltrosEditingDone(GridFiltros); };
    SetAlign(GridFiltros, alClient);

    CBIgnorar->setChecked(GetVariable(kVarIgnorar) == QStringLiteral("S"));
    // Remembered so that the destructor writes the program variable back only when the box ends up
    // different.
    IgnorarInicial = CBIgnorar->isChecked();
    resize(kAncho, kAltoSinRejilla);
}

TDlgFiltro::~TDlgFiltro() {
    ReleaseData();
    // A box freed while shown closes its grid's editor as it goes, after this part is gone.
    GridFiltros->OnValidateEntry = nullptr;
    GridFiltros->OnEditingDone = nullptr;
    // The comparison is with the value the constructor read from the variable, not with the one
    // SetIgnorar was given later.
    if (CBIgnorar->isChecked() != IgnorarInicial)
        SetVariable(kVarIgnorar, SiNo(CBIgnorar->isChecked()));
}

bool TDlgFiltro::GetIgnorar() {
    return CBIgnorar->isChecked();
}

void TDlgFiltro::SetIgnorar(bool Valor) {
    CBIgnorar->setChecked(Valor);
}

void TDlgFiltro::SetPuedeIgnorar(bool Valor) {
    // Hiding the box doesn't clear its tick, which is why PedirFiltro checks PuedeIgnorar as well
    // as GetIgnorar.
    PuedeIgnorar = Valor;
    CBIgnorar->setVisible(Valor);
}

void TDlgFiltro::SetTitulo(const QString& Valor) {
    TDlgInput::SetTitulo(Valor);
    SetCaption(Valor);
}

QString TDlgFiltro::GetTitulo() {
    return Titulo();
}

void TDlgFiltro::SetEtiqueta(const QString& Valor) {
    LblFiltro->setText(Valor);
}

QString TDlgFiltro::GetEtiqueta() {
    return LblFiltro->text();
}

TStringList* TDlgFiltro::GetFiltros() {
    Filtros->Clear();
    // Asks isHidden, not isVisible: after the dialog closes its panels are no longer visible, but
    // isHidden still tells which one was explicitly hidden. PedirFiltro calls here at that point.
    if (!PanelCTop->isHidden()) {
        // The line is added even when the edit is empty: field CODIGO gives "CODIGO=12" for the
        // text 12 and "CODIGO=" for none.
        Filtros->Add(NombreCampo + QLatin1Char('=') + EdtFiltro->text());
        return Filtros;
    }
    // Row 0 holds the headings. Rows not marked "S" are left out, so an untouched field isn't
    // reported.
    for (int row = 1; row < GridFiltros->RowCount(); ++row)
        if (GridFiltros->Cells(kColCambiado, row) == QStringLiteral("S"))
            Filtros->Add(GridFiltros->Cells(kColCodigo, row) + QLatin1Char('=') +
                         GridFiltros->Cells(kColFiltro, row));
    return Filtros;
}

void TDlgFiltro::MostrarCondicion() {
    // Both setters call this, and nothing is loaded until the source and the field name are both
    // known, so they can be set in either order.
    if (!DataSource || NombreCampo.isEmpty())
        return;
    QString condicion;
    DataSource->GetFiltro(NombreCampo, condicion);
    EdtFiltro->setText(condicion);
}

void TDlgFiltro::SetNombreCampo(const QString& Valor) {
    // Setting the same name again returns early, because reloading would overwrite what the user
    // has typed.
    if (Valor == NombreCampo)
        return;
    NombreCampo = Valor;
    MostrarCondicion();
}

void TDlgFiltro::SetDataSource(TVexDataSource* Valor) {
    if (Valor == DataSource)
        return;
    DataSource = Valor;
    MostrarCondicion();
}

void TDlgFiltro::VexBitBtn2Click(QObject*) {
    // The switch goes one way: once the grid is shown, a further call does nothing and so can't
    // refill it over the user's entries.
    if (!DataSource || !DataSource->DataSet() || !PanelCBottom->isHidden())
        return;
    PanelCTop->hide();
    PanelCBottom->show();
    // The width is kept and the height set to 274, to make room for the grid.
    resize(width(), kAltoConRejilla);
    QList<TField*> visibles;
    for (TField* field : DataSource->DataSet()->Fields())
        if (field->Visible())
            visibles.append(field);
    // One row more than the fields, for the headings: three visible fields give four rows, with
    // the fields in rows 1 to 3.
    GridFiltros->SetRowCount(int(visibles.size()) + 1);
    for (int i = 0; i < visibles.size(); ++i) {
        const int row = i + 1;
        QString condicion;
        DataSource->GetFiltro(visibles[i]->FieldName(), condicion);
        GridFiltros->SetCells(0, row, visibles[i]->DisplayLabel());
        GridFiltros->SetCells(kColFiltro, row, condicion);
        GridFiltros->SetCells(kColCodigo, row, visibles[i]->FieldName());
        // The field the dialog was opened for starts marked, so GetFiltros reports it even if its
        // row is never edited. The comparison ignores case.
        GridFiltros->SetCells(
            kColCambiado, row,
            SiNo(visibles[i]->FieldName().compare(NombreCampo, Qt::CaseInsensitive) == 0));
    }
    GridFiltros->setFocus();
}

void TDlgFiltro::GridFiltrosValidateEntry(int, int ARow, const QString&, QString&) {
    // Validating an entry marks its row and leaves the text as typed; clearing a condition
    // therefore marks the row too, and GetFiltros reports it as empty.
    GridFiltros->SetCells(kColCambiado, ARow, QStringLiteral("S"));
}

void TDlgFiltro::GridFiltrosEditingDone(QObject*) {}

void TDlgFiltro::showEvent(QShowEvent* event) {
    TDlgInput::showEvent(event);
    // In grid mode the edit's panel is hidden, so the focus is left alone.
    if (!PanelCTop->isHidden())
        EdtFiltro->setFocus();
}

// DataSource and Campo must not be null, as both are dereferenced here; PedirFiltro checks them
// first. The dialog comes back not yet shown.
TDlgFiltro* CrearDlgFiltro(TVexDataSource* DataSource, TField* Campo, bool Ignorar) {
    TDlgFiltro* dlg = CreateForm<TDlgFiltro>(Application()->MainForm());
    dlg->SetTitulo(QStringLiteral("Filtro"));
    dlg->SetEtiqueta(Campo->DisplayLabel());
    dlg->SetNombreCampo(Campo->FieldName());
    // The name is already set, so this call is the one that loads the current condition into the
    // edit.
    dlg->SetDataSource(DataSource);
    dlg->SetPuedeIgnorar(PuedeIgnorarCampo(DataSource->DataSet(), Campo));
    // Replaces the tick the constructor took from the program variable.
    dlg->SetIgnorar(Ignorar);
    return dlg;
}

TModalResult PedirFiltro(TVexDataSource* DataSource, const QString& NombreCampo, TStringList* Lista,
                         bool& Ignorar) {
    TDataSet* dataSet = DataSource ? DataSource->DataSet() : nullptr;
    TField* field = dataSet ? dataSet->FindField(NombreCampo) : nullptr;
    // An unknown field or a missing list ends here with mrNone, leaving Lista and Ignorar
    // untouched.
    if (!Lista || !field)
        return mrNone;
    const TDialogGuard<TDlgFiltro> dlg(CrearDlgFiltro(DataSource, field, Ignorar));
    const TModalResult result = dlg->ShowModal();
    // Both results are filled in whatever the dialog returned, a cancel included, so the caller
    // must look at the result before using them. Ignorar comes back false when the field doesn't
    // allow the option.
    Ignorar = dlg->PuedeIgnorar && dlg->GetIgnorar();
    // Copies the lines, because the list belongs to the dialog that the guard frees on return.
    Lista->Assign(*dlg->GetFiltros());
    return result;
}
