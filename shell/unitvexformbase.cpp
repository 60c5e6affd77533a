/*
 * Gives application windows their common life: creation, opening of datasets, title, accepting or
 * cancelling edits, closing and destruction. OpenForm takes a registered class, hands the new
 * window its code before the datasets open, then sets its id and opener and shows it where
 * allowed. FinishFormCreation runs the creation steps on a fully built window, and the last of
 * them queues a message for what must wait for the event loop. Closing posts pending edits, ends
 * the transaction under AutoCommit and brings the opener back. The destructor does the same for a
 * window freed without closing, but turns failures into traces or a queued message. Code, title,
 * transaction and pending edits are the state these steps share, so their order matters.
 */
#include "shell/unitvexformbase.h"

#include "base/asciicase.h"
#include "base/trace.h"
#include "base/vexutilsbase.h"
#include "controls/VexorUtilsWin.h"
#include "data/vexdbutils/recordhelpers.h"
#include "data/vexdbutils/templates.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TScreen.h"
#include "platform/forms/controlfacts.h"
#include "platform/grids/TCustomDBGrid.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaProperty>
#include <QScopeGuard>
#include <QToolBar>
#include <QWindow>

#include <exception>

namespace {

void RegisterFormEventTypes() {
    // The static's initialiser runs once per process, when the first window is constructed; later
    // windows find it done.
    static const bool registered = [] {
        RegisterEventType<TNotifyEvent>();
        RegisterEventType<TAbrirDatasetsProc>();
        RegisterEventType<TAbrirDatasetProc>();
        return true;
    }();
    Q_UNUSED(registered);
}

// Runs in the constructor's initialiser list, so a derived window's constructor body already finds
// DataModule set. An owner that is a framework window decides even if its own module is null; the
// main form is asked only when the owner is of another kind or absent.
QObject* OwnerDataModule(QWidget* owner) {
    if (auto* ownerForm = qobject_cast<TVexFormBase*>(owner))
        return ownerForm->DataModule;
    if (auto* mainForm = qobject_cast<TVexFormBase*>(Application()->MainForm()))
        return mainForm->DataModule;
    return nullptr;
}

// A window disabled by code, as opposed to one only greyed with its disabled owner.
bool EnabledItself(const QWidget* widget) {
    return !widget->testAttribute(Qt::WA_ForceDisabled);
}

bool IsEditing(const TDataSet* dataSet) {
    return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

// The datasets of the window's data sources that hold pending edits.
QList<TDataSet*> EditingDataSets(const QObject* form) {
    QList<TDataSet*> result;
    // Two data sources may share one dataset; the contains test lists it once, so callers do not
    // post or cancel it twice.
    for (QObject* component : OwnedComponents(form))
        if (auto* source = qobject_cast<TDataSource*>(component))
            if (IsEditing(source->DataSet()) && !result.contains(source->DataSet()))
                result << source->DataSet();
    return result;
}

// The datasets, data sources and transactions below the window, without what a nested
// window holds.
void CollectDataObjects(const QObject* parent, QList<QObject*>& out) {
    for (QObject* child : parent->children()) {
        // A nested framework window releases its own data in its own destructor, so the walk does
        // not go below it.
        if (qobject_cast<TForm*>(child))
            continue;
        if (qobject_cast<TDataSet*>(child) || qobject_cast<TDataSource*>(child) ||
            qobject_cast<TIBTransaction*>(child))
            out << child;
        CollectDataObjects(child, out);
    }
}

QList<QObject*> OwnDataObjects(const QObject* form) {
    QList<QObject*> out;
    CollectDataObjects(form, out);
    return out;
}

// Empties every event of the object but its record filter: setting that one filters an
// open table again, and no window gives it its own address.
void CutEvents(QObject* object) {
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // A QVariant built from the type alone holds a default value, here an empty handler, so
        // one write serves every event type without naming it.
        if (property.isWritable() && IsEventType(property.metaType()) &&
            property.metaType() != QMetaType::fromType<TFilterRecordEvent>())
            property.write(object, QVariant(property.metaType()));
    }
}

// The class name without its leading T, numbered _1, _2 ... while a form on screen has it.
QString FreeFormName(const TForm* form) {
    QString base = QString::fromLatin1(form->metaObject()->className());
    if (base.startsWith(QLatin1Char('T')))
        base.remove(0, 1);
    auto taken = [form](const QString& name) {
        // The form may already be in the screen's list under this name, so it is left out of the
        // comparison. Case is ignored: "CLIENTES" on screen blocks "Clientes".
        for (const TForm* other : Screen()->Forms())
            if (other != form && SameTextAscii(other->objectName(), name))
                return true;
        return false;
    };
    QString name = base;
    // Each try starts from the base, not from the last name: TClientes gives Clientes, then
    // Clientes_1, then Clientes_2, never Clientes_1_2.
    for (int n = 1; taken(name); ++n)
        name = QStringLiteral("%1_%2").arg(base).arg(n);
    return name;
}

// The user's edit is lost: the application's handler tells why, from the event loop, once
// the window being freed is gone (a box shown now would run the loop inside its destructor).
void ShowOnceGone(const ECambioDescartado& error) {
    // The error is captured by value because the window it tells of will no longer exist when the
    // lambda runs; for the same reason Guard gets no window. Without an application object there
    // is no loop to run it, and the message is dropped.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [error] { Guard(nullptr, [&error] { throw error; }); }, Qt::QueuedConnection);
}

// Called while a window is being freed, where an exception leaving a noexcept function would end
// the program; a failed cancel is therefore only traced.
void CancelQuietly(TDataSet* dataSet) noexcept {
    try {
        dataSet->Cancel();
    } catch (const std::exception& e) {
        Trace(tlError, QString::fromUtf8(e.what()));
    }
}

QHash<QString, TFormClass>& FormClasses() {
    // Built on first use, so classes can be registered from static initialisers of other units
    // whatever order those run in. The keys are upper-case class names.
    static QHash<QString, TFormClass> classes;
    return classes;
}

} // namespace

