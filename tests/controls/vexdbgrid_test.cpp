/*
 * Drives TVexDBGrid against small in-memory tables and checks what reaches the dataset, the
 * selected column and the screen. Most tests start from a GridSetup, whose three known rows and
 * current first row their expected values rely on. Actions go in either as direct calls or as
 * simulated keys and clicks. Tests that send keys or clicks show the window with ShowActive first,
 * so that the input arrives. Results are read back from the dataset's state, its current record,
 * the grid's selected index or sampled pixels. Several tests also keep a CaughtErrors object alive
 * to prove that no unexpected message was raised.
 */
#include "controls/vexdbgrid.h"

#include "base/properties.h"
#include "controls/unitvexdlgsimpletextbox.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/forms/TForm.h"
#include "platform/grids/TRxDateEdit.h"
#include "tests/controls/ctltest.h"
#include "tests/support/widgets/widgettest.h"

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A string field with the "Salto" the grid's Enter follows.
class SaltoField : public TStringField {
    Q_OBJECT
    Q_PROPERTY(int Salto MEMBER Salto)

public:
    // Q_INVOKABLE lets the field be constructed through its meta-object, which is what
    // FlagTable::GetFieldClass hands out.
    Q_INVOKABLE explicit SaltoField(QObject* owner = nullptr) : TStringField(owner) {}
    // The tests set this by name through SetPropValue, so the Q_PROPERTY name has to stay "Salto".
    int Salto = 0;
};

// ID, NOMBRE, MARCA (boolean), ROJO, AZUL.
class FlagTable : public TRxMemoryData {
    Q_OBJECT
    Q_PROPERTY(bool GranTabla MEMBER GranTabla)

public:
    // With true, Ctrl+End in the grid gives a message instead of moving to the last row.
    bool GranTabla = false;

    // The order of these definitions fixes the field indexes 0 to 4 that the copy and column tests
    // use; MARCA is 2, so lists without the boolean read 0, 1, 3, 4.
    FlagTable() {
        FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 30);
        FieldDefs().Add(QStringLiteral("MARCA"), ftBoolean);
        FieldDefs().Add(QStringLiteral("ROJO"), ftString, 1);
        FieldDefs().Add(QStringLiteral("AZUL"), ftString, 1);
    }
    // Closing here happens while FlagTable's own overrides still apply; by the time a base
    // destructor runs, virtual calls no longer reach them.
    ~FlagTable() override { Close(); }

    TField* F(const char* name) const { return FieldByName(QString::fromLatin1(name)); }

protected:
    // String fields become SaltoField and the other types keep the default class, so ID has no
    // "Salto" property. The last part of the Enter test depends on that difference.
    const QMetaObject* GetFieldClass(TFieldType type) const override {
        return type == ftString ? &SaltoField::staticMetaObject
                                : TRxMemoryData::GetFieldClass(type);
    }
};

// Builds the common starting point: an open table with three rows, current on the first, bound
// through a source to a grid. No columns are added here, so a test that needs explicit ones calls
// AddColumn itself.
struct GridSetup {
    GridSetup() {
        source.SetDataSet(&table);
        table.Open();
        // The label is set on the field object, so it has to come after Open. It also makes the
        // title differ from the field name, which shows which of the two a copy uses.
        table.F("ID")->SetDisplayLabel(QStringLiteral("Código"));
        // The last two values are the colour flags. The rows cover both flags set, only AZUL set,
        // and neither set (nulls).
        table.AppendRecord(
            {1, QStringLiteral("Uno"), true, QStringLiteral("S"), QStringLiteral("S")});
        table.AppendRecord(
            {2, QStringLiteral("Dos"), false, QStringLiteral("N"), QStringLiteral("S")});
        table.AppendRecord({3, QStringLiteral("Tres"), true, QString(), QString()});
        // Appending leaves the last record current; the tests expect to start on ID 1.
        table.First();
        grid.SetDataSource(&source);
        grid.resize(500, 200);
    }

    // Members are destroyed in reverse order, so the grid goes before the source and the source
    // before the table. Keep this order so that nothing outlives what it is bound to.
    FlagTable table;
    TDataSource source;
    TVexDBGrid grid;
};

