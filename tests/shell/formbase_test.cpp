/*
 * Builds real forms against the fixture's database and checks what creation, titles, code text and
 * focus handling leave behind. Creation has two halves: opening the datasets and computing the
 * title happen at once, while the after-creation step waits until ProcessEvents runs. Tests that
 * need properties set before the opening make the form with new and call FinishFormCreation; the
 * others use CreateForm. NextPrueba presets the next TFormPrueba, so it comes before the creation.
 */
#include "base/trace.h"
#include "fbaccess/IB.h"
#include "platform/forms/TScreen.h"
#include "tests/shell/formbase_fixture.h"
#include "tests/support/tracecapture.h"

#include <QApplication>
#include <QPointer>

namespace {

bool OnScreen(const QString& name) {
    for (const TForm* form : Screen()->Forms())
        if (form->objectName() == name)
            return true;
    return false;
}

TEST_F(FormBaseTest, CreationOpensTitlesAndRunsTheAfterCreationStepOnce) {
    struct Case {
        const char* name;
        bool abrirDatasets;
        bool veto;
        bool connected;
        bool opened;
        bool started;
    };
    // The title follows AbrirDatasets, not the opening itself: the vetoed and the unconnected case
    // still get "Prueba", while "not opening" leaves the caption empty. A veto comes after the
    // transaction has started, hence started true with opened false.
    const Case cases[] = {
        {"normal", true, false, true, true, true},
        {"vetoed", true, true, true, false, true},
        {"not opening", false, false, true, false, false},
        {"not connected", true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.connected)
            database->Close();
        TraceCapture trace;
        auto* form = new TFormPrueba;
        form->AbrirDatasets = c.abrirDatasets;
        form->SetTitulo(QStringLiteral("Prueba"));
        if (c.veto)
            form->OnAbrirDatasets = [](QObject*, bool& continuar) { continuar = false; };
        // Title, flag and veto handler must be set before this call, which acts on them.
        FinishFormCreation(form);
        EXPECT_EQ(form->cab->Active(), c.opened);
        EXPECT_EQ(form->transaction->InTransaction(), c.started);
        EXPECT_EQ(form->Caption(), c.abrirDatasets ? QStringLiteral("Prueba") : QString());
        EXPECT_EQ(trace.Text().contains(QStringLiteral("DefaultDatabase: BaseDatos")),
                  c.abrirDatasets);
        EXPECT_EQ(form->despuesDeCrearCalls, 0);
        EXPECT_FALSE(form->Creado);
        // The after-creation step is queued, not called directly, so the counter and Creado change
        // only here.
        ProcessEvents();
        EXPECT_EQ(form->despuesDeCrearCalls, 1);
        EXPECT_TRUE(form->Creado);
        delete form;
        if (!c.connected)
            database->Open();
    }
}

TEST_F(FormBaseTest, AFailingSelectRaisesAndLeavesNoWindow) {
    NextPrueba().select = QStringLiteral("select * from NO_EXISTE");
    const int before = Screen()->FormCount();
    EXPECT_THROW(CreateForm<TFormPrueba>(nullptr), EIBInterBaseError);
    EXPECT_EQ(Screen()->FormCount(), before);
    // Runs whatever the abandoned window may still have queued; it must neither change the count
    // nor report an error.
    ProcessEvents();
    EXPECT_EQ(Screen()->FormCount(), before);
    EXPECT_TRUE(caught.Errors().isEmpty());
}

TEST_F(FormBaseTest, ClassesAreFoundByNameAndInstancesNumbered) {
    RegisterShellForms();
    RegisterFormClass<TFormPrueba>();
    try {
        FindFormClass(QStringLiteral("TNoExiste"));
        ADD_FAILURE();
    } catch (const EClassNotFound& e) {
        // The message drops the leading T of the class name, so TNoExiste reads as NoExiste.
        EXPECT_EQ(e.Message(),
                  QStringLiteral("La ventana «NoExiste» no está disponible en este programa."));
    }
    const TFormClass& clase = FindFormClass(QStringLiteral("TFormPrueba"));
    QPointer<TForm> first = clase.Create(nullptr);
    TForm* second = clase.Create(nullptr);
    TForm* third = clase.Create(nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("FormPrueba"));
    EXPECT_EQ(second->objectName(), QStringLiteral("FormPrueba_1"));
    EXPECT_EQ(third->objectName(), QStringLiteral("FormPrueba_2"));
    EXPECT_EQ(Application()->MainForm(), first.data());
    first->show();
    first->Close();
    ProcessEvents();
    // Closing only schedules the deletion, and Qt holds deferred deletes back until control
    // returns to the event loop, so they are sent by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // The freed name is given out again, although the instances numbered 1 and 2 still exist.
    EXPECT_EQ(clase.Create(nullptr)->objectName(), QStringLiteral("FormPrueba"));
    EXPECT_TRUE(OnScreen(QStringLiteral("FormPrueba_2")));
}

TEST_F(FormBaseTest, CodeIsSplitIntoPairsOnlyWhenItChanges) {
    auto* form = CreateForm<TFormPrueba>(nullptr);
    // The quotes keep the semicolon inside B's value and are then dropped, giving three entries:
    // A=1, B=x;y and a bare C.
    form->SetCode(QStringLiteral("A=1;B='x;y';C"));
    EXPECT_EQ(form->ParesCodigo.Count(), 3);
    EXPECT_EQ(form->ParesCodigo.Values(QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(form->ParesCodigo.Values(QStringLiteral("B")), QStringLiteral("x;y"));
    EXPECT_EQ(form->ParesCodigo.Strings(2), QStringLiteral("C"));
    EXPECT_EQ(form->Code(), QStringLiteral("A=1;B='x;y';C"));
    EXPECT_EQ(form->parseCodeCalls, 1);
    // The same text again must not be split a second time, so the counter stays at 1.
    form->SetCode(QStringLiteral("A=1;B='x;y';C"));
    EXPECT_EQ(form->parseCodeCalls, 1);
    EXPECT_TRUE(SetPropValue(form, QStringLiteral("Code"), QStringLiteral("D=4")));
    EXPECT_EQ(form->ParesCodigo.Count(), 1);
    EXPECT_EQ(form->parseCodeCalls, 2);
}

TEST_F(FormBaseTest, Titles) {
    TStringList variables;
    variables.SetValues(QStringLiteral("EmpresaNombre"), QStringLiteral("Kuz S.A.S."));

    // A template over the header and the company variables.
    auto* templated = new TFormPrueba;
    templated->Variables = &variables;
    // NOMBRE comes from the header's first record and EmpresaNombre from Variables.
    templated->SetTitulo(QStringLiteral("{NOMBRE} ({EmpresaNombre})"));
    FinishFormCreation(templated);
    EXPECT_EQ(templated->Caption(), QStringLiteral("Primero (Kuz S.A.S.)"));

    // Without a header or a template the caption is emptied, also one set by code.
    auto* plain = CreateForm<TFormVacio>(nullptr);
    plain->SetCaption(QStringLiteral("Puesto por código"));
    plain->PonerTitulo();
    EXPECT_EQ(plain->Caption(), QString());

    // The handler replaces the computation.
    auto* handled = new TFormPrueba;
    handled->OnPonerTitulo = [](QObject* sender) {
        static_cast<TForm*>(sender)->SetCaption(QStringLiteral("Propio"));
    };
    FinishFormCreation(handled);
    EXPECT_EQ(handled->Caption(), QStringLiteral("Propio"));

    // The record's description is the caption, shown as it is; it stays with the first
    // record.
    auto* described = CreateForm<TFormPrueba>(nullptr);
    EXPECT_EQ(described->Caption(), QStringLiteral("Prueba - 1-Primero"));
    // Skipping one row puts the header on record 2, whose own braces must come out as text and not
    // be expanded as placeholders.
    NextPrueba().skipRows = 1;
    auto* braces = CreateForm<TFormPrueba>(nullptr);
    EXPECT_EQ(braces->Caption(), QStringLiteral("Prueba - 2-Llaves {A}{1}"));
    // Back on record 1, a recomputed title still describes record 2, the one the window was opened
    // with.
    braces->cab->First();
    braces->PonerTitulo();
    EXPECT_EQ(braces->Caption(), QStringLiteral("Prueba - 2-Llaves {A}{1}"));
    const QString name = braces->objectName();
    ProcessEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(OnScreen(name));
    EXPECT_TRUE(caught.Errors().isEmpty());
}

TEST_F(FormBaseTest, DataControlsWithoutAnExitHandlerGetTheWindows) {
    auto* form = CreateForm<TFormPrueba>(nullptr);
    ASSERT_TRUE(ShowActive(form));
    // Focus goes edit, ownExit, edit, so each control is left once: the first leave reaches the
    // window's handler, the second only the control's own.
    form->edit->setFocus();
    form->ownExit->setFocus();
    form->edit->setFocus();
    EXPECT_EQ(form->dbControlOnExitCalls, 1);
    EXPECT_EQ(*form->ownExitCalls, 1);
    EXPECT_EQ(form->GetDataSourceActivo(), form->source);
    EXPECT_EQ(form->GetDataSetActivo(), form->cab);
}

TEST_F(FormBaseTest, ANewTransactionIsGivenToTheDatasetsOfTheOldOne) {
    auto* form = new TFormPrueba;
    // With the datasets left closed no transaction is started, so the exchange happens while the
    // old one is idle.
    form->AbrirDatasets = false;
    FinishFormCreation(form);
    auto* other = new TIBTransaction(form);
    other->SetDefaultDatabase(database.get());
    EXPECT_TRUE(SetPropValue(form, QStringLiteral("IBTransaction"), QVariant::fromValue(other)));
    EXPECT_EQ(form->IBTransaction(), other);
    EXPECT_EQ(form->cab->Transaction(), other);
}

} // namespace
