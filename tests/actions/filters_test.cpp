/*
 * Checks the dataset actions that total, filter and sort, together with the filter dialogs. Most
 * tests focus a grid column, install a watch that answers the coming dialog, run the action and
 * then examine the data source's filter list or the dataset. Conditions are kept in that list as
 * FIELD=condition, with a flag for ignoring case attached to each entry. Actions that walk or
 * reopen the dataset are also checked for what they leave behind: the cursor, the delayed commit
 * and a change not yet posted.
 */
#include "tests/actions/fixture.h"

#include "base/exception.h"
#include "base/vexutils/programvars.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "data/filterflags.h"
#include "data/vexmemorytable.h"
#include "platform/forms/TPanel.h"
#include "platform/grids/TStringGrid.h"
#include "shell/unitdlgfiltro.h"
#include "shell/unitdlgfiltros.h"
#include "shell/unitdlgmsg.h"
#include "shell/vexoption.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Leaves the cursor past the last row, so it must not run before a check on the current record.
int Registros(TDataSet* ds) {
    int n = 0;
    for (ds->First(); !ds->Eof(); ds->Next())
        ++n;
    return n;
}

// The totals box: its text, answered with OK.
ModalWatch LeerTotales(QString& texto) {
    return WhenModal<TDlgMsg>([&texto](TDlgMsg* box) {
        texto = box->LblMsg->text();
        QTest::mouseClick(box->BtnAceptar, Qt::LeftButton);
    });
}

// A memory table with the fields and rows given, filled and open.
std::unique_ptr<TVexMemoryTable> Memoria(const QList<std::pair<QString, TFieldType>>& campos,
                                         const QList<QVariantList>& filas) {
    auto t = std::make_unique<TVexMemoryTable>();
    // Only text fields get a length; the other types are declared with size 0.
    for (const auto& [name, type] : campos)
        t->FieldDefs().Add(name, type, type == ftString ? 20 : 0);
    t->Open();
    for (const QVariantList& fila : filas)
        t->AppendRecord(fila);
    // Appending leaves the cursor on the last row.
    t->First();
    return t;
}

} // namespace

TEST_F(ActionsTest, TotalsSumTheDecimalColumnsAndCountTheRecords) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    ASSERT_TRUE(k->Registro->Locate(QStringLiteral("ID"), 3));
    Enfocar(k->Grid, QStringLiteral("NOMBRE"));
    QString texto;
    {
        const ModalWatch watch = LeerTotales(texto);
        EXPECT_TRUE(Ejecutar(QStringLiteral("DBTotales")));
    }
    // The integer columns ID and CANTIDAD do not appear, and the numbers use a decimal comma.
    EXPECT_EQ(texto, QStringLiteral("IMPORTE = 11,375\r\nPRECIO = 7,6235\r\nNº de registros = 7"));
    // The walk over all rows must be undone completely: same record, controls enabled again and
    // commits no longer delayed.
    EXPECT_EQ(k->Registro->FieldByName("ID")->AsInteger(), 3);
    EXPECT_FALSE(k->Registro->ControlsDisabled());
    EXPECT_FALSE(k->Registro->DelayCommit());
}

// Float, currency and BCD columns are summed with nulls skipped, integers left out; a half
// in the fifth decimal goes to the even neighbour.
TEST_F(ActionsTest, TotalsOfAMemoryTableRoundHalvesToEven) {
    struct Case {
        const char* Name;
        QList<std::pair<QString, TFieldType>> Campos;
        QList<QVariantList> Filas;
        const char* Texto;
    };
    // 0.00035 lies midway between 0.0003 and 0.0004 and goes to the even 4, while 0.00025 goes
    // down to the even 2. Always rounding halves up would give 0,0003 for the second, and always
    // down 0,0003 for the first. The row with nulls adds nothing to the sums but is counted as a
    // record.
    const Case cases[] = {
        {"float, currency, integer",
         {{"F", ftFloat}, {"C", ftCurrency}, {"I", ftInteger}},
         {{0.00035, 0.00025, 5}, {QVariant(), QVariant(), 6}},
         "F = 0,0004\r\nC = 0,0002\r\nNº de registros = 2"},
        {"nothing to sum",
         {{"S", ftString}, {"I", ftInteger}},
         {{"a", 1}, {"b", 2}},
         "Nº de registros = 2"},
    };
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto tabla = Memoria(c.Campos, c.Filas);
        // Moves to the second row, so that RecNo can show the cursor was restored.
        tabla->Next();
        TVexDataSource fuente;
        fuente.SetDataSet(tabla.get());
        k->Grid->SetDataSource(&fuente);
        Enfocar(k->Grid);
        QString texto;
        {
            const ModalWatch watch = LeerTotales(texto);
            EXPECT_TRUE(Ejecutar(QStringLiteral("DBTotales")));
        }
        EXPECT_EQ(texto, QString::fromUtf8(c.Texto));
        EXPECT_EQ(tabla->RecNo(), 2);
        // The table and its source end with this pass, so the grid returns to the window's own
        // source first.
        k->Grid->SetDataSource(k->Fuente);
    }
}

