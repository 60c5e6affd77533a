/*
 * Drives TFormCabLinDet windows on the test database through their keys, commands and destruction,
 * then checks the widgets, the tables and the errors caught. Abrir gives a window that has its
 * code but was not shown; Shown also runs the after-creation step, in which the record list
 * appears. Both wait for the levels to settle before a test looks at them. Small subclasses and
 * PrintCapture step in at the window's hooks to record what passes there. Message boxes are modal,
 * so their watch has to be in place before the box opens.
 */
#include "controls/VexorUtilsWin/layout.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "controls/vexdbgrid.h"
#include "data/vexibdataset.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TSplitter.h"
#include "shell/unitdlgmsg.h"
#include "tests/formcablindet/fixture.h"
#include "tests/support/tracecapture.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>

namespace {

class CabLinDetWindowTest : public CabLinDetTest {
protected:
    TFormCabLinDet* Shown(const QString& code) { return AbrirVisible(code); }
};

// Captures what the print command hands to the query window.
struct PrintCapture {
    int calls = 0;
    QString text;
    QList<QVariant> values;
    // Starts as true so that the false a print is expected to pass can be told from a call that
    // never came.
    bool disable = true;
    PrintCapture() {
        // The hook is static, shared by every window, and it keeps this object's address. The
        // capture therefore has to be alive whenever a window prints.
        TFormCabLinDet::GenFormConsulta = [this](TForm*, const QString& code, const QString& t,
                                                 const QList<QVariant>& v, bool d, TDicInterno*) {
            ++calls;
            EXPECT_TRUE(code.isEmpty());
            text = t;
            values = v;
            disable = d;
            // No query window is made, so printing has to cope with a null result.
            return nullptr;
        };
    }
};

class NamesWindow : public TFormCabLinDet {
public:
    using TFormCabLinDet::TFormCabLinDet;
    QStringList names;
    QString sql;
    // Takes the place of the window's own step and only records the statement and the names. The
    // flags and the value list stay as the caller passed them.
    void PrepararImpresion(const QString& s, TStringList* n, TDicInterno*, bool&, bool&, int,
                           QList<QVariant>&) override {
        sql = s;
        names = n->ToQStringList();
    }
};

// Notes every line it posts, in its own hook, as the application's windows add their own.
class NotingWindow : public TFormCabLinDet {
public:
    using TFormCabLinDet::TFormCabLinDet;
    // The data has to be released here, while the object is still a NotingWindow. Once this
    // destructor ends, virtual calls reach the base class's HookBP, and a line posted from there
    // would not be noted.
    ~NotingWindow() override { ReleaseData(); }
    QList<int>* posted = nullptr;
    void HookBP(TDataSet* DataSet) override {
        // The hook receives the window's other datasets as well, and LINEA is wanted from the
        // lines alone. posted must be set before a line is posted.
        if (DataSet->objectName() == QLatin1String("B_LINEA"))
            *posted << DataSet->FieldByName(QStringLiteral("LINEA"))->AsInteger();
        TFormCabLinDet::HookBP(DataSet);
    }
};

// ---- closing ----

// Freeing the window ends its transaction, which closes its datasets: their events must
// not reach the window's parts already destroyed, and the line still being typed is posted
// through the window's own hooks.
TEST_F(CabLinDetWindowTest, FreeingTheWindowPostsThePendingLineThroughItsHooksThenEndsQuietly) {
    // Declared outside the window because the window's destructor still writes to it.
    QList<int> posted;
    auto* form = Abrir<NotingWindow>(QStringLiteral("FORM=FACTURAS"));
    form->posted = &posted;
    TIBCustomDataSet* lineas = DataSetNamed(form, QStringLiteral("B_LINEA"));
    ASSERT_TRUE(lineas);
    lineas->Append();
    lineas->FieldByName(QStringLiteral("LINEA"))->SetAsInteger(8);
    lineas->Post();
    lineas->Append();
    lineas->FieldByName(QStringLiteral("LINEA"))->SetAsInteger(9);
    ASSERT_TRUE(form->IBT->InTransaction());
    delete form;
    EXPECT_EQ(posted, (QList<int>{8, 9}));
    // Read through the test database and not through the window, which is gone: both lines must
    // have outlived its transaction.
    EXPECT_EQ(Elsewhere(QStringLiteral("select count(*) from CL_LINEA where ID_FACTURA = 1 and "
                                       "LINEA in (8, 9)")),
              QStringLiteral("2"));
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join(u'\n').toStdString();
}

// Runs what the event loop holds now, the errors handed on from freed windows among it.
void RunPendingEvents() {
    bool reached = false;
    // A queued call runs after the events already posted before it, so once it has set the flag
    // those have been handled.
    QMetaObject::invokeMethod(
        qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(QTest::qWaitFor([&reached] { return reached; }));
}

// A line added and left as it came is no change: freed with the window it is dropped, as the
// grid drops it when it loses the focus, whether its key is empty (the database would refuse
// it) or given at insert (an empty line would be stored).
TEST_F(CabLinDetWindowTest, FreeingTheWindowRightAfterInsertShowsAndStoresNothing) {
    const struct {
        const char* name;
        TDataSetNotifyEvent newRecord;
    } cases[] = {
        {"key left empty", {}},
        {"key given at insert",
         [](TDataSet* d) { d->FieldByName(QStringLiteral("LINEA"))->SetAsInteger(99); }},
    };
    const QString count = QStringLiteral("select count(*) from CL_LINEA");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew in each round, so a row left by one case would not also fail the next.
        const QString before = Elsewhere(count);
        TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
        TIBCustomDataSet* lineas = DataSetNamed(form, QStringLiteral("B_LINEA"));
        ASSERT_TRUE(lineas);
        lineas->SetOnNewRecord(c.newRecord);
        lineas->Insert();
        delete form;
        RunPendingEvents();
        EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join(u'\n').toStdString();
        EXPECT_EQ(Elsewhere(count), before);
    }
}

// A line the database refuses is lost with its window: the application's own box tells the
// user, once the window is gone, that the window's change was discarded and why, and the
// trace keeps it.
TEST_F(CabLinDetWindowTest, FreeingTheWindowWithALineTheDatabaseRefusesShowsWhyOnceItIsGone) {
    TraceCapture trace(tlError);
    // The current handler is copied when the guard is made, before anything is changed, and put
    // back on every way out, including the early return of a failed ASSERT.
    const auto restore = qScopeGuard(
        [handler = Application()->OnException] { Application()->OnException = handler; });
    principal->SetOnExcepcion({});
    TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
    TIBCustomDataSet* lineas = DataSetNamed(form, QStringLiteral("B_LINEA"));
    ASSERT_TRUE(lineas);
    lineas->Append();
    lineas->FieldByName(QStringLiteral("LINEA"))->SetAsInteger(1); // invoice 1 has a line 1
    lineas->FieldByName(QStringLiteral("ARTICULO"))->SetAsString(QStringLiteral("Repetida"));
    // Kept now because the box names the window by its title at a time when the window no longer
    // exists.
    const QString titulo = form->Caption();
    ASSERT_FALSE(titulo.isEmpty());
    bool gone = false;
    // destroyed is emitted from the QObject destructor, after the window's own destructors have
    // run, so gone means that the window's parts have been torn down.
    QObject::connect(form, &QObject::destroyed, [&gone] { gone = true; });
    QString shown;
    bool goneWhenShown = false;
    // Set before the delete, as the box is modal and waits for its button. The text and the flag
    // are copied inside the callback, while the box is still there; shown turning non-empty is
    // what ends the wait below.
    const ModalWatch watch = WhenModal<TDlgMsg>([&](TDlgMsg* box) {
        goneWhenShown = gone;
        shown = box->LblMsg->text();
        QTest::mouseClick(box->BtnAceptar, Qt::LeftButton);
    });
    delete form;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }));
    EXPECT_TRUE(goneWhenShown);
    // The database's words, as the trace keeps them beside the dataset's name.
    const QString traced = trace.Text();
    const QString mark = QStringLiteral("B_LINEA: ");
    const qsizetype at = traced.indexOf(mark);
    ASSERT_GE(at, 0) << traced.toStdString();
    const QString heading =
        QStringLiteral("Se ha descartado el cambio sin guardar de la ventana «%1»:\n").arg(titulo);
    ASSERT_TRUE(shown.startsWith(heading)) << shown.toStdString();
    const QString motivo = shown.mid(heading.size());
    EXPECT_TRUE(motivo.startsWith(QLatin1String("violation of PRIMARY or UNIQUE KEY constraint")))
        << motivo.toStdString();
    EXPECT_TRUE(motivo.contains(QLatin1String("\"CL_LINEA\""))) << motivo.toStdString();
    // The box shows heading plus reason, and the trace holds "B_LINEA: " plus reason. Skipping the
    // 9 characters of the mark and taking as many as the reason has must give the same text on
    // both sides.
    EXPECT_EQ(traced.mid(at + mark.size(), motivo.size()).toStdString(), motivo.toStdString());
    EXPECT_EQ(Elsewhere(QStringLiteral("select count(*) from CL_LINEA where ARTICULO = "
                                       "'Repetida'")),
              QStringLiteral("0"));
}