// Only sets up what needs no virtual call; the rest waits for FinishFormCreation. Given a parent,
// Qt would embed the widget inside it, so the Window flag keeps an owned form a window of its own
// while the owner still frees it.
TVexFormBase::TVexFormBase(QWidget* owner) : TForm(owner), DataModule(OwnerDataModule(owner)) {
    RegisterFormEventTypes();
    if (owner)
        setWindowFlag(Qt::Window, true);
}

// After a normal close little is left to do: the edits are posted and FormularioPadre is null, so
// TellOpener returns at once. A window deleted directly gets its data released and its opener told
// here.
TVexFormBase::~TVexFormBase() {
    ReleaseData();
    try {
        TellOpener();
    } catch (const std::exception& e) {
        Trace(tlError, QString::fromUtf8(e.what()));
    }
}

// The order matters: edits are ended while the transaction is still there to take them, and events
// are cut last, so the handlers still run for those posts but not while the window's parts are
// being destroyed. With AutoCommit off the transaction is left to whoever manages it.
void TVexFormBase::ReleaseData() noexcept {
    for (TDataSet* dataSet : EditingDataSets(this))
        EndPendingEdit(dataSet);
    try {
        if (AutoCommit)
            DeactivateTransaction();
    } catch (const std::exception& e) {
        Trace(tlError, QString::fromUtf8(e.what()));
    }
    for (QObject* object : OwnDataObjects(this))
        CutEvents(object);
}

// Posts what the user typed; a new record nothing was typed into is cancelled, as the grid
// does when it loses the focus: posting it stored an empty row or failed on its empty key.
void TVexFormBase::EndPendingEdit(TDataSet* dataSet) noexcept {
    try {
        dataSet->UpdateRecord();
        // Only a successful post returns early. An untouched new record and a failed post both go
        // on to the cancel below, so the dataset is not left with a pending edit; only the failure
        // is reported to the user.
        if (!dataSet->UntouchedInsert()) {
            dataSet->Post();
            return;
        }
    } catch (const std::exception& e) {
        Trace(tlError, dataSet->objectName() + QStringLiteral(": ") + MessageOf(e));
        const QString ventana = Caption().isEmpty() ? objectName() : Caption();
        ShowOnceGone(ECambioDescartado(ventana, MessageOf(e)));
    }
    CancelQuietly(dataSet);
}