TEST_F(ActionsTest, FilterStoresWhatTheDialogAnswers) {
    struct Case {
        const char* Name;
        const char* Campo;
        const char* Escrito;
        bool Ignorar;
        const char* Guardado; // the stored condition, empty for none
        // The flag expected beside the stored condition.
        bool Insensible;
        int Registros;
    };
    const Case cases[] = {
        {"code field, upper-cased", "CODIGO", "b2", false, "B2", false, 1},
        {"case ignored, upper-cased", "NOMBRE", "d", true, "D", true, 1},
        {"nothing left, still fine", "NOMBRE", "Ninguno", false, "Ninguno", false, 0},
    };
    // Turns on the option to ignore case, without which the box is not expected to be visible.
    SetVariable(QStringLiteral("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS"), QStringLiteral("S"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new window for each case starts with an empty filter list, which the count of 1 below
        // relies on.
        auto* w = Abrir();
        TContenidoAcciones* k = w->C;
        Enfocar(k->Grid, QString::fromLatin1(c.Campo));
        const ModalWatch watch = WhenModal<TDlgFiltro>([&c](TDlgFiltro* d) {
            EXPECT_TRUE(d->CBIgnorar->isVisible());
            d->EdtFiltro->setText(QString::fromLatin1(c.Escrito));
            d->CBIgnorar->setChecked(c.Ignorar);
            QTest::mouseClick(d->BtnAceptar, Qt::LeftButton);
        });
        EXPECT_TRUE(Ejecutar(QStringLiteral("DBFiltrar")));
        TStringList* lista = k->Fuente->FiltroList();
        ASSERT_EQ(lista->Count(), 1);
        EXPECT_EQ(lista->Strings(0),
                  QString::fromLatin1(c.Campo) + u'=' + QString::fromLatin1(c.Guardado));
        EXPECT_EQ(lista->Objects(0), FilterFlagObject(c.Insensible));
        // The choice made in the dialog is remembered in the program's options, beyond this one
        // filter.
        EXPECT_EQ(startUp.App()->PrgOpt()->Interfaz->IgnorarMayusMinus, c.Ignorar);
        // Zero records is a valid outcome: the filter stays stored and the action still reports
        // true.
        EXPECT_EQ(Registros(k->Registro), c.Registros);
        FreeForms();
    }
}

TEST_F(ActionsTest, FilterShowAllAndAnEmptiedFilterRemoveConditions) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    k->Fuente->AddFiltro(QStringLiteral("NOMBRE"), QStringLiteral("Dos"));
    k->Fuente->AddFiltro(QStringLiteral("CODIGO"), QStringLiteral("B"));
    Enfocar(k->Grid, QStringLiteral("NOMBRE"));
    {
        // The edit shows the field's condition; emptied, the field's filter goes.
        const ModalWatch watch = WhenModal<TDlgFiltro>([](TDlgFiltro* d) {
            EXPECT_EQ(d->EdtFiltro->text(), QStringLiteral("Dos"));
            d->EdtFiltro->clear();
            QTest::mouseClick(d->BtnAceptar, Qt::LeftButton);
        });
        EXPECT_TRUE(Ejecutar(QStringLiteral("DBFiltrar")));
    }
    // Only the emptied field loses its condition; the one on CODIGO is kept.
    EXPECT_EQ(k->Fuente->FiltroList()->ToQStringList(), QStringList{QStringLiteral("CODIGO=B")});
    Enfocar(k->Grid, QStringLiteral("NOMBRE"));
    {
        const ModalWatch watch = WhenModal<TDlgFiltro>(
            [](TDlgFiltro* d) { QTest::mouseClick(d->VexBitBtn1, Qt::LeftButton); });
        EXPECT_TRUE(Ejecutar(QStringLiteral("DBFiltrar")));
    }
    EXPECT_EQ(k->Fuente->FiltroList()->Count(), 0);
    EXPECT_EQ(Registros(k->Registro), 7);
}

