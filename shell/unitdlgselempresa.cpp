/*
 * Lets the user pick one installation from a list and returns its key. SeleccionarEmpresa opens
 * the dialog only when there are at least two entries; CrearDlgSelEmpresa fills the list, and
 * SelectedEntry turns the selected line back into its entry. Before showing, the window widens so
 * that long lines fit, as far as the screen allows. The dialog can also create a desktop shortcut
 * that starts this same program with the selected key.
 */
#include "shell/unitdlgselempresa.h"

#include "base/exception.h"
#include "controls/VexorUtilsWin.h"
#include "controls/vexbuttons.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TPanel.h"
#include "shell/unitinitappbase/startenvironment.h"
#include "shell/vexoption/installations.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <climits>

namespace {

constexpr int kItemHeight = 30;
constexpr int kPictureWidth = 64;
// Item data slot that holds the pointer to the entry behind each line.
constexpr int kEntryRole = Qt::UserRole;

int AvailableWidth(const QWidget* widget) {
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    // Without a screen there is no limit on the width.
    return screen ? screen->availableGeometry().width() : INT_MAX;
}

// The width a line of the list needs: its text and the margins the style keeps around it.
int LineWidth(const QListWidget* list, const QString& text) {
    // The style keeps this margin on both sides of the text, so it counts twice: a metric of 2
    // gives 3 a side, and a text of 100 needs 106.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return list->fontMetrics().horizontalAdvance(text) + 2 * margin;
}

// The width the lines get: the inside of the list, less the vertical bar when they overflow.
// Read from the list's own bounds, which are right before it is first shown.
int LineRoom(const QListWidget* list) {
    const QRect inside = list->contentsRect();
    int room = inside.width();
    // Relies on AddEntry giving every line the same height: 12 lines need 360, so a list 300 high
    // loses the width of the scroll bar.
    if (list->count() * kItemHeight > inside.height())
        room -= list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    return room;
}

QString Linea(const TVexInstalacion* entry) {
    // The key alone is shown when there is no name or the name would only repeat it.
    if (entry->Nombre.isEmpty() || entry->Nombre == entry->Clave)
        return entry->Clave;
    return entry->Clave + QStringLiteral(": ") + entry->Nombre;
}

} // namespace

// Puts the chosen key first and drops any earlier "-c" pair: for key B, the arguments -c A -x
// become -c B -x.
QStringList ArgumentosIcono(const QString& Clave, const QStringList& Argumentos) {
    QStringList result{QStringLiteral("-c"), Clave};
    for (qsizetype i = 0; i < Argumentos.size(); ++i) {
        if (Argumentos[i] == QLatin1String("-c")) {
            // Skips the old key along with its switch; a "-c" at the very end simply finishes the
            // loop.
            ++i;
            continue;
        }
        result.append(Argumentos[i]);
    }
    return result;
}

TDlgSelEmpresa::TDlgSelEmpresa(QWidget* owner, const QString& NombreApp)
    : TDlgInput(owner), NombreApp(NombreApp) {
    SetCaption(QStringLiteral("Seleccionar empresa"));
    SetPosition(poScreenCenter);
    resize(560, 360);
    // Taken from the running process, so that the shortcut starts the same program with the same
    // remaining arguments.
    const StartEnvironment env = StartEnvironment::FromProcess();
    ProgramFile = env.ProgramFile;
    ProgramArguments = env.Arguments;
    MemoMsg->hide();

    Imagen = new QLabel(PanelCenter);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setFixedWidth(kPictureWidth);
    Imagen->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Imagen->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(48, 48));
    SetAlign(Imagen, alRight);

    LBEmpresas = new QListWidget(PanelCenter);
    LBEmpresas->setObjectName(QStringLiteral("LBEmpresas"));
    QFont font = LBEmpresas->font(); // the interface's size: long names stay readable
    font.setBold(true);
    LBEmpresas->setFont(font);
    LBEmpresas->setUniformItemSizes(true);
    SetAlign(LBEmpresas, alClient);
    // A double click acts as pressing Aceptar, so both ways of accepting take the same path.
    connect(LBEmpresas, &QListWidget::itemDoubleClicked, this,
            [this] { Guard(this, [this] { BtnAceptar->click(); }); });

    BtnCrearIcono = new TVexBitBtn(PanelBottom);
    BtnCrearIcono->setObjectName(QStringLiteral("BtnCrearIcono"));
    BtnCrearIcono->setText(QStringLiteral("Crear ícono"));
    BtnCrearIcono->setToolTip(
        QStringLiteral("Crear un ícono en para la empresa seleccionada en su escritorio personal"));
    // Takes the focus by mouse only; the Tab key passes it by.
    BtnCrearIcono->setFocusPolicy(Qt::ClickFocus);
    AddBarButton(BtnCrearIcono);
    connect(BtnCrearIcono, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { BtnCrearIconoClick(BtnCrearIcono); }); });
    BtnAceptar->SetModalResult(mrOk);
    BtnCancelar->SetModalResult(mrCancel);
}