TEST(VexDBGrid, ConstructionTabsAndNoKeyStrokes) {
    TVexDBGrid grid;
    EXPECT_TRUE(grid.HasOption(dgTabs));
    for (int i = 0; i < grid.KeyStrokes().Count(); ++i)
        EXPECT_FALSE(grid.KeyStrokes()[i].Enabled) << i;
    // This is the grid's wish, not the dgAlwaysShowEditor option itself, which comes and goes with
    // the focus as EditorShownOnlyWhileFocused shows.
    EXPECT_TRUE(grid.AlwaysShowEditor);
    EXPECT_EQ(grid.SyncAction, ssaBoth);
}

TEST(VexDBGrid, CopiesRowsAsSheetTextWithoutBooleans) {
    GridSetup s;
    // Starting from the second row makes the later check meaningful: the copy walks the whole
    // table and has to come back here.
    s.table.Next();
    // An empty list means every column that can be copied. Each value, the last one included, is
    // followed by a tab and each row by CR LF, so the two nulls of row 3 appear as two bare tabs
    // after "Tres".
    EXPECT_EQ(s.grid.TextoFilas({}), QStringLiteral("Código\tNOMBRE\tROJO\tAZUL\t\r\n"
                                                    "1\tUno\tS\tS\t\r\n"
                                                    "2\tDos\tN\tS\t\r\n"
                                                    "3\tTres\t\t\t\r\n"));
    EXPECT_EQ(s.table.F("ID")->AsInteger(), 2); // back where it was

    // MARCA was already left out as a boolean, so hiding AZUL is what shortens the title line.
    s.table.F("MARCA")->SetVisible(false);
    s.table.F("AZUL")->SetVisible(false);
    EXPECT_EQ(s.grid.TextoFilas({}).section(QStringLiteral("\r\n"), 0, 0),
              QStringLiteral("Código\tNOMBRE\tROJO\t"));
    // Index 2 is the hidden boolean MARCA and drops out even when asked for, leaving just NOMBRE
    // from index 1. Sections 0 to 1 are the title line and the first row.
    EXPECT_EQ(s.grid.TextoFilas({2, 1}).section(QStringLiteral("\r\n"), 0, 1),
              QStringLiteral("NOMBRE\t\r\nUno\t"));
}

TEST(VexDBGrid, CopiedValuesLoseTabsAndLineBreaks) {
    GridSetup s;
    s.table.Edit();
    // Tab, CR and LF are each replaced by one space, so "a\tb\r\nc" comes out as "a b  c" with two
    // spaces before the c.
    s.table.F("NOMBRE")->SetAsString(QStringLiteral("a\tb\r\nc"));
    EXPECT_EQ(s.grid.TextoFilas({1}), QString()); // nothing while editing
    s.table.Post();
    s.table.First();
    // Section 0 is the title line, so section 1 is the first record.
    EXPECT_EQ(s.grid.TextoFilas({1}).section(QStringLiteral("\r\n"), 1, 1),
              QStringLiteral("a b  c\t"));
}