// ---- record list ----

TEST_F(CabLinDetWindowTest, TheListShowsAfterCreationOnlyForTwoRecordsOrMore) {
    // The condition leaves one invoice, so there is nothing to choose from and the record shows at
    // once.
    TFormCabLinDet* one = Shown(QStringLiteral("FORM=FACTURAS;ID===2"));
    EXPECT_FALSE(one->GetListaVisible());
    delete one;
    TFormCabLinDet* form = Shown(QStringLiteral("FORM=FACTURAS"));
    ASSERT_TRUE(form->GetListaVisible());
    EXPECT_TRUE(form->PanelCenter->isHidden());
    // Insert and Down on the last row add nothing.
    TDataSet* cab = form->GetCab();
    form->GridLista->setFocus();
    QTest::keyClick(form->GridLista, Qt::Key_Insert);
    // Ctrl+End reaches the last row first, so that Down has no row left to go to. In a grid that
    // allows it, that key would start a new record and the state would no longer be dsBrowse.
    QTest::keyClick(form->GridLista, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(form->GridLista, Qt::Key_Down);
    EXPECT_EQ(cab->State(), dsBrowse);
    // Enter shows the record.
    QTest::keyClick(form->GridLista, Qt::Key_Return);
    EXPECT_FALSE(form->GetListaVisible());
    EXPECT_FALSE(form->PanelCenter->isHidden());
}

// Mended: a header laid out while the list covered it kept no height, and the record
// showed its tabs without a field. The lines of a window of two levels open under the list
// and lay the panels out there; with a third level the layout waits for the record.
TEST_F(CabLinDetWindowTest, TheRecordShowsItsHeaderFieldsAfterOpeningAsAList) {
    for (const char* code : {"FORM=FACTURAS_LINEAS", "FORM=FACTURAS"}) {
        SCOPED_TRACE(code);
        TFormCabLinDet* form = Shown(QLatin1String(code));
        ASSERT_TRUE(form->GetListaVisible());
        ASSERT_TRUE(form->TieneControlesDatos(form->PanelLin));
        // Hiding the list is what uncovers the record; the header is measured only after Settle,
        // when the levels below it have finished opening.
        form->SetListaVisible(false);
        Settle(form);
        EXPECT_EQ(HeaderFieldsCut(form).join(u'\n').toStdString(), "");
        const int height = form->PanelCab->height();
        // The panel may be taller than its contents need, but never shorter, since that would cut
        // fields off.
        EXPECT_GE(height, CalcularTamanoContenido(form->PanelCab, true).height());
        // To the list and back: the height stays.
        form->SetListaVisible(true);
        form->SetListaVisible(false);
        Settle(form);
        EXPECT_EQ(form->PanelCab->height(), height);
        delete form;
    }
}

// Each call undoes one layer: the first drops the edit and stays on the record, the second goes
// back to the list, and the third, with nothing left to undo, closes with mrOk.
TEST_F(CabLinDetWindowTest, CancelCancelsTheEditThenShowsTheListThenClosesAccepted) {
    TFormCabLinDet* form = Shown(QStringLiteral("FORM=FACTURAS"));
    form->SetListaVisible(false);
    TDataSet* cab = form->GetCab();
    cab->Edit();
    cab->FieldByName(QStringLiteral("NUMERO"))->SetAsString(QStringLiteral("CAMBIO"));
    form->Cancelar();
    EXPECT_EQ(cab->State(), dsBrowse);
    EXPECT_FALSE(form->GetListaVisible());
    form->Cancelar();
    EXPECT_TRUE(form->GetListaVisible());
    // The QPointer turns null when the window is freed. That happens later, from the event loop,
    // which is why ModalResult can still be read right after the call.
    QPointer<TFormCabLinDet> alive = form;
    form->Cancelar();
    EXPECT_EQ(form->ModalResult(), mrOk);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 1000));
}

