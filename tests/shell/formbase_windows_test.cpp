/*
 * Checks how windows end, open one another, and pass focus and scale on to their controls.
 * Aceptar, Cancelar and closing each settle the pending edit and the transaction, set a modal
 * result and schedule the window's deletion, which takes place only when FreePending delivers it.
 * A QPointer therefore tells a closed window from a freed one. The opening tests rely on the first
 * form created being the application's main form, because the owner decides whether a new window
 * gets a parent and an opener.
 */
#include "platform/forms/TPageControl.h"
#include "platform/forms/TScreen.h"
#include "platform/grids/TCustomDBGrid.h"
#include "tests/shell/formbase_fixture.h"
#include "tests/support/tracecapture.h"
#include "tests/support/widgets/modal.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QToolBar>
#include <QWindow>

namespace {

// A window whose command text is refused.
class TFormCodigoMalo : public TVexFormBase {
    Q_OBJECT

public:
    using TVexFormBase::TVexFormBase;
    // Raises when the code text is handed over, by which time the window already exists, so
    // AbrirFormulario has something to clean up.
    void SetCode(const QString&) override { throw Exception(QStringLiteral("Código no válido")); }
};

// Works in two passes: the plain one delivers queued calls, the second asks for deferred deletes
// by type, which Qt otherwise holds back until control returns to the event loop. In this order a
// deletion requested during the first pass is still carried out by the second.
void FreePending() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Leaves the dataset in edit state without posting, so that posting is up to the code under test.
void EditNota(TFormPrueba* form, const QString& nota) {
    form->cab->Edit();
    form->cab->FieldByName(QStringLiteral("NOTA"))->SetAsString(nota);
}

TEST_F(FormBaseTest, AcceptPostsCommitsAndCloses) {
    QPointer<TFormPrueba> form = CreateForm<TFormPrueba>(nullptr);
    form->show();
    EditNota(form, QStringLiteral("aceptada"));
    // The edit is still unposted here, so Aceptar has to post it before it commits.
    form->Aceptar();
    EXPECT_EQ(Elsewhere(QStringLiteral("select NOTA from FB_PRUEBA where ID = 1")),
              QStringLiteral("aceptada"));
    // The result is read before FreePending, because the form no longer exists afterwards.
    EXPECT_EQ(form->ModalResult(), mrOk);
    FreePending();
    EXPECT_TRUE(form.isNull());
}

TEST_F(FormBaseTest, CancelFirstDropsTheInsertThenRollsBackAndCloses) {
    QPointer<TFormPrueba> form = CreateForm<TFormPrueba>(nullptr);
    form->show();
    EditNota(form, QStringLiteral("sin confirmar"));
    // This change is posted but not committed, so only a rollback can undo it; the row appended
    // next is not even posted.
    form->cab->Post();
    form->cab->Append();
    form->cab->FieldByName(QStringLiteral("ID"))->SetAsInteger(30);
    // The first call only drops the half-entered row 30: the dataset returns to browsing, while
    // the transaction and the window stay.
    form->Cancelar();
    EXPECT_EQ(form->cab->State(), dsBrowse);
    EXPECT_TRUE(form->transaction->InTransaction());
    EXPECT_TRUE(form->isVisible());
    // With no insert pending, the second call rolls back, which also takes the posted note away,
    // and closes.
    form->Cancelar();
    EXPECT_FALSE(form->transaction->InTransaction());
    EXPECT_EQ(form->ModalResult(), mrCancel);
    FreePending();
    EXPECT_TRUE(form.isNull());
    EXPECT_NE(Elsewhere(QStringLiteral("select NOTA from FB_PRUEBA where ID = 1")),
              QStringLiteral("sin confirmar"));
}

TEST_F(FormBaseTest, AcceptOnAModalWindowEndsItsLoopWithOk) {
    auto* form = CreateForm<TFormPrueba>(nullptr);
    // The function runs inside the modal loop, and RunModal returns the result the loop ended
    // with.
    const TModalResult result = RunModal(form, [form] {
        EditNota(form, QStringLiteral("modal"));
        form->Aceptar();
    });
    EXPECT_EQ(result, mrOk); // Close would have made it mrCancel
    EXPECT_EQ(Elsewhere(QStringLiteral("select NOTA from FB_PRUEBA where ID = 1")),
              QStringLiteral("modal"));
}

TEST_F(FormBaseTest, HidingAModalWindowWithoutAResultCancelsIt) {
    auto* form = CreateForm<TFormPrueba>(nullptr);
    // No result was set before hiding, so the loop has to supply mrCancel itself instead of
    // waiting on for one.
    EXPECT_EQ(RunModal(form, [form] { form->hide(); }), mrCancel);
}

TEST_F(FormBaseTest, ClosingRollsBackAnUncommittedInsert) {
    QPointer<TFormPrueba> form = CreateForm<TFormPrueba>(nullptr);
    form->show();
    form->cab->Append();
    form->cab->FieldByName(QStringLiteral("ID"))->SetAsInteger(40);
    // Both fields are filled so that the row could be posted; its absence below then comes from
    // the closing and not from a refused post.
    form->cab->FieldByName(QStringLiteral("NOMBRE"))->SetAsString(QStringLiteral("Nuevo"));
    form->close();
    EXPECT_FALSE(form->transaction->InTransaction());
    EXPECT_EQ(Elsewhere(QStringLiteral("select count(*) from FB_PRUEBA where ID = 40")),
              QStringLiteral("0"));
    FreePending();
    EXPECT_TRUE(form.isNull());
}

TEST_F(FormBaseTest, AFailingPostKeepsTheWindowOpenWithItsEdit) {
    QPointer<TFormPrueba> form = CreateForm<TFormPrueba>(nullptr);
    form->show();
    form->cab->Edit();
    // NOMBRE may not be empty, so the post attempted on closing is refused. The error ends up
    // among the caught ones and the window stays open with its edit.
    form->cab->FieldByName(QStringLiteral("NOMBRE"))->Clear();
    form->close();
    // Delivered before the check, so that a deletion wrongly scheduled by the failed close would
    // show.
    FreePending();
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->cab->State(), dsEdit);
    EXPECT_EQ(caught.Errors().size(), 1);
    // Without this the refused edit would still be pending when the test ends.
    form->cab->Cancel();
}

