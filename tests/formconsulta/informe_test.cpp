/*
 * Drives the query window's report functions against a test database and checks what each step
 * leaves behind: the record picked or created by the code, the design held in memory, the text
 * stored in PLANTILLA and the fate of the window on closing. Tests open a window with Ventas or
 * Abrir, put a design in with DesignAs, act on it, then read the row back through the second
 * attachment, so only committed work counts. Watches for modal boxes have to exist before the call
 * that opens the box and stay alive until it returns.
 */
#include "tests/formconsulta/informefixture.h"

#include "data/vexdatasource.h"
#include "platform/reports/datalinks.h"
#include "platform/reports/designer.h"
#include "platform/reports/report.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

// Has to match what ErrorOf returns when nothing is raised, so one comparison covers both the
// accepted and the refused rows of a table.
const QString kNoError = QStringLiteral("<no error>");
const QString kSinDiseno =
    QString::fromUtf8("No se ha definido ningún diseño para el informe actual.");

// Used on both sides of the length limit: Largo(20) is the longest code accepted, Largo(21) the
// shortest refused.
QString Largo(int size) {
    return QString(size, QLatin1Char('R'));
}

// ---- the record ----

TEST_F(InformeTest, EachWindowFindsOrCreatesItsReportRecord) {
    // Kept whole because the refusal raised by SetCode quotes the complete code text, not just the
    // INFORME value. SetCodInforme, tested below, quotes only the code it was given.
    const QString largo = QStringLiteral("NOMBRE_TABLA=CO_VENTAS;INFORME=") + Largo(21);
    // The rows fix the precedence. ID_COMANDO=58 together with FORMX gives VENTAS58, so the
    // command wins over the origin form; FORMX alone gives VENTASFORMX. Command 57 and FORMY have
    // no record yet and get one made, while a table with neither leaves the code empty and creates
    // nothing.
    const struct {
        QString code;
        QString error;
        QString codInforme; // "INF*": made by the generator
        QString description;
    } cases[] = {
        {"NOMBRE_TABLA=CO_VENTAS;INFORME=" + Largo(20), kNoError, Largo(20), "Inf. FR"},
        {largo,
         QString::fromUtf8("El código del informe no puede superar 20 carácteres (") + largo + ")",
         "", ""},
        {"ID_COMANDO=58;COD_FORM_ORIGEN=FORMX", kNoError, "VENTAS58", "Ventas del comando 58"},
        {"NOMBRE_TABLA=CO_VENTAS;COD_FORM_ORIGEN=FORMX", kNoError, "VENTASFORMX",
         "Ventas de FORMX"},
        {"ID_COMANDO=57", kNoError, "INF*", "Inf. FR para comando 57"},
        {"NOMBRE_TABLA=CO_VENTAS;COD_FORM_ORIGEN=FORMY", kNoError, "INF*",
         "Inf. FR para formulario FORMY"},
        {"NOMBRE_TABLA=CO_VENTAS", kNoError, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // A new window for each row, so no code or record found by an earlier row carries over.
        auto* form = new TFormConsulta(nullptr);
        Prepare(form);
        EXPECT_EQ(ErrorOf([&] { form->SetCode(c.code); }), c.error);
        Settle();
        // The datasets are there whatever happened to the record.
        EXPECT_NE(QueryDataSet(form), nullptr);
        if (c.codInforme == "INF*") {
            // The number drawn from the generator depends on earlier use, so only the prefix can
            // be expected.
            EXPECT_TRUE(form->CodInforme().startsWith("INF")) << form->CodInforme().toStdString();
        } else {
            EXPECT_EQ(form->CodInforme(), c.codInforme);
        }
        // An empty code, as after the refusal or with the bare table, has no row to look up.
        if (!form->CodInforme().isEmpty()) {
            // Committed at once: another attachment sees it.
            EXPECT_EQ(Stored("select DESCRIPCION from TPV_INFORME_FR where CODIGO = '" +
                             form->CodInforme() + "'")
                          .toString(),
                      c.description);
        }
        // Setting the code finds the record but does not load its design, so these hold for every
        // row, refused or not.
        EXPECT_TRUE(form->DisenoVacio());
        EXPECT_FALSE(form->DisenoCargado());
    }
    // The refused code must not have left a record behind.
    EXPECT_EQ(Records("CODIGO = '" + Largo(21) + "'"), 0);

    // The command's record was made once, with a code of the generator; printing finds no
    // design in it.
    TFormConsulta* again = Abrir("ID_COMANDO=57");
    // The loop already opened command 57 once. This second window has to find that row; creating
    // another would make the count 2.
    EXPECT_EQ(Records("ID_COMANDO = 57"), 1);
    EXPECT_EQ(Records("ID_COMANDO = 57 and CODIGO = '" + again->CodInforme() + "'"), 1);
    EXPECT_EQ(ErrorOf([&] { again->Imprimir(false); }), kSinDiseno);
}

TEST_F(InformeTest, SetCodInformeKeepsTheCodeItRefuses) {
    TFormConsulta* form = Ventas("INFORME=VENTAS58");
    // The order matters for the refused step: VENTAS58 is replaced by the 20-character code, the
    // 21-character one is refused and leaves those 20 characters in place, and VENTAS58 is then
    // accepted again.
    for (const QString& code : {Largo(20), Largo(21), QString("VENTAS58")}) {
        const QString before = form->CodInforme();
        const QString error = ErrorOf([&] { form->SetCodInforme(code); });
        if (code.size() > 20) {
            EXPECT_EQ(error,
                      QString::fromUtf8("El código del informe no puede superar 20 carácteres (") +
                          code + ")");
            EXPECT_EQ(form->CodInforme(), before);
        } else {
            EXPECT_EQ(error, kNoError);
            EXPECT_EQ(form->CodInforme(), code);
        }
        EXPECT_FALSE(form->DisenoCargado());
        EXPECT_TRUE(form->DisenoVacio());
    }
}

TEST_F(InformeTest, DesigningWithoutACodeNamesTheWindow) {
    // Without INFORME, a command or an origin form the window ends up with an empty report code,
    // which designing cannot work with.
    TFormConsulta* form = Ventas("");
    EXPECT_EQ(ErrorOf([&] { form->Diseo1Click(form); }),
              "No se ha definido el nombre del informe para el formulario " + form->objectName());
    EXPECT_FALSE(form->DisenoCambiado());
}

// ---- design storage ----

TEST_F(InformeTest, ASavedDesignReadsBackInAnotherWindow) {
    TFormConsulta* form = Ventas("INFORME=GUARDADO");
    DesignAs(form, SampleDesign());
    EXPECT_TRUE(form->DisenoCambiado());
    EXPECT_FALSE(form->DisenoVacio());
    // Starts after the designing, so the text it holds comes from the save and then from the load
    // in the other window.
    TraceCapture trace(tlTrace);
    form->GuardarDiseno();
    EXPECT_FALSE(form->DisenoCambiado());
    // Serialised again after the save and used as the reference for both the stored column and the
    // second window's report.
    const QString saved = form->frReport41->SaveToXMLStream();
    EXPECT_EQ(Plantilla("GUARDADO"), saved) << Plantilla("GUARDADO").left(300).toStdString();
    EXPECT_TRUE(trace.Text().contains("Guardar plantilla:\r\n" + saved.left(40)));

    // A separate window has nothing in memory to fall back on, so an equal design can only have
    // come through the database.
    TFormConsulta* other = Ventas("INFORME=GUARDADO");
    other->CargarDiseno();
    EXPECT_TRUE(other->DisenoCargado());
    EXPECT_FALSE(other->DisenoVacio());
    EXPECT_EQ(other->frReport41->SaveToXMLStream(), saved);
    EXPECT_TRUE(trace.Text().contains("Tipo campo: "));
    EXPECT_TRUE(trace.Text().contains(QString::fromUtf8("Diseño cargado:\r\n") + saved.left(40)));
}

TEST_F(InformeTest, ADesignTheDatabaseCannotHoldStaysChanged) {
    TFormConsulta* form = Ventas("INFORME=OMEGA");
    DesignAs(form, RowsDesign(QString::fromUtf8("Resistencia en Ω")));
    const QString error = ErrorOf([&] { form->GuardarDiseno(); });
    EXPECT_TRUE(error.contains(QString::fromUtf8("Ω"))) << error.toStdString();
    // A failed save leaves both sides as they were: the window still counts as changed, so the
    // design is not taken for saved, and the column is still null.
    EXPECT_TRUE(form->DisenoCambiado());
    EXPECT_EQ(Plantilla("OMEGA"), "<null>");
}

// A design of another generator: printing reports the engine's refusal, and "Diseño" offers
// a new design that replaces the stored one only when saved.
TEST_F(InformeTest, AnUnreadableDesignCanBeReplaced) {
    // Read before anything touches the record, as the reference for the check that ends each
    // round.
    const QString stored = Plantilla("AJENO");
    const QString refusal = QString::fromUtf8(
        "El texto no es un diseño de este programa (elemento raíz «InformeAntiguo»).");
    TFormConsulta* form = Ventas("INFORME=AJENO");
    EXPECT_EQ(ErrorOf([&] { form->Imprimir(false); }), refusal);
    // A wait cursor left behind by the failed print would still be on the application's override
    // stack here.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(form->DisenoCargado());

    // Both rounds share one window, so "no" has to come first: "yes" leaves DisenoCambiado true
    // and nothing in the loop resets it.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        bool designed = false;
        const ModalWatch designer = WhenModal<TReportDesigner>([&](TReportDesigner* d) {
            designed = true;
            // The designer has to start from an empty page, with no bands left over from the
            // failed read.
            EXPECT_TRUE(form->frReport41->Design().Page().Bands().empty());
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Aceptar")),
                              Qt::LeftButton);
        });
        const ModalWatch answer = Answer(yes);
        form->Diseo1Click(form);
        EXPECT_TRUE(asked.startsWith(QString::fromUtf8("No se puede leer el diseño guardado (") +
                                     refusal + ")"))
            << asked.toStdString();
        EXPECT_EQ(designed, yes);
        EXPECT_EQ(form->DisenoCambiado(), yes);
        // Holds after "yes" too: accepting the designer changes only the report in memory, and
        // GuardarDiseno is not called here.
        EXPECT_EQ(Plantilla("AJENO"), stored);
    }
}