TEST(VexDBGrid, ColumnIndexes) {
    GridSetup s;
    // Four columns over five fields: the boolean one has none.
    s.grid.AddColumn(QStringLiteral("ID"));
    s.grid.AddColumn(QStringLiteral("NOMBRE"));
    s.grid.AddColumn(QStringLiteral("ROJO"));
    s.grid.AddColumn(QStringLiteral("AZUL"));
    // The results are field indexes, not column positions. -1 gives all five fields, the boolean
    // included; 0 gives the fields of all the columns; 2 stops after the first two columns; 9
    // exceeds the four columns and gives the same as 0.
    struct Case {
        int n;
        QList<int> expected;
    } cases[] = {
        {-1, {0, 1, 2, 3, 4}},
        {0, {0, 1, 3, 4}},
        {2, {0, 1}},
        {9, {0, 1, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.grid.GetIndicesColumnas(c.n), c.expected) << c.n;

    // A column drops out either because its field is hidden or because the column itself is.
    // NOMBRE goes the first way and AZUL (column 3) the second, which leaves ID at field 0 and
    // ROJO at field 3.
    s.table.F("NOMBRE")->SetVisible(false);
    s.grid.Columns()[3]->Visible = false;
    s.grid.ColumnsChanged();
    EXPECT_EQ(s.grid.GetIndicesColumnas(0), (QList<int>{0, 3}));
    // Without a dataset there are no fields to list, so even -1 gives an empty list.
    TVexDBGrid unbound;
    EXPECT_TRUE(unbound.GetIndicesColumnas(-1).isEmpty());
}

TEST(VexDBGrid, RowColoursRedWinsOverBlue) {
    GridSetup s;
    s.grid.NombreCampoRojo = QStringLiteral("ROJO");
    s.grid.NombreCampoAzul = QStringLiteral("AZUL");
    // The pixels are taken from column 0, so the selected cell is moved away from it.
    s.grid.SetSelectedIndex(1);
    ASSERT_TRUE(ShowActive(&s.grid));
    const QImage image = s.grid.viewport()->grab().toImage();
    // Samples two pixels in from the cell's bottom left corner, clear of the border and of most
    // text. CellRect takes the column first, then the row.
    auto pixel = [&](int row) {
        const QRect r = s.grid.CellRect(0, row);
        return QColor(image.pixel(r.left() + 2, r.bottom() - 2));
    };
    // Row 0 has both flags set, so this is the case where red has to win; row 1 has AZUL alone.
    EXPECT_EQ(pixel(0), TVexDBGrid::kRedRow);
    EXPECT_EQ(pixel(1), TVexDBGrid::kBlueRow);
    // A row with neither flag only has to avoid both colours; its exact background is left open.
    EXPECT_NE(pixel(2), TVexDBGrid::kBlueRow);
    EXPECT_NE(pixel(2), TVexDBGrid::kRedRow);
}

TEST(VexDBGrid, PostOnLeavingWaitsForDelayPost) {
    GridSetup s;
    s.table.Edit();
    s.table.F("NOMBRE")->SetAsString(QStringLiteral("Otro"));
    s.grid.PostSiProcede(s.table.F("NOMBRE"));
    // The state is read right after the call with no event loop in between, so the post must have
    // happened inside PostSiProcede.
    EXPECT_EQ(s.table.State(), dsBrowse);
    EXPECT_EQ(s.table.F("NOMBRE")->AsString(), QStringLiteral("Otro"));
}

TEST(VexDBGrid, KeysRespectReadOnlyAndLargeTables) {
    GridSetup s;
    CaughtErrors caught;
    ASSERT_TRUE(ShowActive(&s.grid));
    s.grid.SetSelectedIndex(1);

    // Delete in a read-only grid changes nothing.
    s.grid.SetReadOnly(true);
    QTest::keyClick(&s.grid, Qt::Key_Delete);
    EXPECT_EQ(s.table.State(), dsBrowse);
    EXPECT_EQ(s.table.F("NOMBRE")->AsString(), QStringLiteral("Uno"));
    s.grid.SetReadOnly(false);
    // Delete puts the record in edit and clears the field without posting, which leaves something
    // for the Esc below to undo.
    QTest::keyClick(&s.grid, Qt::Key_Delete);
    EXPECT_EQ(s.table.State(), dsEdit);
    EXPECT_TRUE(s.table.F("NOMBRE")->IsNull());

    // Esc cancels the edit.
    QTest::keyClick(&s.grid, Qt::Key_Escape);
    EXPECT_EQ(s.table.State(), dsBrowse);
    EXPECT_EQ(s.table.F("NOMBRE")->AsString(), QStringLiteral("Uno"));

    // Esc without an edit closes the grid's form.
    {
        TForm form;
        // The form owns this grid and deletes it at the end of the block. It shares the source
        // with s.grid, so both look at the same record.
        auto* inner = new TVexDBGrid(&form);
        inner->SetDataSource(&s.source);
        (new QVBoxLayout(&form))->addWidget(inner);
        ASSERT_TRUE(ShowActive(&form));
        inner->setFocus();
        QTest::keyClick(inner, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
        // The form had taken the activation; the keys that follow are meant for s.grid again.
        ASSERT_TRUE(ShowActive(&s.grid));
    }

    // Ctrl+End on a large table only tells why.
    s.table.GranTabla = true;
    QTest::keyClick(&s.grid, Qt::Key_End, Qt::ControlModifier);
    // The list is compared whole, so it also proves that none of the earlier keys raised a
    // message.
    EXPECT_EQ(caught.Messages(),
              QStringList{QStringLiteral("La tabla es demasiado grande.\rUtilice filtros y AvPág "
                                         "en lugar de Ctrl+Fin")});
    EXPECT_EQ(s.table.F("ID")->AsInteger(), 1);
    s.table.GranTabla = false;
    // The same keys on the same data now reach row 3, so the flag alone was what stopped them.
    QTest::keyClick(&s.grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(s.table.F("ID")->AsInteger(), 3);

    // Home goes to the first column.
    QTest::keyClick(&s.grid, Qt::Key_Home);
    EXPECT_EQ(s.grid.SelectedIndex(), 0);
}

TEST(VexDBGrid, LeavingACellPostsExceptWhenAnInsertWraps) {
    GridSetup s;
    CaughtErrors caught;
    ASSERT_TRUE(ShowActive(&s.grid));
    // The columns come from the dataset here, so the last index is calculated rather than fixed.
    const int last = static_cast<int>(s.grid.Columns().size()) - 1;
    s.grid.SetSelectedIndex(0);

    // An ordinary edit is posted by the move from column 0 to column 1.
    s.table.Edit();
    s.table.F("NOMBRE")->SetAsString(QStringLiteral("Otro"));
    s.grid.SetSelectedIndex(1);
    EXPECT_EQ(s.table.State(), dsBrowse);

    // Moving within a row being inserted posts it...
    s.table.Insert();
    s.table.F("ID")->SetAsInteger(9);
    s.grid.SetSelectedIndex(last);
    EXPECT_EQ(s.table.State(), dsBrowse);
    // ...except from its last column back to its first.
    s.table.Insert();
    s.table.F("ID")->SetAsInteger(10);
    // Insert must not move the selected column, or the next step would not be a move from last to
    // first.
    ASSERT_EQ(s.grid.SelectedIndex(), last);
    s.grid.SetSelectedIndex(0);
    // The new record stays open after the wrap, so its remaining fields can still be filled in.
    EXPECT_EQ(s.table.State(), dsInsert);
    EXPECT_EQ(s.grid.SelectedIndex(), 0);
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join(u'\n').toStdString();
}

TEST(VexDBGrid, EachButtonRaisesItsClickOnce) {
    GridSetup s;
    ASSERT_TRUE(ShowActive(&s.grid));
    QStringList clicks;
    // Makes a handler that notes the button's letter and the column's field. The list is captured
    // by reference, so all three handlers add to the same one; a null column would leave the
    // letter alone.
    auto record = [&](const char* what) {
        return [&clicks, what](TRxColumn* column) {
            clicks << QString::fromLatin1(what) + (column ? column->FieldName : QString());
        };
    };
    s.grid.OnCellClick = record("L");
    // A left click handler does not need the option; setting the right button's handler switches
    // it on, which is why that one goes through a setter.
    EXPECT_FALSE(s.grid.HasOption(dgAnyButtonCanSelect));
    s.grid.SetOnRBtnCellClick(record("R"));
    EXPECT_TRUE(s.grid.HasOption(dgAnyButtonCanSelect));
    s.grid.SetOnMBtnCellClick(record("M"));
    const QPoint cell = s.grid.CellRect(1, 0).center();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        QTest::mouseClick(s.grid.viewport(), button, Qt::NoModifier, cell);
    // Comparing the whole list catches a button that fires twice or triggers another button's
    // handler.
    EXPECT_EQ(clicks, (QStringList{QStringLiteral("LNOMBRE"), QStringLiteral("RNOMBRE"),
                                   QStringLiteral("MNOMBRE")}));
}

TEST(VexDBGrid, QuickFilterRow) {
    GridSetup s;
    ASSERT_TRUE(ShowActive(&s.grid));
    s.grid.MostrarFiltroRapido();
    EXPECT_FALSE(s.grid.FilterRowShown()); // not allowed
    // Adds the flag to the existing options instead of replacing them.
    s.grid.SetOptionsRx(s.grid.OptionsRx() | rdgAllowQuickFilter);
    s.grid.MostrarFiltroRapido();
    ASSERT_TRUE(s.grid.FilterRowShown());
    // Showing the row also turns on the dataset's filter, and removing it turns the filter off
    // again.
    EXPECT_TRUE(s.table.Filtered());
    s.grid.QuitarFiltroRapido();
    EXPECT_FALSE(s.grid.FilterRowShown());
    EXPECT_FALSE(s.table.Filtered());
    // All three records are back and the filter row is not left behind as an extra one.
    EXPECT_EQ(s.grid.Model()->rowCount(), 3);

    // A dataset whose filter went off closes the row at the next synchronisation.
    s.grid.MostrarFiltroRapido();
    s.table.SetFiltered(false);
    s.grid.SincronizarFiltroRapido();
    EXPECT_FALSE(s.grid.FilterRowShown());
}

TEST(VexDBGrid, ScrollPassesToTheSyncGridOneWay) {
    GridSetup a;
    GridSetup b;
    // Adds 56 rows to the three already there, so a grid 200 pixels high has enough range to
    // scroll to 5 and 7.
    for (int i = 4; i < 60; ++i) {
        a.table.AppendRecord({i, QStringLiteral("x"), false, QString(), QString()});
        b.table.AppendRecord({i, QStringLiteral("x"), false, QString(), QString()});
    }
    // The two grids point at each other, so a scroll passed on must not bounce back and forth.
    a.grid.SetSyncGrid(&b.grid);
    b.grid.SetSyncGrid(&a.grid);
    a.grid.show();
    b.grid.show();
    a.grid.verticalScrollBar()->setValue(5);
    EXPECT_EQ(b.grid.verticalScrollBar()->value(), 5);
    // SyncAction of the scrolled grid decides what is passed on: with ssaHorizontal the vertical
    // move to 7 stays in a, and b remains at 5.
    a.grid.SyncAction = ssaHorizontal;
    a.grid.verticalScrollBar()->setValue(7);
    EXPECT_EQ(b.grid.verticalScrollBar()->value(), 5);
}

TEST(VexDBGrid, EditorShownOnlyWhileFocused) {
    CaughtErrors caught;
    GridSetup s;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(other);
    s.grid.setParent(&window);
    layout->addWidget(&s.grid);
    ASSERT_TRUE(ShowActive(&window));
    s.grid.setFocus();
    // Focus can arrive through later events, so it is waited for before the option is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.grid.hasFocus(); }));
    EXPECT_TRUE(s.grid.HasOption(dgAlwaysShowEditor));
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    EXPECT_FALSE(s.grid.HasOption(dgAlwaysShowEditor));

    // Straight from an open cell editor to a control outside the grid.
    s.grid.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.grid.hasFocus(); }));
    ASSERT_TRUE(s.grid.HasOption(dgAlwaysShowEditor));
    s.grid.edit(s.grid.model()->index(0, 1));
    QWidget* editor = s.grid.CellEditor();
    ASSERT_NE(editor, nullptr);
    // The focus now sits in the grid's child, so the widget that loses it on the click is the
    // editor and not the grid. The option still has to go off.
    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }));
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    EXPECT_FALSE(s.grid.HasOption(dgAlwaysShowEditor));
    EXPECT_TRUE(caught.Errors().isEmpty());
    // The window is destroyed before s and deletes its children. The grid is a member of s and not
    // a heap object, so it has to be detached first.
    s.grid.setParent(nullptr);
}