TEST_F(CabLinDetWindowTest, WithoutTheListTheSecondCancelCloses) {
    auto* form = new TFormCabLinDet(nullptr);
    Prepare(form);
    // Has to come before SetCode, so AbrirVisible cannot be used and its steps are repeated here.
    form->ListaPermitida = false;
    form->SetCode(QStringLiteral("FORM=FACTURAS"));
    ASSERT_TRUE(ShowActive(form));
    Settle(form);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->GetListaVisible());
    // No edit is open and there is no list to return to, so this one call already closes the
    // window.
    form->Cancelar();
    EXPECT_EQ(form->ModalResult(), mrOk);
}

TEST_F(CabLinDetWindowTest, AnEmptyListIgnoresAcceptAndClosesOnDoubleClick) {
    TFormCabLinDet* form = Shown(QStringLiteral("FORM=FACTURAS"));
    ASSERT_TRUE(form->GetListaVisible());
    TDataSet* cab = form->GetCab();
    // Closing the header's dataset leaves the list without a record: accepting has nothing to show
    // and stays, while the double click closes the window.
    static_cast<TVexIBDataSet*>(cab)->Close();
    form->Aceptar();
    EXPECT_TRUE(form->GetListaVisible());
    QPointer<TFormCabLinDet> alive = form;
    form->GridListaDblClick(form->GridLista);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 1000));
}

