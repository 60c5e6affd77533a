/*
 * Builds the frame shared by the data windows and keeps its title, status bar and stored sizes up
 * to date. The constructor lays out the panels, then fills the menu, then derives the tool bar
 * from the menu items, so a command has one handler reached from two places. Most commands only
 * carry an action name, which DMPrincipal runs at the click. FormCreate and AfterConstruction
 * finish the window: they merge the main window's entries, hide record commands without a handler,
 * start the refresh timer and add the dictionaries' menu entries. Opening a dataset brings the
 * category trees of its grids up to date, and tree widths and filter panel heights travel through
 * XMLPropStorage.
 */
#include "shell/unitformchild.h"

#include "base/trace.h"
#include "controls/VexorUtilsWin/menus.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "controls/vexdbgrid.h"
#include "controls/vexdbtreeview.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TStatusBar.h"
#include "platform/forms/controlfacts.h"
#include "platform/forms/keycodes.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitformchild/dsetsrefresco.h"
#include "shell/unitformchild/menuadicional.h"
#include "shell/unitformchild/storageactive.h"
#include "shell/vexicons.h"

#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// In milliseconds: the delayed refresh comes five seconds after the timer is started.
constexpr int kRefreshInterval = 5000;
// In characters, counting the field's label but not the "[...]" added after a cut.
constexpr int kStatusFieldLimit = 80;

// Function keys are counted from 1, hence the "- 1": FKey(3) is VK_F1 + 2, the code of F3.
constexpr int FKey(int n) {
    return VK_F1 + n - 1;
}

// The size is the panel's thickness across the edge it is docked to: a height for alTop and
// alBottom, a width for alLeft and alRight. With alClient it is not used, as such a panel fills
// what the others leave. It is set before SetAlign, so the alignment starts from the wanted
// thickness.
TPanel* NewPanel(QWidget* parent, const QString& name, TAlign align, int size = 0) {
    auto* panel = new TPanel(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::NoFrame);
    if (align == alTop || align == alBottom)
        panel->resize(panel->width(), size);
    else if (align == alLeft || align == alRight)
        panel->resize(size, panel->height());
    SetAlign(panel, align);
    return panel;
}

TVexBitBtn* NewButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new TVexBitBtn(parent);
    button->setObjectName(name);
    button->setText(caption);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
}

} // namespace

// The order of the three Build calls matters: BuildLayout creates ChildMenu and ToolBarChild,
// BuildMenu hangs its items on the first, and BuildToolBar reads captions and tips from those
// items. The timer is only prepared here; FormCreate starts it.
TFormChild::TFormChild(QWidget* owner) : TFormBase(owner) {
    setObjectName(QStringLiteral("FormChild"));
    BuildLayout();
    BuildMenu();
    BuildToolBar();
    TimRefresco = new QTimer(this);
    TimRefresco->setObjectName(QStringLiteral("TimRefresco"));
    // One shot for each start: another round needs another start().
    TimRefresco->setSingleShot(true);
    TimRefresco->setInterval(kRefreshInterval);
    connect(TimRefresco, &QTimer::timeout, this,
            [this] { Guard(this, [this] { TimRefrescoTimer(); }); });
    resize(640, 480);
}

// The flag is raised before anything is released, so code reached from ReleaseData can tell that
// the window is going away.
TFormChild::~TFormChild() {
    destroying_ = true;
    ReleaseData(); // the category filter's table scrolls into this class
    TimRefresco->stop();
    // The window deletes its entries itself, before QObject's destructor removes the child
    // objects. An entry already deleted elsewhere reads as null through its QPointer, and deleting
    // null does nothing.
    for (const QPointer<TMenuAdicional>& entry : menus_)
        delete entry.data();
}

// ---- layout ----

