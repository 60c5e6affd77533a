/*
 * Tests the small pop-up box for editing text: where it is placed, which input closes it, and how
 * its text and caret return to the caller. EditarTextoSimple does not return until the box closes,
 * so each test first hands WhenBoxShows a callback that types into the box and closes it, and only
 * then makes the call. The last tests reach the box through a data-bound edit, where the kind of
 * field decides where the text ends up.
 */
#include "controls/unitvexdlgsimpletextbox.h"
#include "controls/vexdbedit.h"
#include "tests/controls/ctltest.h"
#include "tests/support/widgets/widgettest.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The furthest position leaves one pixel free: 800 - 257 - 1 = 542 across and 600 - 47 - 1 = 552
// down.
TEST(TextBoxPlace, StaysInsideTheScreen) {
    struct Case {
        QPoint wanted;
        QPoint placed;
    };
    const QRect screen(0, 0, 800, 600);
    const QSize box(257, 47);
    const Case cases[] = {
        {{100, 100}, {100, 100}}, // inside: where wanted
        {{543, 553}, {542, 552}}, // reaching the edges: one pixel clear
        {{542, 552}, {542, 552}}, // just inside
        {{-20, -5}, {0, 0}},      // before the start
        {{790, 10}, {542, 10}},   // starting past the edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceOnScreen(c.wanted, box, screen), c.placed) << c.wanted.x();
    // The limits count from the screen's own origin, as on a second monitor: 1024 + 1024 - 257 - 1
    // = 1790.
    EXPECT_EQ(PlaceOnScreen({1900, 0}, box, QRect(1024, 0, 1024, 768)), QPoint(1790, 0));
}

TEST(TextBox, EndsOnePixelBeforeTheScreensEdge) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect shown;
    WhenBoxShows([&](TVexDlgSimpleTextBox* box) {
        shown = box->geometry();
        EXPECT_EQ(box->windowTitle(), "Editar texto");
        QTest::keyClick(box->TextBox, Qt::Key_Escape);
    });
    QString text = "abc";
    int caret = 0;
    EditarTextoSimple(screen.right() - 10, 5, text, false, caret, 0);
    EXPECT_EQ(shown.size(), QSize(257, 47));
    // QRect's right() is the last pixel inside, so a difference of 1 means one free column.
    EXPECT_EQ(shown.right(), screen.right() - 1);
}

