/*
 * Runs the application's main window: it builds the fixed menus, binds the window to a company and
 * opens other windows from menu clicks and field look-ups. DespuesDeCrear makes sure a company is
 * current and then adds the company items. A company click changes the index in DMPrincipal, while
 * SetDataModule swaps the database-made menu items and moves the check mark. Look-ups turn a field
 * into a table, values and a filter, and pass them to AbrirFormularioTabla, which a derived window
 * overrides to open something.
 */
#include "shell/unitformprincipal.h"

#include "base/format.h"
#include "base/vexutilsbase/files.h"
#include "base/vexutilsbase/texthelpers.h"
#include "controls/VexorUtilsWin/queries.h"
#include "data/vexdatasourcetext.h"
#include "data/vexdb.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexibdataset/fields.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TScreen.h"
#include "platform/forms/TStatusBar.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitinitappbase.h"
#include "shell/vexappmenus.h"
#include "shell/vexoption.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Marks the company items inside Archivo; MarcarEmpresaActual finds them again by this group
// index.
constexpr int kGrupoEmpresas = 9;

// The form whose name or class is given, among the screen's forms.
TForm* FindFormByClassName(const QString& className) {
    // The match is on the exact Qt class name, case included; the first such form wins.
    for (TForm* form : Screen()->Forms())
        if (QString::fromLatin1(form->metaObject()->className()) == className)
            return form;
    return nullptr;
}

// Opens a window of a class registered by that name.
TForm* AbrirPorClase(TForm* owner, const QString& className) {
    return AbrirFormulario(owner, FindFormClass(className), 0, QString());
}

void TraerAlFrente(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

// The text of each field named in the ";"-list, in order; empty for a name the dataset lacks.
QStringList TextosDeCampos(const TDataSet* dataSet, const QString& nombres) {
    const TCharSet delims(";");
    QStringList textos;
    // A missing field still adds an empty text, so position i of the result belongs to name i of
    // the list. OjearCampo relies on that to pair values with columns.
    for (int i = 1, n = WordCount(nombres, delims, false); i <= n; ++i) {
        const TField* campo =
            dataSet ? dataSet->FindField(ExtractWord(nombres, i, delims, false)) : nullptr;
        textos << (campo ? campo->AsString() : QString());
    }
    return textos;
}

QString TipoServidor(int dbType) {
    switch (dbType) {
    case 1:
        return QStringLiteral("Interbase");
    case 2:
        return QStringLiteral("Firebird");
    default:
        return QStringLiteral("desconocido");
    }
}

} // namespace

QString ParCodigo(const QString& Nombre, const QString& Valor) {
    // A ";" would end the pair early, a leading quote would be read as quoting, and outer spaces
    // could be lost. A quote in the middle does no harm: 5"X counts as plain.
    const bool plain = !Valor.contains(QLatin1Char(';')) && !Valor.startsWith(QLatin1Char('"')) &&
                       !Valor.startsWith(QLatin1Char('\'')) && Valor == Valor.trimmed();
    QString pairValue = LiteralPairValue(Valor);
    if (plain)
        return Nombre + QLatin1Char('=') + pairValue;
    // Inside the quotes a double quote is written twice: A"B;C has a ";" and so goes out quoted,
    // with its text as A""B;C.
    pairValue.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return Nombre + QStringLiteral("=\"") + pairValue + QLatin1Char('"');
}

TFormPrincipal::TFormPrincipal(QWidget* owner) : TFormBase(owner) {
    setObjectName(QStringLiteral("FormPrincipal"));
    SetCaption(QStringLiteral("VexorApp"));
    // Must run before the layout is set up, because it creates the MainMenu that setMenuBar
    // receives.
    BuildMenu();
    StatusBar = new TStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // FormPonerTitulo writes the user in panel 0 and the test mode in panel 1.
    for (int width : {100, 100, 50})
        StatusBar->AddPanel(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu);
    layout->addStretch(1);
    layout->addWidget(StatusBar);
    resize(800, 500);
    OnPonerTitulo = [this](QObject* s) { FormPonerTitulo(s); };
}

TFormPrincipal::~TFormPrincipal() = default;

