/*
 * Checks a check box bound to a dataset field: how the stored value becomes a ticked, clear or
 * grayed box, and how a click is written back and posted. Most tests share a fixture that binds
 * the box to ACTIVO and a text edit to NOMBRE of the same record. A test sets its options, opens
 * the dataset, moves to a row by ID, clicks, and then looks at the dataset state or fetches the
 * row again. Two tests bind the box to an in-memory table instead.
 */
#include "controls/vexdbcheckbox.h"

#include "base/variants.h"
#include "controls/vexdbedit.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "tests/controls/ctltest.h"
#include "tests/support/widgets/widgettest.h"

#include <QApplication>
#include <QTest>

namespace {

// CTL_FICHA's ACTIVO (S, s, N, empty, null on rows 1 to 5) under a check box, with an edit
// of the same dataset and one of another beside it.
class CheckBoxForm : public CtlDbTest {
protected:
    CheckBoxForm() {
        ds.SelectSQL()->SetText("select ID, CODIGO, NOMBRE, ACTIVO from CTL_FICHA order by ID");
        ds.ModifySQL()->SetText("update CTL_FICHA set CODIGO = :CODIGO, NOMBRE = :NOMBRE, "
                                "ACTIVO = :ACTIVO where ID = :OLD_ID");
        ds.RefreshSQL()->SetText("select ID, CODIGO, NOMBRE, ACTIVO from CTL_FICHA where ID = :ID");
        form.resize(360, 120);
        box->setGeometry(10, 10, 200, 24);
        box->SetValueChecked("S");
        box->SetValueUnchecked("N");
        box->SetDataSource(&source);
        box->SetDataField("ACTIVO");
        nombre->setGeometry(10, 50, 200, 24);
        nombre->SetDataSource(&source);
        nombre->SetDataField("NOMBRE");
    }
    void Open() {
        ds.Open();
        ASSERT_TRUE(ShowActive(&form));
    }
    // A failed assertion here returns from this helper alone; the calling test goes on with
    // whatever record is current.
    void Row(int id) { ASSERT_TRUE(ds.Locate("ID", id, {})); }
    // ACTIVO of a row as the database holds it for this transaction.
    QVariant Reread(int id) {
        // Reopening runs the query again, so the answer cannot come from the record buffer the
        // click changed. It also loses the position, hence the second Row, and leaves the dataset
        // browsing.
        ds.Close();
        ds.Open();
        Row(id);
        return ds.F("ACTIVO")->Value();
    }
    // Passes through the widget's mouse handling near its left edge, whereas box->click() in the
    // other tests toggles without mouse events.
    void Click() { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

    // Declared before the form and so destroyed after it.
    CaughtErrors caught;
    TForm form;
    TVexDBCheckBox* box = new TVexDBCheckBox(&form);
    TVexDBEdit* nombre = new TVexDBEdit(&form);
};

} // namespace

TEST(ValorEnLista, EntriesAreComparedWhole) {
    // Blanks around an entry are ignored (" N " holds "N"), and an empty value matches nothing,
    // not even the empty piece after the semicolon in "S;".
    struct Case {
        const char* value;
        const char* list;
        bool found;
    } cases[] = {
        {"S", "S; SI", true}, {"SI", "S; SI", true}, {"S", "SX", false},
        {"S", "SS;S", true}, // an entry that merely contains the value is passed over
        {"", "S;", false},    {"N", " N ", true},    {"S", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValorEnLista(c.value, c.list), c.found) << c.value << " in " << c.list;
}

TEST_F(CheckBoxForm, StateFollowsTheField) {
    // Indexed by ID minus 1. Row 2 holds a lower-case "s" and still counts as checked, so the
    // comparison ignores case; empty and null both show grayed.
    const Qt::CheckState states[] = {Qt::Checked, Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked,
                                     Qt::PartiallyChecked};
    Open();
    for (int id = 1; id <= 5; ++id) {
        Row(id);
        EXPECT_EQ(box->checkState(), states[id - 1]) << "row " << id;
    }
    // A box with no data source reports unchecked and starts with the texts "True" and "False".
    TVexDBCheckBox loose;
    EXPECT_EQ(loose.GetEstadoCampo(), Qt::Unchecked);
    EXPECT_EQ(loose.ValueChecked(), "True");
    EXPECT_EQ(loose.ValueUnchecked(), "False");
}

TEST(DBCheckBox, BooleanFieldIgnoresTheLists) {
    TRxMemoryData table;
    table.FieldDefs().Add(QStringLiteral("MARCA"), ftBoolean);
    table.Open();
    table.AppendRecord({true});
    table.AppendRecord({false});
    TDataSource source;
    source.SetDataSet(&table);
    TVexDBCheckBox box;
    // The texts are swapped on purpose: if they were consulted for a boolean field, true would not
    // show as checked.
    box.SetValueChecked("N");
    box.SetValueUnchecked("S");
    box.SetDataSource(&source);
    box.SetDataField("MARCA");
    table.First();
    EXPECT_EQ(box.checkState(), Qt::Checked);
    table.Next();
    EXPECT_EQ(box.checkState(), Qt::Unchecked);
    box.click();
    EXPECT_EQ(table.FieldByName("MARCA")->AsBoolean(), true);
    // With no delay asked for, the click has already posted its change.
    EXPECT_EQ(table.State(), dsBrowse);
    table.Close();
}

TEST_F(CheckBoxForm, TickingWritesTheFirstEntryAndPosts) {
    box->SetValueChecked("S; SI");
    Open();
    Row(3);
    int changes = 0;
    box->OnChange = [&](QObject*) { ++changes; };
    Click();
    // The state has to be read before Reread, which closes and reopens the dataset and would hide
    // an unposted edit.
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ds.CampoCausante, "ACTIVO");
    EXPECT_EQ(Reread(3), QVariant("S")) << "one entry, not the list, fits the CHAR(1)";
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join("\n").toStdString();
}

TEST_F(CheckBoxForm, DelayedPostWaitsWhileTheUserStaysOnTheRecord) {
    ds.DelayPost = true;
    Open();
    Row(3);
    // The focus sits on an edit of the same dataset and click() does not move it, so the user
    // counts as still on the record and the post is held back.
    nombre->setFocus();
    QApplication::processEvents();
    box->click();
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.F("ACTIVO")->AsString(), "S");
    // Dropping the pending "S" brings back the stored "N", and the box must follow without a move
    // to another row.
    ds.Cancel();
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
}

