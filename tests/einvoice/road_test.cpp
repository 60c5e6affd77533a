/*
 * Drives the whole program through its windows, from import and confirmation to sending, status
 * asks, the results list and saving the XML, while a fake provider answers in process. Each step
 * acts on the header record the form's dataset stands on, so the test locates its document before
 * using the items. After each operation it compares the dataset, the exchange rows and the fake's
 * own account of the document. A trace runs throughout, and the last checks search it and the
 * stored rows for credentials.
 */
#include "controls/vexbuttons/TVexBitBtn.h"
#include "data/vexdb.h"
#include "data/vexibdataset.h"
#include "einvoice/unitformkuz.h"
#include "einvoice/unitformprincipalkuz.h"
#include "einvoice/unitformresultado.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/choosers.h"
#include "shell/unitdlginput.h"
#include "tests/einvoice/demoprogram.h"
#include "tests/support/shell/cablindet.h"
#include "tests/support/tracecapture.h"
#include "tools/fakeprovider/fakeprovider.h"

#include <QFile>
#include <QTest>

namespace {

// The program on the demo database with the fake provider, in process, behind the demo's
// access row.
class KuzRoad : public KuzDemo {
protected:
    // The fake must be started before its address is read, and the row written before the test
    // calls Run.
    void SetUp() override {
        provider_.Start();
        db_.Isql(QStringLiteral("update KUZ_DATOS_ACCESO set URL_BASE = '%1/' where CODIGO = "
                                "'DEMO';\ncommit;")
                     .arg(provider_.BaseUrl()));
    }
    // The save hook is set through a free function and would otherwise stay in place for later
    // tests in the process.
    void TearDown() override { SetChooseSaveFileProc(nullptr); }

    // Clicks the window's item, the message box it shows (if any) answered yes; its text.
    static QString Click(TMenuItem* item) {
        QString question;
        // The watch has to exist before trigger(), which does not return while a message box is
        // open. If no box appears, the text stays empty, and callers check for that too.
        const ModalWatch watch = AnswerBox(true, question);
        item->trigger();
        return question;
    }
    // The results window the last operation opened, then closed as the user would.
    static QString ShownExchange() {
        auto* results = ShownWindow<TFormResultado>();
        if (!results)
            return QStringLiteral("<none>");
        // Read before close(), while the window is still certain to exist.
        const QString code = results->Code();
        results->close();
        return code;
    }
    QString Newest() const {
        return db_.Scalar(QStringLiteral("select max(ID) from KUZ_RESULTADO_ENVIO")).trimmed();
    }
    // Every column of every exchange row, as text.
    static QString ExchangeRows(TDMKuz* dm) {
        // Selecting every column means that the search for secrets also covers columns added to
        // the table later. The query is the module's shared read-only one, so it is closed after
        // use.
        QString rows;
        TVexQuery* query = dm->VexDB->DefaultROQuery();
        query->SQL()->SetText(QStringLiteral("select * from KUZ_RESULTADO_ENVIO"));
        for (query->Open(); !query->Eof(); query->Next())
            for (TField* field : query->Fields())
                rows += field->AsString() + u'|';
        query->Close();
        return rows;
    }

