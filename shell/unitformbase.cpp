/*
 * Ties a form to its data module, restores and saves its place on screen, previews its key presses
 * and serves the messages posted to it. Creation goes in steps that build on each other: the
 * constructor makes the transaction and the storage, FormCreate picks the options file and binds
 * the module, RestoreWindowState reads the saved place, and DespuesDeCrear applies the state kept
 * in EstadoRestaurado. One event filter for the whole application hands key presses to FormKeyDown
 * and learns from the changed key what to do next. Refresh requests wait in RefrescosPendientes
 * until the window is active, whereas post requests are served as they arrive.
 */
#include "shell/unitformbase.h"

#include "base/asciicase.h"
#include "base/trace.h"
#include "controls/VexorUtilsWin.h"
#include "controls/vexdbedit.h"
#include "controls/vexdbgrid.h"
#include "controls/vexdbmemo.h"
#include "controls/vexdbtreeview.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexdbutils/recordhelpers.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/controlfacts.h"
#include "platform/forms/keycodes.h"
#include "shell/screenarea.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitinitappbase/initappbase.h"
#include "shell/unitprotocolizar.h"
#include "shell/vexappmenus.h"
#include "shell/vexicons.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>

namespace {

// A maximized window is saved with WindowState wsNormal and its normal bounds, so this separate
// value is what remembers that it was maximized.
const QString kWasMaximized = QStringLiteral("WasMaximized");

// The class name as the component library gave it: without any namespace.
QString ClassNameOf(const QObject* object) {
    // Without a colon lastIndexOf gives -1, and mid(0) returns the whole name; "shell::TDlgMsg"
    // gives "TDlgMsg".
    const QString name = QString::fromLatin1(object->metaObject()->className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

// Used both to write kWasMaximized and to compare it on restore, so the two sides cannot drift
// apart in spelling.
QString BoolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// ---- the application-wide key filter ----

// Hands every key press aimed at a widget of a framework form to the form's FormKeyDown
// before the widget sees it, as the component library's KeyPreview did.
class TFormKeyFilter : public QObject {
public:
    explicit TFormKeyFilter(QObject* parent) : QObject(parent) {}

protected:
    // Returning true swallows the press, false lets the widget receive it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || synthesizing_ || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // Windows that are not a TFormBase fail this cast and keep their normal key handling.
        auto* form = qobject_cast<TFormBase*>(widget->window());
        // A disabled window takes no keys: its Escape would close it under the window that
        // disabled it.
        if (!form || !form->isEnabled() || !FirstReceiver(widget))
            return false;
        return Preview(form, widget, static_cast<QKeyEvent*>(event));
    }

private:
    // A key press the widget does not take goes on to its parents: preview it once.
    static bool FirstReceiver(const QWidget* widget) {
        const QWidget* focus = QApplication::focusWidget();
        // With a focus widget, only the press aimed at it counts, so the same press passed up to
        // its parents is refused. With no focus widget the window itself is the first receiver.
        return focus ? focus == widget : widget->isWindow();
    }

    bool Preview(TFormBase* form, QWidget* widget, QKeyEvent* event) {
        // Zero means that the key has no virtual key code; such a press goes to the widget without
        // a preview.
        const int original = VirtualKeyFromQt(event->key());
        if (original == 0)
            return false;
        // Qt marks presses from the keypad with an extra modifier. Left in, it would make the
        // exact comparisons with NoModifier in the key rules fail for them.
        const Qt::KeyboardModifiers shift = event->modifiers() & ~Qt::KeypadModifier;
        int key = original;
        try {
            form->FormKeyDown(form, key, shift);
        } catch (const std::exception& e) {
            // The exception ends here, because Qt does not support exceptions passing through its
            // event delivery. The press counts as consumed.
            Application()->HandleException(form, e);
            return true;
        }
        // FormKeyDown sets the key to zero when something handled it or the filter cancelled it.
        if (key == 0)
            return true;
        // RunKeyAction makes such a change when it turns Enter into Tab: the original press is
        // swallowed and the widget gets a Tab in its place.
        if (key != original) {
            Deliver(widget, key, shift);
            return true;
        }
        // The component library's buttons took Enter as a click.
        if (key == VK_RETURN && shift == Qt::NoModifier)
            if (auto* button = qobject_cast<QPushButton*>(widget)) {
                // Enter arrives here unchanged because RunKeyAction leaves it alone on a push
                // button. Returning true afterwards keeps the button from handling the same press
                // again.
                button->click();
                return true;
            }
        return false;
    }

    // The key the form turned the press into, delivered as a press of its own.
    void Deliver(QWidget* widget, int key, Qt::KeyboardModifiers shift) {
        QKeyEvent press(QEvent::KeyPress, QtKeyFromVirtualKey(key), shift);
        // While this is set, eventFilter lets presses through. Without it the substitute key would
        // go to FormKeyDown as if the user had typed it. The rollback restores the flag even when
        // delivery throws.
        const QScopedValueRollback<bool> synthesizing(synthesizing_, true);
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack.
        QApplication::sendEvent(widget, &press);
    }

    bool synthesizing_ = false;
};

void InstallKeyFilter() {
    // Every form's constructor asks for the filter, but one serves them all; a second would
    // preview each press twice. The QPointer turns null when the application object deletes the
    // filter, so a later application object gets its own.
    static QPointer<TFormKeyFilter> filter;
    if (filter || !qApp)
        return;
    filter = new TFormKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

// ---- key rules ----

// Empty, Shift alone, or Shift with Ctrl.
bool Plain(Qt::KeyboardModifiers shift) {
    // Ctrl alone is not plain. In an edit, Shift+Ctrl+Left stays with the control, while Ctrl+Left
    // is offered to the form.
    return shift == Qt::NoModifier || shift == Qt::ShiftModifier ||
           shift == (Qt::ShiftModifier | Qt::ControlModifier);
}

bool OneOf(int key, std::initializer_list<int> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool NavigationKey(int key) {
    return OneOf(key, {VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN});
}

bool EditKeepsKey(int key) {
    // Escape is absent from this table and the ones below, so it stays available to the form's
    // DBEscape action.
    return OneOf(key, {VK_BACK, VK_TAB, VK_RETURN, VK_INSERT, VK_DELETE, VK_F2}) ||
           NavigationKey(key);
}

bool GridKeepsKey(int key) {
    // F2 is taken out, so in a grid it can serve as a short-cut of the form.
    return key != VK_F2 && EditKeepsKey(key);
}

bool MemoKeepsKey(int key) {
    return OneOf(key, {VK_BACK, VK_TAB, VK_RETURN, VK_INSERT, VK_DELETE}) || NavigationKey(key);
}

bool TreeKeepsKey(int key) {
    // Insert, Delete and Backspace are not kept, so over a tree they are looked up as short-cuts.
    return OneOf(key, {VK_TAB, VK_RETURN}) || NavigationKey(key);
}

bool IsMemo(const QWidget* control) {
    return qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control);
}

// Whether the control keeps the key by the table of controls.
bool ControlKeepsKey(const QWidget* control, int key, Qt::KeyboardModifiers shift) {
    // Tested before IsMemo, so a TVexDBMemo follows the edit's table, F2 included, whatever Qt
    // class it is built on.
    if (qobject_cast<const TVexDBEdit*>(control) || qobject_cast<const TVexDBMemo*>(control))
        return Plain(shift) && EditKeepsKey(key);
    // Ctrl+Enter stays with the grid too, so under the default FiltroTecla it does not reach the
    // DBOjear action from there.
    if (qobject_cast<const TVexDBGrid*>(control))
        return (Plain(shift) && GridKeepsKey(key)) ||
               (shift == Qt::ControlModifier && key == VK_RETURN);
    if (IsMemo(control))
        return Plain(shift) && MemoKeepsKey(key);
    if (qobject_cast<const TVexDBTreeView*>(control))
        return shift == Qt::NoModifier && TreeKeepsKey(key);
    return false;
}

// Left and Right stay with an edit unless the caret has nowhere to go.
bool EditKeepsArrow(const QLineEdit* edit, int key) {
    // Text that is not wholly selected keeps both arrows. With all of "abcd" selected, Right stays
    // (0 < 4) but Left goes to the form, since 4 < 4 and 0 > 0 are both false. An empty edit gives
    // up both.
    const qsizetype length = edit->text().size();
    const qsizetype selLength = edit->selectedText().size();
    // selectionStart is -1 when nothing is selected, so the caret position stands in for it.
    const qsizetype selStart =
        edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    if (key == VK_RIGHT)
        return selLength < length || selStart < length;
    return selLength < length || selStart > 0;
}

bool InsideTreeView(const QWidget* control) {
    // The walk starts at the control itself, so it finds the tree as well as an editor placed
    // inside it, and it stops at the window.
    for (const QWidget* w = control; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const QTreeView*>(w))
            return true;
    return false;
}

// RAII: the dataset's controls disabled while it lives.
class TControlsDisabled {
public:
    // The dataset must not be null and must outlive this object, whose destructor calls it again.
    explicit TControlsDisabled(TDataSet* dataSet) : dataSet_(dataSet) {
        dataSet_->DisableControls();
    }
    ~TControlsDisabled() { dataSet_->EnableControls(); }
    // A copy would call EnableControls a second time for a single DisableControls.
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TDataSet* dataSet_;
};

bool IsEditing(const TDataSet* dataSet) {
    return dataSet->State() == dsEdit || dataSet->State() == dsInsert;
}

void TracePostedField(const TField* field) {
    // Called just before and just after Post, so the log shows whether posting changed the field's
    // value.
    Trace(tlTrace, QStringLiteral("TFormBase.OnUWMPostDataSet ") + field->FieldName() +
                       QStringLiteral(" IsNull: ") +
                       (field->IsNull() ? QStringLiteral("1") : QStringLiteral("0")) +
                       QStringLiteral(", AsString: ") + field->AsString());
}

} // namespace

// ---- construction ----

TFormBase::TFormBase(QWidget* owner)
    : TVexFormBase(owner), IBT(new TIBTransaction(this)), XMLPropStorage(new TXMLPropStorage(this)),
      VexIcons(new TImageList(this)), RefrescosPendientes(new TStringList(this)) {
    // If there is no main form of this type yet, DMPrincipal stays null. SetDMPrincipal can supply
    // it later.
    if (auto* mainForm = qobject_cast<TFormBase*>(Application()->MainForm()))
        DMPrincipal = mainForm->DMPrincipal;
    IBT->setObjectName(QStringLiteral("IBT"));
    // With read_committed each statement sees what others have committed, and rec_version reads
    // the last committed version of a row that another transaction is changing. With nowait a lock
    // conflict is reported at once instead of blocking the window.
    IBT->Params()->AddStrings(QStringList{QStringLiteral("write"), QStringLiteral("read_committed"),
                                          QStringLiteral("rec_version"), QStringLiteral("nowait")});
    SetIBTransaction(IBT);
    XMLPropStorage->setObjectName(QStringLiteral("XMLPropStorage"));
    XMLPropStorage->StoredProperties =
        QStringList{QStringLiteral("WindowState"), QStringLiteral("Top"), QStringLiteral("Width"),
                    QStringLiteral("Height"), QStringLiteral("Left")};
    XMLPropStorage->AddStoredValue(kWasMaximized);
    // The lambda calls a virtual method when the event fires, so a descendant's override runs even
    // though the hook is set in this constructor.
    XMLPropStorage->OnRestoreProperties = [this](QObject* s) {
        XMLPropStorageRestoreProperties(s);
    };
    XMLPropStorage->OnSavingProperties = [this](QObject* s) { XMLPropStorageSavingProperties(s); };
    XMLPropStorage->OnSaveProperties = [this](QObject* s) { XMLPropStorageSaveProperties(s); };
    VexIcons->setObjectName(QStringLiteral("VexIcons"));
    LoadVexIcons(VexIcons);
    // A request repeated while the window is inactive is kept once. The price is that requests run
    // in sorted order, not in the order they came.
    RefrescosPendientes->SetSorted(true);
    RefrescosPendientes->SetDuplicates(TDuplicates::dupIgnore);
    InstallKeyFilter();
}

TFormBase::~TFormBase() = default;

// ---- creation ----

void TFormBase::FormCreate() {
    TVexFormBase::FormCreate();
    FormMenu = nullptr;
    EstadoRestaurado = wsNormal;
    if (InitApp) {
        XMLPropStorage->FileName = InitApp->IniFileName();
        // The object name picks the node in the options file, so it must be set before this point,
        // and windows with equal names share one saved place.
        XMLPropStorage->RootNodePath = objectName();
    } else {
        // With no options file to use, the storage is switched off.
        XMLPropStorage->Active = false;
    }
    if (TDM* dm = GetDM()) {
        ProtocolizarSiActivo(dm, this);
        // Without a menu catalogue FormMenu stays null, and BuscarAtajoMenu then finds nothing.
        if (dm->Menus)
            FormMenu = AplicarMenus(dm->Menus, this);
        // GetDM has already found this module. It is assigned again for the rest of what
        // SetDataModule does: giving IBT and the datasets their database and taking over
        // Variables.
        SetDataModule(dm);
    } else {
        // A missing module is accepted for the main form, for any form while no main form exists,
        // and for the two dialogs named here. The names are compared exactly, so a class derived
        // from one of those dialogs is not exempt.
        TForm* mainForm = Application()->MainForm();
        const QString className = ClassNameOf(this);
        if (mainForm && mainForm != this && className != QLatin1String("TDlgAbrirBD") &&
            className != QLatin1String("TDlgMsg"))
            throw Exception(QStringLiteral(
                "TFormBase.FormCreate error interno: No se ha asignado el DataModule."));
    }
    // This is the default place; a saved corner replaces it when RestoreWindowState runs.
    Centrar();
}

void TFormBase::Centrar() {
    const QRect area = WorkArea(this);
    // Half of the free space goes on each side: a window 800 wide in an area 1920 wide gets x =
    // (1920 - 800) * 0.5 = 560.
    PonerEsquina(
        QPoint(qRound((area.width() - Width()) * 0.5), qRound((area.height() - Height()) * 0.5)));
}

// The saved corner is the client area's, placed as such. A frame's corner came back as the
// client area's in a window made native before it showed: it rose by its title bar at
// every opening.
void TFormBase::PonerEsquina(const QPoint& corner) {
    // setGeometry places the client area, whereas QWidget::move would place the frame. The size is
    // passed back unchanged.
    setGeometry(QRect(corner, size()));
}

void TFormBase::RestoreWindowState() {
    TVexFormBase::RestoreWindowState();
    // Must follow FormCreate, which sets the file and the node. Restoring fires
    // XMLPropStorageRestoreProperties, where EstadoRestaurado gets its value.
    XMLPropStorage->Restore();
}

void TFormBase::DespuesDeCrear() {
    TVexFormBase::DespuesDeCrear();
    // The restore handler only noted the state; it is applied here, after the normal bounds are in
    // place, so that leaving the maximized state returns to them.
    if (WindowState() != EstadoRestaurado)
        SetWindowState(EstadoRestaurado);
    // Posted rather than called, so DespuesDeRestaurar runs after the creation steps. If
    // DMPrincipal is still null, SetDMPrincipal posts the message when the module arrives.
    if (DMPrincipal)
        PostVexMessage(this, new TVexMessageEvent(vmStateRestored));
}

// ---- window state ----

void TFormBase::XMLPropStorageRestoreProperties(QObject*) {
    // A window that was minimized comes back normal, so that it cannot open out of sight.
    if (WindowState() == wsMinimized)
        EstadoRestaurado = wsNormal;
    else
        EstadoRestaurado = XMLPropStorage->StoredValue(kWasMaximized) == BoolText(true)
                               ? wsMaximized
                               : WindowState();
    // The storage placed the saved corner by the frame: as the client area's it was saved.
    // A window never saved keeps the place its creation gave it.
    if (!XMLPropStorage->StoredValue(kWasMaximized).isEmpty())
        PonerEsquina(geometry().topLeft());
    const QRect area = WorkArea(this);
    const QRect desktop = Desktop(this);
    const QString ventana = QStringLiteral(" - Ventana %1/%2").arg(Top()).arg(Left());
    Trace(tlTrace, QStringLiteral("Workarea %1/%2").arg(area.height()).arg(area.width()) + ventana);
    Trace(tlTrace,
          QStringLiteral("Desktop  %1/%2").arg(desktop.height()).arg(desktop.width()) + ventana);
    // A corner beyond the area's size, such as Left 2500 with an area 1920 wide, is centred
    // instead of being pushed to the nearest edge. TraerDentro then deals with smaller overlaps.
    if (Top() > area.height() || Left() > area.width())
        Centrar();
    TraerDentro(area);
}

void TFormBase::TraerDentro(const QRect& area) {
    if (!area.isValid())
        return;
    // The frame inside the screen's free area: a window saved above the screen or past its
    // edges, or with its title bar above it, could not be moved back by the user. It is placed
    // before it shows, so that nothing moves it afterwards: a move then could carry a size the
    // window system had not yet confirmed.
    const QRect frame = geometry().marginsAdded(FrameMargins(this));
    // QRect::right() is left + width - 1, hence the + 1. With an area from 0 to 1919 and a frame
    // 400 wide at 1800, min(1800, 1520) gives 1520. The outer max wins for a frame larger than the
    // area: its left and top edges stay inside, and with them the title bar.
    const QPoint corner(
        std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())),
        std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
    // The corner found is the frame's but PonerEsquina wants the client area's, so only the
    // difference is applied: a frame going from 1800 to 1520 moves the client area by -280.
    if (corner != frame.topLeft())
        PonerEsquina(geometry().topLeft() + (corner - frame.topLeft()));
}

void TFormBase::XMLPropStorageSavingProperties(QObject*) {
    const bool maximized = WindowState() == wsMaximized;
    // Of a maximized window, the normal bounds, as setting the state to normal first would
    // give, without changing the window while it closes. The corner is the client area's.
    const QRect bounds = maximized ? normalGeometry() : geometry();
    // Replaced for every window, maximized or not, because the restore handler reads the saved
    // corner as the client area's.
    XMLPropStorage->OverrideProperty(QStringLiteral("Top"), QString::number(bounds.top()));
    XMLPropStorage->OverrideProperty(QStringLiteral("Left"), QString::number(bounds.left()));
    // Only a maximized window needs its other values replaced; otherwise the storage's own width,
    // height and state are right.
    if (maximized) {
        XMLPropStorage->OverrideProperty(QStringLiteral("WindowState"), QStringLiteral("wsNormal"));
        XMLPropStorage->OverrideProperty(QStringLiteral("Width"), QString::number(bounds.width()));
        XMLPropStorage->OverrideProperty(QStringLiteral("Height"),
                                         QString::number(bounds.height()));
    }
    XMLPropStorage->SetStoredValue(kWasMaximized, BoolText(maximized));
}

void TFormBase::XMLPropStorageSaveProperties(QObject*) {}

void TFormBase::FormWindowStateChange(QObject*) {}

void TFormBase::DoClose(TCloseAction& action) {
    TVexFormBase::DoClose(action);
    // The inherited method may have refused the close. The window then stays open and nothing is
    // saved yet.
    if (action == caNone)
        return;
    try {
        XMLPropStorage->Save();
    } catch (const std::exception& e) {
        // The window state is no reason to keep a window open.
        AvisarFalloAlGuardar(e);
    }
}

// ---- modules ----

TDataSource* TFormBase::GetDataSourceEdicion() {
    QWidget* control = GetControlActivo(this);
    // The exact data source matters to callers that edit through it, so grids and code trees
    // answer null even though they may have one.
    if (!control || qobject_cast<QTableView*>(control) || qobject_cast<TVexDBTreeView*>(control))
        return nullptr;
    return qobject_cast<TDataSource*>(GetObjectProp(control, QStringLiteral("DataSource")));
}

void TFormBase::SetDMPrincipal(TDMPrincipal* module) {
    // Compared before the assignment, which would make the two equal.
    const bool changed = module != DMPrincipal;
    DMPrincipal = module;
    // Before creation is complete nothing is posted here, since DespuesDeCrear posts the same
    // message itself.
    if (changed && module && Creado)
        PostVexMessage(this, new TVexMessageEvent(vmStateRestored));
}

TDM* TFormBase::GetDM() {
    return qobject_cast<TDM*>(DataModule.data());
}

void TFormBase::SetDataModule(QObject* dataModule) {
    TVexFormBase::SetDataModule(dataModule);
    TDM* dm = GetDM();
    // GetDM reads back what the base has just stored, and gives null both for no module and for
    // one of another type.
    if (!dm)
        throw Exception(QStringLiteral("TFormBase.SetDataModule error interno: El DataModule no "
                                       "es de tipo TDM (o es nulo)."));
    IBT->SetDefaultDatabase(dm->IBDBProd);
    // Only components that run in IBT follow the module's database; those with a transaction of
    // their own keep the database they have.
    for (QObject* component : OwnedComponents(this)) {
        if (auto* dataSet = qobject_cast<TIBCustomDataSet*>(component)) {
            if (dataSet->Transaction() == IBT)
                dataSet->SetDatabase(dm->IBDBProd);
        } else if (auto* statement = qobject_cast<TIBSQL*>(component)) {
            if (statement->Transaction() == IBT)
                statement->SetDatabase(dm->IBDBProd);
        }
    }
    Variables = dm->Variables;
}

void TFormBase::DespuesDeRestaurar() {}

void TFormBase::Notificar(quint8, qint64) {}

// ---- refresh requests ----

void TFormBase::Activate() {
    ProcesarRefrescos();
}

void TFormBase::ProcesarRefrescos() {
    // Taken first: a refresh that fails is not asked again at every activation.
    QStringList requests;
    for (int i = 0; i < RefrescosPendientes->Count(); ++i)
        requests << RefrescosPendientes->Strings(i);
    // The loop below works on the copy, so requests that arrive during a refresh go into the
    // emptied list without disturbing it.
    RefrescosPendientes->Clear();
    for (const QString& request : requests) {
        TStringList claves;
        // The first line of a request is the table, the others go on as Claves. "ARTICULOS"
        // followed by a line "12" gives that table and the single entry "12". The base
        // RefrescarDataset ignores the entries; an override can use them.
        claves.SetText(request);
        if (claves.Count() == 0)
            continue;
        const QString tabla = claves.Strings(0);
        claves.Delete(0);
        for (QObject* component : OwnedComponents(this)) {
            auto* dataSet = qobject_cast<TIBCustomDataSet*>(component);
            // A closed dataset is not opened by a request; it will read current data when it is
            // opened.
            if (!dataSet || !dataSet->Active())
                continue;
            const QString name = GetDataSetTableName(dataSet);
            // A dataset whose table cannot be told is passed on as well. The base RefrescarDataset
            // turns it down by its own comparison, but an override may recognise it.
            if (name.isEmpty() || SameTextAscii(name, tabla))
                RefrescarDataset(dataSet, tabla, &claves);
        }
    }
}

void TFormBase::RefrescarDataset(TDataSet* DataSet, const QString& Tabla, TStringList*) {
    if (!DataSet || !DataSet->Active() || !SameTextAscii(GetDataSetTableName(DataSet), Tabla))
        return;
    TBusyCursor busy;
    RefreshKeepingPosition(DataSet, true);
}

// ---- keys ----

void TFormBase::FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift,
                            bool& UsarAtajos, bool& UsarAtajosBD, bool&) {
    // With no active control the flags keep the caller's values, which in FormKeyDown leave every
    // search allowed.
    if (!Control)
        return;
    // The table comes first, so the caret test applies only to arrows that the table has not
    // already kept.
    if (ControlKeepsKey(Control, Key, Shift))
        UsarAtajos = false;
    else if (auto* edit = qobject_cast<QLineEdit*>(Control);
             edit && (Key == VK_LEFT || Key == VK_RIGHT))
        UsarAtajos = !EditKeepsArrow(edit, Key);
    else
        UsarAtajos = true;
    // Both flags move together here. They are separate so that an override can open one menu
    // search and close the other, and it can also set the last argument to drop the key.
    UsarAtajosBD = UsarAtajos;
}