TEST(VexDBGrid, EnterFollowsTheFieldsSalto) {
    GridSetup s;
    CaughtErrors caught;
    ASSERT_TRUE(ShowActive(&s.grid));
    // Salto is the target column itself, not a distance: from column 1, a value of 1 stays on 1
    // and 3 goes to 3. A value past the end, such as 9, is cut to the last column, 4.
    struct Case {
        int salto;
        int expected;
    } cases[] = {{1, 1}, {3, 3}, {9, 4}};
    for (const Case& c : cases) {
        // Puts the selection back, since the previous case may have moved it.
        s.grid.SetSelectedIndex(1);
        ASSERT_TRUE(SetPropValue(s.table.F("NOMBRE"), QStringLiteral("Salto"), c.salto));
        QTest::keyClick(&s.grid, Qt::Key_Return);
        EXPECT_EQ(s.grid.SelectedIndex(), c.expected) << c.salto;
    }
    // -1: the next row, one column to the left.
    s.grid.SetSelectedIndex(1);
    ASSERT_TRUE(SetPropValue(s.table.F("NOMBRE"), QStringLiteral("Salto"), -1));
    QTest::keyClick(&s.grid, Qt::Key_Return);
    // Starting from ID 1 in column 1, the move ends on ID 2 in column 0.
    EXPECT_EQ(s.table.F("ID")->AsInteger(), 2);
    EXPECT_EQ(s.grid.SelectedIndex(), 0);

    // A field without "Salto": nothing moves, but the edit is posted.
    s.grid.SetSelectedIndex(0);
    s.table.Edit();
    // The current record is still the one with ID 2 from the step above; ID is an integer field
    // and so has no Salto.
    s.table.F("ID")->SetAsInteger(7);
    QTest::keyClick(&s.grid, Qt::Key_Return);
    EXPECT_EQ(s.grid.SelectedIndex(), 0);
    EXPECT_EQ(s.table.State(), dsBrowse);
    EXPECT_EQ(s.table.F("ID")->AsInteger(), 7);
}

