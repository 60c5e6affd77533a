/*
 * Checks what a framework window gets while it is created: whether it may do without a company
 * module, where it opens, which storage node it uses, whether the registration procedure runs, and
 * how its database components are bound. Windows come from CreateForm, and a test that needs a
 * module puts it in NextModule() first, because the window's constructor reads it there. The
 * opening test shows that the first window becomes the main form and needs no module. Later tests
 * drive the finished window through SetDataModule, focus changes and posted messages.
 */
#include "controls/vexdbedit.h"
#include "controls/vexdbtreeview.h"
#include "shell/unitprotocolizar.h"
#include "tests/frameworkform/fixture.h"
#include "tests/support/shell/startup.h"

#include <QGuiApplication>
#include <QScreen>

namespace formtest {

// The two start-up dialogs may exist without a company module; the check goes by name.
class TDlgMsg : public TFormBase {
    Q_OBJECT

public:
    using TFormBase::TFormBase;
};

class TDlgAbrirBD : public TFormBase {
    Q_OBJECT

public:
    using TFormBase::TFormBase;
};

} // namespace formtest

namespace {

const QString kSinModulo =
    QStringLiteral("TFormBase.FormCreate error interno: No se ha asignado el DataModule.");

// Turns the outcome of a call into text, so that success and failure are compared in the same way.
// Only Exception is caught; an error of another type goes on to the test framework.
QString ErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

QRect WorkArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

TEST_F(FrameworkFormTest, OnlyTheStartUpDialogsGoWithoutModuleOnceAMainWindowExists) {
    TFormFB* main = CreateForm<TFormFB>(nullptr);
    EXPECT_EQ(Application()->MainForm(), main);
    const int before = Screen()->FormCount();
    // The same call worked above, when no main form existed. The count taken before it shows that
    // the refused window does not stay listed in the screen.
    EXPECT_EQ(ErrorOf([] { CreateForm<TFormFB>(nullptr); }), kSinModulo);
    EXPECT_EQ(Screen()->FormCount(), before);
    EXPECT_EQ(ErrorOf([] { CreateForm<formtest::TDlgMsg>(nullptr); }), "<no error>");
    EXPECT_EQ(ErrorOf([] { CreateForm<formtest::TDlgAbrirBD>(nullptr); }), "<no error>");
}

TEST_F(FrameworkFormTest, AWindowOpensCentredInTheWorkArea) {
    TFormFB* form = CreateForm<TFormFB>(nullptr);
    EXPECT_EQ(form->Width(), 400);
    EXPECT_EQ(form->Height(), 300);
    // The free space is halved: a work area 1080 high gives (1080 - 300) * 0.5 = 390.
    EXPECT_EQ(form->Top(), qRound((WorkArea().height() - 300) * 0.5));
    EXPECT_EQ(form->Left(), qRound((WorkArea().width() - 400) * 0.5));
}

TEST_F(FrameworkFormTest, TheStorageNamesTheOptionsFileAndTheWindowOrIsInactive) {
    {
        TFormFB* form = CreateForm<TFormFB>(nullptr);
        EXPECT_FALSE(form->XMLPropStorage->Active);
        // This window has to go before the next one is made, as a second window without a module
        // is refused while a main form exists.
        delete form;
    }
    TestStartUp start;
    TFormFB* form = CreateForm<TFormFB>(nullptr);
    EXPECT_TRUE(form->XMLPropStorage->Active);
    EXPECT_EQ(form->XMLPropStorage->FileName, start.IniFileName());
    EXPECT_EQ(form->XMLPropStorage->RootNodePath, QStringLiteral("FormFB"));
}

TEST_F(FrameworkFormTest, RegistrationRunsOnlyWithTheDeveloperSwitch) {
    TestStartUp start;
    QList<QPair<QObject*, QObject*>> calls;
    // The previous procedure is kept and put back at the end, since this one refers to the local
    // list of calls.
    const TProtocolizarProc previous = SetProtocolizarProc(
        [&calls](TDM* module, QObject* window) { calls << qMakePair<QObject*>(module, window); });
    TDM module;
    NextModule() = &module;
    delete CreateForm<TFormFB>(nullptr);
    EXPECT_TRUE(calls.isEmpty());
    // The switch is read at each creation: the window made before this line left no call, and the
    // next one leaves exactly one.
    start.App()->PrgOpt()->Debug->ProtocolarComponentes = true;
    TFormFB* form = CreateForm<TFormFB>(nullptr);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].first, &module);
    EXPECT_EQ(calls[0].second, form);
    delete form;
    SetProtocolizarProc(previous);
}