void TFormBase::BuscarAtajoMenu(bool Propio, int Key, Qt::KeyboardModifiers Shift, bool& Handled) {
    if (!FormMenu || Handled)
        return;
    QObject* control = FormMenu->BuscarPorAtajo(ShortCut(Key, Shift), Propio);
    if (!control)
        return;
    // The Down state is switched before the handler runs, so the handler sees the new state, as it
    // would after a mouse click.
    if (IsPublishedProp(control, QStringLiteral("Down")))
        SetPropValue(control, QStringLiteral("Down"),
                     !GetPropValue(control, QStringLiteral("Down")).toBool());
    // An item that matches but has nothing to run leaves Handled false, and the search for the key
    // goes on.
    if (IsEventAssigned(control, QStringLiteral("OnClick"))) {
        GetEventProp<TNotifyEvent>(control, QStringLiteral("OnClick"))(control);
        Handled = true;
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // A button's handler is its clicked signal; the Down state was set above.
        emit button->clicked(button->isChecked());
        Handled = true;
    }
}

namespace {

bool HasMainMenu(const TFormBase* form) {
    return form->findChild<TMainMenu*>() != nullptr;
}

// The first action of the list with exactly that short-cut, run by name.
bool RunActionShortCut(TDMPrincipal* module, int key, Qt::KeyboardModifiers shift) {
    const TShortCut wanted = ShortCut(key, shift);
    for (int i = 0; i < module->VexActions->Count(); ++i) {
        TAction* action = module->VexActions->Actions(i);
        // The first match decides. If its action reports false, later actions with the same
        // short-cut are not tried.
        if (action->ShortCut == wanted)
            return module->EjecutarAccion(action->Name());
    }
    return false;
}

} // namespace