TEST_F(CabLinDetWindowTest, InsertingHidesTheList) {
    TFormCabLinDet* form = Shown(QStringLiteral("FORM=FACTURAS"));
    ASSERT_TRUE(form->GetListaVisible());
    form->GetCab()->Append();
    EXPECT_FALSE(form->GetListaVisible());
    // Drops the new record so that no insert is pending when the window is freed.
    form->GetCab()->Cancel();
}

// ---- panels ----

TEST_F(CabLinDetWindowTest, AHeaderAloneFillsTheWindowAndAWideOneWidensIt) {
    TFormCabLinDet* form = Abrir(QStringLiteral("NOMBRE_TABLA=CL_FACTURA"));
    EXPECT_TRUE(form->PanelLin->isHidden());
    EXPECT_EQ(Align(form->PanelCab), alClient);
    auto* narrow = new TFormCabLinDet(nullptr);
    // Made narrow before SetCode, because it is the code that brings the fields the window has to
    // widen for.
    narrow->resize(120, 300);
    Prepare(narrow);
    narrow->SetCode(QStringLiteral("NOMBRE_TABLA=CL_FACTURA"));
    EXPECT_GT(narrow->width(), 120);
}

TEST_F(CabLinDetWindowTest, ALinesPageWithAHiddenTabGivesItsGridToThePanel) {
    TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
    EXPECT_TRUE(form->PCLin->isHidden());
    // With its tabs hidden the page control would only take up room, so the grid is moved out of
    // it and becomes a child of the panel itself.
    EXPECT_EQ(form->GridLinGeneral->parentWidget(), form->PanelLin);
    EXPECT_TRUE(form->PCDet->isHidden());
}

