/*
 * Builds the setting in which the window tests run and the helpers they share. SetUp puts the
 * in-process provider's address in the access row, then makes the application and company modules,
 * and last the catcher of messages; TearDown frees the windows before it looks for errors left
 * uncaught. The window helpers follow one path: create, attach the modules, finish, show, hide the
 * list, settle. The message box helpers return a watch that has to exist before the call that
 * opens the box, as that call blocks until it is answered.
 */
#include "tests/kuzwindows/fixture.h"

#include "tests/support/shell/cablindet.h"

#include "base/variants.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexibdataset.h"
#include "shell/unitdlgmsg.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <memory>

void KuzWindowTest::SetUp() {
    // Started first, because the address written to the access row comes from the running
    // provider.
    provider_.Start();
    Sql(QStringLiteral("update KUZ_DATOS_ACCESO set URL_BASE = '%1/' where CODIGO = 'DEMO';")
            .arg(provider_.BaseUrl()));
    CrearPrincipal();
    dm_ = Modulo();
    ASSERT_NE(dm_, nullptr);
    shown_ = std::make_unique<CaughtErrors>();
}

void KuzWindowTest::TearDown() {
    FreeForms();
    // Carries out deletions that closing windows left pending, so that errors raised by them are
    // counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(caught_.Errors().isEmpty()) << caught_.Errors().join('\n').toStdString();
    // Still null when SetUp stopped at its assertion on the module.
    if (shown_) {
        EXPECT_TRUE(shown_->Errors().isEmpty()) << shown_->Errors().join('\n').toStdString();
    }
    shown_.reset();
}

void KuzWindowTest::Importar(int first) {
    // The sequence adds one before it hands out a number, so it restarts one lower: with first =
    // 125 it restarts at 124 and the first document gets 125.
    Sql(QStringLiteral("alter sequence GEN_KUZ_FACTURA_CAB restart with %1;").arg(first - 1));
    ExecuteProcedure(dm_->IBTrProdRW, QStringLiteral("KUZ_ACT_DOCUMENTOS"),
                     QVariantList{Null(), Null(), QStringLiteral("S")}, true);
}

TFormKuz* KuzWindowTest::Abrir() {
    // Made without a parent. A test may delete it sooner; otherwise it stays until TearDown.
    auto* form = new TFormKuz(nullptr);
    form->DataModule = dm_;
    form->DMPrincipal = principal_;
    FinishFormCreation(form);
    EXPECT_TRUE(ShowActive(form));
    QCoreApplication::sendPostedEvents(form);
    form->SetListaVisible(false);
    Settle(form);
    return form;
}

void KuzWindowTest::Ir(TFormKuz* form, const QString& nroDoc) {
    // A failed assertion leaves this helper but not the calling test, which goes on with the
    // header where it was.
    ASSERT_TRUE(form->Cab->Locate(QStringLiteral("NRO_DOC"), nroDoc, {})) << nroDoc.toStdString();
    Settle(form);
}

void KuzWindowTest::Settle(TFormCabLinDet* form) {
    SettleLevels(form);
}

TFormResultado* KuzWindowTest::AbrirResultados(const QString& code) {
    auto* form = new TFormResultado(nullptr);
    form->DataModule = dm_;
    form->DMPrincipal = principal_;
    FinishFormCreation(form);
    // The code is set once creation is finished and before the window is shown.
    form->SetCode(code);
    EXPECT_TRUE(ShowActive(form));
    QCoreApplication::sendPostedEvents(form);
    form->SetListaVisible(false);
    Settle(form);
    return form;
}

TFormResultado* KuzWindowTest::Resultados() {
    return ShownWindow<TFormResultado>();
}

ModalWatch KuzWindowTest::Answer(bool yes, QString& asked) {
    return WhenModal<TDlgMsg>([yes, &asked](TDlgMsg* box) {
        // The text is taken before the click, which ends the box. asked is held by reference and
        // must outlive the watch.
        asked = box->LblMsg->text();
        QTest::mouseClick(yes ? box->BtnAceptar : box->BtnCancelar, Qt::LeftButton);
    });
}

QString KuzWindowTest::Cab(const QString& nroDoc, const QString& column) const {
    return Scalar(
        QStringLiteral("select %1 from KUZ_FACTURA_CAB where NRO_DOC = '%2'").arg(column, nroDoc));
}

int KuzWindowTest::Posts() const {
    int posts = 0;
    // Counts by prefix, so a path that continues after /Issue, or a query, counts as well.
    for (const HttpRequest& request : provider_.Requests())
        posts += request.Target.startsWith("/Issue") ? 1 : 0;
    return posts;
}

ModalWatch KuzWindowTest::AnswerEach(QList<bool> answers, QStringList& asked) {
    auto* poll = new QTimer(qApp);
    // Guarded pointers turn null when a box is destroyed, so a new box that happens to get the
    // same address is not taken for one already answered.
    auto answered = std::make_shared<QList<QPointer<TDlgMsg>>>();
    QObject::connect(poll, &QTimer::timeout, poll, [answers, answered, &asked]() mutable {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<TDlgMsg*>(widget);
            // Passes over boxes that are not ready or already have a result, and ones answered
            // before that are still on screen.
            if (!box || !box->isVisible() || !box->ShownModally() || box->ModalResult() != mrNone ||
                answered->contains(box) || !WaitActive(box))
                continue;
            // Noted before the click, since the click may run an event loop in which this timer
            // fires again.
            answered->append(box);
            asked << box->LblMsg->text();
            // With answers {true} and two boxes, the first gets Si and the second No.
            const bool yes = answers.isEmpty() ? false : answers.takeFirst();
            QTest::mouseClick(yes ? box->BtnAceptar : box->BtnCancelar, Qt::LeftButton);
            // One box per tick: after the click the list of widgets may be out of date.
            return;
        }
    });
    poll->start(10);
    return ModalWatch(poll);
}

void KuzWindowTest::Confirmar(const QString& nroDoc) {
    ExecuteProcedure(dm_->IBTrProdRW, QStringLiteral("KUZ_FACTURA_CONF"), nroDoc, true);
}

void KuzWindowTest::XmlProcedure(const QString& body) {
    // The body has semicolons of its own, so the terminator is changed to ^ while the procedure is
    // sent; the body must therefore contain no ^. Each SUSPEND in it gives one row of S_TEXTO.
    db_.Isql(QStringLiteral("SET TERM ^ ;\n"
                            "ALTER PROCEDURE KUZ_XML_GEN_FICHERO_DOC (P_NRO_DOC VARCHAR(20), "
                            "P_VERSION VARCHAR(10), P_CORREO_E_DEST VARCHAR(100))\n"
                            "RETURNS (S_TEXTO VARCHAR(6100)) AS BEGIN ") +
             body + QStringLiteral(" END^\nSET TERM ; ^\ncommit;"));
}