// A title set by code is a template for PonerTitulo and survives a change of code; clearing the
// flag is what tells it from one read from a record.
void TVexFormBase::SetTitulo(const QString& titulo) {
    titulo_ = titulo;
    tituloDelRegistro_ = false;
}

// ---- creation ----

void FinishFormCreation(TVexFormBase* form) {
    // Needs a fully constructed window: inside the base constructor metaObject() and virtual calls
    // would not yet reach the derived class. If a step throws, the window is deleted before the
    // exception goes on, so the caller must not use its pointer again.
    try {
        form->setObjectName(FreeFormName(form));
        form->Loaded();
        form->FormCreate();
        form->RestoreWindowState();
        form->AfterConstruction();
    } catch (...) {
        delete form;
        throw;
    }
    // The first window without a parent becomes the main form, and only once its creation has
    // succeeded; during its own creation MainForm() is still null.
    if (!form->parentWidget() && !Application()->MainForm())
        Application()->SetMainForm(form);
}

void TVexFormBase::Loaded() {
    auto* ownerForm = qobject_cast<TForm*>(parentWidget());
    // Under a modal or borderless owner the window cannot be an MDI child. Clearing EsMDIChild
    // also keeps the next block from turning it back into one.
    if (ownerForm && (ownerForm->ShownModally() || ownerForm->BorderStyle() == bsNone)) {
        EsMDIChild = false;
        if (IsMDIChild())
            SetFormStyle(fsNormal);
        setVisible(false);
    }
    if (!IsMDIChild() && EsMDIChild) {
        SetFormStyle(fsMDIChild);
        SetBorderStyle(bsSizeable);
    }
    const QPointer<QObject> self(this);
    for (QObject* component : OwnedComponents(this)) {
        // A default exit handler goes only to components that publish both a DataSource and an
        // OnExit of the plain notify type, and only where none is assigned: a handler the window
        // set itself is kept.
        const QMetaProperty onExit = FindPublishedProp(component, QStringLiteral("OnExit"));
        if (IsPublishedProp(component, QStringLiteral("DataSource")) && onExit.isValid() &&
            onExit.metaType() == QMetaType::fromType<TNotifyEvent>() &&
            !IsEventAssigned(component, QStringLiteral("OnExit")))
            SetEventProp<TNotifyEvent>(
                component, QStringLiteral("OnExit"), [self](QObject* sender) {
                    // A window being freed is no framework
                    // window any more: its controls lose the
                    // focus as it goes.
                    if (auto* form = qobject_cast<TVexFormBase*>(self.data()))
                        form->DBControlOnExit(sender);
                });
    }
    // From here on GetTitulo may read the record, and SetIBTransaction passes a new transaction on
    // to the components; before this it only stores it.
    loading_ = false;
    if (auto* mainForm = qobject_cast<TVexFormBase*>(Application()->MainForm()))
        SetEscala(mainForm->Escala);
}

// Empty here. It runs after Loaded and before the datasets are opened, so code placed in it can
// still influence that opening.
void TVexFormBase::FormCreate() {}

void TVexFormBase::RestoreWindowState() {}

namespace {

// The code a window being opened on one will be given (OpenForm): its first open already
// knows which rows it shows.
struct PendingCode {
    QString className;
    QString code;
};
// Holds one code per thread, set by OpenForm just for the duration of the class's Create.
thread_local PendingCode pendingCode;

} // namespace