TDlgSelEmpresa::~TDlgSelEmpresa() {
    ReleaseData();
}

// The line keeps a pointer to the entry, not a copy, so the installations must outlive the dialog.
// The list owns the item, being its parent.
void TDlgSelEmpresa::AddEntry(TVexInstalacion* entry) {
    auto* item = new QListWidgetItem(Linea(entry), LBEmpresas);
    item->setData(kEntryRole, QVariant::fromValue(static_cast<QObject*>(entry)));
    item->setSizeHint(QSize(0, kItemHeight));
}

void TDlgSelEmpresa::AjustarAnchura() {
    // Gives the list its real bounds, from which LineRoom reads.
    PlaceChildrenNow(this);
    int widest = 0;
    for (int i = 0; i < LBEmpresas->count(); ++i)
        widest = std::max(widest, LineWidth(LBEmpresas, LBEmpresas->item(i)->text()));
    const int missing = widest - LineRoom(LBEmpresas);
    if (missing > 0) {
        const int frame = frameGeometry().width() - width();
        // The window frame counts towards the screen limit. If the widest line needs 620 and has
        // 460, a 560 window grows by 160 to 720.
        resize(std::min(width() + missing, AvailableWidth(this) - frame), height());
        PlaceChildrenNow(this);
    }
    // Measured again after the resize, since the screen limit may leave lines too long; only those
    // get a tooltip with their full text.
    const int room = LineRoom(LBEmpresas);
    for (int i = 0; i < LBEmpresas->count(); ++i) {
        QListWidgetItem* item = LBEmpresas->item(i);
        item->setToolTip(LineWidth(LBEmpresas, item->text()) > room ? item->text() : QString());
    }
}

void TDlgSelEmpresa::showEvent(QShowEvent* event) {
    AjustarAnchura();
    TDlgInput::showEvent(event);
}

TVexInstalacion* TDlgSelEmpresa::SelectedEntry() const {
    const QListWidgetItem* item = LBEmpresas->currentItem();
    // The current line can be deselected, for instance with Ctrl and a click, and then counts as
    // no choice.
    if (!item || !item->isSelected())
        return nullptr;
    return qobject_cast<TVexInstalacion*>(item->data(kEntryRole).value<QObject*>());
}

void TDlgSelEmpresa::BtnCrearIconoClick(QObject*) {
    const TVexInstalacion* entry = SelectedEntry();
    if (!entry)
        throw Exception(QStringLiteral("Tiene que seleccionar una empresa."));
    const QString name =
        NombreApp.isEmpty() ? entry->Nombre : NombreApp + QLatin1Char(' ') + entry->Nombre;
    // Reached only when both the application name and the entry's name are empty.
    if (name.isEmpty())
        throw Exception(QStringLiteral("No se puede averiguar el nombre del ícono."));
    CrearAccesoDirecto(name, ProgramFile, ArgumentosIcono(entry->Clave, ProgramArguments));
    Application()->ShowMessage(QStringLiteral("Se ha creado el ícono \"") + name +
                               QStringLiteral("\" en su escritorio."));
}

TDlgSelEmpresa* CrearDlgSelEmpresa(TVexInstalaciones* Instalaciones, const QString& NombreApp) {
    auto* dlg = CreateForm<TDlgSelEmpresa>(nullptr, NombreApp);
    for (int i = 0; i < Instalaciones->Count(); ++i)
        dlg->AddEntry(Instalaciones->Items(i));
    // The first line starts out selected, so Aceptar works at once.
    dlg->LBEmpresas->setCurrentRow(0);
    return dlg;
}

void SeleccionarEmpresa(TVexInstalaciones* Instalaciones, const QString& NombreApp,
                        QString& Clave) {
    // Cleared first, so an empty key tells the caller that nothing was chosen: no installations, a
    // cancelled dialog or no selected line.
    Clave.clear();
    const int count = Instalaciones ? Instalaciones->Count() : 0;
    // A single installation is taken without asking; a null list counts as none.
    if (count == 1)
        Clave = Instalaciones->Items(0)->Clave;
    if (count < 2)
        return;
    const TDialogGuard<TDlgSelEmpresa> dlg(CrearDlgSelEmpresa(Instalaciones, NombreApp));
    if (dlg->ShowModal() != mrOk)
        return;
    if (const TVexInstalacion* entry = dlg->SelectedEntry())
        Clave = entry->Clave;
}
