/*
 * Drives a memo bound to the NOTAS field through focus changes, key strokes and clipboard actions,
 * and compares the text shown with the state and contents of the dataset behind it. The fixture
 * lays out and binds the controls before the dataset opens; a test adjusts properties, calls Open,
 * then gives the memo the focus before it sends keys. The main concern is the border between
 * showing and editing: the caption standing in for unloaded text must not reach the record, while
 * typing must put the dataset into dsEdit. Tests that start an edit finish it with Cancel or Post.
 */
#include "controls/vexdbedit.h"
#include "controls/vexdbmemo.h"
#include "platform/dataset/TFields.h"
#include "tests/controls/ctltest.h"
#include "tests/support/widgets/widgettest.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {

// A memo over NOTAS between two edits.
class MemoForm : public CtlDbTest {
protected:
    MemoForm() {
        form.resize(460, 300);
        before->setGeometry(140, 10, 200, 24);
        before->SetDataSource(&source);
        before->SetDataField("CODIGO");
        memo->setGeometry(140, 50, 200, 120);
        memo->SetDataSource(&source);
        memo->SetDataField("NOTAS");
        after->setGeometry(140, 190, 200, 24);
        after->SetDataSource(&source);
        after->SetDataField("NOMBRE");
    }
    void Open() {
        ds.Open();
        ASSERT_TRUE(ShowActive(&form));
    }
    // Tab is the reason given, so the control is entered as from the keyboard. Pending events run
    // before the return, so a test sees the state after entry and exit handling.
    void Focus(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    CaughtErrors caught;
    // The form comes before the controls because members are initialised in declaration order and
    // each control takes &form as its parent. As their parent it also deletes them, so the raw
    // pointers need no delete.
    TForm form;
    TVexDBEdit* before = new TVexDBEdit(&form);
    TVexDBMemo* memo = new TVexDBMemo(&form);
    TVexDBEdit* after = new TVexDBEdit(&form);
};

TEST_F(MemoForm, BlobLoadsOnDemand) {
    memo->SetAutoDisplay(false);
    Open();
    EXPECT_EQ(memo->toPlainText(), "(NOTAS)");
    EXPECT_FALSE(memo->Loaded());
    Focus(memo);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("Primera línea\nSegunda línea"));
    EXPECT_TRUE(memo->Loaded());
    EXPECT_EQ(ds.State(), dsBrowse) << "loading is not editing";

    ds.Next();
    EXPECT_EQ(memo->toPlainText(), "(NOTAS)");
    // Switching AutoDisplay on loads the current record at once. The second record's notes are
    // empty, so Loaded is what tells a loaded empty text from one still waiting.
    memo->SetAutoDisplay(true);
    EXPECT_TRUE(memo->Loaded());
    EXPECT_EQ(memo->toPlainText(), "");
    ds.Next();
    EXPECT_EQ(memo->toPlainText(), "Notas cortas");
}

// Out of sight the text waits: a walk through the records shows the caption, and the memo
// shows the current record's text once it is shown again; nothing waiting is written back.
TEST_F(MemoForm, AutoDisplayLoadsOnceShown) {
    memo->hide();
    Open();
    EXPECT_EQ(memo->toPlainText(), "(NOTAS)");
    EXPECT_FALSE(memo->Loaded());
    ds.Next();
    ds.Next();
    EXPECT_EQ(memo->toPlainText(), "(NOTAS)");
    memo->show();
    EXPECT_TRUE(memo->Loaded());
    EXPECT_EQ(memo->toPlainText(), "Notas cortas");

    memo->hide();
    ds.First();
    ds.Edit();
    ds.FieldByName("NOMBRE")->SetAsString("Otro");
    // The post comes while the memo still shows (NOTAS). If the memo wrote its visible text back,
    // the caption would replace the two lines stored in the field.
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NOTAS")->AsString(),
              QString::fromUtf8("Primera línea\nSegunda línea"));
    memo->show();
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("Primera línea\nSegunda línea"));
}