void TVexFormBase::AfterConstruction() {
    // The class name is compared so that a window of another class created meanwhile does not take
    // the code. It is cleared once taken, before the datasets open, so a second window of the same
    // class opened from there does not inherit it.
    if (pendingCode.className == QLatin1String(metaObject()->className())) {
        ParseCode(pendingCode.code);
        pendingCode = {};
    }
    if (AbrirDatasets) {
        TBusyCursor busy;
        try {
            OpenSequence();
        } catch (...) {
            // A window whose data failed to open asks to be closed and passes the error on;
            // vmAfterCreate is not posted, so this creation does not set Creado.
            PostVexMessage(this, new TVexMessageEvent(vmCloseRequest));
            throw;
        }
    }
    PostVexMessage(this, new TVexMessageEvent(vmAfterCreate));
}

void TVexFormBase::OpenSequence() {
    // The transaction is started before any dataset opens, and only on a connected database. A
    // window without a transaction or database still goes through the remaining steps.
    TIBDatabase* database = ibTransaction_ ? ibTransaction_->DefaultDatabase() : nullptr;
    if (database) {
        Trace(tlTrace, QStringLiteral("DefaultDatabase: ") + database->objectName());
        if (!ibTransaction_->InTransaction() && database->Connected())
            ibTransaction_->StartTransaction();
    }
    bool continuarAbrir = true;
    // The handler can set continuarAbrir to false to take the place of DoAbrirDatasets. The title
    // comes last because it may be read from the record just opened.
    if (OnAbrirDatasets)
        OnAbrirDatasets(this, continuarAbrir);
    if (continuarAbrir)
        DoAbrirDatasets();
    PonerTitulo();
}

// ---- command text and identity ----

void TVexFormBase::ParseCode(const QString& text) {
    if (text == code_)
        return;
    code_ = text;
    StringToList(text, &ParesCodigo, true, true, TCharSet(";"), TCharSet("\"'"), QLatin1Char('='));
}

void TVexFormBase::SetCode(const QString& text) {
    // Changing the code neither reopens datasets nor refreshes the caption; a caller showing
    // another record must do both. When OpenForm passes a code already taken in AfterConstruction,
    // this test makes the call do nothing.
    if (text == code_)
        return;
    // The code may show another record (a filter "ID=..."): a title taken from the record
    // shown before is taken again from the one shown after.
    if (tituloDelRegistro_) {
        titulo_.clear();
        tituloDelRegistro_ = false;
    }
    ParseCode(text);
}

void TVexFormBase::SetId(int id) {
    id_ = id;
}

void TVexFormBase::SetDataModule(QObject* dataModule) {
    DataModule = dataModule;
}

// ---- datasets and transaction ----

bool TVexFormBase::PostDatasets() {
    // The list is taken first because posting changes the states it is built from. A Post that
    // throws stops the loop, leaving the later datasets still in edit. The result tells whether
    // there was anything to post.
    const QList<TDataSet*> editing = EditingDataSets(this);
    for (TDataSet* dataSet : editing)
        dataSet->Post();
    return !editing.isEmpty();
}

bool TVexFormBase::CancelDatasets() {
    const QList<TDataSet*> editing = EditingDataSets(this);
    for (TDataSet* dataSet : editing)
        dataSet->Cancel();
    return !editing.isEmpty();
}

TDataSource* TVexFormBase::GetDataSourceActivo() {
    QWidget* control = GetControlActivo(this);
    return control
               ? qobject_cast<TDataSource*>(GetObjectProp(control, QStringLiteral("DataSource")))
               : nullptr;
}

TDataSet* TVexFormBase::GetDataSetActivo() {
    TDataSource* source = GetDataSourceActivo();
    return source ? source->DataSet() : nullptr;
}

// Looks only among the window's own components and ignores case, so "Cab" matches as well. Without
// such a dataset the result is null, and GetTitulo has no record to read.
TDataSet* TVexFormBase::GetCab() {
    for (QObject* component : OwnedComponents(this))
        if (auto* dataSet = qobject_cast<TDataSet*>(component))
            if (UpperCaseAscii(dataSet->objectName()) == QLatin1String("CAB"))
                return dataSet;
    return nullptr;
}

