/*
 * Presses the send action of the invoice window against a test provider and checks what is posted,
 * what the header records and which exchange the results window shows. AbrirConfirmado prepares
 * document 1 and leaves the window on it; Enviar answers the questions in order and returns the
 * error raised. The refusals run from a table, each entry breaking one condition once the window
 * is open. The other tests follow a send through success, failure, a lost answer, a row changed
 * elsewhere or still being edited, and new access data.
 */
#include "data/vexibdataset.h"
#include "einvoice/unitformdatosacceso.h"
#include "tests/kuzwindows/fixture.h"

#include <QTest>

namespace {

// Compared whole with the question asked, so the line break must match as well.
const QString kTestQuestion =
    QStringLiteral("¡Envío de PRUEBA!\r\n¿Enviar datos al servidor de pruebas?");
const QString kStop = QStringLiteral(
    "El último envío del documento no tuvo respuesta del proveedor. Compruebe en el proveedor "
    "si lo recibió antes de enviarlo de nuevo.");

// Document 1 imported and confirmed; the window open on it.
class KuzSendTest : public KuzWindowTest {
protected:
    // The document is confirmed before the window opens, so the row the window loads is already
    // the confirmed one.
    TFormKuz* AbrirConfirmado() {
        Importar();
        Confirmar(QStringLiteral("1"));
        TFormKuz* form = Abrir();
        Ir(form, QStringLiteral("1"));
        return form;
    }
    // Enviar with the message boxes answered in order; the error it raised.
    QString Enviar(TFormKuz* form, QList<bool> answers = {true}) {
        // The single Yes given by default answers the test mode question; a resend asks a second
        // one and needs a second answer.
        const ModalWatch watch = AnswerEach(std::move(answers), asked_);
        return ErrorOf([form] { form->Enviar1Click(nullptr); });
    }
    // Goes through every request and keeps the latest match, so other calls to the provider do not
    // matter. The result is empty when no document was posted.
    std::optional<HttpRequest> LastIssue() const {
        std::optional<HttpRequest> last;
        for (const HttpRequest& request : provider_.Requests())
            if (request.Target.startsWith("/Issue"))
                last = request;
        return last;
    }
    qint64 LastId() const {
        return Scalar(QStringLiteral("select max(ID) from KUZ_RESULTADO_ENVIO")).toLongLong();
    }
    // The results window is open on exactly that exchange row.
    void ShownOn(qint64 id) {
        TFormResultado* results = Resultados();
        // A failed ASSERT returns from this helper only, which is enough to keep the null pointer
        // from being used below.
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(results->Code(), QStringLiteral("ID=") + QString::number(id));
        results->Cab->Last();
        EXPECT_EQ(results->Cab->RecordCount(), 1);
        EXPECT_EQ(results->Cab->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id);
    }