TEST_F(CabLinDetWindowTest, TheDetailHeightIsStoredAndReadAtLeastTen) {
    TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
    form->PanelDet->resize(form->PanelDet->width(), 77);
    form->XMLPropStorage->Save();
    // The same code finds the settings the first window saved, so the 77 must come back.
    TFormCabLinDet* again = Abrir(QStringLiteral("FORM=FACTURAS"));
    EXPECT_EQ(again->PanelDet->height(), 77);
    // A stored 3 is below the least height and comes back as 10, so a detail panel cannot be
    // restored too small to be seen.
    again->XMLPropStorage->WriteInteger(QStringLiteral("PanelDet.Height"), 3);
    again->XMLPropStorage->Restore();
    EXPECT_EQ(again->PanelDet->height(), 10);
}

// ---- confirmation ----

TEST_F(CabLinDetWindowTest, ConfirmAsksItsQuestionAndTurnsTheMark) {
    // Invoice 1 starts unmarked and is confirmed to S; invoice 2 starts marked, so the same call
    // asks "Desconfirmar" and ends at N. The leading blank of the second text does not double the
    // space in the question. With no text, the named field's value takes its place, here F-001,
    // and with neither the question is the bare "¿Confirmar?".
    const struct {
        int id;
        const char* text;
        const char* field;
        const char* asked;
        const char* after;
    } cases[] = {
        {1, "factura", "", "¿Confirmar factura?", "S"},
        {1, " la numeración DIAN", "", "¿Confirmar la numeración DIAN?", "S"},
        {1, "", "", "¿Confirmar?", "S"},
        {1, "", "NUMERO", "¿Confirmar F-001?", "S"},
        {2, "factura", "", "¿Desconfirmar factura?", "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // Earlier rounds leave invoice 1 at S, so both marks are set again before each window
        // opens and reads them.
        testDb->Isql(QStringLiteral("UPDATE CL_FACTURA SET CONFIRMADO = 'N' WHERE ID = 1;\n"
                                    "UPDATE CL_FACTURA SET CONFIRMADO = 'S' WHERE ID = 2;\n"
                                    "COMMIT;\n"));
        TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS;ID===%1").arg(c.id));
        QString asked;
        {
            // Confirmar does not return until its box is answered, so the watch comes first; the
            // block ends it before the checks.
            auto yes = Answer(true, asked);
            form->Confirmar(QString::fromUtf8(c.text), nullptr, QString::fromUtf8(c.field));
        }
        EXPECT_EQ(asked, QString::fromUtf8(c.asked));
        EXPECT_EQ(form->GetCab()->FieldByName(QStringLiteral("CONFIRMADO"))->AsString(),
                  QString::fromUtf8(c.after));
        delete form;
    }
}

TEST_F(CabLinDetWindowTest, ConfirmAsksNothingWithoutTheMarkOrRecords) {
    TFormCabLinDet* codes = Abrir(QStringLiteral("NOMBRE_TABLA=CL_CODIGO"));
    codes->Confirmar(QStringLiteral("x")); // a box would block
    TFormCabLinDet* empty = Abrir(QStringLiteral("FORM=FACTURAS;ID===99"));
    empty->Confirmar(QStringLiteral("x"));
    // Getting this far is the result: had either call asked its question, nobody would have
    // answered it.
    SUCCEED();
}

TEST_F(CabLinDetWindowTest, AFailingConfirmationKeepsTheUsersEdit) {
    TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS;ID===1"));
    TDataSet* cab = form->GetCab();
    // The user's edit is already open when Confirmar is called, so a failure must take back the
    // mark alone. NUMERO keeps "MIA", CONFIRMADO is N again and the record stays in dsEdit.
    cab->Edit();
    cab->FieldByName(QStringLiteral("NUMERO"))->SetAsString(QStringLiteral("MIA"));
    cab->BeforePost = [](TDataSet*) { throw Exception(QStringLiteral("rechazado")); };
    QString asked;
    {
        auto yes = Answer(true, asked);
        EXPECT_ANY_THROW(form->Confirmar(QStringLiteral("factura")));
    }
    EXPECT_EQ(cab->State(), dsEdit);
    EXPECT_EQ(cab->FieldByName(QStringLiteral("NUMERO"))->AsString(), QStringLiteral("MIA"));
    EXPECT_EQ(cab->FieldByName(QStringLiteral("CONFIRMADO"))->AsString(), QStringLiteral("N"));
    // The edit is still open after the failure. The hook is taken off and the edit cancelled so
    // that nothing is left to post when the window is freed.
    cab->BeforePost = nullptr;
    cab->Cancel();
}

// ---- printing ----

TEST_F(CabLinDetWindowTest, TheCatalogueWindowPrintsItsHeadersStatement) {
    PrintCapture capture;
    TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
    form->Imprimir(true);
    ASSERT_EQ(capture.calls, 1);
    EXPECT_FALSE(capture.disable);
    // The captured text carries the statement together with its options, so it is parsed back into
    // a command to look at each by itself.
    TVexComando parsed(nullptr, capture.text);
    EXPECT_EQ(parsed.SQL(), QStringLiteral("select * from CL_FACTURA where ID = :ID"));
    EXPECT_EQ(parsed.OtrosPares().Values(QStringLiteral("COD_FORM_ORIGEN")),
              QStringLiteral("FORMCABLINDET"));
    EXPECT_EQ(parsed.OtrosPares().Values(QStringLiteral("AUTO_IMPRIMIR")), QStringLiteral("S"));
    EXPECT_EQ(parsed.OtrosPares().Values(QStringLiteral("AUTO_CIERRE")), QStringLiteral("S"));
    EXPECT_EQ(capture.values, QList<QVariant>{1});
    form->Imprimir(false);
    TVexComando preview(nullptr, capture.text);
    // Printing and previewing exclude each other: Imprimir(false) sets AUTO_PRELIMINAR and must
    // leave AUTO_IMPRIMIR out.
    EXPECT_EQ(preview.OtrosPares().Values(QStringLiteral("AUTO_PRELIMINAR")), QStringLiteral("S"));
    EXPECT_TRUE(preview.OtrosPares().Values(QStringLiteral("AUTO_IMPRIMIR")).isEmpty());
}

TEST_F(CabLinDetWindowTest, PrintStatementsPassTheirOwnParameters) {
    // The case with :P_SIM expects this 1 among its values.
    modulo->SimulacionConexion = 1;
    // The statement sent and the names kept differ on purpose. For (:ID, 5, :NUMERO) the server
    // gets :X and :Z, while names keeps ID and NUMERO, whose values in the window are 1 and F-001.
    // Statements that do not call the procedure go out unchanged.
    const struct {
        const char* print;
        const char* sent;
        QStringList names;
        QList<QVariant> values;
    } cases[] = {
        {"select * from CL_IMPRIMIR(:ID, 5, :NUMERO)",
         "select * from CL_IMPRIMIR(:X, 5, :Z)",
         {"ID", "NUMERO"},
         {1, QStringLiteral("F-001")}},
        {"select * from CL_IMPRIMIR(:ID, 'x,(y)', :NUMERO)",
         "select * from CL_IMPRIMIR(:X, 'x,(y)', :Z)",
         {"ID", "NUMERO"},
         {1, QStringLiteral("F-001")}},
        {"select * from CL_FACTURA where NUMERO = :NUMERO and 1 = :P_SIM",
         "select * from CL_FACTURA where NUMERO = :NUMERO and 1 = :P_SIM",
         {"NUMERO", "P_SIM"},
         {QStringLiteral("F-001"), 1}},
        {"select * from CL_FACTURA where NUMERO <> 'a;\"b' and ID = :ID",
         "select * from CL_FACTURA where NUMERO <> 'a;\"b' and ID = :ID",
         {"ID"},
         {1}},
        // A dataset's field is named in quotes; it counts in its place.
        {"select * from CL_LINEA where ARTICULO = :\"b_linea.ARTICULO\" and ID_FACTURA = :ID",
         "select * from CL_LINEA where ARTICULO = :\"b_linea.ARTICULO\" and ID_FACTURA = :ID",
         {"b_linea.ARTICULO", "ID"},
         {QStringLiteral("Mesa"), 1}},
        {"select * from CL_IMPRIMIR(:ID, 5, :\"b_linea.ARTICULO\")",
         "select * from CL_IMPRIMIR(:X, 5, :Z)",
         {"ID", "b_linea.ARTICULO"},
         {1, QStringLiteral("Mesa")}},
        // A comment after the last argument keeps the closing bracket out of it.
        {"select * from CL_IMPRIMIR(:ID, 5, :NUMERO -- el numero\n) where 1 = 1",
         "select * from CL_IMPRIMIR(:X, 5, :Z -- el numero\n) where 1 = 1",
         {"ID", "NUMERO"},
         {1, QStringLiteral("F-001")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.print);
        // A new capture in each round starts again at zero calls, so the check for exactly one
        // holds for every case.
        PrintCapture capture;
        auto* form = new NamesWindow(nullptr);
        Prepare(form);
        form->SetCode(QStringLiteral("FORM=FACTURAS"));
        TDataSet* cab = form->GetCab();
        static_cast<TVexIBDataSet*>(cab)->PrintSQL()->SetText(QString::fromUtf8(c.print));
        cab->Open(); // a new statement closed it
        Settle(form);
        form->Imprimir(true);
        ASSERT_EQ(capture.calls, 1);
        EXPECT_EQ(form->names, c.names);
        EXPECT_EQ(form->sql, QString::fromUtf8(c.sent));
        EXPECT_EQ(TVexComando(nullptr, capture.text).SQL(), QString::fromUtf8(c.sent));
        EXPECT_EQ(capture.values, c.values);
        // The server takes what is sent, with a value for each of its parameters.
        TIBQuery query;
        query.SetDatabase(form->IBT->DefaultDatabase());
        query.SetTransaction(form->IBT);
        query.SQL()->SetText(QString::fromUtf8(c.sent));
        EXPECT_NO_THROW(query.Prepare());
        // Counts the parameters found in the rewritten text: :X and :Z make two, matching the two
        // values, while the literal 5 needs none.
        EXPECT_EQ(query.Params()->Count(), c.values.size());
        delete form;
    }
}

TEST_F(CabLinDetWindowTest, NothingIsPrintedWithoutAStatementOrRecordsAndTheUnsetHookRaises) {
    PrintCapture capture;
    // The first window has no statement to print and the second has no record; either one must
    // stop before the hook, so the count stays at zero.
    TFormCabLinDet* codes = Abrir(QStringLiteral("NOMBRE_TABLA=CL_CODIGO"));
    codes->Imprimir(true);
    TFormCabLinDet* empty = Abrir(QStringLiteral("FORM=FACTURAS;ID===99"));
    empty->Imprimir(true);
    EXPECT_EQ(capture.calls, 0);
    // With records and a statement present, only the missing hook can stop this print.
    TFormCabLinDet::GenFormConsulta = nullptr;
    TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
    // Caught by hand rather than with EXPECT_THROW so that the message can be compared as well;
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        form->Imprimir(true);
        ADD_FAILURE() << "no error";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(MessageOf(e), QStringLiteral("Class \"TFormConsulta\" not found"));
    }
}

} // namespace