TEST_F(CheckBoxForm, GrayedWithAllowGrayedStoresNull) {
    box->SetAllowGrayed(true);
    Open();
    Row(3);
    box->click(); // unchecked -> grayed
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    // Both halves are needed: an invalid QVariant would mean no value was obtained, while a valid
    // null is what a grayed box stores.
    EXPECT_TRUE(Reread(3).isValid() && VarIsNull(Reread(3)));

    box->SetAllowGrayed(false);
    Row(5); // null shows grayed, but a click goes on to checked, never back to grayed
    box->click();
    EXPECT_EQ(box->checkState(), Qt::Checked);
    box->click();
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    EXPECT_EQ(Reread(5), QVariant("N"));
}

TEST_F(CheckBoxForm, ReadOnlyBoxReturnsToTheStoredState) {
    box->SetReadOnly(true);
    Open();
    Row(1);
    int changes = 0;
    box->OnChange = [&](QObject*) { ++changes; };
    box->click();
    // The click is undone on screen and the dataset does not enter edit, yet OnChange still runs
    // once.
    EXPECT_EQ(box->checkState(), Qt::Checked);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ds.State(), dsBrowse);
    // Moving between records never counts as a change.
    for (int id = 2; id <= 5; ++id)
        Row(id);
    EXPECT_EQ(changes, 1);
}

TEST_F(CheckBoxForm, FailingPostCancelsAndShowsTheStoredState) {
    Open();
    Row(3);
    int changes = 0;
    box->OnChange = [&](QObject*) { ++changes; };
    ds.FailPostWith = "Key violation.";
    box->click();
    ASSERT_EQ(caught.Errors().size(), 1);
    // The message carries "S", the value the click tried to store, although the record is back to
    // "N" by the time it is checked.
    EXPECT_EQ(caught.Errors().first(), "Clave no válida\rProbablemente ACTIVO: S ya exista");
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    EXPECT_EQ(changes, 0);
    // The data-change handler is back: the box follows the records again.
    Row(1);
    EXPECT_EQ(box->checkState(), Qt::Checked);
}

TEST_F(CheckBoxForm, CaptionRulesOnDataField) {
    ds.Open();
    // Labels are set before any binding because SetDataField reads them to choose the caption.
    ds.F("ACTIVO")->SetDisplayLabel("Activo");
    ds.F("NOMBRE")->SetDisplayLabel("Nombre");
    TVexDBCheckBox* fresh = new TVexDBCheckBox(&form);
    // The name matters further down, where a caption equal to it is treated as not yet chosen.
    fresh->setObjectName("ChkActivo");
    fresh->SetDataSource(&source);
    fresh->SetDataField("ACTIVO");
    EXPECT_EQ(fresh->text(), "Activo") << "an empty caption takes the field's display label";
    fresh->SetDataField("NOMBRE");
    EXPECT_EQ(fresh->text(), "Nombre") << "the old display label is renamed";
    fresh->setText("ChkActivo");
    fresh->SetDataField("ACTIVO");
    EXPECT_EQ(fresh->text(), "Activo") << "the component's name is renamed";
    fresh->setText("Mi texto");
    fresh->SetDataField("NOMBRE");
    EXPECT_EQ(fresh->text(), "Mi texto") << "a caption of its own stays";
}

TEST_F(CheckBoxForm, ItalicsOnlyWithAReadOnlyColour) {
    Open();
    box->SetReadOnly(true);
    box->ActualizarAspecto();
    EXPECT_FALSE(box->font().italic()) << "clDefault never changes the font";
    box->SetReadOnlyColor(clBtnFace);
    EXPECT_TRUE(box->font().italic());
    // Clearing read-only does not restyle the box by itself, so a record move has to follow before
    // the font is checked.
    box->SetReadOnly(false);
    Row(2); // the look follows at the next data change
    EXPECT_FALSE(box->font().italic());
}

TEST(DBCheckBox, DataSetFreedWithTheWindowBeforeTheBox) {
    auto* form = new TForm;
    // Qt deletes children in the order they were added, so the table, the source and the box must
    // be created in this sequence.
    auto* table = new TRxMemoryData(form); // freed first, while the box is still checked
    table->FieldDefs().Add(QStringLiteral("A"), ftString, 1);
    table->Open();
    table->AppendRecord({QStringLiteral("S")});
    auto* source = new TDataSource(form);
    source->SetDataSet(table);
    auto* box = new TVexDBCheckBox(form);
    box->SetValueChecked("S");
    box->SetDataSource(source);
    box->SetDataField("A");
    ASSERT_TRUE(box->isChecked());
    // No expectation follows: the test passes if the box can be destroyed after its dataset and
    // source are gone.
    delete form;
}
