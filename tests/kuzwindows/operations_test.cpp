/*
 * Runs the commands of the documents window as a user would: import, confirm, query the state,
 * save the XML, list the exchanges and delete rows. Commands that open a modal box block, so a
 * test sets up its watch first and then makes the call. Errors are caught as text by ErrorOf, and
 * plain messages and delete questions are collected by shown_. Results are checked on both sides,
 * in the window's datasets and in the database, the saved file or the requests the provider
 * received.
 */
#include "base/streams.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "controls/vexdbedit.h"
#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/choosers.h"
#include "shell/unitdlginput.h"
#include "shell/unitdlgmsg.h"
#include "tests/kuzwindows/fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

class KuzOperationsTest : public KuzWindowTest {
protected:
    void TearDown() override {
        // The chooser is set for the whole program and its lambda holds this fixture, so it is
        // removed before the rest is torn down.
        SetChooseSaveFileProc(nullptr);
        KuzWindowTest::TearDown();
    }
    // Calcular with both dates left empty; the notice's text.
    QString Calcular(TFormKuz* form) {
        // Both watches must be alive before the click: the command shows the date question and
        // then the notice, and returns when both are closed.
        const ModalWatch input =
            WhenModal<TDlgInput>([](TDlgInput* dlg) { dlg->BtnAceptar->click(); });
        QString notice;
        const ModalWatch box = Answer(true, notice);
        form->Calcular1Click(nullptr);
        return notice;
    }
    QString Count(const QString& table) const {
        return Scalar(QStringLiteral("select count(*) from ") + table).trimmed();
    }
    // Guardar XML into the file; the error it raised.
    QString GuardarXml(TFormKuz* form, const QString& file) {
        // Stands in for the file dialog: it returns the given path and keeps the choice it was
        // offered, so a test can check the extension and filter.
        SetChooseSaveFileProc([file, this](QWidget*, const TFileChoice& choice) {
            choice_ = choice;
            return file;
        });
        return ErrorOf([form] { form->Guardarxml1Click(nullptr); });
    }
    static QByteArray Read(const QString& file) {
        QFile f(file);
        // A file that cannot be opened reads as <missing>, which keeps it apart from one that
        // exists and is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    TFileChoice choice_;
};

TEST_F(KuzOperationsTest, CalcularImportsAndReopensOnlyWhenItInserted) {
    TFormKuz* form = Abrir();
    ASSERT_FALSE(form->HayDocumento());
    EXPECT_EQ(Calcular(form), QStringLiteral("7 facturas/notas insertados.\r\n"
                                             "1 facturas/notas con error."));
    form->Cab->Last();
    EXPECT_EQ(form->Cab->RecordCount(), 7);
    int opens = 0;
    // Counts openings from here on. The second import finds everything already there and inserts
    // 0, so the list must not be opened again and the count stays 0.
    form->Cab->BeforeOpen = [&opens](TDataSet*) { ++opens; };
    EXPECT_EQ(Calcular(form), QStringLiteral("0 facturas/notas insertados."));
    EXPECT_EQ(opens, 0);
}

// Mended: a mistyped date ended the program once its (English) error box was answered.
// The box says it in Spanish and the question stays open; nothing is imported.
TEST_F(KuzOperationsTest, CalcularSaysAMistypedDateAndKeepsAsking) {
    TFormKuz* form = Abrir();
    // 31/02/2026 and 29/02/2027 look well formed but do not exist, 2027 not being a leap year;
    // 32/01/2026 has a day out of range, and abc is no date at all.
    for (const QString& typed : {QStringLiteral("31/02/2026"), QStringLiteral("abc"),
                                 QStringLiteral("32/01/2026"), QStringLiteral("29/02/2027")}) {
        SCOPED_TRACE(typed.toStdString());
        QString said;
        bool open = false;
        // Everything happens inside the watch, while Calcular1Click is still blocked in the
        // question.
        const ModalWatch input = WhenModal<TDlgInput>([&](TDlgInput* dlg) {
            QList<TVexDBEdit*> edits = dlg->PanelCenter->findChildren<TVexDBEdit*>();
            // A failure here leaves the lambda, not the test.
            ASSERT_EQ(edits.size(), 2);
            // The order of findChildren says nothing about position, so the upper of the two edits
            // is picked by its y.
            TVexDBEdit* desde = edits[0]->y() < edits[1]->y() ? edits[0] : edits[1];
            desde->setFocus();
            QTest::keyClicks(desde, typed);
            {
                // This watch has to exist before Return is pressed, as the key press itself opens
                // the error box and waits for it.
                const ModalWatch box = WhenModal<TDlgMsg>([&](TDlgMsg* msg) {
                    said = msg->LblMsg->text();
                    QTest::keyClick(KeyTarget(msg), Qt::Key_Escape);
                });
                QTest::keyClick(desde, Qt::Key_Return);
            }
            // Recorded before the Escapes below close the question.
            open = dlg->isVisible() && dlg->ShownModally() && dlg->ModalResult() != mrOk;
            // Escape drops the typing, a second one the question.
            QTest::keyClick(KeyTarget(dlg), Qt::Key_Escape);
            QTest::keyClick(KeyTarget(dlg), Qt::Key_Escape);
        });
        form->Calcular1Click(nullptr);
        // said stays empty when no box appears, so this also fails if the mistake passes in
        // silence.
        EXPECT_TRUE(said.startsWith(QStringLiteral("«"))) << said.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral("» no es una fecha válida.")))
            << said.toStdString();
        EXPECT_TRUE(open);
    }
    // Checked after the four attempts: one import by any of them would leave rows here.
    EXPECT_EQ(Count(QStringLiteral("KUZ_FACTURA_CAB")), QStringLiteral("0"));
}