// ---- closing ----

TEST_F(InformeTest, ClosingAfterDesigningAsksOnce) {
    // In CERRARBLOQUEO the answer is "yes" but the row is locked, so the save fails and the window
    // must stay open with its design. In CERRARSINDISENO nothing was designed, so no question
    // comes and the prepared answer goes unused.
    const struct {
        QString codInforme;
        bool design;
        bool yes;
        bool lock;
        bool asks;
        bool closes;
        bool saved;
    } cases[] = {
        {"CERRARNO", true, false, false, true, true, false},
        {"CERRARSI", true, true, false, true, true, true},
        {"CERRARBLOQUEO", true, true, true, true, false, false},
        {"CERRARSINDISENO", false, true, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codInforme.toStdString());
        // Turns null when the window is destroyed, which is how closing is detected below.
        QPointer<TFormConsulta> form = Ventas("INFORME=" + c.codInforme);
        if (c.design)
            DesignAs(form, SampleDesign());
        TIBTransaction* lock = nullptr;
        if (c.lock) {
            lock = second->NewTransaction();
            lock->StartTransaction();
            // The uncommitted update holds the record from the other attachment, so the window's
            // own write to it conflicts.
            second->Exec(lock,
                         "update TPV_INFORME_FR set DESCRIPCION = 'bloqueo' where CODIGO = '" +
                             c.codInforme + "'");
        }
        // The fixture keeps the last question, so the previous row's text would otherwise pass for
        // a new one.
        asked.clear();
        CaughtErrors errors;
        {
            const ModalWatch answer = Answer(c.yes);
            form->Close();
            // The closed window is deleted later, not inside Close. The test does not return to an
            // event loop here, so the pending deletions are delivered by hand before the pointer
            // is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(!asked.isEmpty(), c.asks);
        if (c.asks) {
            EXPECT_EQ(asked,
                      QString::fromUtf8("Ha cambiado el diseño del informe, ¿lo quiere guardar?"));
        }
        EXPECT_EQ(form.isNull(), c.closes);
        if (c.lock) {
            // Released before the assertion, which leaves the test at once if it fails and would
            // keep the row locked.
            lock->Rollback();
            ASSERT_FALSE(form.isNull());
            EXPECT_EQ(errors.Errors().size(), 1);
            EXPECT_TRUE(form->DisenoCambiado());
        } else {
            EXPECT_TRUE(errors.Errors().isEmpty()) << errors.Errors().join('\n').toStdString();
        }
        EXPECT_EQ(Plantilla(c.codInforme) != "<null>", c.saved);
    }
}

// ---- links ----

TEST_F(InformeTest, LinksAreMadeOncePerDataSource) {
    TFormConsulta* form = Ventas("INFORME=VENTAS58");
    // Opening the level again must reuse the existing link: three runs still leave one
    // frDSLinDatos and one entry in EnlacesInforme.
    for (int run = 0; run < 3; ++run)
        form->AbrirDatasetsNivel(1, false);
    QStringList links;
    for (TfrDBDataSet* link : form->findChildren<TfrDBDataSet*>())
        links << link->objectName();
    EXPECT_EQ(links.count("frDSLinDatos"), 1);
    EXPECT_EQ(form->EnlacesInforme().size(), 1);

    TFormConsulta* two = Abrir("FORM=INF_VENTAS");
    ASSERT_EQ(two->FuentesParametros().size(), 2);
    // With two parameter sources the window's fixed link serves the second, index 1. The first
    // gets a link of its own, named "fr" plus the source's object name, once level 0 is opened.
    EXPECT_EQ(two->frDBDataSet41->DataSource(), two->FuentesParametros()[1]);
    two->AbrirDatasetsNivel(0, false);
    const QString first = "fr" + two->FuentesParametros()[0]->objectName();
    auto* own = two->findChild<TfrDBDataSet*>(first);
    ASSERT_NE(own, nullptr) << first.toStdString();
    EXPECT_EQ(own->DataSource(), two->FuentesParametros()[0]);
}

} // namespace