void TFormBase::FormKeyDown(QObject*, int& Key, Qt::KeyboardModifiers Shift) {
    try {
        // The key is offered in a fixed order: the form's own menu items, the database's items,
        // the action list, and last the table in RunKeyAction. The first that handles it ends the
        // search.
        QWidget* control = GetControlActivo(this);
        bool handled = false;
        bool usarAtajos = true;
        bool usarAtajosBD = true;
        bool anularTecla = false;
        FiltroTecla(control, Key, Shift, usarAtajos, usarAtajosBD, anularTecla);
        if (usarAtajos)
            BuscarAtajoMenu(true, Key, Shift, handled);
        if (!handled && usarAtajosBD)
            BuscarAtajoMenu(false, Key, Shift, handled);
        if (!handled && usarAtajos && DMPrincipal) {
            TDMPrincipal* module = DMPrincipal;
            // A form with a main menu skips the action list and goes straight to the key table.
            if (!HasMainMenu(this))
                handled = RunActionShortCut(module, Key, Shift);
            // This may change Key to VK_TAB and still return false. Key is then not cleared below,
            // and the key filter delivers the Tab.
            if (!handled)
                handled = RunKeyAction(module, control, Key, Shift);
        }
        if (handled || anularTecla)
            Key = 0;
    } catch (...) {
        // Cleared before the exception goes on, so that the failed press counts as used.
        Key = 0;
        throw;
    }
}