    QStringList asked_;
};

// Each value stands for one thing wrong with a document that could otherwise be sent, so a refusal
// can be laid to that check alone.
enum class Refused { ModeChanged, Unconfirmed, Sent, NoAccessData, EmptyXml };

struct Refusal {
    // Becomes the last part of the test's name, so GoogleTest needs it unique and made of letters,
    // digits or underscores.
    const char* name;
    Refused what;
    const char* text;
};

class KuzSendRefusal : public KuzSendTest, public ::testing::WithParamInterface<Refusal> {
protected:
    // Must run after the window is open: several cases rest on the window and the data module, or
    // the row, having parted since then.
    void Arrange(TFormKuz* form) {
        switch (GetParam().what) {
        case Refused::ModeChanged:
            dm_->EsPrueba = false; // the list keeps the mode it was opened with
            break;
        case Refused::Unconfirmed:
            Ir(form, QStringLiteral("2"));
            break;
        case Refused::Sent:
            Sql(QStringLiteral("update KUZ_FACTURA_CAB set ENVIADO = 'S' where NRO_DOC = '1';"));
            // Brings the S into the window's own row. Without this the row would still say N,
            // which is the case ADocumentSentMeanwhileIsNotPostedAgain covers.
            form->Cab->Refresh();
            break;
        case Refused::NoAccessData:
            dm_->CodDatosAcceso.clear();
            break;
        case Refused::EmptyXml:
            // Only SUSPEND hands back a row, so for document 1 the procedure now returns none and
            // the XML comes out empty.
            XmlProcedure(QStringLiteral("IF (P_NRO_DOC = '') THEN SUSPEND;"));
            break;
        }
    }
};

// The window's checks, in their order, refuse before anything leaves and open nothing.
TEST_P(KuzSendRefusal, NothingLeavesAndNothingOpens) {
    TFormKuz* form = AbrirConfirmado();
    Arrange(form);
    // The question would get a Yes, so it cannot be the answer that stops the send.
    EXPECT_EQ(Enviar(form), QString::fromUtf8(GetParam().text));
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(Resultados(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, KuzSendRefusal,
    ::testing::Values(
        Refusal{"ModeChanged", Refused::ModeChanged,
                "Se cambiaron las opciones del programa, hay que cerrar y reabrir VexorKuz."},
        Refusal{"Unconfirmed", Refused::Unconfirmed,
                "Antes de enviar el documento lo tiene que confirmar."},
        Refusal{"Sent", Refused::Sent, "El documento ya ha sido enviado."},
        Refusal{"NoAccessData", Refused::NoAccessData,
                "Tiene que definir los datos de acceso/comunicación en las opciones del "
                "programa."},
        Refusal{"EmptyXml", Refused::EmptyXml, "El xml creado es vacío."}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(KuzSendTest, NoToTheTestModeQuestionSendsNothing) {
    TFormKuz* form = AbrirConfirmado();
    EXPECT_EQ(Enviar(form, {false}), QStringLiteral("<no error>"));
    EXPECT_EQ(asked_, QStringList{kTestQuestion});
    EXPECT_EQ(Posts(), 0);
    // No exchange row is stored either: a No ends the send before anything is recorded.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from KUZ_RESULTADO_ENVIO")).trimmed(),
              QStringLiteral("0"));
}

TEST_F(KuzSendTest, SuccessMarksTheHeaderAndShowsTheExchange) {
    TFormKuz* form = AbrirConfirmado();
    const QString key = Cab(QStringLiteral("1"), QStringLiteral("NUM_CLAVE_TECNICA"));
    // An empty key would make the comparison with the header below worthless. There, a missing
    // header reads as "-" and so fails too.
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(Enviar(form), QStringLiteral("<no error>"));
    EXPECT_EQ(asked_, QStringList{kTestQuestion});
    const std::optional<HttpRequest> issue = LastIssue();
    ASSERT_TRUE(issue);
    EXPECT_EQ(issue->Header("X-REF-DOCUMENTTYPE").value_or("-"), QByteArray("FA"));
    EXPECT_EQ(issue->Header("X-KEYCONTROL").value_or("-"), key.toUtf8());
    // Read from the window's dataset, which must show the outcome without being reopened.
    EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("ENVIADO"))->AsString(), QStringLiteral("S"));
    EXPECT_FALSE(form->Cab->FieldByName(QStringLiteral("RES_LDF"))->AsString().isEmpty());
    ShownOn(LastId());
}

TEST_F(KuzSendTest, AFailedCallShowsItsRowThenRaises) {
    TFormKuz* form = AbrirConfirmado();
    provider_.InjectFault("/Issue", ProviderFault::Html500);
    const QString error = Enviar(form);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Envío error con estado 500 - ")))
        << error.toStdString();
    // Something must follow the prefix, so the user gets more than the bare status.
    EXPECT_GT(error.size(), QStringLiteral("Envío error con estado 500 - ").size());
    ShownOn(LastId());
    // The header stays unsent, so the document can be tried again.
    EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("ENVIADO"))->AsString(), QStringLiteral("N"));
}

// Mended: the checks on the window's cached row let a document go twice.
TEST_F(KuzSendTest, ADocumentSentMeanwhileIsNotPostedAgain) {
    TFormKuz* form = AbrirConfirmado();
    Sql(QStringLiteral("update KUZ_FACTURA_CAB set ENVIADO = 'S' where NRO_DOC = '1';"));
    // Proves that the window's row is out of date, so the refusal below can only come from a new
    // look at the database.
    ASSERT_EQ(form->Cab->FieldByName(QStringLiteral("ENVIADO"))->AsString(), QStringLiteral("N"));
    EXPECT_EQ(Enviar(form), QStringLiteral("El documento ya ha sido enviado."));
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(Resultados(), nullptr);
}