void TVexFormBase::SetIBTransaction(TIBTransaction* transaction) {
    TIBTransaction* old = ibTransaction_;
    if (transaction == old)
        return;
    // Only components that shared the window's former transaction move to the new one; a component
    // given another transaction keeps it. If there was none before, those without a transaction
    // receive this one.
    if (!loading_)
        for (QObject* component : OwnedComponents(this))
            if (IsPublishedProp(component, QStringLiteral("Transaction")) &&
                GetObjectProp(component, QStringLiteral("Transaction")) == old)
                SetPropValue(component, QStringLiteral("Transaction"),
                             QVariant::fromValue(transaction));
    ibTransaction_ = transaction;
}

void TVexFormBase::DeactivateTransaction() {
    if (ibTransaction_)
        ibTransaction_->SetActive(false);
}

void TVexFormBase::DoAbrirDatasets() {}

void TVexFormBase::AbrirDataset(TDataSet*) {}

// ---- title ----

QString TVexFormBase::GetTitulo() {
    // The description is kept, so the record is read once until SetCode drops it. An empty
    // description does not count as a title, and the next call tries again.
    if (titulo_.isEmpty() && !loading_)
        if (auto* cab = qobject_cast<TIBCustomDataSet*>(GetCab())) {
            QString text;
            RecordDescription(cab, QString(), text);
            titulo_ = text;
            tituloDelRegistro_ = !text.isEmpty();
        }
    return titulo_;
}

void TVexFormBase::PonerTitulo() {
    // A handler replaces the whole title logic, the SetCaption call included.
    if (OnPonerTitulo) {
        OnPonerTitulo(this);
        return;
    }
    QString text;
    // A description taken from a record is plain text: its braces are no template.
    if (!titulo_.isEmpty() && !tituloDelRegistro_)
        ExpandTemplate(titulo_, GetCab(), Variables, text);
    else
        text = GetTitulo();
    if (Caption() != text)
        SetCaption(text);
}

// ---- accept, cancel, close ----

bool TVexFormBase::ShownAsModal() const {
    return ShownModally() || windowModality() == Qt::ApplicationModal;
}

void TVexFormBase::Aceptar() {
    SetModalResult(mrOk);
    // Posting precedes the commit so that the edits are part of it; if a Post throws, neither the
    // commit nor the Close is reached. A modal window is ended by its modal result, so Close is
    // only for the others.
    PostDatasets();
    if (ibTransaction_ && ibTransaction_->InTransaction() && AutoCommit)
        ibTransaction_->Commit();
    if (!ShownModally())
        Close();
}

void TVexFormBase::Cancelar() {
    // With edits pending, the first call only undoes them and keeps the window open; a second
    // call, with nothing left to undo, rolls back and closes.
    if (CancelDatasets())
        return;
    SetModalResult(mrCancel);
    if (ibTransaction_ && ibTransaction_->InTransaction() && AutoCommit)
        ibTransaction_->Rollback();
    if (!ShownModally())
        Close();
}

void TVexFormBase::DoClose(TCloseAction& action) {
    Trace(tlTrace, QStringLiteral("Closing form %1 [%2]")
                       .arg(objectName(), QString::fromLatin1(metaObject()->className())));
    // caFree is only the proposal: TForm::DoClose may change it, and caNone stops here before
    // anything has been posted or ended.
    action = caFree;
    TForm::DoClose(action);
    if (action == caNone)
        return;
    try {
        PostDatasets();
    } catch (...) {
        // If a record cannot be posted the window stays open with the user's edit, and the
        // transaction and opener are not touched.
        action = caNone;
        throw;
    }
    if (AutoCommit)
        DeactivateTransaction();
    TellOpener();
    if (OnBeforeClose)
        OnBeforeClose(this);
}

void TVexFormBase::TellOpener() {
    // An opener that is no longer a form, or left the screen's list, is being freed (it
    // frees this window).
    const QPointer<TForm> padre = qobject_cast<TForm*>(FormularioPadre.data());
    // Cleared before anything else so that the opener is told once, even though both DoClose and
    // the destructor call this.
    FormularioPadre = nullptr;
    if (!padre || !Screen()->Forms().contains(padre.data()))
        return;
    padre->setEnabled(true);
    padre->show();
    if (auto* padreBase = qobject_cast<TVexFormBase*>(padre.data()))
        padreBase->HijoCerrado(this);
}