TEST_F(KuzOperationsTest, ConfirmarAsksAndTogglesInTheDatabase) {
    // A number other than 1 shows that the question quotes the document's own number, not its
    // place in the list.
    Importar(125);
    const QString nro =
        Scalar(QStringLiteral(
                   "select NRO_DOC from KUZ_FACTURA_CAB where NRO_FACTURA_VEXOR = 'FV1001'"))
            .trimmed();
    ASSERT_EQ(nro, QStringLiteral("125"));
    TFormKuz* form = Abrir();
    Ir(form, nro);
    QString asked;
    {
        // The inner scopes end each watch before the next begins, so a box gets exactly the answer
        // meant for it.
        const ModalWatch no = Answer(false, asked);
        form->Confirmar1Click(nullptr);
    }
    EXPECT_EQ(asked, QStringLiteral("¿Confirmar la factura 125?"));
    EXPECT_EQ(Cab(nro, QStringLiteral("CONFIRMADO")), QStringLiteral("N"));
    {
        const ModalWatch yes = Answer(true, asked);
        form->Confirmar1Click(nullptr);
    }
    EXPECT_EQ(Cab(nro, QStringLiteral("CONFIRMADO")), QStringLiteral("S"));
    // The database was checked just above; this checks that the window reread its record after the
    // procedure changed it.
    EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("CONFIRMADO"))->AsString(),
              QStringLiteral("S"));
    EXPECT_TRUE(form->Cab->FieldByName(QStringLiteral("NRO_DOC_DIAN"))
                    ->AsString()
                    .startsWith(QStringLiteral("SETP")));
    {
        // Answered No, because the wording is what matters here: the same command now offers to
        // undo the confirmation.
        const ModalWatch again = Answer(false, asked);
        form->Confirmar1Click(nullptr);
    }
    EXPECT_EQ(asked, QStringLiteral("¿Desconfirmar la factura 125?"));
}

