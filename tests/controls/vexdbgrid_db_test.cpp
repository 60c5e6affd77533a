#include "controls/vexdbgrid.h"
#include "controls/vexdbgrideditors.h"
#include "data/vexdatasource.h"
#include "data/vexdbdic.h"
#include "data/vexibtable.h"
#include "fbaccess/IBSQL.h"
#include "platform/grids/TFilterHeader.h"
#include "tests/controls/ctltest.h"
#include "tests/support/widgets/widgettest.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// CTL_FICHA with the grid's flag columns; rows from ID 50 up are the tests' own and are
// removed at the end (the grid commits what it posts).
class GridDb : public CtlDbTest {
protected:
    GridDb() {
        // The order of this list fixes the column numbers used below: ID 0, CODIGO 1, NOMBRE 2,
        // FECHA 3, ROJO 4, AZUL 5, MARCA 6.
        ds.SelectSQL()->SetText("select ID, CODIGO, NOMBRE, FECHA, ROJO, AZUL, MARCA "
                                "from CTL_FICHA order by ID");
        ds.InsertSQL()->SetText("insert into CTL_FICHA (ID, CODIGO, NOMBRE, FECHA, ROJO, AZUL, "
                                "MARCA) values (:ID, :CODIGO, :NOMBRE, :FECHA, :ROJO, :AZUL, "
                                ":MARCA)");
        ds.ModifySQL()->SetText("update CTL_FICHA set CODIGO = :CODIGO, NOMBRE = :NOMBRE, "
                                "FECHA = :FECHA, ROJO = :ROJO, AZUL = :AZUL, MARCA = :MARCA "
                                "where ID = :OLD_ID");
        ds.RefreshSQL()->SetText("select ID, CODIGO, NOMBRE, FECHA, ROJO, AZUL, MARCA "
                                 "from CTL_FICHA where ID = :ID");
        main.lookUpAnswer = 0; // no column offers a look-up unless a test says so
        auto* layout = new QVBoxLayout(&main);
        layout->addWidget(grid);
        main.resize(700, 300);
    }

    ~GridDb() override {
        // The dataset is closed and any open work rolled back first, so the delete runs in a
        // transaction of its own and commits nothing that a test left half done.
        ds.Close();
        if (tr->InTransaction())
            tr->Rollback();
        tr->StartTransaction();
        TIBSQL remove;
        remove.SetDatabase(db.get());
        remove.SetTransaction(tr.get());
        remove.SQL()->SetText("delete from CTL_FICHA where ID >= 50");
        remove.ExecQuery();
        tr->Commit();
    }

    // A committed row of the test's own, current in the open dataset.
    void OwnRow(int id) {
        // Post sends the row and the retaining commit makes it permanent while the dataset stays
        // open on it. The code follows the ID, 50 giving "T-50".
        ds.Append();
        ds.F("ID")->SetAsInteger(id);
        ds.F("CODIGO")->SetAsString(QStringLiteral("T-%1").arg(id));
        ds.Post();
        tr->CommitRetaining();
    }

    void Show() {
        // The grid is bound before opening, so it sees the dataset become active. Tests that need
        // options or columns set in between call ShowGrid themselves.
        grid->SetDataSource(&source);
        ds.Open();
        ShowGrid();
    }

    void ShowGrid() {
        ASSERT_TRUE(ShowActive(&main));
        grid->setFocus();
        // Key events go to the focused widget, so a test must not start typing before the grid
        // holds the focus.
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }));
    }

    CaughtErrors caught;
    FakeMainForm main;
    // Lives inside the main form, which also answers the grid's look-up questions.
    TVexDBGrid* grid = new TVexDBGrid(&main);
};