TEST(VexDBGrid, CopiesTheValueOfThePreviousRow) {
    GridSetup s;
    // The selected column decides which field is copied, here NOMBRE.
    s.grid.SetSelectedIndex(1);
    s.grid.CopiarAnterior(); // the first row has none before it
    EXPECT_EQ(s.table.F("NOMBRE")->AsString(), QStringLiteral("Uno"));
    EXPECT_EQ(s.table.State(), dsBrowse);
    s.table.Next();
    s.grid.SetReadOnly(true);
    s.grid.CopiarAnterior();
    EXPECT_EQ(s.table.F("NOMBRE")->AsString(), QStringLiteral("Dos"));
    s.grid.SetReadOnly(false);
    s.grid.CopiarAnterior(); // edited here, so posted here
    EXPECT_EQ(s.table.F("NOMBRE")->AsString(), QStringLiteral("Uno"));
    // Reading the previous record must not leave the table on it: the row that received the value
    // is still current.
    EXPECT_EQ(s.table.F("ID")->AsInteger(), 2);
    EXPECT_EQ(s.table.State(), dsBrowse);
}

TEST(VexDBGrid, DeleteOnALookUpClearsItsKey) {
    TRxMemoryData names;
    names.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    names.FieldDefs().Add(QStringLiteral("NAME"), ftString, 10);
    names.Open();
    names.AppendRecord({7, QStringLiteral("siete")});
    TRxMemoryData lines;
    lines.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    // The lookup field below is added by hand, so the stored ID field is created by hand too,
    // before Open.
    for (int i = 0; i < lines.FieldDefs().Count(); ++i)
        lines.FieldDefs()[i]->CreateField(&lines);
    // The value is derived: the ID of lines is searched in the ID of names, and NAME is returned,
    // so key 7 gives "siete".
    auto* name = new TStringField(&lines);
    name->SetFieldName(QStringLiteral("NAME"));
    name->SetFieldKind(fkLookup);
    name->SetLookupDataSet(&names);
    name->SetKeyFields(QStringLiteral("ID"));
    name->SetLookupKeyFields(QStringLiteral("ID"));
    name->SetLookupResultField(QStringLiteral("NAME"));
    name->SetDataSet(&lines);
    lines.Open();
    lines.AppendRecord({7});
    TDataSource source;
    source.SetDataSet(&lines);
    TVexDBGrid grid;
    grid.SetDataSource(&source);
    CaughtErrors caught;
    ASSERT_TRUE(ShowActive(&grid));
    grid.SetSelectedIndex(1);
    ASSERT_EQ(grid.SelectedField(), name);
    QTest::keyClick(&grid, Qt::Key_Delete);
    // The lookup has no stored value of its own, so Delete clears the key ID and the looked-up
    // name becomes null with it. The record stays in edit, not posted.
    EXPECT_EQ(lines.State(), dsEdit);
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("ID"))->IsNull());
    EXPECT_TRUE(name->IsNull());
}