TEST_F(MemoForm, TypingEditsTheRecordUnlessTheFieldIsReadOnly) {
    Open();
    Focus(memo);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "!");
    EXPECT_EQ(ds.State(), dsEdit);
    Focus(after);
    EXPECT_EQ(ds.F("NOTAS")->AsString(), QString::fromUtf8("Primera línea\nSegunda línea!"));
    // Ends the edit, so that the dsBrowse check at the end depends only on the typing into the
    // read-only field.
    ds.Cancel();

    ds.F("NOTAS")->SetReadOnly(true);
    Focus(memo);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "xyz");
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("Primera línea\nSegunda línea"));
    EXPECT_EQ(ds.State(), dsBrowse);
}

// The first character puts the record into edit mode; the shown text must not be reloaded
// under the caret then.
TEST_F(MemoForm, FirstTypedCharacterLandsAtTheCaret) {
    memo->SetDataField("NOMBRE");
    Open();
    const QString name = QString::fromUtf8("Café de Nariño");
    // The anchor and position count characters in the 14-character name; where they differ, the
    // text between them is selected. For 5 and 7 that is "de", so typing x gives "Café x Nariño".
    const struct {
        const char* where;
        int anchor;
        int position;
        const char* expected;
    } cases[] = {
        {"end", 14, 14, "Café de Nariñox"},
        {"middle", 4, 4, "Caféx de Nariño"},
        {"all selected", 0, 14, "x"},
        {"part selected", 5, 7, "Café x Nariño"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Focus(memo);
        ASSERT_EQ(memo->toPlainText(), name);
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(c.anchor);
        cursor.setPosition(c.position, QTextCursor::KeepAnchor);
        // textCursor returns a copy, so the new position and selection take effect only once the
        // cursor is set back.
        memo->setTextCursor(cursor);
        QTest::keyClicks(memo, "x");
        EXPECT_EQ(ds.State(), dsEdit);
        EXPECT_EQ(memo->toPlainText(), QString::fromUtf8(c.expected));
        // Cancelling brings back the field's text, which the next round asserts before it places
        // its cursor.
        ds.Cancel();
    }
    EXPECT_TRUE(caught.Errors().isEmpty());
}

TEST_F(MemoForm, UpAndDownMoveBetweenLinesWhileBrowsing) {
    Open();
    Focus(memo);
    ASSERT_EQ(memo->toPlainText(), QString::fromUtf8("Primera línea\nSegunda línea"));
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClick(memo, Qt::Key_Down);
    EXPECT_EQ(memo->textCursor().blockNumber(), 1);
    QTest::keyClick(memo, Qt::Key_Up);
    EXPECT_EQ(memo->textCursor().blockNumber(), 0);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_TRUE(caught.Errors().isEmpty());
}

TEST_F(MemoForm, EscWhileEditingRestoresTheTextOnly) {
    Open();
    ds.Edit();
    ds.F("NOMBRE")->SetAsString("Otro nombre");
    Focus(memo);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, " y algo");
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("Primera línea\nSegunda línea"));
    // Sizes are compared because QTextCursor gives a paragraph break as U+2029 and toPlainText
    // gives a line feed. Both texts count 27 characters when the whole memo is selected.
    EXPECT_EQ(memo->textCursor().selectedText().size(), memo->toPlainText().size());
    EXPECT_EQ(ds.State(), dsEdit) << "the record is not cancelled";
    EXPECT_EQ(ds.F("NOMBRE")->AsString(), "Otro nombre");
    ds.Cancel();
}

TEST_F(MemoForm, EnterMovesOnWithoutReturns) {
    memo->SetWantReturns(false);
    Open();
    Focus(memo);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "x");
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(ds.State(), dsEdit) << "nothing is posted";
    EXPECT_TRUE(memo->toPlainText().endsWith("x")) << "no line break went in";
    ds.Cancel();
}