TEST_F(GridDb, LeavingACellPostsAndCommitsRetaining) {
    Show();
    ds.Append();
    ds.F("ID")->SetAsInteger(50);
    ds.F("CODIGO")->SetAsString(QStringLiteral("T-50"));
    // Choosing another column counts as leaving the cell, and that is what posts the new row.
    grid->SetSelectedIndex(2);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(Stored("select CODIGO from CTL_FICHA where ID = 50"), QStringLiteral("T-50"));

    // A field that delays its post keeps the record open.
    ASSERT_TRUE(SetPropValue(ds.F("NOMBRE"), QStringLiteral("DelayPost"), true));
    ds.Edit();
    ds.F("NOMBRE")->SetAsString(QStringLiteral("Luego"));
    // The same kind of move from column 2 to 3 now has to leave the edit open.
    grid->SetSelectedIndex(3);
    EXPECT_EQ(ds.State(), dsEdit);
    ds.Cancel();

    // A manual insert reopens the dataset on the new record.
    ds.InsercionManual = true;
    int opened = 0;
    // Assigned after the first open, so the count covers the reopening alone.
    ds.AfterOpen = [&](TDataSet*) { ++opened; };
    ds.Append();
    ds.F("ID")->SetAsInteger(51);
    ds.F("CODIGO")->SetAsString(QStringLiteral("T-51"));
    grid->SetSelectedIndex(1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ds.State(), dsBrowse);
    // Reopening loses the position, so standing on 51 shows that the grid found the new record
    // again.
    EXPECT_EQ(ds.F("ID")->AsInteger(), 51);
    EXPECT_EQ(Stored("select CODIGO from CTL_FICHA where ID = 51"), QStringLiteral("T-51"));
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join(u'\n').toStdString();
}

TEST_F(GridDb, RowColoursFromTheFlagColumns) {
    grid->NombreCampoRojo = QStringLiteral("ROJO");
    grid->NombreCampoAzul = QStringLiteral("AZUL");
    Show();
    // The selected cell has its own look, so it is kept out of column 0, where the pixels are
    // read, and off the first two rows.
    grid->SetSelectedIndex(1);
    ds.Last(); // the first rows are not the focused cell's
    const QImage image = grid->viewport()->grab().toImage();
    auto pixel = [&](int row) {
        const QRect r = grid->CellRect(0, row);
        // Two pixels in from the lower left corner, where the row's background shows and the text
        // is unlikely to reach.
        return QColor(image.pixel(r.left() + 2, r.bottom() - 2));
    };
    // Red takes precedence when a row carries both flags.
    EXPECT_EQ(pixel(0), TVexDBGrid::kRedRow);  // both flags
    EXPECT_EQ(pixel(1), TVexDBGrid::kBlueRow); // blue alone
}

TEST_F(GridDb, QuickFilterFollowsTheDataset) {
    Show();
    // The option has to be on before the filter row is asked for.
    grid->SetOptionsRx(grid->OptionsRx() | rdgAllowQuickFilter);
    grid->MostrarFiltroRapido();
    // Showing the row is enough to switch filtering on, before anything has been typed in it.
    EXPECT_TRUE(ds.GridFiltered());
    EXPECT_TRUE(ds.Filtered());
    ds.Close(); // a grid-filtered dataset drops its filter
    EXPECT_FALSE(ds.Filtered());
    ds.Open();
    // Reopening does not bring the filter row back: it stays hidden until it is asked for again.
    EXPECT_FALSE(grid->FilterRowShown());
    EXPECT_FALSE(ds.GridFiltered());
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join(u'\n').toStdString();
}