TEST(VexDBGrid, PropertiesReadByName) {
    GridSetup s;
    TVexDBGrid other;
    s.grid.SetSelectedIndex(1);
    EXPECT_EQ(GetObjectProp(&s.grid, QStringLiteral("DataSource")), &s.source);
    EXPECT_EQ(GetObjectProp(&s.grid, QStringLiteral("SelectedField")), s.table.F("NOMBRE"));
    EXPECT_TRUE(
        SetPropValue(&s.grid, QStringLiteral("CampoRel"), QVariant::fromValue(s.table.F("ROJO"))));
    EXPECT_EQ(s.grid.CampoRel(), s.table.F("ROJO"));
    EXPECT_TRUE(SetPropValue(&s.grid, QStringLiteral("SyncGrid"), QVariant::fromValue(&other)));
    EXPECT_EQ(s.grid.SyncGrid(), &other);
    EXPECT_TRUE(
        SetPropValue(&s.grid, QStringLiteral("SyncAction"), QVariant::fromValue(ssaVertical)));
    EXPECT_EQ(s.grid.SyncAction, ssaVertical);
    // Setting the event by name must run the same setter as SetOnMBtnCellClick, which the option
    // switched on below proves.
    EXPECT_TRUE(SetEventProp<TDBGridClickEvent>(&s.grid, QStringLiteral("OnMBtnCellClick"),
                                                [](TRxColumn*) {}));
    EXPECT_TRUE(s.grid.HasOption(dgAnyButtonCanSelect));
    // Qt counts this in milliseconds, so the hint stays for ten seconds.
    EXPECT_EQ(s.grid.toolTipDuration(), 10000);
}