void TFormChild::BuildLayout() {
    // The outer layout sees only this widget; the panels inside it are placed by their alignment.
    // PanelBottom and PanelBase divide the body, and the other panels divide one of those two.
    auto* body = new QWidget(this);
    PanelBottom = NewPanel(body, QStringLiteral("PanelBottom"), alBottom, 47);
    PanelBottom->setAutoFillBackground(true);
    PanelBottom->setBackgroundRole(QPalette::Button);
    PanelBottom->hide();
    PanelBase = NewPanel(body, QStringLiteral("PanelBase"), alClient);
    PanelTop = NewPanel(PanelBase, QStringLiteral("PanelTop"), alTop, 57);
    PanelLeft = NewPanel(PanelBase, QStringLiteral("PanelLeft"), alLeft, 57);
    PanelRight = NewPanel(PanelBase, QStringLiteral("PanelRight"), alRight, 57);
    PanelCenter = NewPanel(PanelBase, QStringLiteral("PanelCenter"), alClient);
    // The work area gets back the frame that NewPanel takes off every panel.
    PanelCenter->setFrameStyle(QFrame::Box | QFrame::Plain);
    PanelBottomLeft = NewPanel(PanelBottom, QStringLiteral("PanelBottomLeft"), alLeft, 10);
    // The width fits the two buttons placed below: 72 + 120 = 192, a gap of 8, then 200 + 120 =
    // 320, which leaves 9 at the right edge. In height, 8 + 30 = 38 of the bar's 47 are used.
    // Change these numbers together.
    PanelBottomRight = NewPanel(PanelBottom, QStringLiteral("PanelBottomRight"), alRight, 329);
    PanelBottomRight->setContentsMargins(4, 4, 4, 4);
    PanelBottomCenter = NewPanel(PanelBottom, QStringLiteral("PanelBottomCenter"), alClient);
    BtnAceptar =
        NewButton(PanelBottomRight, QStringLiteral("BtnAceptar"), QStringLiteral("Acep&tar"));
    BtnCancelar =
        NewButton(PanelBottomRight, QStringLiteral("BtnCancelar"), QStringLiteral("Cance&lar"));
    // Anchored top-right: the bar's height and the buttons' place never change.
    BtnAceptar->setGeometry(72, 8, 120, 30);
    BtnCancelar->setGeometry(200, 8, 120, 30);
    connect(BtnAceptar, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { Aceptar(); }); });
    connect(BtnCancelar, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { Cancelar(); }); });

    StatusBar = new TStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // The panels are addressed by index, so their order counts: 0 shows the active field, 1 the
    // test mode, both set by PonerTitulo, and 2 the text given to SetStatusText.
    for (int width : {400, 100, 50})
        StatusBar->AddPanel(width);
    ToolBarChild = new QToolBar(this);
    ToolBarChild->setObjectName(QStringLiteral("ToolBarChild"));
    ToolBarChild->setIconSize(QSize(16, 16));
    ChildMenu = new TMainMenu(this);
    ChildMenu->setObjectName(QStringLiteral("ChildMenu"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A layout keeps its menu bar above all its widgets, so it needs no addWidget. Of the widgets
    // below it, only the body has a stretch factor and takes the extra height.
    layout->setMenuBar(ChildMenu);
    layout->addWidget(ToolBarChild);
    layout->addWidget(body, 1);
    layout->addWidget(StatusBar);
}

// ---- menu and tool bar ----

TMenuItem* TFormChild::AddItem(TMenuItem* parent, const QString& name, const QString& caption,
                               int shortCut, const QString& hint) {
    // The window owns the item whatever menu it hangs in. A null parent puts it on the menu bar
    // itself, and a shortcut of 0 leaves it without one.
    auto* item = new TMenuItem(this);
    item->setObjectName(name);
    item->SetCaption(caption);
    if (shortCut)
        item->SetShortCut(shortCut);
    // Without a hint of its own the item shows its caption as tip; BuildToolBar later copies these
    // tips to the buttons.
    const QString text = hint.isEmpty() ? caption : hint;
    item->setStatusTip(text);
    item->setToolTip(text);
    if (parent)
        parent->Add(item);
    else
        ChildMenu->Add(item);
    return item;
}

TMenuItem* TFormChild::AddActionItem(TMenuItem* parent, const QString& name, const QString& caption,
                                     const QString& action, int shortCut, const QString& hint) {
    TMenuItem* item = AddItem(parent, name, caption, shortCut, hint);
    // The action name is captured by value, since the reference passed in does not outlive this
    // call. DMPrincipal is looked up at the click and not here, so the menu can be built before
    // the module exists, and a click without it does nothing.
    item->OnClick = [this, action](QObject* sender) {
        if (DMPrincipal)
            DMPrincipal->EjecutarAccion(action, sender);
    };
    return item;
}

// Items appear in the order of these calls, as AddItem appends. The pointers stored here are used
// by BuildToolBar and HideUnhandledRecordItems, so an item named there must be created here first.
void TFormChild::BuildMenu() {
    const auto separator = [this](TMenuItem* parent, const QString& name) {
        return AddItem(parent, name, QStringLiteral("-"));
    };
    Archivo1 = AddItem(nullptr, QStringLiteral("Archivo1"), QStringLiteral("&Archivo"));
    Nuevo1 = AddActionItem(Archivo1, QStringLiteral("Nuevo1"), QStringLiteral("Insertar"),
                           QStringLiteral("DBInsertar"), FKey(3));
    Nuevohijo1 =
        AddActionItem(Archivo1, QStringLiteral("Nuevohijo1"), QStringLiteral("Insertar hijo"),
                      QStringLiteral("DBInsertarHijo"), scShift | FKey(3));
    Lista1 = AddActionItem(Archivo1, QStringLiteral("Lista1"), QStringLiteral("Lista"),
                           QStringLiteral("DBLista"), FKey(5));
    Borrar2 = AddActionItem(Archivo1, QStringLiteral("Borrar2"), QStringLiteral("Borrar"),
                            QStringLiteral("DBBorrar"), FKey(4));
    separator(Archivo1, QStringLiteral("Archivo1N1"));
    Abrir1 = AddActionItem(Archivo1, QStringLiteral("Abrir1"), QStringLiteral("Abrir"),
                           QStringLiteral("Abrir"));
    Guardar1 = AddActionItem(Archivo1, QStringLiteral("Guardar1"), QStringLiteral("Guardar"),
                             QStringLiteral("Guardar"));
    Guardarcomo1 = AddActionItem(Archivo1, QStringLiteral("Guardarcomo1"),
                                 QStringLiteral("Guardar como"), QStringLiteral("GuardarComo"));
    // These keep their actions but start out hidden; the members are public, so a descendant that
    // supports files only has to show them.
    for (TMenuItem* hidden : {Abrir1, Guardar1, Guardarcomo1})
        hidden->SetVisible(false);
    Exportar1 = AddActionItem(Archivo1, QStringLiteral("Exportar1"), QStringLiteral("Exportar"),
                              QStringLiteral("Exportar"));
    Importar1 = AddActionItem(Archivo1, QStringLiteral("Importar1"), QStringLiteral("Importar"),
                              QStringLiteral("Importar"));
    Archivo1N2 = separator(Archivo1, QStringLiteral("Archivo1N2"));
    Archivo1N2->SetVisible(false);
    Opciones1 = AddItem(Archivo1, QStringLiteral("Opciones1"), QStringLiteral("&Opciones"));
    // Hiding the submenu also puts the category tree option inside it out of reach until a window
    // shows Opciones1.
    Opciones1->SetVisible(false);
    Arboldecategorias1 = AddItem(Opciones1, QStringLiteral("Arboldecategorias1"),
                                 QString::fromUtf8("Árbol de categorías"));
    Arboldecategorias1->setCheckable(true);
    Arboldecategorias1->OnClick = [this](QObject* s) { Arboldecategorias1Click(s); };
    separator(Archivo1, QStringLiteral("Archivo1N3"));
    Preliminar1 = AddActionItem(Archivo1, QStringLiteral("Preliminar1"),
                                QStringLiteral("&Preliminar"), QStringLiteral("Preliminar"));
    Imprimir1 = AddActionItem(Archivo1, QStringLiteral("Imprimir1"), QStringLiteral("&Imprimir"),
                              QStringLiteral("Imprimir"));
    separator(Archivo1, QStringLiteral("Archivo1N4"));
    Cerrar1 = AddItem(Archivo1, QStringLiteral("Cerrar1"), QStringLiteral("Cerrar"));
    // Closing from the menu takes the same path as the accept button, not that of the cancel
    // button.
    Cerrar1->OnClick = [this](QObject*) { Aceptar(); };

    Editar1 = AddItem(nullptr, QStringLiteral("Editar1"), QStringLiteral("&Editar"));
    Editar1->SetGroupIndex(1);
    // A shortcut is a key code combined with modifier flags; for a letter the key code is its
    // upper-case character.
    Copiar1 = AddActionItem(Editar1, QStringLiteral("Copiar1"), QStringLiteral("Copiar"),
                            QStringLiteral("Copiar"), scCtrl | 'C');
    Cortar1 = AddActionItem(Editar1, QStringLiteral("Cortar1"), QStringLiteral("Cortar"),
                            QStringLiteral("Cortar"), scCtrl | 'X');
    Pegar1 = AddActionItem(Editar1, QStringLiteral("Pegar1"), QStringLiteral("Pegar"),
                           QStringLiteral("Pegar"), scCtrl | 'V');
    separator(Editar1, QStringLiteral("Editar1N1"));
    RelacionCampo = AddActionItem(Editar1, QStringLiteral("RelacionCampo"), QStringLiteral("Ojear"),
                                  QStringLiteral("DBOjear"), FKey(6));
    Ficha1 = AddActionItem(Editar1, QStringLiteral("Ficha1"), QStringLiteral("Ficha"),
                           QStringLiteral("DBFicha"), scShift | FKey(6));
    separator(Editar1, QStringLiteral("Editar1N2"));
    Buscar1 = AddActionItem(Editar1, QStringLiteral("Buscar1"), QStringLiteral("Buscar"),
                            QStringLiteral("GridBuscar"), 0, QStringLiteral("Buscar en rejilla"));
    Filtrar1 = AddActionItem(Editar1, QStringLiteral("Filtrar1"), QStringLiteral("Filtrar"),
                             QStringLiteral("DBFiltrar"), FKey(7));
    Filtrorapido1 =
        AddActionItem(Editar1, QStringLiteral("Filtrorapido1"), QString::fromUtf8("Filtro rápido"),
                      QStringLiteral("GridFiltrarRapido"));
    Mostrartodo1 = AddActionItem(Editar1, QStringLiteral("Mostrartodo1"),
                                 QStringLiteral("Mostrar todo"), QStringLiteral("DBMostrarTodo"),
                                 scCtrl | scShift | FKey(7), QStringLiteral("Restablecer filtros"));
    separator(Editar1, QStringLiteral("Editar1N3"));
    // F8 serves four commands told apart by modifiers: Shift sorts ascending, Ctrl+Shift
    // descending, no modifier copies the previous value and Ctrl shows the record's information. A
    // new shortcut on this key must avoid all four.
    Ordenarasc1 =
        AddActionItem(Editar1, QStringLiteral("Ordenarasc1"), QStringLiteral("Ordenar asc."),
                      QStringLiteral("DBOrdenarASC"), scShift | FKey(8));
    Ordenardesc1 =
        AddActionItem(Editar1, QStringLiteral("Ordenardesc1"), QStringLiteral("Ordenar desc."),
                      QStringLiteral("DBOrdenarDESC"), scCtrl | scShift | FKey(8));
    Restablecerorden1 =
        AddActionItem(Editar1, QStringLiteral("Restablecerorden1"),
                      QStringLiteral("Restablecer orden"), QStringLiteral("DBOrdenarCLEAR"));
    Columnas1 = AddActionItem(Editar1, QStringLiteral("Columnas1"), QStringLiteral("Columnas"),
                              QStringLiteral("GridColumnas"), 0,
                              QStringLiteral("Mover u ocultar columnas"));
    separator(Editar1, QStringLiteral("Editar1N4"));
    Copiaranterior1 =
        AddActionItem(Editar1, QStringLiteral("Copiaranterior1"), QStringLiteral("Copiar anterior"),
                      QStringLiteral("DBCopiarAnterior"), FKey(8));
    Zoom1 = AddActionItem(Editar1, QStringLiteral("Zoom1"), QStringLiteral("Info. registro"),
                          QStringLiteral("DBInfoRegistro"), scCtrl | FKey(8),
                          QString::fromUtf8("Información del registro"));
    Totales1 = AddActionItem(Editar1, QStringLiteral("Totales1"), QStringLiteral("Totales"),
                             QStringLiteral("DBTotales"));

    Registro1 = AddItem(nullptr, QStringLiteral("Registro1"), QStringLiteral("&Registro"));
    Registro1->SetGroupIndex(1);
    // Neither record command gets a handler here. A window that supports one assigns its OnClick
    // before HideUnhandledRecordItems runs in FormCreate, or the item disappears from the menu.
    Calcular1 =
        AddItem(Registro1, QStringLiteral("Calcular1"), QStringLiteral("Calcular"), FKey(10));
    Confirmar1 =
        AddItem(Registro1, QStringLiteral("Confirmar1"), QStringLiteral("Confirmar"), FKey(11));
}

// The table gives the order of the buttons, independent of the menu's order. In separator rows
// viCount only fills the column, as the loop moves on before reading the icon.
void TFormChild::BuildToolBar() {
    const struct {
        TMenuItem* item; // a separator when null
        TVexIcon icon;
    } entries[] = {
        {Nuevo1, viNuevo},
        {Borrar2, viBorrar},
        {nullptr, viCount},
        {RelacionCampo, viOjear},
        {Ficha1, viFicha},
        {Filtrar1, viFiltrar},
        {Mostrartodo1, viMostrarTodo},
        {nullptr, viCount},
        {Ordenarasc1, viOrdenarAsc},
        {Ordenardesc1, viOrdenarDesc},
        {Preliminar1, viPreliminar},
        {Imprimir1, viImprimir},
        {nullptr, viCount},
        {Lista1, viLista},
    };
    // A command shows the same picture in the menu and on its button.
    Buscar1->setIcon(QIcon(VexIcons->Image(viBuscar)));
    for (const auto& entry : entries) {
        if (!entry.item) {
            ToolBarChild->addSeparator();
            continue;
        }
        TMenuItem* item = entry.item;
        // The picture is set on the item first and then taken from it for the button, so both
        // share one icon. VexIcons must therefore exist before a child window is made.
        item->setIcon(QIcon(VexIcons->Image(entry.icon)));
        // The button is an action of its own, named after its item: Nuevo1 gives TbNuevo1.
        // Caption, icon and tips are copied once, at this point.
        QAction* button = ToolBarChild->addAction(item->icon(), item->Caption());
        button->setObjectName(QStringLiteral("Tb") + item->objectName());
        button->setToolTip(item->toolTip());
        button->setStatusTip(item->statusTip());
        // The press is passed on to the item instead of repeating its handler. With the item as
        // context object, Qt drops the connection when the item is deleted, so the captured
        // pointer is not used after that.
        connect(button, &QAction::triggered, item, [item] { item->Click(); });
    }
}

// ---- creation ----

void TFormChild::FormCreate() {
    filtroGuard_ = false;
    // The refresh list is created before the base class runs, so a dataset registered from there
    // finds it. Until this point DSetsRefresco() returns null.
    refresco_ = std::make_unique<TDSetsRefresco>();
    TFormBase::FormCreate();
    MergeMainMenu();
    HideUnhandledRecordItems();
    TimRefresco->start();
}

// The group-4 items of the main window's first main menu.
void TFormChild::MergeMainMenu() {
    // The main window must not merge its menu into itself, and without a main window or a main
    // menu in it the child keeps just its own entries.
    QWidget* mainForm = Application()->MainForm();
    if (!mainForm || mainForm == this)
        return;
    if (auto* menu = mainForm->findChild<TMainMenu*>())
        FusionarMenu(ChildMenu, menu, 4);
}

// Leaves in the record menu only the commands that have a handler. Items already hidden and
// separators are passed over and do not count as handled. With only Confirmar1 assigned, Calcular1
// is hidden and the menu stays; with neither assigned, the whole menu goes too.
void TFormChild::HideUnhandledRecordItems() {
    bool handled = false;
    for (TMenuItem* item : Registro1->ItemList()) {
        if (!item->Visible() || item->isSeparator())
            continue;
        if (item->OnClick)
            handled = true;
        else
            item->SetVisible(false);
    }
    if (!handled)
        Registro1->SetVisible(false);
}

// The additional menus come after the base class's own step and serve only datasets that are open
// by then; one opened later waits for another call of BuildAdditionalMenus.
void TFormChild::AfterConstruction() {
    TFormBase::AfterConstruction();
    BuildAdditionalMenus();
}

// ---- title and status ----

QString TFormChild::FieldStatusText() const {
    // No module and no active field both give an empty text, which clears the status panel.
    TField* field = DMPrincipal ? DMPrincipal->CampoActivo() : nullptr;
    if (!field)
        return {};
    QString text = field->DisplayLabel() + QStringLiteral(": ");
    // Reading the value may throw. The failure is then only traced and the text stays at the label
    // and colon, so updating the title goes on.
    try {
        // A null is spelled out, so it can be told from an empty text.
        text += field->IsNull() ? QStringLiteral("<nulo>") : field->AsString();
    } catch (const std::exception& e) {
        Trace(tlWarning, MessageOf(e));
    }
    // The label counts towards the limit. A text of exactly 80 characters stays whole; one of 81
    // is cut to 80 and, with the five of "[...]", ends up 85 long.
    if (text.size() > kStatusFieldLimit)
        text = text.left(kStatusFieldLimit) + QStringLiteral("[...]");
    return text;
}

// Each panel is compared with its new text first and written only when that differs, so repeated
// calls with nothing new leave the status bar alone.
void TFormChild::PonerTitulo() {
    TFormBase::PonerTitulo();
    const QString field = FieldStatusText();
    if (StatusBar->Panels(0)->Text() != field)
        StatusBar->Panels(0)->SetText(field);
    // Outside test mode, or without the module, the text is empty and so removes an earlier
    // "PRUEBAS".
    const QString mode =
        DMPrincipal && DMPrincipal->ModoPrueba ? QStringLiteral("PRUEBAS") : QString();
    if (StatusBar->Panels(1)->Text() != mode)
        StatusBar->Panels(1)->SetText(mode);
}

void TFormChild::SetStatusText(const QString& Texto) {
    // The same text again asks for no repaint.
    if (StatusBar->Panels(2)->Text() == Texto)
        return;
    StatusBar->Panels(2)->SetText(Texto);
    // Painted with the next paint, not now: the text is set while datasets reopen with their
    // controls disabled, and painting at once paints every pending part of the window, a grid
    // then reading the fields the reopening freed.
    StatusBar->update();
}

void TFormChild::AbrirDataset(TDataSet* DataSet) {
    TFormBase::AbrirDataset(DataSet);
    // Runs at every open (a header move reopens the lines): a dataset without a tree setting
    // in a window that never made a tree has nothing to show or hide.
    if (!treeMade_ && !HasTreeSetting(DataSet))
        return;
    // Several grids may show the same dataset, and each is handled. CrearArbolCategorias also
    // hides a tree whose setting is gone, which is why the early return above needs treeMade_ to
    // be false as well.
    for (auto* grid : DescendantWidgets<TVexDBGrid>(this))
        if (grid->DataSource() && grid->DataSource()->DataSet() == DataSet)
            CrearArbolCategorias(grid);
}

// ---- window state ----

void TFormChild::XMLPropStorageRestoreProperties(QObject* Sender) {
    Trace(tlTrace,
          QStringLiteral("TFormChild.XMLPropStorageRestoreProperties ") + objectName() + u'/' +
              XMLPropStorage->RootNodePath + QStringLiteral(" (L/T/W/H): ") +
              QStringLiteral("%1/%2/%3/%4").arg(Left()).arg(Top()).arg(Width()).arg(Height()));
    // Without a storage file there are no widths to read, but the base class is still called
    // below. The inner block ends the StorageActive scope before that call.
    if (!XMLPropStorage->FileName.isEmpty()) {
        StorageActive active(XMLPropStorage);
        // Only the width is stored, so the height is passed back as it is. The present width
        // serves as the default, and only trees that exist by now are resized.
        for (auto* tree : findChildren<TVexDBTreeView*>())
            tree->resize(StoredSize(tree->objectName() + QStringLiteral(".Width"), tree->width()),
                         tree->height());
    }
    TFormBase::XMLPropStorageRestoreProperties(Sender);
}

// The base class saves its part first. The window's own values are collected through the virtual
// CollectStateValues and go out in a single WriteValues, so a descendant adds to the list by
// overriding that method and calling this one.
void TFormChild::XMLPropStorageSaveProperties(QObject* Sender) {
    TFormBase::XMLPropStorageSaveProperties(Sender);
    if (XMLPropStorage->FileName.isEmpty())
        return;
    TXMLPropStorage::Values values;
    CollectStateValues(values);
    StorageActive active(XMLPropStorage);
    XMLPropStorage->WriteValues(values);
}

void TFormChild::CollectStateValues(TXMLPropStorage::Values& values) {
    // isHidden() looks at the widget's own state, while isVisible() is also false when a parent is
    // not shown. A hidden tree adds no value to this write.
    for (auto* tree : findChildren<TVexDBTreeView*>())
        if (!tree->isHidden())
            values.append(
                {tree->objectName() + QStringLiteral(".Width"), QString::number(tree->width())});
    // Filter panels are recognised by name alone: a panel whose name does not start with
    // "PanelFiltro" is not saved. The key is the object name plus ".Height", so names must stay
    // the same between sessions.
    for (auto* panel : findChildren<TPanel*>())
        if (!panel->isHidden() && panel->objectName().startsWith(QStringLiteral("PanelFiltro")))
            values.append({panel->objectName() + QStringLiteral(".Height"),
                           QString::number(panel->height())});
}

// A stored size; below 1 it becomes 10.
int TFormChild::StoredSize(const QString& name, int present) {
    // The present size is handed over as the default. The lower bound keeps a tree from coming
    // back with no width: a stored 0 or -5 gives 10, while 1 stays 1.
    const int size = XMLPropStorage->ReadInteger(name, present);
    return size < 1 ? 10 : size;
}
