#include "shell/unitdlgselempresa.h"

#include "base/exception.h"
#include "controls/VexorUtilsWin.h"
#include "controls/vexbuttons.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TPanel.h"
#include "shell/unitinitappbase/startenvironment.h"
#include "shell/vexoption/installations.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyle>

namespace {

constexpr int kListFontSize = 21;
constexpr int kItemHeight = 30;
constexpr int kPictureWidth = 64;
constexpr int kEntryRole = Qt::UserRole;

QString Linea(const TVexInstalacion* entry) {
    if (entry->Nombre.isEmpty() || entry->Nombre == entry->Clave)
        return entry->Clave;
    return entry->Clave + QStringLiteral(": ") + entry->Nombre;
}

} // namespace

QStringList ArgumentosIcono(const QString& Clave, const QStringList& Argumentos) {
    QStringList result{QStringLiteral("-c"), Clave};
    for (qsizetype i = 0; i < Argumentos.size(); ++i) {
        if (Argumentos[i] == QLatin1String("-c")) {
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
    QFont font = LBEmpresas->font();
    font.setBold(true);
    font.setPointSize(kListFontSize);
    LBEmpresas->setFont(font);
    LBEmpresas->setUniformItemSizes(true);
    SetAlign(LBEmpresas, alClient);
    connect(LBEmpresas, &QListWidget::itemDoubleClicked, this,
            [this] { Guard(this, [this] { BtnAceptar->click(); }); });

    BtnCrearIcono = new TVexBitBtn(PanelBottom);
    BtnCrearIcono->setObjectName(QStringLiteral("BtnCrearIcono"));
    BtnCrearIcono->setText(QStringLiteral("Crear ícono"));
    BtnCrearIcono->setToolTip(
        QStringLiteral("Crear un ícono en para la empresa seleccionada en su escritorio personal"));
    BtnCrearIcono->setFocusPolicy(Qt::ClickFocus);
    AddBarButton(BtnCrearIcono);
    connect(BtnCrearIcono, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { BtnCrearIconoClick(BtnCrearIcono); }); });
    BtnAceptar->SetModalResult(mrOk);
    BtnCancelar->SetModalResult(mrCancel);
}

void TDlgSelEmpresa::AddEntry(TVexInstalacion* entry) {
    auto* item = new QListWidgetItem(Linea(entry), LBEmpresas);
    item->setData(kEntryRole, QVariant::fromValue(static_cast<QObject*>(entry)));
    item->setSizeHint(QSize(0, kItemHeight));
}

TVexInstalacion* TDlgSelEmpresa::SelectedEntry() const {
    const QListWidgetItem* item = LBEmpresas->currentItem();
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
    dlg->LBEmpresas->setCurrentRow(0);
    return dlg;
}

void SeleccionarEmpresa(TVexInstalaciones* Instalaciones, const QString& NombreApp,
                        QString& Clave) {
    Clave.clear();
    const int count = Instalaciones ? Instalaciones->Count() : 0;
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