TEST(VexDBGrid, LongTextOfAReadOnlyGridLeavesTheFieldAlone) {
    GridSetup s;
    CaughtErrors caught;
    ASSERT_TRUE(ShowActive(&s.grid));
    s.grid.SetSelectedIndex(1);
    s.grid.SetReadOnly(true);
    bool readOnlyBox = false;
    // The handler is set up before the call because EditarTextoLargo does not return until the box
    // is closed; the handler therefore has to close it itself.
    WhenBoxShows([&](TVexDlgSimpleTextBox* box) {
        readOnlyBox = box->TextBox->isReadOnly();
        QTest::keyClick(box->TextBox, Qt::Key_Escape);
    });
    s.grid.EditarTextoLargo();
    EXPECT_TRUE(readOnlyBox);
    // The grid's read-only state reaches the box without being left behind on the field.
    EXPECT_FALSE(s.table.F("NOMBRE")->ReadOnly());

    s.grid.SetReadOnly(false);
    WhenBoxShows([&](TVexDlgSimpleTextBox* box) {
        // Selecting everything makes the typed text replace "Uno" instead of being added to it.
        box->TextBox->selectAll();
        QTest::keyClicks(box->TextBox, QStringLiteral("Largo"));
        QTest::keyClick(box->TextBox, Qt::Key_Return);
    });
    s.grid.EditarTextoLargo();
    // Accepting the box writes the text into the field but leaves the post to a later step.
    EXPECT_EQ(s.table.State(), dsEdit);
    EXPECT_EQ(s.table.F("NOMBRE")->AsString(), QStringLiteral("Largo"));
}