TEST_F(FormBaseTest, WithoutAutoCommitTheTransactionIsLeftAlone) {
    QPointer<TFormPrueba> form = CreateForm<TFormPrueba>(nullptr);
    form->AutoCommit = false;
    form->show();
    EXPECT_TRUE(form->transaction->InTransaction());
    form->Cancelar();
    EXPECT_TRUE(form->transaction->InTransaction());
    // Cancelar has closed the window, but no pending deletion has been delivered, so it can be
    // shown again to try Aceptar on the same transaction.
    form->show();
    form->Aceptar();
    EXPECT_TRUE(form->transaction->InTransaction());
    // With AutoCommit off neither way out ends the transaction, so the test does it.
    form->transaction->Rollback();
}

TEST_F(FormBaseTest, OpeningFromAnotherWindow) {
    RegisterFormClass<TFormPrueba>();
    RegisterFormClass<TFormCodigoMalo>();
    const TFormClass& prueba = FindFormClass(QStringLiteral("TFormPrueba"));
    auto* main = CreateForm<TFormVacio>(nullptr);
    main->show();
    ASSERT_EQ(Application()->MainForm(), main);

    // Owner the main window: the application's window, no opener.
    TraceCapture trace;
    QPointer<TForm> top = AbrirFormulario(main, prueba, 7, QStringLiteral("A=1"));
    auto* topBase = qobject_cast<TFormPrueba*>(top.data());
    EXPECT_EQ(top->parentWidget(), nullptr);
    EXPECT_TRUE(topBase->FormularioPadre.isNull());
    EXPECT_TRUE(top->isVisible());
    EXPECT_EQ(topBase->Id(), 7);
    EXPECT_EQ(topBase->ParesCodigo.Values(QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("Set Id = 7")));
    // The window opened from main has no opener, so closing it must not enable main. Main is
    // disabled by hand to make a wrong enabling visible.
    main->setEnabled(false);
    top->close();
    EXPECT_FALSE(main->isEnabled());
    main->setEnabled(true);

    // Owner a framework window: its child, with it as opener.
    auto* owner = CreateForm<TFormPrueba>(nullptr);
    owner->show();
    // Unlike the window above, this one gets a parent widget, yet it must remain a window of its
    // own and not be embedded in its owner.
    auto* child = qobject_cast<TFormPrueba*>(AbrirFormulario(owner, prueba, 0, QString()));
    EXPECT_EQ(child->parentWidget(), owner);
    EXPECT_TRUE(child->isWindow());
    EXPECT_EQ(child->FormularioPadre.data(), owner);
    EXPECT_TRUE(child->isVisible());

    // Owner shown modally: made, not shown.
    QPointer<TForm> fromModal;
    RunModal(owner, [&] {
        fromModal = AbrirFormulario(owner, prueba, 0, QString());
        EXPECT_FALSE(fromModal->isVisible());
        // Ends the modal loop; without a result the owner would stay open and RunModal would not
        // return.
        owner->SetModalResult(mrOk);
    });

    // A set-up step that raises leaves no window.
    FreePending();
    // The windows closed above are freed first, since their later removal would otherwise alter
    // the count being compared.
    const int before = Screen()->FormCount();
    EXPECT_THROW(AbrirFormulario(main, FindFormClass(QStringLiteral("TFormCodigoMalo")), 0,
                                 QStringLiteral("X=1")),
                 Exception);
    FreePending();
    EXPECT_EQ(Screen()->FormCount(), before);
}