TEST(TextBox, KeysAndDoubleClickClose) {
    struct Case {
        const char* name;
        std::function<void(TVexDlgSimpleTextBox*)> close;
        TModalResult result;
    };
    const Case cases[] = {
        {"Enter", [](auto* box) { QTest::keyClick(box->TextBox, Qt::Key_Return); }, mrOk},
        {"Esc", [](auto* box) { QTest::keyClick(box->TextBox, Qt::Key_Escape); }, mrCancel},
        {"double click",
         [](auto* box) { QTest::mouseDClick(box->TextBox->viewport(), Qt::LeftButton); }, mrOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool stillOpen = false;
        WhenBoxShows([&](TVexDlgSimpleTextBox* box) {
            QTest::keyClicks(box->TextBox, "!");
            QTest::keyClick(box->TextBox, Qt::Key_Return, Qt::ControlModifier);
            // Recorded while the box is open, since by the time the call returns it has closed in
            // every case.
            stillOpen = box->isVisible();
            c.close(box);
        });
        QString text = "abcdef";
        int caret = 3;
        EXPECT_EQ(EditarTextoSimple(10, 10, text, false, caret, 0), c.result);
        EXPECT_TRUE(stillOpen) << "Ctrl+Enter stays with the text";
        EXPECT_TRUE(text.startsWith("abc!")) << "the text comes back whatever the result";
        EXPECT_TRUE(text.endsWith("def"));
        // Starting at 3, the typed character brings the caret to 4. The check is a lower bound
        // because the later keys or the double click may move it on.
        EXPECT_GE(caret, 4);
    }
}

// With a limit of 5, "abcd" has room for the x alone, and the caret follows it from 4 to 5. The
// second call passes limit 0, which sets no maximum (the earlier test grows six characters with
// it), so there it is the read-only flag that refuses the keys.
TEST(TextBox, LimitAndReadOnly) {
    WhenBoxShows([](TVexDlgSimpleTextBox* box) {
        EXPECT_EQ(box->TextBox->MaxLength(), 5);
        QTest::keyClicks(box->TextBox, "xyz");
        QTest::keyClick(box->TextBox, Qt::Key_Return);
    });
    QString text = "abcd";
    int caret = 4;
    EXPECT_EQ(EditarTextoSimple(10, 10, text, false, caret, 5), mrOk);
    EXPECT_EQ(text, "abcdx");
    EXPECT_EQ(caret, 5);

    WhenBoxShows([](TVexDlgSimpleTextBox* box) {
        QTest::keyClicks(box->TextBox, "xyz");
        QTest::keyClick(box->TextBox, Qt::Key_Return);
    });
    EXPECT_EQ(EditarTextoSimple(10, 10, text, true, caret, 0), mrOk);
    EXPECT_EQ(text, "abcdx");
}

// The long value of an edit: in the edit for a string field, in the field for a memo.
class LongText : public CtlDbTest {
protected:
    LongText() {
        form.resize(400, 120);
        edit->setGeometry(100, 20, 200, 24);
        edit->SetDataSource(&source);
        ds.Open();
    }
    // Opens the box on the edit's long text, replaces everything and accepts with Enter. Returns
    // what the box showed at first, before the replacement.
    QString RunBox(const QString& replacement) {
        QString given;
        WhenBoxShows([&](TVexDlgSimpleTextBox* box) {
            given = box->TextBox->toPlainText();
            box->TextBox->selectAll();
            // Typing an empty string would leave the selected text in place, so clearing needs the
            // Delete key.
            if (replacement.isEmpty())
                QTest::keyClick(box->TextBox, Qt::Key_Delete);
            else
                QTest::keyClicks(box->TextBox, replacement);
            QTest::keyClick(box->TextBox, Qt::Key_Return);
        });
        edit->EditarTextoLargo();
        return given;
    }

    CaughtErrors caught;
    TForm form;
    // Must stay declared after the form, which is its parent and has to be constructed first.
    TVexDBEdit* edit = new TVexDBEdit(&form);
};

TEST_F(LongText, StringFieldGoesIntoTheEdit) {
    edit->SetDataField("NOMBRE");
    ASSERT_TRUE(ShowActive(&form));
    EXPECT_EQ(RunBox("Nombre largo"), QString::fromUtf8("Café de Nariño"));
    EXPECT_EQ(edit->text(), "Nombre largo");
    // "Nombre largo" has 12 characters, so the caret ends up behind the last one.
    EXPECT_EQ(edit->cursorPosition(), 12);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.F("NOMBRE")->AsString(), QString::fromUtf8("Café de Nariño"))
        << "the field takes it when editing is done";
    // Drops the pending edit, so the dataset is not left in dsEdit with a changed control.
    ds.Cancel();
}

// Unlike the string field, the memo takes the new text at once, without waiting for the edit to be
// finished. Both the dataset and the blob field must then report the change.
TEST_F(LongText, MemoFieldIsWritten) {
    edit->SetDataField("NOTAS");
    ASSERT_TRUE(ShowActive(&form));
    EXPECT_EQ(RunBox("Nueva nota"), QString::fromUtf8("Primera línea\nSegunda línea"));
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.F("NOTAS")->AsString(), "Nueva nota");
    EXPECT_TRUE(ds.Modified());
    EXPECT_TRUE(static_cast<TBlobField*>(ds.F("NOTAS"))->Modified());
    RunBox(QString());
    EXPECT_TRUE(ds.F("NOTAS")->IsNull()) << "an empty text clears the field";
    ds.Cancel();
}

} // namespace