TMenuItem* TFormPrincipal::AddItem(TMenuItem* parent, const QString& name, const QString& caption,
                                   const TNotifyEvent& onClick) {
    auto* item = new TMenuItem(this);
    item->setObjectName(name);
    item->SetCaption(caption);
    item->OnClick = onClick;
    // Without a parent the item becomes a top-level entry of the menu bar. Either way the window
    // owns it.
    if (parent)
        parent->Add(item);
    else
        MainMenu->Add(item);
    return item;
}

// The object names given here matter beyond display: AbrirDesdeMenu recognises most items by name
// through EsComponente, so renaming one cuts it off from the window it opens.
void TFormPrincipal::BuildMenu() {
    MainMenu = new TMainMenu(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    const TNotifyEvent menu = [this](QObject* s) { MenuClick(s); };
    Archivo = AddItem(nullptr, QStringLiteral("Archivo"), QStringLiteral("&Archivo"));
    Opciones = AddItem(Archivo, QStringLiteral("Opciones"), QStringLiteral("&Opciones"), menu);
    ArchivoN1 = AddItem(Archivo, QStringLiteral("ArchivoN1"), QStringLiteral("-"));
    ArchivoN2 = AddItem(Archivo, QStringLiteral("ArchivoN2"), QStringLiteral("-"));
    // Hidden until CrearItemsEmpresa finds more than one company to list.
    ArchivoN2->SetVisible(false);
    Salir = AddItem(Archivo, QStringLiteral("Salir"), QStringLiteral("Salir"),
                    [this](QObject* s) { SalirClick(s); });
    Salir->setStatusTip(QStringLiteral("Salir"));
    Salir->setToolTip(QStringLiteral("Salir"));
    Configuracion =
        AddItem(nullptr, QStringLiteral("Configuracion"), QStringLiteral("&Configuración"));
    Formularios = AddItem(nullptr, QStringLiteral("Formularios"), QStringLiteral("F&ormularios"));
    Herramientas =
        AddItem(nullptr, QStringLiteral("Herramientas"), QStringLiteral("&Herramientas"));
    for (TMenuItem* group : {Configuracion, Formularios, Herramientas})
        group->SetGroupIndex(3);
    Consultas =
        AddItem(Herramientas, QStringLiteral("Consultas"), QStringLiteral("Consultas"), menu);
    Diccionario =
        AddItem(Herramientas, QStringLiteral("Diccionario"), QStringLiteral("Diccionario"), menu);
    Disenadorformularios = AddItem(Herramientas, QStringLiteral("Disenadorformularios"),
                                   QStringLiteral("Diseñador de formularios"), menu);
    Ayuda = AddItem(nullptr, QStringLiteral("Ayuda"), QStringLiteral("A&yuda"));
    Ayuda->SetGroupIndex(5);
    AcercaDe = AddItem(Ayuda, QStringLiteral("AcercaDe"), QStringLiteral("&Acerca de"),
                       [this](QObject* s) { AcercaDeClick(s); });
    AyudaN1 = AddItem(Ayuda, QStringLiteral("AyudaN1"), QStringLiteral("-"));
    Listadeventanas =
        AddItem(Ayuda, QStringLiteral("Listadeventanas"), QStringLiteral("Lista de ventanas"),
                [this](QObject* s) { ListadeventanasClick(s); });
    Listadeventanas->SetShortCut(scCtrl | 'O');
    Mensajes = AddItem(Ayuda, QStringLiteral("Mensajes"), QStringLiteral("Mensajes"),
                       [this](QObject* s) { MensajesClick(s); });
    Prueba = AddItem(Ayuda, QStringLiteral("Prueba"), QStringLiteral("Prueba"));
    Prueba->SetVisible(false);
}

// ---- creation and company binding ----

void TFormPrincipal::DespuesDeCrear() {
    // Without the main data module there is no company list to bind to, so the base step and the
    // restoring of properties are skipped too.
    if (!DMPrincipal)
        return;
    TFormBase::DespuesDeCrear();
    XMLPropStorage->Active = true;
    XMLPropStorage->Restore();
    if (DMPrincipal->IdxDMActual < 0) {
        // Nothing else ever makes a company current: with one company the window would stay
        // unbound and every window opened from its menus would fail.
        for (int i = 0; i < DMPrincipal->ListaDM->Count(); ++i)
            if (qobject_cast<TDM*>(DMPrincipal->ListaDM->Objects(i))) {
                DMPrincipal->SetIdxDMActual(i);
                break;
            }
    }
    // Comes after a company has been made current, so that the right item can be checked.
    CrearItemsEmpresa();
}

void TFormPrincipal::CrearItemsEmpresa() {
    const TStringList* lista = DMPrincipal->ListaDM;
    // With one company or none there is nothing to choose, and the separator stays hidden.
    if (lista->Count() <= 1)
        return;
    ArchivoN2->SetVisible(true);
    // The separator's place is taken before inserting, so the company items go in ahead of it.
    const int posicion = Archivo->IndexOf(ArchivoN2);
    for (int i = 0; i < lista->Count(); ++i) {
        auto* dm = qobject_cast<TDM*>(lista->Objects(i));
        auto* item = new TMenuItem(this);
        item->setObjectName(QStringLiteral("EMPRESA_") + QString::number(i));
        item->SetEnabled(true);
        // An entry that is no TDM still gets an item, with an empty caption, so that tags and list
        // indexes stay in step.
        item->SetCaption(dm ? dm->EmpresaNombre : QString());
        // The tag is the company's index in ListaDM; EmpresaClick passes it straight to
        // SetIdxDMActual.
        item->SetTag(i);
        item->SetGroupIndex(kGrupoEmpresas);
        item->SetRadioItem(true);
        item->OnClick = [this](QObject* s) { EmpresaClick(s); };
        Archivo->Insert(posicion, item);
    }
    MarcarEmpresaActual();
}

void TFormPrincipal::MarcarEmpresaActual() {
    if (!DMPrincipal)
        return;
    // The group test comes with the tag test because other items of Archivo may carry the same
    // number: a tag of 0 alone would not prove that an item is the first company.
    for (TMenuItem* item : Archivo->ItemList())
        if (item->GroupIndex() == kGrupoEmpresas && item->Tag() == DMPrincipal->IdxDMActual)
            item->SetChecked(true);
}

void TFormPrincipal::EmpresaClick(QObject* Sender) {
    auto* item = qobject_cast<TMenuItem*>(Sender);
    if (!item)
        return;
    item->SetChecked(true);
    if (DMPrincipal)
        DMPrincipal->SetIdxDMActual(item->Tag());
}

void TFormPrincipal::SetDataModule(QObject* dataModule) {
    // The base takes the new module first; the menus and the check mark are then brought into line
    // with it.
    TFormBase::SetDataModule(dataModule);
    SeguirMenusEmpresa();
    MarcarEmpresaActual();
}

// The database menus and their clicks follow the current company: items made by another
// company's catalogue would run that company's commands on its database.
void TFormPrincipal::SeguirMenusEmpresa() {
    TDM* dm = GetDM();
    // Nothing is rebuilt while the catalogue is the one whose items are already shown. A module
    // without a catalogue leaves the present items in place. As menusEmpresa_ is a QPointer, a
    // destroyed catalogue reads as null and can't be mistaken for a new one.
    if (!dm || !dm->Menus || dm->Menus == menusEmpresa_)
        return;
    // The old items go before the new ones are made, since QuitarItemsDeBaseDatos can't tell one
    // catalogue's items from another's.
    QuitarItemsDeBaseDatos();
    FormMenu = AplicarMenus(dm->Menus, this);
    menusEmpresa_ = dm->Menus;
}

void TFormPrincipal::QuitarItemsDeBaseDatos() {
    // Collected first and deleted at the end, so that the child list isn't changed while it is
    // being walked. Items from BuildMenu stay, as they don't pass the database test.
    QList<TMenuItem*> hechos;
    for (TMenuItem* item : findChildren<TMenuItem*>(Qt::FindDirectChildrenOnly))
        if (EsMenuItemDeBaseDatos(item))
            hechos << item;
    // All out of their lists first: a made item may hold others.
    for (TMenuItem* item : hechos)
        if (TMenuItemList* lista = MenuItemList(item->Parent()))
            lista->Remove(item);
    qDeleteAll(hechos);
}

// ---- title, status bar and showing ----

QString TFormPrincipal::UsuarioOpciones() const {
    // Any missing link in the chain gives an empty user, which blanks the status panel and hides
    // Herramientas.
    if (!InitApp || !InitApp->PrgOpt() || !InitApp->PrgOpt()->BaseDeDatos)
        return QString();
    return InitApp->PrgOpt()->BaseDeDatos->Usuario;
}

void TFormPrincipal::FormPonerTitulo(QObject*) {
    if (!DMPrincipal)
        return;
    // The title is the application's name, followed by " - " and the company when it has a name:
    // App and Norte give "App - Norte". Title and panels are written only when their text differs,
    // so repeated calls leave an unchanged window alone.
    QString titulo = InitApp ? InitApp->NombreApp() : QString();
    if (TDM* dm = GetDM(); dm && !dm->EmpresaNombre.isEmpty())
        titulo += QStringLiteral(" - ") + dm->EmpresaNombre;
    if (Caption() != titulo)
        SetCaption(titulo);
    const QString usuario = UsuarioOpciones();
    if (StatusBar->Panels(0)->Text() != usuario)
        StatusBar->Panels(0)->SetText(usuario);
    const QString modo = DMPrincipal->ModoPrueba ? QStringLiteral("PRUEBAS") : QString();
    if (StatusBar->Panels(1)->Text() != modo)
        StatusBar->Panels(1)->SetText(modo);
}

void TFormPrincipal::DoShow() {
    TFormBase::DoShow();
    FormShow(this);
}

void TFormPrincipal::FormShow(QObject*) {
    const QString usuario = UsuarioOpciones();
    // Checked at each showing. The names are compared with their case, and an empty user hides the
    // menu.
    Herramientas->SetVisible(usuario == QLatin1String("VEXOR") ||
                             usuario == QLatin1String("SYSDBA"));
}

// ---- menu handlers ----

void TFormPrincipal::SalirClick(QObject*) {
    // Leaving goes through the shared action and not through a direct close; without DMPrincipal
    // the click does nothing.
    if (DMPrincipal)
        DMPrincipal->EjecutarAccion(QStringLiteral("Salir"));
}

void TFormPrincipal::MenuClick(QObject* Sender) {
    MenuItemClick(Sender);
}

void TFormPrincipal::MenuItemClick(QObject* Sender) {
    if (!Sender)
        return;
    // A guarded pointer, because the module could be destroyed while the item's window is being
    // opened.
    const QPointer<QObject> propio = DataModule;
    auto* ventana = dynamic_cast<TVexFormBase*>(GetOwnerForm(Sender));
    // An item clicked in a window of another company must open its window for that company, so the
    // main window takes over that module for the duration of the click. This also swaps its
    // database menus.
    if (ventana && ventana != this && ventana->DataModule && ventana->DataModule != DataModule)
        SetDataModule(ventana->DataModule);
    // Puts the window's own module back, unless it never changed or no longer exists.
    auto restaurar = [&] {
        if (DataModule != propio && propio)
            SetDataModule(propio);
    };
    try {
        AbrirDesdeMenu(Sender);
    } catch (...) {
        // The borrowed company must not remain when opening fails, so it is given back before the
        // exception goes on.
        restaurar();
        throw;
    }
    restaurar();
}

bool TFormPrincipal::AbrirDesdeMenu(QObject* Item) {
    // Opens nothing at this level. The result is false on every path here, and MenuItemClick
    // doesn't use it.
    if (Item == Opciones)
        return false;
    if (EsComponente(Item, Diccionario))
        AbrirPorClase(this, QStringLiteral("TFormDicInterno"));
    else if (EsComponente(Item, Consultas))
        AbrirPorClase(this, QStringLiteral("TFormConsultaSQL"));
    else if (EsComponente(Item, Disenadorformularios))
        AbrirPorClase(this, QStringLiteral("TFormDesigner"));
    return false;
}

bool TFormPrincipal::EsComponente(const QObject* Componente, const QObject* Item) {
    if (!Componente || !Item)
        return false;
    // Case is ignored and a prefix is allowed, so btnConsultas or pmConsultas acts like the menu
    // item Consultas. Buttons and popup items can thus share the menu's branches by name alone.
    const QString nombre = Componente->objectName().toUpper();
    const QString item = Item->objectName().toUpper();
    for (const char* prefijo : {"", "BTN", "PM", "LBL"})
        if (nombre == QLatin1String(prefijo) + item)
            return true;
    return false;
}

bool TFormPrincipal::AbrirFormularioTabla(TForm*, const QString&, const QString&, const QString&,
                                          int, const QString&) {
    // The base knows no table windows, so a look-up ends here with false unless a derived window
    // overrides this.
    return false;
}

QString TFormPrincipal::TextoAcercaDe() {
    return QString();
}

QString TFormPrincipal::TextoAcercaDeCompleto() {
    QString tipo = QStringLiteral("desconocido");
    QString version = QStringLiteral("desconocido");
    QString extra;
    QString control;
    // Without a connected database the type and version keep "desconocido", and TextoAcercaDe
    // isn't asked.
    if (TDM* dm = GetDM(); dm && dm->VexDB) {
        TVexDB* db = dm->VexDB;
        tipo = TipoServidor(db->DBType()) + QStringLiteral(" (") + db->DBFullName() +
               QStringLiteral(")");
        version = db->DBVersion();
        extra = TextoAcercaDe();
        // The line break is added only to a real text, so an empty one leaves no blank line before
        // the database line.
        if (!extra.isEmpty())
            extra += kCrLf;
        if (!db->VexorControlIsActive)
            control = QStringLiteral("(VexorControl NO está funcionando)");
    }
    const QString nombre = InitApp ? InitApp->NombreApp() : QString();
    return nombre +
           QStringLiteral(" versión %1").arg(GetFileVers(QCoreApplication::applicationFilePath())) +
           kCrLf + kCrLf + extra + QStringLiteral("Base de datos ") + tipo +
           QStringLiteral(" versión ") + version + kCrLf + control;
}

void TFormPrincipal::AcercaDeClick(QObject*) {
    Application()->ShowMessage(TextoAcercaDeCompleto());
}

void TFormPrincipal::ListadeventanasClick(QObject*) {
    TForm* dialogo = FindFormClass(QStringLiteral("TDlgSelVentana")).Create(this);
    // The dialog may be destroyed while it runs modally; the guard then reads null and nothing
    // more is touched.
    const QPointer<TForm> guard(dialogo);
    const bool ok = dialogo->ShowModal() == mrOk;
    if (!guard)
        return;
    // The name is copied out before the dialog is deleted, because the dataset is one of its
    // children.
    QString nombre;
    if (ok)
        if (auto* datos = dialogo->findChild<TDataSet*>(QStringLiteral("MTCab"));
            datos && datos->Active() && !datos->IsEmpty())
            nombre = datos->FieldByName(QStringLiteral("VENTANA_NOMBRE"))->AsString();
    delete guard.data();
    if (nombre.isEmpty())
        return;
    // The name is looked up afresh among the open forms, so a window that has closed meanwhile is
    // simply not found.
    for (TForm* form : Screen()->Forms())
        if (form->objectName() == nombre) {
            TraerAlFrente(form);
            return;
        }
}

void TFormPrincipal::MensajesClick(QObject*) {
    MostrarMensajes(QString());
}

void TFormPrincipal::MostrarMensajes(const QString& Texto) {
    // Remembered before the messages window comes up, to hand activation back to it at the end.
    const QPointer<TForm> anterior = Screen()->ActiveForm();
    // The window is sought in three steps: the one already known, one opened elsewhere, then a new
    // one. Once it is destroyed mensajes_ reads null and the search starts over.
    if (!mensajes_)
        mensajes_ = FindFormByClassName(QStringLiteral("TDlgMensajes"));
    if (!mensajes_)
        mensajes_ = AbrirPorClase(this, QStringLiteral("TDlgMensajes"));
    if (!mensajes_)
        throw Exception(QStringLiteral("No se puede crear el formulario."));
    TraerAlFrente(mensajes_);
    // An empty text, as MensajesClick sends, only shows the window.
    if (!Texto.isEmpty())
        if (auto* destino = dynamic_cast<TVexMessagesWindow*>(mensajes_.data()))
            destino->AnadirMensaje(Texto);
    // The user goes on working in the earlier window; when that was the messages window itself it
    // stays in front.
    if (anterior && anterior != mensajes_)
        TraerAlFrente(anterior);
}

// ---- look-ups ----

bool TFormPrincipal::OjearCampo(TForm* Ventana, TField* Campo, int Id, const QString& Filtro) {
    // A null field has no value to look up.
    if (!Campo || Campo->IsNull())
        return false;
    QString tabla, clave, datos, destino;
    // Only string and integer fields of these two classes carry look-up settings here; for others
    // the four texts stay empty and the primary key case below may still supply a table.
    if (const auto* extras = dynamic_cast<const TVexFieldExtras*>(Campo);
        extras &&
        (qobject_cast<TVexIBStringField*>(Campo) || qobject_cast<TVexIntegerField*>(Campo))) {
        tabla = extras->OjearTabla();
        clave = extras->OjearCampo();
        datos = extras->OjearDatos();
        destino = extras->OjearExcluir();
    }
    TDataSet* dataSet = Campo->DataSet();
    const TCharSet delims(";");
    // Read once as a list: it feeds both the joined text for the window and the pairs of the
    // filter.
    const QStringList textos = TextosDeCampos(dataSet, datos);
    QString valores;
    for (const QString& texto : textos) {
        if (!valores.isEmpty())
            valores += QLatin1Char(';');
        valores += texto;
    }
    QString filtro = Filtro;
    auto anadir = [&filtro](const QString& par) {
        if (!filtro.isEmpty())
            filtro += QLatin1Char(';');
        filtro += par;
    };
    // Each column takes the value of its own field: the joined text loses the positions when
    // a value is empty or holds ";".
    for (int i = 1, n = WordCount(destino, delims, false); i <= n; ++i) {
        const QString valor = textos.value(i - 1);
        // Empty values give no condition. With columns X;Y and values 1 and empty, only the pair
        // for X is added.
        if (!valor.isEmpty())
            anadir(ParCodigo(ExtractWord(destino, i, delims, false), valor));
    }
    // The field's own value is added last, under the look-up's key column, after the caller's
    // filter and the column pairs.
    anadir(ParCodigo(clave, Campo->AsString()));
    // A field with no look-up table can still open its own record if it is the dataset's only
    // primary key column. The filter is then replaced, not extended: for ID holding 7 the ID pair
    // alone remains, without the caller's Filtro.
    if (tabla.isEmpty())
        if (auto* ibDataSet = qobject_cast<TIBCustomDataSet*>(dataSet)) {
            const TStringList* claves = ibDataSet->PrimaryKeyFields();
            if (claves && claves->Count() == 1 &&
                claves->Strings(0).compare(Campo->FieldName(), Qt::CaseInsensitive) == 0) {
                tabla = GetDataSetTableName(ibDataSet);
                filtro = ParCodigo(Campo->FieldName(), Campo->AsString());
            }
        }
    return AbrirFormularioTabla(Ventana, tabla, destino, valores, Id, filtro);
}

void TFormPrincipal::OjearCampoActivo() {
    auto* ventana = dynamic_cast<TFormBase*>(Screen()->ActiveForm());
    TField* campo = GetCampoActivo(ventana);
    // Does nothing unless the active window is a framework one with a current field.
    if (ventana && campo)
        OjearCampo(ventana, campo, 0, QString());
}

int TFormPrincipal::Ojear(QObject* control, bool filtrar) {
    // The filtrar flag only chooses which of two actions runs on the control. The answer is 1 in
    // either case, even without DMPrincipal.
    if (DMPrincipal)
        DMPrincipal->EjecutarAccion(
            filtrar ? QStringLiteral("DBOjearFiltrar") : QStringLiteral("DBOjear"), control);
    return 1;
}

int TFormPrincipal::TieneOjear(QObject* controlOrField) {
    return DMPrincipal && DMPrincipal->TieneOjear(controlOrField) ? 1 : 0;
}

int TFormPrincipal::ControlCreado(QObject*) {
    return 0;
}

bool TFormPrincipal::event(QEvent* event) {
    // The request is consumed here by returning true; other events go on to the base.
    if (event->type() == VexEventType(vmFieldCard)) {
        Guard(this, [this] { OjearCampoActivo(); });
        return true;
    }
    return TFormBase::event(event);
}

// Closing the main window ends the program: the other windows go first, and one that
// cannot post its edits keeps the program open.
bool TFormPrincipal::CloseQuery() {
    // The base is asked only once the other windows have closed; a refusal there ends the matter.
    return CerrarFormularios() && TFormBase::CloseQuery();
}