bool TFormBase::RunKeyAction(TDMPrincipal* module, QWidget* control, int& Key,
                             Qt::KeyboardModifiers Shift) {
    const bool ctrl = Shift.testFlag(Qt::ControlModifier);
    const bool empty = Shift == Qt::NoModifier;
    switch (Key) {
    case VK_RETURN:
        if (Shift == Qt::ControlModifier)
            return module->EjecutarAccion(QStringLiteral("DBOjear"));
        // Enter moves on like Tab, except on a push button, which it clicks, and inside a tree.
        // The change travels back through Key, hence the false below.
        if (empty && control && !qobject_cast<QPushButton*>(control) && !InsideTreeView(control))
            Key = VK_TAB;
        return false;
    case VK_ESCAPE:
        return module->EjecutarAccion(QStringLiteral("DBEscape"));
    case VK_PRIOR:
        // Ctrl is tested as a flag, so Shift+Ctrl+PgUp also counts as Ctrl+PgUp. Shift+PgUp runs
        // nothing, because the plain action asks for no modifiers at all.
        if (ctrl)
            return module->EjecutarAccion(QStringLiteral("NavCtrlPgUp"));
        return empty && module->EjecutarAccion(QStringLiteral("DBAnterior"));
    case VK_NEXT:
        if (ctrl)
            return module->EjecutarAccion(QStringLiteral("NavCtrlPgDown"));
        return empty && module->EjecutarAccion(QStringLiteral("DBSiguiente"));
    // The arrows and Escape run their actions whatever the modifiers are; presses the control
    // needs were held back earlier by FiltroTecla.
    case VK_LEFT:
        return module->EjecutarAccion(QStringLiteral("NavIzquierda"));
    case VK_UP:
        return module->EjecutarAccion(QStringLiteral("NavArriba"));
    case VK_RIGHT:
        return module->EjecutarAccion(QStringLiteral("NavDerecha"));
    case VK_DOWN:
        return module->EjecutarAccion(QStringLiteral("NavAbajo"));
    default:
        return false;
    }
}