TEST_F(GridDb, AQuickFilterOutlivesTheFieldsOfATableReopenedUnderIt) {
    // A table given a filter of its own reopens and makes new fields; the row's terms must
    // not read the old ones.
    TVexIBTable table;
    table.SetDatabase(db.get());
    table.SetTransaction(tr.get());
    table.SetTableName(QStringLiteral("CTL_FICHA"));
    TVexDataSource filtered;
    // A table with its own source stands in for the fixture's dataset, because AddFiltro belongs
    // to this kind of source and makes the table reopen.
    filtered.SetDataSet(&table);
    grid->SetDataSource(&filtered);
    table.Open();
    ShowGrid();
    grid->SetOptionsRx(grid->OptionsRx() | rdgAllowQuickFilter);
    grid->MostrarFiltroRapido();
    QLineEdit* nombre = grid->FilterHeader()->FilterBox(2);
    ASSERT_NE(nombre, nullptr);
    // Typed first, so the terms of the quick filter exist when the table replaces its fields.
    QTest::keyClicks(nombre, "de");
    // The name "Café de Nariño" contains the typed "de" and its code starts with A, so that row
    // passes both conditions after the reopen.
    filtered.AddFiltro(QStringLiteral("CODIGO"), QStringLiteral("A"));
    QStringList shown;
    for (table.First(); !table.Eof(); table.Next())
        shown << table.FieldByName(QStringLiteral("CODIGO"))->AsString();
    EXPECT_EQ(shown, QStringList{QStringLiteral("A-001")}) << "both filters";
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join(u'\n').toStdString();
}

TEST_F(GridDb, LeavingAnEditorOfADataSetClosedUnderDisabledControlsReadsNoFreedField) {
    // What a window being freed goes through: the dataset's fields go before the grid hears
    // of it, and the editor loses the focus meanwhile.
    Show();
    // Down puts the focus in a cell editor; the test needs one holding unsaved text when the
    // dataset closes.
    QTest::keyClick(grid, Qt::Key_Down);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && grid->isAncestorOf(editor));
    QTest::keyClicks(editor, "zz");
    auto* elsewhere = new QLineEdit(&main);
    elsewhere->show();
    // While controls are disabled the grid is not told of the close, so the editor is still there
    // when it loses the focus, with "zz" typed and its field already gone.
    ds.WithControlsDisabled([&] {
        ds.Close();
        elsewhere->setFocus();
        QApplication::processEvents();
    });
    // Once controls are enabled again the grid must catch up and show no rows.
    EXPECT_EQ(grid->Model()->rowCount(), 0);
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join(u'\n').toStdString();
}

TEST_F(GridDb, CopyFromThePreviousRow) {
    Show();
    grid->SetSelectedIndex(2);
    // First and Next stand on row 2, and Insert opens a row ahead of it, so the previous row is
    // row 1.
    ds.First();
    ds.Next();
    ds.Insert(); // between rows 1 and 2: the value of row 1
    grid->CopiarAnterior();
    // A row being inserted gets the value but is left open for the user to finish.
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(ds.F("NOMBRE")->AsString(), QString::fromUtf8("Café de Nariño"));
    ds.Cancel();

    ds.Last(); // a browsing row is edited and posted
    grid->CopiarAnterior();
    // Here the call does the editing and the posting itself, so nothing is pending afterwards.
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.F("NOMBRE")->AsString(), QStringLiteral("Panela orgánica"));

    ds.First();
    ds.Insert(); // nothing before the first row
    grid->CopiarAnterior();
    // The refusal arrives as a message to the user, not among the errors, and the field must
    // remain null.
    EXPECT_EQ(caught.Messages(),
              QStringList{QStringLiteral(
                  "No se puede repetir un dato cuando se está insertando una fila")});
    EXPECT_TRUE(ds.F("NOMBRE")->IsNull());
    ds.Cancel();
}

// Answers that only CODIGO offers a look-up.
class LookUpOnCodigo : public FakeMainForm {
public:
    int TieneOjear(QObject* controlOrField) override {
        // The base is called for its count of questions; its answer is dropped in favour of the
        // one below.
        FakeMainForm::TieneOjear(controlOrField);
        const auto* field = qobject_cast<TField*>(controlOrField);
        // The grid asks with a field. Another kind of object fails the cast and gets no look-up.
        return field && field->FieldName() == QStringLiteral("CODIGO") ? 1 : 0;
    }
};