TEST_F(MemoForm, MaxLengthHoldsForTypingAndPaste) {
    Open();
    memo->SetMaxLength(30);
    Focus(memo);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "abcdefgh"); // 27 + 3 fit
    EXPECT_EQ(memo->TextLength(), 30);
    EXPECT_TRUE(memo->toPlainText().endsWith("abc"));
    QApplication::clipboard()->setText("pegado");
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClick(memo, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(memo, Qt::Key_Right, Qt::ShiftModifier);
    // Replacing "Pr" leaves 28 of 30 characters, so only "pe" of the pasted word goes in and
    // "Primera" becomes "peimera".
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier); // two selected: room for two
    EXPECT_EQ(memo->TextLength(), 30);
    EXPECT_TRUE(memo->toPlainText().startsWith("peimera"));
    ds.Cancel();
}

TEST_F(MemoForm, ClipboardLeavesAnUnloadedMemoAlone) {
    memo->SetAutoDisplay(false);
    Open();
    QApplication::clipboard()->setText("pegado");
    Focus(memo);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), "(NOTAS)");
    EXPECT_EQ(ds.State(), dsBrowse);
    // Checked besides the text and the state, because a set flag would mark the caption as a
    // change to the record.
    EXPECT_FALSE(memo->DataLink().IsModified());
}

TEST_F(MemoForm, ButtonBesideTheMemo) {
    // Receives the button's call and records how often it came and for which control, so it has to
    // exist before the click.
    FakeMainForm main;
    Open();
    QToolButton* button = memo->Button();
    EXPECT_EQ(button->parentWidget(), &form);
    // The button touches the memo's right edge, 140 + 200 = 340, and takes over the memo's top and
    // height.
    EXPECT_EQ(button->geometry(), QRect(340, 50, 23, 120));
    EXPECT_TRUE(button->isHidden());
    Focus(memo);
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->text(), "...");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(main.ojearCalls, 1);
    EXPECT_EQ(main.ojearControl, memo);
    Focus(after);
    EXPECT_TRUE(button->isHidden());

    memo->move(150, 60);
    EXPECT_EQ(button->geometry(), QRect(350, 60, 23, 120));
    memo->setLayoutDirection(Qt::RightToLeft);
    // Right to left puts the button on the other side, ending where the memo begins: 150 - 23 =
    // 127.
    EXPECT_EQ(button->geometry(), QRect(127, 60, 23, 120));
}

TEST_F(MemoForm, DirectInputOffMakesItReadOnlyUntilSwitchedBack) {
    Open();
    memo->SetDirectInput(false);
    EXPECT_TRUE(memo->ReadOnly());
    EXPECT_FALSE(memo->Button()->isEnabled());
    memo->SetDirectInput(true);
    EXPECT_FALSE(memo->ReadOnly()) << "the memo follows its own ReadOnly again";
    EXPECT_TRUE(memo->Button()->isEnabled());
    // With the memo's own ReadOnly set, switching direct input off and on must leave it read-only:
    // DirectInput lies over that setting and does not overwrite it.
    memo->SetReadOnly(true);
    memo->SetDirectInput(false);
    memo->SetDirectInput(true);
    EXPECT_TRUE(memo->ReadOnly());
}

TEST_F(MemoForm, NotNullProtectionOnEntry) {
    // Set before the focus arrives, since the protection applies on entry. NOTAS has text in the
    // first record; the memo turns read-only and changes colour until the focus leaves.
    ds.PProtegerNoNulo = true;
    Open();
    Focus(memo);
    EXPECT_TRUE(memo->ReadOnly());
    EXPECT_EQ(memo->Color(), clInactiveBorder);
    Focus(after);
    EXPECT_FALSE(memo->ReadOnly());
    EXPECT_EQ(memo->Color(), clWindow);
}

} // namespace