TEST_F(FormBaseTest, OpeningDisablingTheOpener) {
    RegisterFormClass<TFormVacio>();
    const TFormClass& vacio = FindFormClass(QStringLiteral("TFormVacio"));
    auto* main = CreateForm<TFormVacio>(nullptr);
    main->show();
    auto* opener = CreateForm<TFormPrueba>(nullptr);
    opener->show();

    QPointer<TForm> window = AbrirFormularioDeshabilitando(opener, vacio, 0, QString());
    EXPECT_FALSE(opener->isEnabled());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->isVisible());
    // The window system keeps it above its opener, which it does not let close meanwhile.
    ASSERT_TRUE(window->windowHandle());
    EXPECT_EQ(window->windowHandle()->transientParent(), opener->windowHandle());
    EXPECT_FALSE(opener->close());
    EXPECT_TRUE(opener->isVisible());
    EXPECT_TRUE(window);
    // Hiding the opener as well shows that closing its window both enables it and brings it back
    // on screen.
    opener->hide();
    window->close();
    EXPECT_TRUE(opener->isEnabled());
    EXPECT_TRUE(opener->isVisible());
    EXPECT_EQ(opener->hijoCerradoCalls, 1);

    // Freed without closing: the opener is given back all the same.
    window = AbrirFormularioDeshabilitando(opener, vacio, 0, QString());
    EXPECT_FALSE(opener->isEnabled());
    // Deletion skips the closing path, yet the opener must be enabled and told once more, so its
    // counter goes from 1 to 2.
    delete window.data();
    EXPECT_TRUE(opener->isEnabled());
    EXPECT_EQ(opener->hijoCerradoCalls, 2);

    // Freeing the opener frees its window, which leaves the opener alone.
    window = AbrirFormularioDeshabilitando(opener, vacio, 0, QString());
    delete opener;
    EXPECT_TRUE(window.isNull());
}