TEST_F(KuzOperationsTest, ConsultarRefusesBeforeSendingAndWithoutLdf) {
    Importar();
    TFormKuz* form = Abrir();
    Ir(form, QStringLiteral("1"));
    // The two refusals come in order: first an unsent document, then, once ENVIADO is 'S', one
    // without an LDF number.
    EXPECT_EQ(ErrorOf([form] { form->ConsultaraceptacionClick(nullptr); }),
              QStringLiteral("Antes de consultar el estado tiene que enviar el documento."));
    Sql(QStringLiteral("update KUZ_FACTURA_CAB set ENVIADO = 'S' where NRO_DOC = '1';"));
    // The update went round the dataset, which would otherwise still hold ENVIADO = 'N' and give
    // the first message again.
    form->Cab->Refresh();
    EXPECT_EQ(ErrorOf([form] { form->ConsultaraceptacionClick(nullptr); }),
              QStringLiteral("El documento no tiene ningún número LDF asignado."));
    // Both refusals have to come before anything goes out.
    EXPECT_TRUE(provider_.Requests().empty());
}

TEST_F(KuzOperationsTest, ConsultarMovesTheHeaderAndShowsTheExchange) {
    Importar();
    // Confirmed before the window opens, so that it can be sent below and then has something to
    // query.
    Confirmar(QStringLiteral("1"));
    TFormKuz* form = Abrir();
    // The list shows only documents without a state: a user asking would show them all.
    form->DSCab->AddFiltro(QStringLiteral("ESTADO"), QString());
    Ir(form, QStringLiteral("1"));
    {
        // Declared before the watch so that it is destroyed after it, as the watch writes to it.
        QStringList asked;
        const ModalWatch yes = AnswerEach({true}, asked);
        ASSERT_EQ(ErrorOf([form] { form->Enviar1Click(nullptr); }), QStringLiteral("<no error>"));
    }
    // Two queries in a row get these states in this order, so the document passes through
    // RECONOCIDO before ACEPTADO.
    for (const char* estado : {"RECONOCIDO", "ACEPTADO"}) {
        // Closes the results window of the round before; otherwise Resultados could find the old
        // one.
        FreeFormsBut(form);
        EXPECT_EQ(ErrorOf([form] { form->ConsultaraceptacionClick(nullptr); }),
                  QStringLiteral("<no error>"));
        EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("ESTADO"))->AsString(),
                  QString::fromLatin1(estado));
        // The newest row is the exchange just made, and the results window must be opened on
        // exactly that one.
        const QString last =
            Scalar(QStringLiteral("select max(ID) from KUZ_RESULTADO_ENVIO")).trimmed();
        ASSERT_NE(Resultados(), nullptr);
        EXPECT_EQ(Resultados()->Code(), QStringLiteral("ID=") + last);
    }
    EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("ACEPTADO"))->AsString(), QStringLiteral("S"));
}