// ---- messages ----

bool TFormBase::event(QEvent* event) {
    // The vm codes are not enumerators of QEvent::Type, so the switch works on the plain number.
    switch (int(event->type())) {
    case vmNotify:
    case vmPostAfterSelection:
    case vmTableRefresh:
    case vmStateRestored:
        // The cast relies on these four types being used for TVexMessageEvent alone.
        Guard(this, [this, event] { HandleFormMessage(static_cast<TVexMessageEvent*>(event)); });
        return true;
    case QEvent::WindowActivate: {
        // The base handles the activation first; its result is kept so that the refresh does not
        // alter what is reported to Qt.
        const bool result = TVexFormBase::event(event);
        Guard(this, [this] { Activate(); });
        return result;
    }
    default:
        return TVexFormBase::event(event);
    }
}

void TFormBase::HandleFormMessage(TVexMessageEvent* message) {
    switch (message->Message()) {
    case vmNotify:
        // The code is the low byte only: a WParam of 0x0105 arrives as 5.
        Notificar(quint8(message->WParam & 0xFF), message->LParam);
        break;
    case vmPostAfterSelection:
        OnUWMPostDataSet(message);
        break;
    case vmTableRefresh:
        OnUWMRefrescar(message);
        break;
    case vmStateRestored:
        DespuesDeRestaurar();
        break;
    default:
        break;
    }
}