void TVexFormBase::HijoCerrado(TForm*) {}

void TVexFormBase::DoHide() {
    if (!ShownAsModal())
        return;
    PostDatasets();
    if (ibTransaction_ && ibTransaction_->InTransaction() && AutoCommit)
        DeactivateTransaction();
    // A modal window hidden without a result, for example by its frame's close button, counts as
    // cancelled for the caller, although its edits were posted above.
    if (ModalResult() == mrNone)
        SetModalResult(mrCancel);
}

void TVexFormBase::DoShow() {
    // A window shown again after hiding may have had its transaction ended by DoHide; this starts
    // it again. One already running is kept.
    if (!ibTransaction_ || ibTransaction_->InTransaction())
        return;
    TIBDatabase* database = ibTransaction_->DefaultDatabase();
    if (database && database->Connected())
        ibTransaction_->StartTransaction();
}

void TVexFormBase::showEvent(QShowEvent* event) {
    // Exceptions must not travel through Qt's event dispatch, so the work runs inside Guard. The
    // transaction is started before TForm handles the event.
    Guard(this, [this] { DoShow(); });
    TForm::showEvent(event);
}

void TVexFormBase::hideEvent(QHideEvent* event) {
    Guard(this, [this] { DoHide(); });
    TForm::hideEvent(event);
}

// ---- messages ----

bool TVexFormBase::event(QEvent* event) {
    switch (int(event->type())) {
    case vmDeferredAction:
    case vmCloseRequest:
    case vmAfterCreate:
    case vmDeferredFocus:
        // The cast relies on these four numbers being posted only with TVexMessageEvent; another
        // event class under one of them would be read as the wrong type.
        Guard(this, [this, event] { HandleMessage(static_cast<TVexMessageEvent*>(event)); });
        return true;
    default:
        return TForm::event(event);
    }
}

void TVexFormBase::HandleMessage(TVexMessageEvent* message) {
    switch (message->Message()) {
    case vmDeferredAction:
        AccionDiferida(message);
        break;
    case vmCloseRequest:
        Close();
        break;
    case vmAfterCreate:
        DespuesDeCrear();
        // Set after DespuesDeCrear, so it is still false while that runs and stays false if it
        // throws.
        Creado = true;
        break;
    case vmDeferredFocus:
        if (auto* control = qobject_cast<QWidget*>(message->Object.data()))
            SetFocusControl(control);
        break;
    default:
        break;
    }
}

void TVexFormBase::AccionDiferida(TVexMessageEvent*) {}

void TVexFormBase::DespuesDeCrear() {}

void TVexFormBase::DBControlOnExit(QObject*) {}

// ---- focus ----

void TVexFormBase::SetFocusControl(QWidget* control) {
    SetFocusVisible(control);
}

void TVexFormBase::PostSetFocus(QWidget* control) {
    if (!control)
        return;
    // The focus moves when the message is handled, after the current event, so an exit or click in
    // progress does not undo it.
    auto* message = new TVexMessageEvent(vmDeferredFocus);
    message->Object = control;
    PostVexMessage(this, message);
}

// ---- scale ----

void TVexFormBase::SetEscala(double escala) {
    // Written as a negation so that NaN is refused along with zero and negatives.
    if (!(escala > 0) || escala == Escala)
        return;
    TBusyCursor busy;
    // Fonts are scaled from their present size, hence the ratio to the former scale: going from 1
    // to 1.5 turns 10 points into 15, and then to 1.2 (ratio 0.8) turns 15 into 12.
    const double ratio = escala / Escala;
    Escala = escala;
    for (QObject* component : OwnedComponents(this)) {
        if (auto* grid = qobject_cast<TCustomDBGrid*>(component)) {
            QFont font = grid->font();
            font.setPointSize(qRound(font.pointSize() * ratio));
            grid->setFont(font);
        }
    }
    ScaleToolBars(ratio);
}

