/*
 * Runs the whole e-invoicing program in the test process on a demo database and drives it through
 * its windows, from the about box to the F6 catalogues. Each test hands its checks to Run, which
 * calls them once the main window is up, then closes the program and returns its exit code. The
 * helpers follow one another: one opens the documents window on a known invoice, the next focuses
 * a control, and the last presses F6 there and returns the selection window. They answer null when
 * a step fails, and the test asserts on that.
 */
#include "base/vexutilsbase/files.h"
#include "controls/VexorUtilsWin/navigation.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "controls/vexdbgrid.h"
#include "data/vexdb.h"
#include "data/vexibdataset.h"
#include "einvoice/unitformkuz.h"
#include "einvoice/unitformprincipalkuz.h"
#include "platform/forms/TMenus.h"
#include "shell/unitdlginput.h"
#include "shell/unitformseltab.h"
#include "tests/einvoice/demoprogram.h"
#include "tests/support/shell/cablindet.h"

#include <QTest>

namespace {

// Must match the company name that DemoInstallation writes in the base options file, since the
// window title is checked against it.
const QString kEmpresa = QStringLiteral("Cañas y Tapas de Málaga, S.L.");

// Compares the whole caption and returns the first match, or null, which the caller must check
// before clicking.
TMenuItem* PorCaption(TMenuItemList* menu, const QString& caption) {
    for (TMenuItem* item : menu->ItemList())
        if (item->Caption() == caption)
            return item;
    return nullptr;
}

TEST_F(KuzDemo, TheCompanyModuleHoldsTheDemoAccessDataAndTheAboutBoxShows) {
    // Set inside the checks and tested after Run: if the main window never came up, no check would
    // run and none could fail.
    bool ran = false;
    const int rc = Run([&](TFormPrincipal* ventana) {
        ran = true;
        EXPECT_NE(qobject_cast<TFormPrincipalKuz*>(ventana), nullptr);
        EXPECT_EQ(ventana->objectName(), "FormPrincipalKuz");
        ventana->PonerTitulo();
        EXPECT_EQ(ventana->Caption(), "VexorKuz - " + kEmpresa);
        // The pointers used further on are asserted, because going on with a null one would crash
        // the program under test.
        ASSERT_NE(ventana->DMPrincipal, nullptr);
        ASSERT_EQ(ventana->DMPrincipal->ListaDM->Count(), 1);
        auto* dm = qobject_cast<TDMKuz*>(ventana->DMPrincipal->ListaDM->Objects(0));
        ASSERT_NE(dm, nullptr);
        EXPECT_EQ(dm->CodAplicacion, "KUZ");
        EXPECT_EQ(dm->CodDatosAcceso, "DEMO");
        EXPECT_TRUE(dm->EsPrueba);
        EXPECT_EQ(dm->CtoUsuario, "demo");
        EXPECT_EQ(dm->CtoTenantId, "demo-tenant");
        EXPECT_EQ(dm->Simulacion, 1);

        TMenuItem* acerca = PorCaption(ventana->Formularios, QStringLiteral("Acerca de VexorKuz"));
        ASSERT_NE(acerca, nullptr);
        // The fixture's OnShowMessage handler puts the box's text in messages_, so the click needs
        // nobody to close a box.
        acerca->Click();
        ASSERT_EQ(messages_.size(), 1) << errors_.join(' ').toStdString();
        // The path and version of the database are asked of the same module, so the expected text
        // does not depend on the temporary folder or the installed server.
        EXPECT_EQ(messages_[0], "VexorKuz versión " + ProgramVersion() +
                                    "\r\n\r\nBase de datos Firebird (" + dm->VexDB->DBFullName() +
                                    ") versión " + dm->VexDB->DBVersion() +
                                    "\r\n(VexorControl NO está funcionando)");

        // The check of the issue answer's reading shows nothing and raises nothing.
        auto* kuz = qobject_cast<TFormPrincipalKuz*>(ventana);
        ASSERT_NE(kuz, nullptr);
        EXPECT_TRUE(kuz->Prueba->Visible());
        kuz->Prueba->Click();
        // Still the about box's message alone, so Prueba added none.
        EXPECT_EQ(messages_.size(), 1);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(errors_, QStringList());
    EXPECT_EQ(caught_.Errors(), QStringList());
}

// The documents window as a user opens it, with the demo's documents imported (Calcular,
// both dates empty), on the invoice FV1001.
TFormKuz* DocumentosEnFV1001(TFormPrincipal* ventana) {
    auto* documentos = ventana->findChild<TMenuItem*>(QStringLiteral("Documentos"));
    if (!documentos)
        return nullptr;
    documentos->trigger();
    TFormKuz* form = ShownWindow<TFormKuz>();
    if (!form || !WaitActive(form))
        return nullptr;
    // Repeated after the opening, the import and the Locate, as each can leave the header on
    // another record.
    SettleLevels(form);
    {
        // Both answers must be in place before the trigger, which opens the boxes: the dates are
        // accepted as they stand, empty, and the question gets a yes. The block keeps them to the
        // import, away from the windows that the tests open later.
        const ModalWatch dates =
            WhenModal<TDlgInput>([](TDlgInput* dlg) { dlg->BtnAceptar->click(); });
        QString asked;
        const ModalWatch yes = AnswerBox(true, asked);
        form->Calcular1->trigger();
    }
    SettleLevels(form);
    if (!form->Cab->Locate(QStringLiteral("NRO_FACTURA_VEXOR"), QStringLiteral("FV1001"), {}))
        return nullptr;
    SettleLevels(form);
    // The boxes of the import had the focus.
    form->activateWindow();
    return WaitActive(form) ? form : nullptr;
}

// The control of the documents window, focused as a click would (its page brought to the
// front); in a grid, on the column's cell.
QWidget* Enfocar(TFormKuz* form, const QString& name, const QString& column) {
    auto* control = form->findChild<QWidget*>(name);
    if (!control)
        return nullptr;
    // The focus comes first; in a grid the cell is then chosen by trying each column until its
    // field has the wanted name. The column must therefore be one of the grid's; for an edit it is
    // ignored.
    SetFocusVisible(control);
    if (auto* grid = qobject_cast<TVexDBGrid*>(control))
        for (int i = 0; i < grid->Columns().size(); ++i) {
            grid->SetSelectedIndex(i);
            if (grid->SelectedField() && grid->SelectedField()->FieldName() == column)
                break;
        }
    // The focus may sit on a child inside the control, and keys must go to the widget that really
    // has it, so that one is returned; null if the focus is elsewhere.
    QWidget* focused = QApplication::focusWidget();
    return focused && (focused == control || control->isAncestorOf(focused)) ? focused : nullptr;
}

// F6 as the user presses it on the focused control: the selection window it opened, once
// active, or null.
TFormSelTab* F6(QWidget* focused) {
    // The key click returns while the selection window is still open, so the caller goes on to
    // drive that window and must close it itself.
    QTest::keyClick(focused, Qt::Key_F6);
    TFormSelTab* sel = ShownWindow<TFormSelTab>();
    return sel && WaitActive(sel) ? sel : nullptr;
}

// Reads the row the grid's dataset is on, so the answer changes as typed letters move it.
QString Current(TFormSelTab* sel, const char* column) {
    return sel->GridSel->DataSet()->FieldByName(QLatin1String(column))->AsString();
}

// A new user's way to a payment form: F6 on Forma de pago, a few letters of its code, Enter.
TEST_F(KuzDemo, F6OnFormaDePagoOpensItsSelectionWhereTypedLettersFindTheRow) {
    // Set by the last statement of the checks: a failed ASSERT leaves only the lambda, after which
    // Run still closes the program and can return 0.
    bool reachedTheEnd = false;
    const int rc = Run([&](TFormPrincipal* ventana) {
        TFormKuz* form = DocumentosEnFV1001(ventana);
        ASSERT_NE(form, nullptr) << errors_.join(' ').toStdString();
        // Kept now because Next moves the header to another document before the database is asked
        // about this one.
        const QString nroDoc = form->Cab->FieldByName(QStringLiteral("NRO_DOC"))->AsString();
        // Starting from T30 makes the later TAR a real change, and gives the selection window a
        // known row to open on.
        ASSERT_EQ(form->Cab->FieldByName(QStringLiteral("FORMA_DE_PAGO"))->AsString(), "T30");
        QWidget* edit = Enfocar(form, QStringLiteral("EditFORMA_DE_PAGO"), {});
        ASSERT_NE(edit, nullptr);

        TFormSelTab* sel = F6(edit);
        ASSERT_NE(sel, nullptr) << "F6 opened no selection window";
        EXPECT_EQ(sel->Caption(), QStringLiteral("[Cañas y Tapas] Formas de pago"));
        EXPECT_EQ(Current(sel, "CODIGO"), "T30") << "the window opens on the field's row";
        // The keys go to the rows, on the code column, where Enter chooses.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && (focused == sel->GridSel || sel->GridSel->isAncestorOf(focused)));
        ASSERT_EQ(sel->GridSel->SelectedField()->FieldName(), "CODIGO");
        // The search ignores case: "ta" moves the row from T30 to TAR.
        QTest::keyClicks(focused, QStringLiteral("ta"));
        EXPECT_EQ(Current(sel, "CODIGO"), "TAR");
        EXPECT_EQ(Current(sel, "DESCRIPCION"), "Tarjeta");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The documents window is disabled while the selection is open, so its being enabled again
        // marks the end of the choice.
        ASSERT_TRUE(QTest::qWaitFor([form] { return form->isEnabled(); }));
        EXPECT_EQ(ShownWindow<TFormSelTab>(), nullptr);
        EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("FORMA_DE_PAGO"))->AsString(), "TAR");

        // Moving to the next document keeps it, as another connection reads.
        ASSERT_TRUE(QTest::qWaitFor([form] { return form->Cab->State() == dsBrowse; }));
        // Leaving the record is what the test relies on to have the choice saved; the query then
        // reads it through the test database's own connection, which sees only committed data.
        form->Cab->Next();
        EXPECT_EQ(db_.Scalar(QStringLiteral("select FORMA_DE_PAGO from KUZ_FACTURA_CAB where "
                                            "NRO_DOC = '%1'")
                                 .arg(nroDoc))
                      .trimmed(),
                  "TAR");
        reachedTheEnd = true;
    });
    EXPECT_TRUE(reachedTheEnd);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(errors_, QStringList());
    EXPECT_EQ(caught_.Errors(), QStringList());
}

// Every code field whose codes have a catalogue in the demo opens it, in the header's edits
// and in the tax rows' cells; a code without one (currency, province) opens nothing.
TEST_F(KuzDemo, F6OnTheDocumentsCodeFieldsOpensTheirCatalogues) {
    // An empty column marks an edit, and a null catalogue a code for which F6 must open nothing.
    const struct {
        const char* control;
        const char* column; // in a grid
        const char* catalogue;
    } cases[] = {
        {"EditFORMA_DE_PAGO", "", "Formas de pago"},
        {"EditMEDIO_PAGO", "", "Medios de pago"},
        {"EditTIPO_OP", "", "Tipos de operación"},
        {"EditSUBTIPO_OP", "", "Subtipos de operación"},
        {"EditTIPO_NOTA", "", "Motivos de abono"},
        {"EditEMISOR_TIPO_IDENT", "", "Tipos de identificación"},
        {"EditEMISOR_COD_POBLACION", "", "Poblaciones"},
        {"EditEMISOR_TIPOS_RESP_FISCAL", "", "Tipos resp. fiscal"},
        {"EditEMISOR_TIPO_TRIBUTO", "", "Tipos de tributo"},
        {"EditCL_TIPO_IDENT", "", "Tipos de identificación"},
        {"EditCL_COD_POBLACION", "", "Poblaciones"},
        {"EditCL_TIPOS_RESP_FISCAL", "", "Tipos resp. fiscal"},
        {"EditCL_TIPO_TRIBUTO", "", "Tipos de tributo"},
        // The lines' details show while the lines' page is in front: first.
        {"GridDetImpRe", "TIPO_IMPUESTO", "Tipos de tributo"},
        {"GridDetImpRe", "TIPO_RE", "Tipos de retención"},
        {"GridLinImpRet", "TIPO_IMPUESTO", "Tipos de tributo"},
        {"GridLinImpRet", "TIPO_RE", "Tipos de retención"},
        {"EditCOD_DIVISA", "", nullptr},
        {"EditCL_COD_PROVINCIA", "", nullptr},
    };
    bool reachedTheEnd = false;
    const int rc = Run([&](TFormPrincipal* ventana) {
        TFormKuz* form = DocumentosEnFV1001(ventana);
        ASSERT_NE(form, nullptr) << errors_.join(' ').toStdString();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.control) + ' ' + c.column);
            QWidget* focused = Enfocar(form, QLatin1String(c.control), QLatin1String(c.column));
            ASSERT_NE(focused, nullptr);
            if (!c.catalogue) {
                QTest::keyClick(focused, Qt::Key_F6);
                EXPECT_EQ(ShownWindow<TFormSelTab>(), nullptr);
                // No window opened, so there is none to close or wait for before the next case.
                continue;
            }
            TFormSelTab* sel = F6(focused);
            ASSERT_NE(sel, nullptr) << "F6 opened no selection window";
            EXPECT_EQ(sel->Caption(),
                      QStringLiteral("[Cañas y Tapas] ") + QString::fromUtf8(c.catalogue));
            // A catalogue with the right title but no rows would offer nothing to choose.
            EXPECT_FALSE(sel->GridSel->DataSet()->IsEmpty());
            // Esc leaves without choosing. The next case starts only once the documents window is
            // enabled and active again, or its focus check would fail.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([form] { return form->isEnabled(); }));
            form->activateWindow();
            ASSERT_TRUE(WaitActive(form));
        }
        reachedTheEnd = true;
    });
    EXPECT_TRUE(reachedTheEnd);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(errors_, QStringList());
    EXPECT_EQ(caught_.Errors(), QStringList());
}

} // namespace