TEST_F(FrameworkFormTest, BindingTakesOnlyACompanyModuleAndRepointsTheWindowsComponents) {
    TFormFB* form = CreateForm<TFormFB>(nullptr);
    QObject plain;
    // An object of another class and a null pointer are refused with the same message.
    EXPECT_EQ(ErrorOf([&] { form->SetDataModule(&plain); }),
              "TFormBase.SetDataModule error interno: El DataModule no es de tipo TDM (o es "
              "nulo).");
    EXPECT_EQ(ErrorOf([&] { form->SetDataModule(nullptr); }),
              "TFormBase.SetDataModule error interno: El DataModule no es de tipo TDM (o es "
              "nulo).");

    std::unique_ptr<TDM> module = ConnectedModule();
    // The statement runs on the window's own transaction and the dataset below on a different one.
    // Binding therefore gives the statement the module's database and leaves the dataset on the
    // second connection.
    auto* statement = new TIBSQL(form);
    statement->SetTransaction(form->IBT);
    TIBTransaction otherTransaction;
    otherTransaction.SetDefaultDatabase(other.get());
    auto* elsewhere = new TIBDataSet(form);
    elsewhere->SetDatabase(other.get());
    elsewhere->SetTransaction(&otherTransaction);
    form->SetDataModule(module.get());
    EXPECT_EQ(form->GetDM(), module.get());
    EXPECT_EQ(form->IBT->DefaultDatabase(), module->IBDBProd);
    EXPECT_EQ(form->cab->Database(), module->IBDBProd);
    EXPECT_EQ(statement->Database(), module->IBDBProd);
    EXPECT_EQ(elsewhere->Database(), other.get());
    EXPECT_EQ(form->Variables, module->Variables);
    // The window owns this dataset and outlives the test body, so the dataset is freed here,
    // before the local transaction it uses is destroyed.
    delete elsewhere;
}

TEST_F(FrameworkFormTest, TheEditingSourceIsNoneForGridsAndTreeViews) {
    TFormFB* form = CreateForm<TFormFB>(nullptr);
    auto* dbEdit = new TVexDBEdit(form);
    dbEdit->SetDataSource(form->cabSource);
    dbEdit->setGeometry(220, 10, 100, 24);
    auto* tree = new TVexDBTreeView(form);
    tree->setGeometry(300, 44, 90, 90);
    // Focus moves only in an active window, so this comes before the setFocus calls.
    ASSERT_TRUE(ShowActive(form));
    dbEdit->setFocus();
    EXPECT_EQ(form->GetDataSourceEdicion(), form->cabSource);
    form->grid->setFocus();
    EXPECT_EQ(form->GetDataSourceEdicion(), nullptr);
    tree->setFocus();
    EXPECT_EQ(form->GetDataSourceEdicion(), nullptr);
    form->edit->setFocus();
    EXPECT_EQ(form->GetDataSourceEdicion(), nullptr);
}

TEST_F(FrameworkFormTest, NoticesAndRestoredStateReachTheirHooks) {
    TFormFB* form = CreateForm<TFormFB>(nullptr);
    // The code arrives as a quint8, so of 0x1234 only the low byte 0x34 reaches the hook.
    PostVexMessage(form, new TVexMessageEvent(vmNotify, 0x1234, 77));
    ProcessEvents();
    ASSERT_EQ(form->notices.size(), 1);
    EXPECT_EQ(form->notices[0].first, 0x34);
    EXPECT_EQ(form->notices[0].second, 77);
    EXPECT_TRUE(form->Creado);
    EXPECT_EQ(form->despuesDeRestaurar, 0);

    TDMPrincipal principal;
    form->SetDMPrincipal(&principal);
    // Giving the same application module a second time must not run the hook again: the count
    // below stays at 1.
    form->SetDMPrincipal(&principal);
    ProcessEvents();
    EXPECT_EQ(form->despuesDeRestaurar, 1);

    // A window made while the main one has the application module gets it and runs the
    // hook after its creation.
    TFormFB* main = form;
    TDM module;
    // A main window exists by now, so the second window needs a company module to be created at
    // all.
    NextModule() = &module;
    TFormFB* second = CreateForm<TFormFB>(nullptr);
    EXPECT_EQ(second->DMPrincipal, main->DMPrincipal);
    ProcessEvents();
    EXPECT_EQ(second->despuesDeRestaurar, 1);
}

} // namespace

#include "formcreate_test.moc"