TEST_F(FormBaseTest, DisablingWindowsFromTheMainWindow) {
    auto* main = CreateForm<TFormVacio>(nullptr);
    auto* first = CreateForm<TFormVacio>(nullptr);
    auto* second = CreateForm<TFormVacio>(nullptr);
    // Owned by main, unlike the others, to show that ownership does not exempt a window.
    auto* owned = CreateForm<TFormVacio>(main);
    auto* disabled = CreateForm<TFormVacio>(nullptr);
    ASSERT_EQ(Application()->MainForm(), main);
    // Disabled beforehand and not by main, so HabilitarVentanas has to leave it as it was: only
    // windows that DeshabilitarVentanas itself disabled are given back.
    disabled->setEnabled(false);

    // Called with true, main itself ends up disabled along with the rest.
    main->DeshabilitarVentanas(true);
    for (TForm* form : QList<TForm*>{main, first, second, owned, disabled})
        EXPECT_FALSE(form->isEnabled()) << form->objectName().toStdString();
    main->HabilitarVentanas();
    for (TForm* form : QList<TForm*>{main, first, second, owned})
        EXPECT_TRUE(form->isEnabled()) << form->objectName().toStdString();
    EXPECT_FALSE(disabled->isEnabled());
}

TEST_F(FormBaseTest, DeferredFocusShowsThePageOfTheControl) {
    auto* form = CreateForm<TFormVacio>(nullptr);
    auto* pages = new TPageControl(form);
    pages->setGeometry(0, 0, 300, 200);
    auto* general = new TTabSheet(pages);
    auto* first = new QLineEdit(general);
    auto* detail = new TTabSheet(pages);
    auto* target = new QLineEdit(QStringLiteral("destino"), detail);
    auto* gone = new QLineEdit(QStringLiteral("borrado"), detail);
    gone->move(0, 40);
    pages->setCurrentIndex(0);
    // A control can hold the focus only in an active window, so the test stops here if activation
    // fails.
    ASSERT_TRUE(ShowActive(form));
    first->setFocus();

    form->PostSetFocus(gone);
    // The control is gone before the queued request is delivered. The request must then be
    // dropped, without touching the dead pointer and without turning to the page the control was
    // on.
    delete gone;
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(pages->currentIndex(), 0);

    // The target lies on the second page, which is not showing. Nothing changes until the event is
    // delivered; then the page is turned first, since a hidden control cannot show the focus, and
    // the text is selected.
    form->PostSetFocus(target);
    EXPECT_EQ(pages->currentIndex(), 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(target->hasFocus());
    EXPECT_EQ(target->selectedText(), QStringLiteral("destino"));
}

TEST_F(FormBaseTest, ScaleResizesGridFontsAndToolBarCaptions) {
    auto* form = CreateForm<TFormVacio>(nullptr);
    auto* grid = new TCustomDBGrid(form);
    QFont font = grid->font();
    font.setPointSize(10);
    grid->setFont(font);
    auto* bar = new QToolBar(form);
    bar->addAction(QStringLiteral("Guardar"));
    const Qt::ToolButtonStyle initial = bar->toolButtonStyle();

    // Zero and negative factors count as 1.0, and asking for the scale already in force changes
    // nothing, not even the tool bar's style.
    for (double same : {0.0, -1.0, 1.0}) {
        form->SetEscala(same);
        EXPECT_EQ(form->Escala, 1.0);
        EXPECT_EQ(grid->font().pointSize(), 10);
        EXPECT_EQ(bar->toolButtonStyle(), initial);
    }
    // The base size 10 times 1.5 gives 15.
    form->SetEscala(1.5);
    EXPECT_EQ(grid->font().pointSize(), 15);
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The size is worked out from the original 10 and not from the current 15, so repeated scaling
    // does not drift.
    form->SetEscala(1.0);
    EXPECT_EQ(grid->font().pointSize(), 10);
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // No override cursor may be left on the application once scaling is done.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

#include "formbase_windows_test.moc"