TEST_F(KuzOperationsTest, GuardarXmlWritesTheProceduresBytesThroughTheSaveRoutine) {
    // Two rows show how the text is put together: joined with nothing between them, and a single
    // line end after the last. The ñ shows the encoding, which is UTF-8 in the file (bytes C3 B1).
    XmlProcedure(QStringLiteral("S_TEXTO = '<a>' || P_NRO_DOC || '</a>'; SUSPEND; "
                                "S_TEXTO = '<b>ñ</b>'; SUSPEND;"));
    Importar();
    TFormKuz* form = Abrir();
    Ir(form, QStringLiteral("2"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    EXPECT_EQ(GuardarXml(form, file), QStringLiteral("<no error>"));
    EXPECT_EQ(choice_.DefaultExt, QStringLiteral(".xml"));
    EXPECT_EQ(choice_.Filter,
              QStringLiteral("Ficheros xml (*.xml)|*.xml|Todos los ficheros (*.*)|*.*"));
    // What the file dialog shows: each pattern once.
    EXPECT_EQ(FileDialogFilter(choice_.Filter),
              QStringLiteral("Ficheros xml (*.xml);;Todos los ficheros (*)"));
    EXPECT_EQ(Read(file), QByteArray("<a>2</a><b>\xc3\xb1</b>\r\n"));
    EXPECT_EQ(shown_->Messages(),
              QStringList{QStringLiteral("Fichero ") + file + QStringLiteral(" guardado.")});
}

// Mended: the old file was destroyed before the procedure ran.
TEST_F(KuzOperationsTest, GuardarXmlKeepsTheOldFileWhenTheProcedureFails) {
    // Fails for a real document number, after the file has been chosen, which is when an old file
    // is at risk.
    XmlProcedure(QStringLiteral("IF (P_NRO_DOC <> '') THEN EXCEPTION E_KUZ 'XML roto'; SUSPEND;"));
    Importar();
    TFormKuz* form = Abrir();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    {
        // The scope closes the file, so its contents are on disk before the command runs.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("anterior");
    }
    const QString error = GuardarXml(form, file);
    // Compared by part, since the database may put text of its own around the exception's message.
    EXPECT_TRUE(error.contains(QStringLiteral("XML roto"))) << error.toStdString();
    EXPECT_EQ(Read(file), QByteArray("anterior"));
    EXPECT_TRUE(shown_->Messages().isEmpty());
}

TEST_F(KuzOperationsTest, GuardarXmlOfAnEmptyXmlLeavesAnEmptyFile) {
    // Gives no row for a real document, so the XML has no text at all.
    XmlProcedure(QStringLiteral("IF (P_NRO_DOC = '') THEN SUSPEND;"));
    Importar();
    TFormKuz* form = Abrir();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    EXPECT_EQ(GuardarXml(form, file), QStringLiteral("El xml creado es vacío."));
    // An empty result, not <missing>: the file is created although the command ends in an error.
    EXPECT_EQ(Read(file), QByteArray());
}

// Mended: "NRO_DOC=12" listed the exchanges of 120, 121, 1200...
TEST_F(KuzOperationsTest, ResultadosListsOnlyTheDocumentsExchangesAndDisablesTheWindow) {
    // Numbers the first document 12, so that 120 and 1200 in the rows below begin with the same
    // digits.
    Importar(12);
    Sql(QStringLiteral(
        "insert into KUZ_RESULTADO_ENVIO (ID, NRO_DOC, RES_OK) values (1, '12', 'N');"
        "insert into KUZ_RESULTADO_ENVIO (ID, NRO_DOC, RES_OK) values (2, '120', 'N');"
        "insert into KUZ_RESULTADO_ENVIO (ID, NRO_DOC, RES_OK) values (3, '12', 'N');"
        "insert into KUZ_RESULTADO_ENVIO (ID, NRO_DOC, RES_OK) values (4, '1200', 'N');"));
    TFormKuz* form = Abrir();
    Ir(form, QStringLiteral("12"));
    form->Resultados1Click(nullptr);
    TFormResultado* results = Resultados();
    ASSERT_NE(results, nullptr);
    QStringList ids;
    for (results->Cab->First(); !results->Cab->Eof(); results->Cab->Next())
        ids << results->Cab->FieldByName(QStringLiteral("ID"))->AsString();
    // Rows 2 and 4 belong to 120 and 1200 and must not appear; the rest come newest first.
    EXPECT_EQ(ids, QStringList({"3", "1"}));
    EXPECT_FALSE(form->isEnabled());
    // Kept above the documents window, which neither Escape nor the window system closes
    // while it is disabled.
    ASSERT_TRUE(results->windowHandle());
    EXPECT_EQ(results->windowHandle()->transientParent(), form->windowHandle());
    // Escape and close are both tried, and pending deletions are then carried out, so a window
    // that had accepted either would be gone by the checks below.
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_FALSE(form->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Resultados(), results);
    EXPECT_TRUE(form->isVisible());
    results->close();
    // The documents window may be enabled by an event that comes after the close, so it is given
    // up to three seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isEnabled(); }, 3000));
}

// Names a grid, the lines page to bring forward for it, and the table that must lose a row. The
// first two are object names looked up in the window.
struct DeleteCase {
    const char* grid;
    const char* page; // of the lines pages; the detail pages show with "Líneas"
    const char* table;
};

TEST_F(KuzOperationsTest, CtrlDeleteRemovesOnlyTheCurrentRowOfItsGrid) {
    Importar();
    // Several rows per table, so that deleting the whole set instead of the current row would show
    // in the count.
    Sql(QStringLiteral("insert into KUZ_FACTURA_DTO_CARGO (NRO_DOC, NRO_LINEA, ES_CARGO, BASE) "
                       "values ('1', 1, 'N', 10);"
                       "insert into KUZ_FACTURA_DTO_CARGO (NRO_DOC, NRO_LINEA, ES_CARGO, BASE) "
                       "values ('1', 2, 'S', 20);"
                       "insert into KUZ_FACTURA_LIN_ITEMS_ADIC (NRO_DOC, NRO_LINEA_LIN, NRO_LINEA, "
                       "NOMBRE) values ('1', 1, 1, 'a');"
                       "insert into KUZ_FACTURA_LIN_ITEMS_ADIC (NRO_DOC, NRO_LINEA_LIN, NRO_LINEA, "
                       "NOMBRE) values ('1', 1, 2, 'b');"
                       "insert into KUZ_FACTURA_LIN_IMP_RE (NRO_DOC, NRO_LINEA_LIN, NRO_LINEA, "
                       "TIPO_IMPUESTO) values ('1', 1, 99, 'X');"));
    TFormKuz* form = Abrir();
    Ir(form, QStringLiteral("1"));
    // The delete question goes to the catcher, not to a TDlgMsg, so its answer is set here once
    // for all the cases.
    shown_->SetAnswer(true);
    // The lines grid comes last: deleting the line earlier would take away the record whose
    // details the first two grids show.
    const DeleteCase cases[] = {
        {"GridDetImpRe", "TSLinGeneral", "KUZ_FACTURA_LIN_IMP_RE"},
        {"GridDetGeneral", "TSLinGeneral", "KUZ_FACTURA_LIN_ITEMS_ADIC"},
        {"GridLinDtoCargo", "TSLinDtoCargo", "KUZ_FACTURA_DTO_CARGO"},
        {"GridLinGeneral", "TSLinGeneral", "KUZ_FACTURA_LIN"},
    };
    for (const DeleteCase& c : cases) {
        form->PCLin->SetActivePage(form->findChild<TTabSheet*>(QString::fromLatin1(c.page)));
        auto* grid = form->findChild<TVexDBGrid*>(QString::fromLatin1(c.grid));
        ASSERT_NE(grid, nullptr) << c.grid;
        // A detail grid sits on a sheet of an inner page control, which has to be brought forward
        // too. Two steps up from the sheet are needed because Qt's tab widget keeps its pages in a
        // stacked widget of its own.
        if (auto* page = qobject_cast<TTabSheet*>(grid->parentWidget()))
            if (auto* pages = qobject_cast<TPageControl*>(page->parentWidget()->parentWidget()))
                pages->SetActivePage(page);
        Settle(form);
        const int before = Count(QString::fromLatin1(c.table)).toInt();
        // The catcher keeps adding to its list, so the old size is the index of the new question.
        const QStringList questions = shown_->Questions();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        Settle(form);
        EXPECT_EQ(shown_->Questions().size(), questions.size() + 1) << c.grid;
        EXPECT_EQ(shown_->Questions().value(questions.size()),
                  QStringLiteral("¿Eliminar el registro?"));
        // Exactly one row fewer: the right table was touched, and no more than the current row
        // went.
        EXPECT_EQ(Count(QString::fromLatin1(c.table)).toInt(), before - 1) << c.grid;
    }
}

} // namespace