void TVexFormBase::ScaleToolBars(double ratio) {
    for (QObject* component : OwnedComponents(this)) {
        auto* bar = qobject_cast<QToolBar*>(component);
        if (!bar)
            continue;
        // Captions beside the icons when enlarged; icons alone otherwise, buttons sized
        // by their content.
        bar->setToolButtonStyle(ratio > 1 ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        // The minimum left by an earlier scaling would hold the bar at its old height, so it is
        // lifted before measuring. A hint of 28 then gives a minimum of 32.
        bar->setMinimumHeight(0);
        bar->adjustSize();
        bar->setMinimumHeight(bar->sizeHint().height() + 4);
    }
}

// ---- disabling other windows ----

void TVexFormBase::DisableRemembering(TForm* form, bool tambienPropias) {
    // Tested before the calls below, since DeshabilitarVentanas disables the form too and it would
    // then look as if it had been disabled beforehand. A form already disabled is not listed, so
    // it is not enabled by this window later.
    if (EnabledItself(form))
        VentanasDeshabilitadas << form;
    if (auto* formBase = qobject_cast<TVexFormBase*>(form))
        formBase->DeshabilitarVentanas(tambienPropias);
    form->setEnabled(false);
}

void TVexFormBase::DeshabilitarVentanas(bool tambienPropias) {
    // Each call starts a new list, so it must be paired with HabilitarVentanas before the next
    // call; otherwise windows already greyed are no longer remembered.
    VentanasDeshabilitadas.clear();
    if (EnabledItself(this)) {
        VentanasDeshabilitadas << this;
        setEnabled(false);
    }
    // Windows without a parent belong to no other window's children, so only the main form reaches
    // them; owned ones are reached through their owners when tambienPropias is set.
    if (this == Application()->MainForm()) {
        const QList<TForm*> forms = Screen()->Forms();
        for (TForm* form : forms)
            if (form != this && !form->parentWidget())
                DisableRemembering(form, tambienPropias);
    }
    if (tambienPropias)
        for (TForm* form : findChildren<TForm*>(Qt::FindDirectChildrenOnly))
            DisableRemembering(form, tambienPropias);
}

void TVexFormBase::HabilitarVentanas() {
    // Works on a copy with the member already emptied, so nested calls that come back to this
    // window find nothing left to do.
    const QList<QPointer<QObject>> remembered = VentanasDeshabilitadas;
    VentanasDeshabilitadas.clear();
    for (const QPointer<QObject>& entry : remembered) {
        auto* formBase = qobject_cast<TVexFormBase*>(entry.data());
        // This window is in its own list, and calling itself for that entry would be pointless, so
        // it is enabled directly. Other framework windows undo their own lists, which include
        // themselves if they were enabled. A window destroyed meanwhile is null and is skipped.
        if (formBase && formBase != this)
            formBase->HabilitarVentanas();
        else if (auto* form = qobject_cast<TForm*>(entry.data()))
            form->setEnabled(true);
    }
}

// ---- window classes ----

QString SCambioDescartado(const QString& ventana, const QString& motivo) {
    // Both texts go in with a single arg call, so a "%2" inside the window's title is not taken
    // for a placeholder.
    return QStringLiteral("Se ha descartado el cambio sin guardar de la ventana «%1»:\n%2")
        .arg(ventana, motivo);
}

ECambioDescartado::ECambioDescartado(const QString& ventana, const QString& motivo)
    : Exception(SCambioDescartado(ventana, motivo)), Ventana(ventana), Motivo(motivo) {}

QString SVentanaNoDisponible(const QString& className) {
    const QString ventana = className.startsWith(QLatin1Char('T')) ? className.mid(1) : className;
    return QStringLiteral("La ventana «%1» no está disponible en este programa.").arg(ventana);
}

void RegisterFormClass(const TFormClass& formClass) {
    // Registering a name again, in any case, replaces the earlier entry.
    FormClasses().insert(UpperCaseAscii(formClass.ClassName), formClass);
}

QStringList FormClassNames() {
    QStringList names;
    // The names come in the hash's order, which is not sorted; a caller that shows them must sort
    // them.
    for (const TFormClass& formClass : std::as_const(FormClasses()))
        names << formClass.ClassName;
    return names;
}

// The reference points into the registry, and a later registration may move or replace the entry,
// so it should be used at once or copied.
const TFormClass& FindFormClass(const QString& className) {
    const auto found = FormClasses().constFind(UpperCaseAscii(className));
    if (found == FormClasses().constEnd()) {
        // The user knows the window, not the class: the trace keeps the class name.
        Trace(tlError, QStringLiteral("Class \"%1\" not found").arg(className));
        throw EClassNotFound(SVentanaNoDisponible(className));
    }
    return *found;
}

// ---- opening a window from another ----

namespace {

// While its opener is greyed, activating the opener (a click on it) brings the window up:
// some window managers raise an opener over its transient window.
class RaisedWithOpener : public QObject {
public:
    // Being a child of the form, the filter dies with it, and Qt then drops it from the opener;
    // form_ therefore needs no check.
    RaisedWithOpener(TForm* form, TForm* opener) : QObject(form), form_(form) {
        opener->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && form_->isVisible() &&
            !static_cast<QWidget*>(watched)->isEnabled()) {
            form_->raise();
            form_->activateWindow();
        }
        // The event is only observed; the opener still receives it.
        return false;
    }

private:
    TForm* form_;
};

// A window that disables its opener is the only way back to it: the window system keeps it
// above the opener (a click on the greyed opener would hide it otherwise).
void KeepAboveOpener(TForm* form, TForm* owner) {
    new RaisedWithOpener(form, owner);
    QWindow* opener = owner->window()->windowHandle();
    if (!opener)
        return;
    // Asking for the id makes Qt create the native window; without it windowHandle() could be null
    // before the first show and the link would not be made.
    form->winId();
    if (QWindow* window = form->windowHandle())
        window->setTransientParent(opener);
}

TForm* OpenForm(TForm* owner, const TFormClass& clase, int id, const QString& code,
                bool disabling) {
    // A window opened from the main form gets no parent, so it is independent of it. The opener is
    // then remembered only when it is being disabled, because closing must enable it again.
    const bool byApplication = !owner || owner == Application()->MainForm();
    pendingCode = {clase.ClassName, code};
    // Clears a code nobody took, for instance when Create throws or builds a window that does not
    // run AfterConstruction.
    const auto forget = qScopeGuard([] { pendingCode = {}; });
    TForm* form = clase.Create(byApplication ? nullptr : owner);
    try {
        if (auto* formBase = qobject_cast<TVexFormBase*>(form)) {
            if (id != 0) {
                if (!disabling)
                    Trace(tlTrace, QStringLiteral("Set Id = %1").arg(id));
                formBase->SetId(id);
            }
            if (!code.isEmpty())
                formBase->SetCode(code);
            if (owner && (disabling || !byApplication))
                formBase->FormularioPadre = owner;
        }
        // The window is left unshown for the caller when the owner is modal, when a borderless
        // owner opens a bordered form, or when the form is an MDI child.
        const bool showIt =
            (!owner || (!owner->ShownModally() &&
                        (owner->BorderStyle() != bsNone || form->BorderStyle() == bsNone))) &&
            !form->IsMDIChild();
        if (showIt) {
            if (disabling && owner)
                KeepAboveOpener(form, owner);
            form->show();
            form->raise();
            form->activateWindow();
            if (disabling && owner) {
                owner->setEnabled(false);
                // A window owned by the opener would be greyed with it.
                form->setEnabled(true);
            }
        }
    } catch (...) {
        // If FormularioPadre was already set, the destructor's TellOpener also enables the opener
        // again, so a failure while showing does not leave it greyed.
        delete form;
        throw;
    }
    return form;
}

} // namespace

TForm* AbrirFormulario(TForm* owner, const TFormClass& clase, int id, const QString& code) {
    return OpenForm(owner, clase, id, code, false);
}

TForm* AbrirFormularioDeshabilitando(TForm* owner, const TFormClass& clase, int id,
                                     const QString& code) {
    return OpenForm(owner, clase, id, code, true);
}