TEST_F(KuzSendTest, AfterATimeoutTheResendIsAskedAndNoStops) {
    TFormKuz* form = AbrirConfirmado();
    const QString numero = Cab(QStringLiteral("1"), QStringLiteral("NRO_DOC_DIAN"));
    qputenv("VEXOR_HTTP_STALL_TIMEOUT", "2");
    // The provider takes the document in but its answer never arrives, so the window sees a
    // failure while the provider counts one receipt.
    provider_.InjectFault("/Issue", ProviderFault::TimeoutAfterProcessing);
    const QString first = Enviar(form);
    qunsetenv("VEXOR_HTTP_STALL_TIMEOUT");
    EXPECT_TRUE(first.startsWith(QStringLiteral("Envío error con estado "))) << first.toStdString();
    const qint64 lost = LastId();
    ShownOn(lost);
    // Closes the results window and keeps this one, so the second send starts from the same open
    // window.
    FreeFormsBut(form);
    // The lost answer's LDF is unknown: only the user can say it never arrived.
    asked_.clear();
    // Yes to the test mode question, then No to the resend, which ends in the stop message.
    EXPECT_EQ(Enviar(form, {true, false}), kStop);
    ASSERT_EQ(asked_.size(), 2);
    EXPECT_TRUE(asked_[1].startsWith(QStringLiteral("El envío ") + QString::number(lost)))
        << asked_[1].toStdString();
    // Still the one receipt from the first send, and no newer exchange row: the No came before
    // anything was posted or recorded.
    EXPECT_EQ(provider_.Receipts(numero), 1);
    EXPECT_EQ(LastId(), lost);
}

// Mended: the XML was built inside the window's transaction from edits not yet accepted.
TEST_F(KuzSendTest, AnEditNotYetAcceptedIsSavedAndSent) {
    TFormKuz* form = AbrirConfirmado();
    // The row is never posted by the test, so the send itself has to save it before the XML is
    // built.
    form->Cab->Edit();
    form->Cab->FieldByName(QStringLiteral("CL_RAZON_SOCIAL"))
        ->SetAsString(QStringLiteral("Cliente Corregido S.A.S."));
    EXPECT_EQ(Enviar(form), QStringLiteral("<no error>"));
    EXPECT_EQ(Cab(QStringLiteral("1"), QStringLiteral("CL_RAZON_SOCIAL")),
              QStringLiteral("Cliente Corregido S.A.S."));
    const std::optional<HttpRequest> issue = LastIssue();
    ASSERT_TRUE(issue);
    EXPECT_TRUE(issue->Body.contains("Cliente Corregido S.A.S.")) << issue->Body.toStdString();
}

// The access data window saved: a password corrected there counts at the next send of the
// same run, and a token outlives a save only while the credentials stay the same.
TEST_F(KuzSendTest, AccessDataSavedInTheWindowCountAtTheNextSend) {
    Sql(QStringLiteral("update KUZ_DATOS_ACCESO set CTO_CLAVE = 'mala' where CODIGO = 'DEMO';"));
    // The data module holds the access data in memory, so a change made by SQL counts only after
    // this reading.
    dm_->LeerDatosAcceso();
    TFormKuz* form = AbrirConfirmado();
    const QString refused = Enviar(form);
    // The provider turns the credentials down and the document itself is not posted, so the header
    // is still unsent for the second try.
    EXPECT_TRUE(refused.contains(QStringLiteral("401"))) << refused.toStdString();
    EXPECT_EQ(Posts(), 0);
    FreeFormsBut(form);

    // Saves one column through the real window. Both modules are set before the creation is
    // finished, so that its creation code finds them. Nothing here calls LeerDatosAcceso: the save
    // alone must bring the new values to the data module.
    const auto guardar = [this](const char* column, const QString& value) {
        auto* acceso = new TFormDatosAcceso(nullptr);
        acceso->DataModule = dm_;
        acceso->DMPrincipal = principal_;
        FinishFormCreation(acceso);
        acceso->Cab->Edit();
        acceso->Cab->FieldByName(QLatin1String(column))->SetAsString(value);
        acceso->Cab->Post();
        delete acceso;
    };
    guardar("CTO_CLAVE", QStringLiteral("demo-clave"));
    EXPECT_EQ(Cab(QStringLiteral("1"), QStringLiteral("ENVIADO")), QStringLiteral("N"));
    asked_.clear();
    EXPECT_EQ(Enviar(form), QStringLiteral("<no error>"));
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(Cab(QStringLiteral("1"), QStringLiteral("ENVIADO")), QStringLiteral("S"));

    const QString token = dm_->AccessToken;
    ASSERT_FALSE(token.isEmpty());
    // The description is no credential, so the token must stay the same and still be valid.
    guardar("DESCRIPCION", QStringLiteral("Otra descripción"));
    EXPECT_EQ(dm_->AccessToken, token);
    EXPECT_TRUE(dm_->TokenVigente());
    // The tokens were obtained for the earlier user, so a new user name must clear both the access
    // and the renewal token.
    guardar("CTO_USUARIO", QStringLiteral("otro"));
    EXPECT_EQ(dm_->CtoUsuario, QStringLiteral("otro"));
    EXPECT_TRUE(dm_->AccessToken.isEmpty());
    EXPECT_TRUE(dm_->RenewalToken.isEmpty());
}

} // namespace