TEST_F(ActionsTest, AnIntegerFieldNeverOffersToIgnoreCase) {
    SetVariable(QStringLiteral("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS"), QStringLiteral("S"));
    auto* w = Abrir();
    Enfocar(w->C->Grid, QStringLiteral("CANTIDAD"));
    // Starts as true so that the test fails if the dialog never appears. Cancelling still makes
    // the action return true.
    bool visible = true;
    const ModalWatch watch = WhenModal<TDlgFiltro>([&visible](TDlgFiltro* d) {
        visible = d->CBIgnorar->isVisible();
        QTest::mouseClick(d->BtnCancelar, Qt::LeftButton);
    });
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBFiltrar")));
    EXPECT_FALSE(visible);
}

// "..." shows one row per visible field once, the asked field marked changed; a condition
// edited in the grid marks its row and comes back in the answer.
TEST_F(ActionsTest, TheFilterGridShowsOnceAndAnswersTheChangedRows) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    k->Fuente->AddFiltro(QStringLiteral("CODIGO"), QStringLiteral("B"));
    // Hidden fields get no row, which is why the count below is nine with the titles.
    k->Registro->FieldByName("FOTO")->SetVisible(false);
    const TDialogGuard<TDlgFiltro> d(CreateForm<TDlgFiltro>(nullptr));
    EXPECT_EQ(d->height(), 165);
    d->SetNombreCampo(QStringLiteral("NOMBRE"));
    d->SetDataSource(k->Fuente);
    // Pressed twice on purpose: the second press must neither enlarge the dialog again nor repeat
    // the rows.
    d->VexBitBtn2Click(nullptr);
    d->VexBitBtn2Click(nullptr);
    EXPECT_EQ(d->height(), 274);
    EXPECT_TRUE(d->PanelCTop->isHidden());
    TStringGrid* g = d->GridFiltros;
    ASSERT_EQ(g->RowCount(), 9); // the titles and eight visible fields
    QStringList cambiados;
    // Row 0 holds the titles. Column 1 is the condition, column 2 the field's name, and column 3
    // holds "S" once the row counts as changed.
    for (int row = 1; row < g->RowCount(); ++row)
        if (g->Cells(3, row) == QStringLiteral("S"))
            cambiados << g->Cells(2, row);
    EXPECT_EQ(cambiados, QStringList{QStringLiteral("NOMBRE")});
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("B"));
    // Row 2 is CODIGO and row 4 IMPORTE. Clearing a condition is a change as well, so CODIGO comes
    // back as "CODIGO=", just as NOMBRE does for being the field asked about.
    g->EditCell(1, 2, QString());
    g->EditCell(1, 4, QStringLiteral(">1"));
    EXPECT_EQ(d->GetFiltros()->ToQStringList(), QStringList({"CODIGO=", "NOMBRE=", "IMPORTE=>1"}));
}

TEST_F(ActionsTest, TheFilterListShowsEveryFilterAndAFreeRow) {
    QList<std::pair<QString, TFieldType>> campos;
    for (int i = 1; i <= 12; ++i)
        campos.append({QStringLiteral("C%1").arg(i), ftString});
    auto tabla = Memoria(campos, {});
    TVexDataSource fuente;
    fuente.SetDataSet(tabla.get());
    for (int i = 1; i <= 12; ++i)
        fuente.AddFiltro(QStringLiteral("C%1").arg(i), QStringLiteral("x%1").arg(i));
    const QStringList antes = fuente.FiltroList()->ToQStringList();
    int filas = 0;
    const ModalWatch watch = WhenModal<TDlgFiltros>([&filas](TDlgFiltros* d) {
        // The title row is taken off, so twelve filters and the free row give 13.
        filas = d->Lista->RowCount() - 1;
        QTest::mouseClick(d->BtnAceptar, Qt::LeftButton);
    });
    MostrarFiltros(&fuente);
    EXPECT_EQ(filas, 13);
    // Accepting without edits writes the same conditions back in the same order.
    EXPECT_EQ(fuente.FiltroList()->ToQStringList(), antes);
}

TEST_F(ActionsTest, TheFilterListDropsAClearedRowAndKeepsTheChosenField) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    // Two fields under one label: the row filters the one chosen in the list.
    k->Registro->FieldByName("CODIGO")->SetDisplayLabel(QStringLiteral("Nombre"));
    k->Registro->FieldByName("NOMBRE")->SetDisplayLabel(QStringLiteral("Nombre"));
    k->Fuente->AddFiltro(QStringLiteral("IMPORTE"), QStringLiteral(">1"));
    k->Fuente->AddFiltro(QStringLiteral("PRECIO"), QStringLiteral("<3"));
    const ModalWatch watch = WhenModal<TDlgFiltros>([](TDlgFiltros* d) {
        TStringGrid* g = d->Lista;
        EXPECT_EQ(g->Cells(0, 0), QStringLiteral("Campo"));
        EXPECT_EQ(g->Cells(1, 0), QStringLiteral("Filtro"));
        // Clearing the field name in row 1, IMPORTE, empties its condition too, and the filter is
        // gone from the final list.
        g->EditCell(0, 1, QString());
        EXPECT_EQ(g->Cells(1, 1), QString());
        const int libre = g->RowCount() - 1;
        // The label fits both fields, so the position passed with it has to decide.
        g->EditCell(0, libre, QStringLiteral("Nombre"), 1); // CODIGO, the second field
        g->EditCell(1, libre, QStringLiteral("B2"));
        // Once the free row is filled in, another free row is added below it.
        EXPECT_EQ(g->RowCount() - 1, libre + 1);
        QTest::mouseClick(d->BtnAceptar, Qt::LeftButton);
    });
    MostrarFiltros(k->Fuente);
    EXPECT_EQ(k->Fuente->FiltroList()->ToQStringList(), QStringList({"PRECIO=<3", "CODIGO=B2"}));
}