TEST_F(GridDb, ColumnSetUpMatchesColumnsByField) {
    // Built after the fixture's main form and therefore the one the grid consults.
    LookUpOnCodigo services; // the last main form set answers
    auto* dictionary = new TDicInterno;
    TCampo* rojo = dictionary->Add();
    rojo->SetCampo("ROJO");
    // Marks the field as yes or no, which together with UsarCheckBox on the grid gives the column
    // its check box.
    rojo->Sino = true;
    TCampo* codigo = dictionary->Add();
    codigo->SetCampo("CODIGO");
    codigo->Advertencia = QStringLiteral("Revise el código");
    dictionary->CheckAdvertencias();
    ds.SetDicInterno(dictionary);
    ds.Open();
    // With NOMBRE hidden, ROJO is field 4 but column 3. Matching by position would put the check
    // box on AZUL, which is why AZUL is checked too.
    ds.F("NOMBRE")->SetVisible(false); // one column less than fields before ROJO
    grid->UsarCheckBox = true;
    // Bound last, when the dictionary, the hidden field and the check-box option are all in place
    // for the column set-up.
    grid->SetDataSource(&source);

    // Finds a column by field name. A missing one is reported as a failure and the first column
    // returned, so the caller has something to read and the test can go on.
    auto column = [&](const char* name) {
        for (TRxColumn* c : grid->Columns())
            if (c->FieldName == QLatin1String(name))
                return c;
        ADD_FAILURE() << name;
        return grid->Columns().first();
    };
    EXPECT_GE(services.tieneOjearCalls, ds.FieldCount()); // every field, the hidden one too
    EXPECT_EQ(column("CODIGO")->ButtonStyle, cbsEllipsis);
    EXPECT_EQ(column("FECHA")->ButtonStyle, cbsAuto);
    EXPECT_EQ(column("ROJO")->ButtonStyle, cbsCheckBox);
    // The column gets the values S and N with nothing in the test setting them.
    EXPECT_EQ(column("ROJO")->ValueChecked, QStringLiteral("S"));
    EXPECT_EQ(column("ROJO")->ValueUnchecked, QStringLiteral("N"));
    EXPECT_EQ(column("AZUL")->ButtonStyle, cbsAuto);
    EXPECT_TRUE(grid->ShowHint);
    EXPECT_TRUE(column("CODIGO")->ShowHint);
    EXPECT_EQ(column("CODIGO")->Title.Hint, QStringLiteral("Revise el código"));
    // Section 1 is CODIGO, so the warning must also reach what the header shows as its tool tip.
    EXPECT_EQ(grid->Model()->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Revise el código"));

    // Without a dictionary no yes/no field becomes a check box.
    ds.Close();
    ds.SetDicInterno(nullptr);
    ds.Open();
    EXPECT_EQ(column("ROJO")->ButtonStyle, cbsAuto);
}

// A reopen under disabled controls that changes the fields makes new columns without the
// link going active: they get the dictionary's settings all the same.
TEST_F(GridDb, ColumnsMadeByAReopenUnderDisabledControlsAreSetUp) {
    auto* dictionary = new TDicInterno;
    TCampo* rojo = dictionary->Add();
    rojo->SetCampo("ROJO");
    rojo->Sino = true;
    ds.SetDicInterno(dictionary);
    // Starts without ROJO, so its column can only come from the reopen below.
    ds.SelectSQL()->SetText("select ID, CODIGO from CTL_FICHA order by ID");
    grid->UsarCheckBox = true;
    Show();
    // Close and Open both happen before the controls are enabled, so the grid meets the new fields
    // all at once and not as a fresh activation.
    ds.DisableControls();
    ds.Close();
    ds.SelectSQL()->SetText("select ID, CODIGO, ROJO from CTL_FICHA order by ID");
    ds.Open();
    ds.EnableControls();
    ASSERT_EQ(grid->Columns().size(), 3);
    EXPECT_EQ(grid->Columns()[2]->FieldName, QStringLiteral("ROJO"));
    EXPECT_EQ(grid->Columns()[2]->ButtonStyle, cbsCheckBox);
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join(u'\n').toStdString();
}

// What was set on the columns (a width, a hidden column, a caption, the order) stays over
// a reopen under disabled controls whose fields change, for every field that is still shown.
TEST_F(GridDb, ColumnSettingsSurviveAReopenWithChangedFields) {
    ds.SelectSQL()->SetText("select ID, CODIGO, NOMBRE from CTL_FICHA order by ID");
    Show();
    // Swaps the query while the grid is not listening, which leaves it to match old columns to new
    // fields afterwards.
    auto reopen = [&](const char* select) {
        ds.DisableControls();
        ds.Close();
        ds.SelectSQL()->SetText(select);
        ds.Open();
        ds.EnableControls();
    };
    auto names = [&] {
        QStringList out;
        for (const TRxColumn* column : grid->Columns())
            out << column->FieldName;
        return out;
    };
    // Positions are looked up anew each time because every reopen shifts them; a missing name
    // gives -1.
    auto index = [&](const char* name) { return int(names().indexOf(QLatin1String(name))); };
    auto expectSettings = [&] {
        EXPECT_TRUE(grid->isColumnHidden(index("ID")));
        EXPECT_EQ(grid->columnWidth(index("CODIGO")), 150);
        EXPECT_EQ(
            grid->Model()->headerData(index("NOMBRE"), Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Nombre largo"));
    };
    grid->Columns()[0]->Visible = false;
    grid->Columns()[1]->SetWidth(150);
    grid->Columns()[2]->Title.Caption = QStringLiteral("Nombre largo");
    // Columns are plain objects edited directly, so the grid has to be told to apply what changed.
    grid->ColumnsChanged();

    // FECHA comes in at position 1 and pushes CODIGO to 2 and NOMBRE to 3, so the settings must
    // travel by field name.
    reopen("select ID, FECHA, CODIGO, NOMBRE from CTL_FICHA order by ID");
    EXPECT_EQ(names(), QStringList({"ID", "FECHA", "CODIGO", "NOMBRE"}));
    expectSettings();
    EXPECT_FALSE(grid->isColumnHidden(index("FECHA")));

    // Columns the user put in another order keep it.
    grid->MoveColumn(index("NOMBRE"), 0);
    reopen("select ID, CODIGO, NOMBRE from CTL_FICHA order by ID");
    EXPECT_EQ(names().first(), QStringLiteral("NOMBRE"));
    expectSettings();
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join(u'\n').toStdString();
}

// The columns applied again while the user types in a cell: the grid keeps the focus, the
// editor stays on its field's column with what was typed, and leaving the cell stores it.
TEST_F(GridDb, ColumnsAppliedAgainWhileTypingKeepTheEditorAndItsText) {
    auto* next = new QLineEdit(&main); // where the focus went when the editor was hidden
    main.layout()->addWidget(next);
    Show();
    // Each round stores a name, so the test works on its own row and leaves the shared ones alone.
    OwnRow(50);
    // Each case applies the columns again in a different way while an editor is open with unsaved
    // text.
    const struct {
        const char* name;
        std::function<void()> apply;
    } cases[] = {
        {"a width changed",
         [&] {
             grid->Columns()[1]->SetWidth(120);
             grid->ColumnsChanged();
         }},
        {"the column set-up", [&] { grid->ConfigurarColumnas(); }},
        // CANTIDAD comes before NOMBRE: the editor follows its field, not its position.
        {"a reopen with changed fields under disabled controls",
         [&] {
             ds.DisableControls();
             ds.Close();
             ds.SelectSQL()->SetText("select ID, CODIGO, CANTIDAD, NOMBRE, FECHA, ROJO, AZUL, "
                                     "MARCA from CTL_FICHA order by ID");
             ds.Open();
             // The reopen goes back to the first row; the record must be current again before the
             // grid looks, or the typed text would belong to another row.
             ds.Locate(QStringLiteral("ID"), 50);
             ds.EnableControls();
         }},
    };
    // Computed on demand: NOMBRE is column 2 at first and column 3 once CANTIDAD stands before it.
    auto nombre = [&] {
        for (int i = 0; i < grid->Columns().size(); ++i)
            if (grid->Columns()[i]->FieldName == QLatin1String("NOMBRE"))
                return i;
        return -1;
    };
    // Returns a marker when no line editor is open, so a lost editor shows up in the failure text.
    auto editorText = [&] {
        auto* line = qobject_cast<QLineEdit*>(grid->CellEditor());
        return line ? line->text() : QStringLiteral("<no editor>");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first seven letters of the case name make each text different ("Nombre a width",
        // "Nombre the col"), so a value stored by an earlier round cannot pass for this one.
        const QString typed = QStringLiteral("Nombre ") + QString::fromLatin1(c.name).left(7);
        grid->SetSelectedIndex(nombre());
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->CellEditor() != nullptr; }));
        qobject_cast<QLineEdit*>(grid->CellEditor())->clear();
        QTest::keyClicks(QApplication::focusWidget(), typed);
        ASSERT_EQ(editorText(), typed);
        c.apply();
        QWidget* focus = QApplication::focusWidget();
        // The focus may be on the grid or on a widget inside it, but must not have jumped to the
        // line edit next to it.
        EXPECT_TRUE(focus == grid || grid->isAncestorOf(focus));
        ASSERT_TRUE(grid->SelectedField());
        EXPECT_EQ(grid->SelectedIndex(), nombre());
        EXPECT_EQ(editorText(), typed);
        // Tab leaves the cell, and the stored value shows that the kept editor still writes to the
        // right field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(Stored("select NOMBRE from CTL_FICHA where ID = 50"), typed);
    }
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join(u'\n').toStdString();
}

TEST_F(GridDb, EachStyleOpensItsEditor) {
    grid->SetDataSource(&source);
    ds.Open();
    QObject* dblClickSender = nullptr;
    grid->OnDblClick = [&](QObject* sender) { dblClickSender = sender; };
    TRxColumn* pressed = nullptr;
    grid->OnEditButtonClick = [&](TRxColumn* column) { pressed = column; };
    const QList<TRxColumn*>& columns = grid->Columns();
    // The first three columns get a style by hand; the date and text columns keep theirs and show
    // which editor the field itself leads to.
    columns[0]->ButtonStyle = cbsButton;
    columns[1]->ButtonStyle = cbsEllipsis;
    columns[2]->ButtonStyle = cbsPickList;
    columns[2]->PickList = QStringList{QStringLiteral("Uno"), QStringLiteral("Dos")};
    ShowGrid();
    const struct {
        int column;
        const char* name;
    } cases[] = {{0, "VexButtonEditor"},
                 {1, "VexButtonTextEditor"},
                 {2, "VexPickListEditor"},
                 {3, "VexRxDbGridDateEditor"},
                 {4, "VexStringEditor"}};
    for (const auto& c : cases) {
        grid->SetSelectedIndex(c.column);
        // Selecting a column may not open an editor, so one is asked for when none is there.
        if (!grid->CellEditor())
            grid->edit(grid->currentIndex());
        QWidget* editor = grid->CellEditor();
        ASSERT_TRUE(editor) << c.name;
        ASSERT_EQ(grid->SelectedIndex(), c.column);
        EXPECT_EQ(editor->objectName(), QLatin1String(c.name));
        EXPECT_EQ(editor->palette().color(QPalette::Base), grid->palette().color(QPalette::Base));
        // Composite editors hand the focus to an inner widget and a combo box has a line edit
        // inside. The event goes to that part, as a user's double click would.
        QWidget* part = editor->focusProxy() ? editor->focusProxy() : editor;
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            part = combo->lineEdit();
        dblClickSender = nullptr;
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(3, 3),
                          part->mapToGlobal(QPointF(3, 3)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(part, &twice);
        // Whatever part received the event, the handler is given the cell editor itself.
        EXPECT_EQ(dblClickSender, editor) << c.name;
    }

    // Home and End typed in the string editor move the grid.
    QTest::keyClick(grid->CellEditor(), Qt::Key_End);
    EXPECT_EQ(grid->SelectedIndex(), static_cast<int>(columns.size()) - 1);
    grid->SetSelectedIndex(4);
    QTest::keyClick(grid->CellEditor(), Qt::Key_Home);
    EXPECT_EQ(grid->SelectedIndex(), 0);

    // A plain button keeps the inherited handling; the ellipsis opens the look-up.
    auto* button = qobject_cast<TVexButtonCellEditor*>(grid->CellEditor());
    ASSERT_TRUE(button);
    button->click();
    // The plain button reports its column through the grid's own event and does not count as a
    // look-up.
    EXPECT_EQ(pressed, columns[0]);
    grid->SetSelectedIndex(1);
    auto* composite = qobject_cast<TVexCompositeCellEditor*>(grid->CellEditor());
    ASSERT_TRUE(composite);
    composite->ButtonEditor()->click();
    EXPECT_EQ(main.ojearCalls, 1);
    // The look-up is opened for the grid as a whole, not for the inner button or its editor.
    EXPECT_EQ(main.ojearControl, grid);
    EXPECT_FALSE(main.ojearFiltrar);
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join(u'\n').toStdString();
}

TEST_F(GridDb, TypedValueGoesInBeforeTheGridsKeys) {
    Show();
    grid->SetSelectedIndex(2);
    // The test needs an open editor to type into, whether or not the selection opened one.
    if (!grid->CellEditor())
        grid->edit(grid->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(grid->CellEditor());
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Nuevo"));
    // Esc drops the typed text with the edit: the row shows its stored name and the selected
    // column does not change.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.F("NOMBRE")->AsString(), QString::fromUtf8("Café de Nariño"));
    EXPECT_EQ(grid->SelectedIndex(), 2);
}

// A framework window holding a selection grid: it counts its acceptances.
class PickWindow : public TForm, public TVexFrameworkWindow {
public:
    void Aceptar() override { ++accepted; }
    int accepted = 0;
};

TEST_F(GridDb, SelectionHandsTheRowBackUnlessRefused) {
    ds.Open();
    OwnRow(50);
    // Names the field of the chosen row whose value is to be copied into NOMBRE.
    ASSERT_TRUE(
        SetPropValue(ds.F("NOMBRE"), QStringLiteral("OjearCampo"), QStringLiteral("DESCRIPCION")));
    // Each case picks one code in one of the two look-up tables and says whether its flag forbids
    // the choice.
    struct Case {
        const char* table;
        const char* code;
        bool refused;
    } cases[] = {
        {"CTL_OJEAR", "L1", false}, // NO_F6 "N" (its S_NO_F6 "S" is not read)
        {"CTL_OJEAR", "L2", false}, // NO_F6 empty
        {"CTL_OJEAR", "B1", true},  // NO_F6 "S"
        {"CTL_OJEAR_S", "L1", false}, {"CTL_OJEAR_S", "B1", true}, // S_NO_F6 "S"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.code);
        TIBDataSet ojear;
        ojear.SetDatabase(db.get());
        ojear.SetTransaction(tr.get());
        ojear.SelectSQL()->SetText(
            QStringLiteral("select * from %1 order by CODIGO").arg(QLatin1String(c.table)));
        TDataSource ojearSource;
        ojearSource.SetDataSet(&ojear);
        // Declared after the dataset and its source, so the window and its grid are destroyed
        // before the data they show.
        PickWindow window;
        auto* picker = new TVexDBGrid(&window);
        new QVBoxLayout(&window);
        window.layout()->addWidget(picker);
        // With the grid read-only, Return picks the current row.
        picker->SetReadOnly(true);
        // Links the picking grid to the field that will receive the value, in a dataset other than
        // the one it displays.
        picker->SetCampoRel(ds.F("NOMBRE"));
        picker->SetDataSource(&ojearSource);
        ojear.Open();
        ASSERT_TRUE(ojear.Locate(QStringLiteral("CODIGO"), QString::fromLatin1(c.code), {}));
        // Read before Return is pressed, while the chosen row is known to be current.
        const QString expected = ojear.FieldByName(QStringLiteral("DESCRIPCION"))->AsString();
        ASSERT_TRUE(ShowActive(&window));
        picker->SetSelectedIndex(0);
        // The fixture's collector keeps errors from earlier cases, so each round compares against
        // the count at its start.
        const int errors = static_cast<int>(caught.Errors().size());
        QTest::keyClick(picker, Qt::Key_Return);
        EXPECT_EQ(caught.Errors().size() - errors, c.refused ? 1 : 0);
        EXPECT_EQ(window.accepted, c.refused ? 0 : 1);
        if (c.refused) {
            EXPECT_EQ(caught.Errors().last(),
                      QStringLiteral("Este elemento no puede seleccionarse, pruebe con otro o "
                                     "consulte con el administrador de su sistema o con el "
                                     "servicio técnico"));
            continue;
        }
        // The receiving dataset has been edited and posted by the selection, so nothing is left
        // for the caller to save.
        EXPECT_EQ(ds.State(), dsBrowse);
        EXPECT_EQ(Stored("select NOMBRE from CTL_FICHA where ID = 50"), expected);
    }
}

TEST_F(GridDb, SelectionCallsOnSeleccionOkAndEndsAModalForm) {
    ds.Open();
    OwnRow(50);
    QObject* given = nullptr;
    // The handler writes a text of its own, so finding "Propio" in the table shows both that it
    // ran and that its value was posted.
    ASSERT_TRUE(SetEventProp<TNotifyEvent>(
        ds.F("NOMBRE"), QStringLiteral("OnSeleccionOk"), [&](QObject* sender) {
            given = sender;
            ds.F("NOMBRE")->SetAsString(QStringLiteral("Propio"));
        }));
    TIBDataSet ojear;
    ojear.SetDatabase(db.get());
    ojear.SetTransaction(tr.get());
    ojear.SelectSQL()->SetText(QStringLiteral("select * from CTL_OJEAR_S order by CODIGO"));
    TDataSource ojearSource;
    ojearSource.SetDataSet(&ojear);
    // A plain form without Aceptar, so the selection has to end it through its modal result.
    TForm form;
    auto* picker = new TVexDBGrid(&form);
    new QVBoxLayout(&form);
    form.layout()->addWidget(picker);
    picker->SetReadOnly(true);
    picker->SetCampoRel(ds.F("NOMBRE"));
    picker->SetDataSource(&ojearSource);
    ojear.Open();
    ojear.Last(); // L2
    // Queued before ShowModal because that call does not return until the form is closed; the key
    // strokes run inside its event loop.
    QTimer::singleShot(0, [&] {
        if (!WaitActive(&form))
            ADD_FAILURE() << "the form did not show";
        picker->setFocus();
        picker->SetSelectedIndex(0);
        QTest::keyClick(picker, Qt::Key_Return);
    });
    // If the selection does not close the form, this ends it after five seconds with mrCancel, so
    // the test fails instead of hanging. Tied to the form, it is dropped when the form goes.
    QTimer::singleShot(5000, &form, [&] { form.SetModalResult(mrCancel); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    // The handler is given the receiving field as sender, not the grid.
    EXPECT_EQ(given, ds.F("NOMBRE"));
    EXPECT_EQ(Stored("select NOMBRE from CTL_FICHA where ID = 50"), QStringLiteral("Propio"));
}

} // namespace