// Columns nobody sized show their whole title, and a date column its whole value in the
// open editor, whatever the field's own display width says.
TEST(VexDBGrid, DefaultColumnsFitTitleAndDateEditor) {
    CaughtErrors caught;
    TRxMemoryData table;
    table.FieldDefs().Add(QStringLiteral("ROJO"), ftString, 1);
    table.FieldDefs().Add(QStringLiteral("FECHA"), ftDate);
    table.FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 2);
    table.Open();
    table.FieldByName(QStringLiteral("ROJO"))->SetDisplayLabel(QStringLiteral("Vencida"));
    // Far less than the ten characters of "27/03/2026", so a column that followed this width would
    // cut the date.
    table.FieldByName(QStringLiteral("FECHA"))->SetDisplayWidth(4);
    table.AppendRecord({QStringLiteral("S"), QDate(2026, 3, 27), QStringLiteral("A")});
    TDataSource source;
    source.SetDataSet(&table);
    TVexDBGrid grid;
    QFont font = grid.font();
    font.setPointSize(font.pointSize() + 4); // the grid's font, not the program's, counts
    grid.setFont(font);
    grid.SetDataSource(&source);
    // Set before ColumnsChanged, which recalculates the widths and has to leave this one alone.
    grid.Columns()[2]->SetWidth(90);
    grid.ColumnsChanged();
    grid.resize(500, 200);
    ASSERT_TRUE(ShowActive(&grid));

    QHeaderView* header = grid.horizontalHeader();
    const QFontMetrics titleMetrics(header->font());
    // Strictly greater, because the title needs some room around its text.
    EXPECT_GT(header->sectionSize(0), titleMetrics.horizontalAdvance(QStringLiteral("Vencida")));
    EXPECT_EQ(header->sectionSize(2), 90); // a width set by hand stays

    grid.setCurrentIndex(grid.model()->index(0, 1));
    grid.setFocus();
    // No edit call is made: giving the grid the focus is enough to open the editor on the current
    // cell.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.CellEditor() != nullptr; }));
    auto* date = qobject_cast<TCustomRxDateEdit*>(grid.CellEditor());
    ASSERT_NE(date, nullptr);
    QLineEdit* edit = date->Edit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->text() == QStringLiteral("27/03/2026"); }));
    // If the text were wider than the box, going to the end would scroll it and the left edge
    // would show a later position than 0. Going home tests the other side: the right edge must
    // reach position 10, the end of the text.
    edit->end(false); // the end in view must not push the first digit out
    EXPECT_EQ(edit->cursorPositionAt(QPoint(1, edit->height() / 2)), 0);
    edit->home(false);
    EXPECT_EQ(edit->cursorPositionAt(QPoint(edit->width() - 2, edit->height() / 2)),
              edit->text().size());
    EXPECT_TRUE(caught.Errors().isEmpty());
}

// A date column's width and a title's are measured once per font: a grid whose font grows,
// then shrinks back, gets the widths of each font, not the first ones measured.
TEST(VexDBGrid, DateAndTitleColumnsFollowTheFont) {
    CaughtErrors caught;
    TRxMemoryData table;
    table.FieldDefs().Add(QStringLiteral("FECHA"), ftDate);
    table.FieldDefs().Add(QStringLiteral("MARCA"), ftString, 1);
    table.Open();
    // The short title leaves the date to decide this column's width, while the one-character field
    // next to it gets its width from its long title. The two measurements are thus tested apart.
    table.FieldByName(QStringLiteral("FECHA"))->SetDisplayLabel(QStringLiteral("F"));
    table.FieldByName(QStringLiteral("MARCA"))
        ->SetDisplayLabel(QStringLiteral("Una marca de título largo"));
    TDataSource source;
    source.SetDataSet(&table);
    TVexDBGrid grid;
    grid.SetDataSource(&source);
    // Applies a font size, makes the grid recalculate, and returns the widths of the date column
    // and the title column. The table has no rows, so data plays no part in them.
    const auto widths = [&grid](int pointSize) {
        QFont font = grid.font();
        font.setPointSize(pointSize);
        grid.setFont(font);
        grid.ColumnsChanged();
        return std::pair(grid.horizontalHeader()->sectionSize(0),
                         grid.horizontalHeader()->sectionSize(1));
    };
    const int normal = grid.font().pointSize();
    const auto small = widths(normal);
    const auto large = widths(normal + 6);
    EXPECT_GT(large.first, small.first);
    EXPECT_GT(large.second, small.second);
    // Going back and forth once more must repeat both pairs exactly; a stored width not tied to
    // its font would return the wrong pair here.
    EXPECT_EQ(widths(normal), small);
    EXPECT_EQ(widths(normal + 6), large);
    EXPECT_TRUE(caught.Errors().isEmpty());
}

} // namespace

#include "vexdbgrid_test.moc"