// Filtering, sorting and showing all reopen the dataset: a change typed and not posted is
// posted first. When that post fails, its error shows and nothing else happens: no filter
// box, no reopen, the change still on screen.
TEST_F(ActionsTest, FilterSortAndShowAllPostTheTypedChangeFirst) {
    struct Case {
        const char* Accion;
        Qt::Key Tecla;
        Qt::KeyboardModifiers Mods;
        bool Dialogo;
    };
    const Case cases[] = {
        {"DBFiltrar", Qt::Key_F7, Qt::NoModifier, true},
        {"DBOrdenarASC", Qt::Key_F8, Qt::ShiftModifier, false},
        {"DBOrdenarDESC", Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"DBMostrarTodo", Qt::Key_F7, Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    const QString guardado = QStringLiteral("select CODIGO from ACC_REGISTRO where ID = 2");
    // Each action runs first with a post that succeeds and then with one that is refused, in a new
    // window each time.
    for (const Case& c : cases)
        for (bool falla : {false, true}) {
            SCOPED_TRACE(std::string(c.Accion) + (falla ? " failing" : " posting"));
            auto* w = Abrir();
            TContenidoAcciones* k = w->C;
            ASSERT_TRUE(k->Registro->Locate(QStringLiteral("ID"), 2));
            int aperturas = 0;
            // Counts reopenings from here on, so the opening done by Abrir is not included.
            k->Registro->AfterOpen = [&aperturas](TDataSet*) { ++aperturas; };
            if (falla)
                k->Registro->BeforePost = [](TDataSet*) {
                    throw Exception(QStringLiteral("Grabación rechazada"));
                };
            Enfocar(k->Edit);
            // Typing over the selection replaces "B2" whole and puts the dataset in edit state.
            k->Edit->selectAll();
            QTest::keyClicks(k->Edit, QStringLiteral("ZZ9"));
            ASSERT_EQ(k->Registro->State(), dsEdit);
            bool dialogo = false;
            {
                const ModalWatch watch = WhenModal<TDlgFiltro>([&dialogo](TDlgFiltro* d) {
                    dialogo = true;
                    QTest::mouseClick(d->BtnCancelar, Qt::LeftButton);
                });
                // A real key press follows the path of the short-cut, where an exception is
                // reported by the application and does not reach the test.
                QTest::keyClick(KeyTarget(w), c.Tecla, c.Mods);
                QTest::qWait(50); // the watch's poll would find a box opened by the key
            }
            if (falla) {
                EXPECT_FALSE(dialogo);
                EXPECT_EQ(aperturas, 0);
                EXPECT_EQ(k->Registro->State(), dsEdit);
                EXPECT_EQ(k->Edit->text(), QStringLiteral("ZZ9"));
                // The refused post is reported exactly once, and taking the errors also empties
                // the list for the next pass.
                EXPECT_EQ(caught.TakeErrors(), QStringList{QStringLiteral("Grabación rechazada")});
                EXPECT_EQ(Guardado(guardado), QStringLiteral("B2"));
                // The refusal is lifted and the change cancelled before the window is freed, so
                // that closing it cannot run into the same error.
                k->Registro->BeforePost = nullptr;
                k->Registro->Cancel();
            } else {
                EXPECT_EQ(dialogo, c.Dialogo);
                EXPECT_EQ(Guardado(guardado), QStringLiteral("ZZ9"));
                EXPECT_EQ(k->Registro->State(), dsBrowse);
            }
            FreeForms();
            // The posting pass stored "ZZ9", while the failing pass after it expects to find "B2"
            // in the table.
            testDb->Isql(QStringLiteral("UPDATE ACC_REGISTRO SET CODIGO = 'B2' WHERE ID = 2;\n"
                                        "COMMIT;\n"));
        }
}