    FakeProvider provider_;
};

// One document from the menu to its acceptance, as a user takes it: each step through the
// windows' items and their message boxes.
TEST_F(KuzRoad, OneDocumentFromImportToAcceptance) {
    QTemporaryDir folder;
    const QString xmlFile = folder.filePath(QStringLiteral("factura.xml"));
    SetChooseSaveFileProc([xmlFile](QWidget*, const TFileChoice&) { return xmlFile; });
    // An ASSERT inside the callback leaves only the callback, and Run may still return 0. This
    // flag shows that every step was reached.
    bool reachedTheEnd = false;
    const int rc = Run([&](TFormPrincipal* ventana) {
        // Started before the first step so that the login and all later calls fall within the
        // secrets check.
        const TraceCapture trace(tlTrace);
        auto* dm = qobject_cast<TDMKuz*>(ventana->DMPrincipal->ListaDM->Objects(0));
        ASSERT_NE(dm, nullptr);
        auto* documentos = ventana->findChild<TMenuItem*>(QStringLiteral("Documentos"));
        ASSERT_NE(documentos, nullptr);
        documentos->trigger();
        TFormKuz* form = ShownWindow<TFormKuz>();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(WaitActive(form));
        SettleLevels(form);
        EXPECT_FALSE(form->HayDocumento());

        // Calcular with both dates left empty imports the demo's documents.
        {
            // Two watches are alive during this click: this one accepts the dates dialog
            // untouched, the one in Click answers the message box with the import's totals.
            const ModalWatch dates =
                WhenModal<TDlgInput>([](TDlgInput* dlg) { dlg->BtnAceptar->click(); });
            ASSERT_EQ(Click(form->Calcular1), QStringLiteral("7 facturas/notas insertados.\r\n"
                                                             "1 facturas/notas con error."));
        }
        SettleLevels(form);
        // Confirmar, Enviar and the later items work on the current record, so the dataset must
        // stand on this invoice first.
        ASSERT_TRUE(
            form->Cab->Locate(QStringLiteral("NRO_FACTURA_VEXOR"), QStringLiteral("FV1001"), {}));
        SettleLevels(form);
        // Kept because the record is looked up again by this number once the list shows all
        // documents.
        const QString nroDoc = form->Cab->FieldByName(QStringLiteral("NRO_DOC"))->AsString();

        EXPECT_EQ(Click(form->Confirmar1),
                  QStringLiteral("¿Confirmar la factura ") + nroDoc + u'?');
        EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("CONFIRMADO"))->AsString(), "S");
        // Read after confirmation; the fake knows the document by this number, so LdfOf and
        // Receipts are asked with it below.
        const QString numero = form->Cab->FieldByName(QStringLiteral("NRO_DOC_DIAN"))->AsString();
        EXPECT_TRUE(numero.startsWith(QStringLiteral("SETP"))) << numero.toStdString();

        EXPECT_EQ(Click(form->Enviar1),
                  QStringLiteral("¡Envío de PRUEBA!\r\n¿Enviar datos al servidor de pruebas?"));
        // The window must show the exchange just made: with 17 as the highest ID, its code is
        // "ID=17".
        EXPECT_EQ(ShownExchange(), QStringLiteral("ID=") + Newest());
        EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("ENVIADO"))->AsString(), "S");
        EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("RES_LDF"))->AsString(),
                  provider_.LdfOf(numero));

        // The list holds the documents not yet asked about: to ask twice, the user shows them
        // all (Mostrar todo from the header's state).
        form->PCCab->SetActivePage(form->TSCabControl);
        auto* estadoEdit = form->findChild<QWidget*>(QStringLiteral("EditESTADO"));
        ASSERT_NE(estadoEdit, nullptr);
        form->activateWindow();
        ASSERT_TRUE(WaitActive(form));
        estadoEdit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([estadoEdit] { return estadoEdit->hasFocus(); }));
        form->Mostrartodo1->trigger();
        EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("NRO_DOC"))->AsString(), nroDoc);
        // The fake moves the document on with each ask: the first finds it RECONOCIDO, the second
        // ACEPTADO.
        for (const char* estado : {"RECONOCIDO", "ACEPTADO"}) {
            // Located again on each pass, since the previous ask may have left the dataset on
            // another record.
            ASSERT_TRUE(form->Cab->Locate(QStringLiteral("NRO_DOC"), nroDoc, {})) << estado;
            EXPECT_EQ(Click(form->Consultaraceptacion), QString()) << estado;
            EXPECT_EQ(ShownExchange(), QStringLiteral("ID=") + Newest()) << estado;
            EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("ESTADO"))->AsString(),
                      QLatin1String(estado));
        }
        EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("ACEPTADO"))->AsString(), "S");

        form->Resultados1->trigger();
        auto* results = ShownWindow<TFormResultado>();
        ASSERT_NE(results, nullptr);
        SettleLevels(results);
        // Newest first: the two status asks, then the issue (the only row marked a success).
        QStringList listed;
        // For document 1 the list reads "1/200/N 1/200/N 1/200/S".
        for (results->Cab->First(); !results->Cab->Eof(); results->Cab->Next())
            listed << QStringList{results->Cab->FieldByName(QStringLiteral("NRO_DOC"))->AsString(),
                                  results->Cab->FieldByName(QStringLiteral("RES_HTTP"))->AsString(),
                                  results->Cab->FieldByName(QStringLiteral("RES_OK"))->AsString()}
                          .join(u'/');
        EXPECT_EQ(listed.join(u' ').toStdString(),
                  QStringList({nroDoc + "/200/N", nroDoc + "/200/N", nroDoc + "/200/S"})
                      .join(u' ')
                      .toStdString());
        results->close();
        // The form must be enabled again after the results window closes before its next item can
        // be used.
        ASSERT_TRUE(QTest::qWaitFor([form] { return form->isEnabled(); }));

        // Emptied so that the comparison below sees only the save's own message.
        messages_.clear();
        form->Guardarxml1->trigger();
        EXPECT_EQ(messages_,
                  QStringList{QStringLiteral("Fichero ") + xmlFile + QStringLiteral(" guardado.")});
        QFile xml(xmlFile);
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        EXPECT_TRUE(xml.readAll().contains(numero.toUtf8()));

        // Still one receipt: neither status ask issued the document again.
        EXPECT_EQ(provider_.Receipts(numero), 1);
        const QString key = dm->EmisionClavePrincipal;
        const QString stored = ExchangeRows(dm);
        const QString traced = trace.Text();
        // Shows that the trace did record the key in masked form, a key ending in 1234 as
        // "***1234"; without this, the searches below would also pass on an empty trace.
        EXPECT_TRUE(traced.contains(QStringLiteral("***") + key.right(4)));
        for (const QString& secret : {dm->CtoClave, key, dm->AccessToken, dm->RenewalToken}) {
            // A very short value could turn up in the texts by chance and make the searches below
            // meaningless.
            ASSERT_GE(secret.size(), 4);
            EXPECT_FALSE(stored.contains(secret)) << secret.toStdString();
            EXPECT_FALSE(traced.contains(secret)) << secret.toStdString();
        }
        reachedTheEnd = true;
    });
    EXPECT_TRUE(reachedTheEnd);
    EXPECT_EQ(rc, 0);
    // Errors the program reported or caught along the way fail the test even when every step gave
    // the expected result.
    EXPECT_EQ(errors_, QStringList());
    EXPECT_EQ(caught_.Errors(), QStringList());
}

} // namespace