void TFormBase::OnUWMRefrescar(TVexMessageEvent* message) {
    // With the flag off the request is dropped, not kept for later.
    if (!RefrescarDatasets)
        return;
    RefrescosPendientes->Add(message->Text);
    // An inactive window only stores the request; its next activation runs it, which spares
    // windows in the background from reloading again and again.
    if (isActiveWindow())
        ProcesarRefrescos();
}

void TFormBase::OnUWMPostDataSet(TVexMessageEvent* message) {
    QObject* target = message->Object.data();
    auto* dataSet = qobject_cast<TDataSet*>(target);
    TField* field = nullptr;
    // The message may name a dataset or one of its fields. A null target fails both casts and ends
    // here without effect.
    if (!dataSet) {
        field = qobject_cast<TField*>(target);
        // A field with DelayPost set does not cause a post; its record stays in edit.
        if (!field || GetPropValue(field, QStringLiteral("DelayPost")).toBool())
            return;
        dataSet = field->DataSet();
    }
    if (!dataSet)
        return;
    // Held to the end of the method, so the controls do not follow the steps of posting,
    // committing and refreshing. The destructor enables them on each way out, exceptions included.
    TControlsDisabled disabled(dataSet);
    // The message is handled after it was sent, and by then the record may already have been
    // posted or cancelled.
    if (!IsEditing(dataSet))
        return;
    auto* ibDataSet = qobject_cast<TIBCustomDataSet*>(dataSet);
    if (!ibDataSet) {
        dataSet->Post();
        return;
    }
    const bool insercionManual = GetPropValue(dataSet, QStringLiteral("InsercionManual")).toBool();
    TIBTransaction* transaction = ibDataSet->Transaction();
    if (field)
        TracePostedField(field);
    dataSet->Post();
    if (field)
        TracePostedField(field);
    // CommitRetaining makes the post permanent but keeps the transaction context, so the open
    // datasets are not closed by it.
    if (transaction && transaction->InTransaction())
        transaction->CommitRetaining();
    if (insercionManual)
        RefreshKeepingPosition(dataSet, true);
}
