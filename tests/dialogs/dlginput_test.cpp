/*
 * Exercises VexInputBox, which turns a flat list of triples (label, default, size) into a dialog
 * with one field for each triple and returns the values as a list, or an empty variant when
 * cancelled. The call blocks until the dialog closes, so a test first arms a WhenModal handler
 * that inspects the dialog, types or clicks, and copies what it saw into locals for checking
 * afterwards. The layout test instead builds the form with CrearDlgInput and never runs it. The
 * last test covers lists that are not made of triples, which raise an error.
 */
#include "base/variants.h"
#include "controls/vexbuttons.h"
#include "controls/vexdbedit.h"
#include "controls/vexdbmemo.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TPanel.h"
#include "shell/unitdlginput.h"
#include "shell/unitdlgmsg.h"
#include "tests/dialogs/dialogtest.h"
#include "tests/support/errors.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using VexInputBoxTest = DialogTest;

// The order of the result is that of the child objects, not of their places on screen, so a test
// that depends on position must sort it.
QList<TVexDBEdit*> Edits(const TDlgInput* dlg) {
    return dlg->PanelCenter->findChildren<TVexDBEdit*>();
}

TEST_F(VexInputBoxTest, OneIntegerFieldHoldingItsDefault) {
    QStringList seen;
    const ModalWatch watch = WhenModal<TDlgInput>([&](TDlgInput* dlg) {
        const QList<TVexDBEdit*> edits = Edits(dlg);
        ASSERT_EQ(edits.size(), 1);
        // The field's name comes from its position, Campo_1 for the first triple; the caller's
        // text becomes only the display label.
        TField* field = dlg->MTCab->Fields()[0];
        seen << dlg->Caption() << field->FieldName() << field->DisplayLabel()
             << (field->DataType() == ftInteger ? "integer" : "other") << edits[0]->text()
             << (dlg->MemoMsg->isVisible() ? "memo" : "no memo");
        dlg->BtnAceptar->click();
    });
    const QVariant result = VexInputBox(nullptr, QStringLiteral("Columnas"), QString(),
                                        QVariantList{QStringLiteral("Columna"), 5, 0});
    EXPECT_EQ(seen, QStringList({"Columnas", "Campo_1", "Columna", "integer", "5", "no memo"}));
    // Even a single field comes back inside a list, so callers index the result in the same way
    // for one field or many.
    ASSERT_EQ(result.typeId(), QMetaType::QVariantList);
    ASSERT_EQ(result.toList().size(), 1);
    EXPECT_EQ(result.toList()[0].toInt(), 5);
}

TEST_F(VexInputBoxTest, TypedValueComesBackAfterEnter) {
    const ModalWatch watch = WhenModal<TDlgInput>([&](TDlgInput* dlg) {
        TVexDBEdit* edit = Edits(dlg).value(0);
        ASSERT_TRUE(edit);
        edit->setFocus();
        // Without the selection the typed digits would join the default 5 instead of replacing it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("42"));
        // Enter is pressed while the edit still has the focus, so accepting has to take over the
        // typed text without the edit being left first.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    const QVariant result = VexInputBox(nullptr, QStringLiteral("T"), QString(),
                                        QVariantList{QStringLiteral("Columna"), 5, 0});
    ASSERT_EQ(result.toList().size(), 1);
    EXPECT_EQ(result.toList()[0].toInt(), 42);
}

TEST_F(VexInputBoxTest, EmptyDefaultsGiveEmptyFieldsAndNulls) {
    QStringList texts;
    const ModalWatch watch = WhenModal<TDlgInput>([&](TDlgInput* dlg) {
        // Read before accepting, to show that the fields start as null and are not merely turned
        // into nulls on the way out.
        for (TField* field : dlg->MTCab->Fields())
            texts << (field->IsNull() ? "null" : field->AsString());
        dlg->BtnAceptar->click();
    });
    // The empty default of each type: 0, 0.0, an empty text, and midnight of 30 December 1899,
    // which is the zero of TDateTime.
    const QVariant result =
        VexInputBox(nullptr, QStringLiteral("T"), QString(),
                    QVariantList{"Cero", 0, 0, "Real", 0.0, 0, "Texto", QString(), 20, "Fecha",
                                 QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC), 0});
    EXPECT_EQ(texts, QStringList({"null", "null", "null", "null"}));
    const QVariantList values = result.toList();
    ASSERT_EQ(values.size(), 4);
    // Null marks a field left empty in an accepted dialog; a cancelled dialog gives an empty
    // variant in place of the whole list.
    for (const QVariant& value : values)
        EXPECT_TRUE(VarIsNull(value)) << VarTypeName(value).toStdString();
}

TEST_F(VexInputBoxTest, FieldTypesFollowTheDefaults) {
    struct Expected {
        TFieldType type;
        int size;
    };
    // Filled in the order of the triples, so seen[0] belongs to Campo_1 and seen[5] to Campo_6.
    QList<Expected> seen;
    QStringList memoNames;
    const ModalWatch watch = WhenModal<TDlgInput>([&](TDlgInput* dlg) {
        for (TField* field : dlg->MTCab->Fields())
            seen.append({field->DataType(), field->Size()});
        for (const TVexDBMemo* memo : dlg->findChildren<TVexDBMemo*>())
            memoNames << memo->DataField();
        dlg->BtnCancelar->click();
    });
    // The type follows the default, and for texts also the size: 2 to the power 40 does not fit in
    // 32 bits and gives a large integer, the text of size 61 becomes a memo, and the one of size
    // 10 a string field of that size.
    const QVariant result =
        VexInputBox(nullptr, QStringLiteral("T"), QString(),
                    QVariantList{"Fecha", QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC), 0, //
                                 "Grande", qint64(1) << 40, 0,                                   //
                                 "Nota", QStringLiteral("larga"), 61,                            //
                                 "Nombre", QStringLiteral("corta"), 10,                          //
                                 "Importe", 2.5, 0,                                              //
                                 "Activo", true, 5});
    EXPECT_TRUE(VarIsEmpty(result)) << "cancelled";
    ASSERT_EQ(seen.size(), 6);
    EXPECT_EQ(seen[0].type, ftDateTime);
    EXPECT_EQ(seen[1].type, ftLargeint);
    EXPECT_EQ(seen[2].type, ftMemo);
    EXPECT_EQ(seen[3].type, ftString);
    EXPECT_EQ(seen[3].size, 10);
    EXPECT_EQ(seen[4].type, ftFloat);
    EXPECT_EQ(seen[5].type, ftString) << "a Boolean is neither number nor date";
    // Only the third triple, the text of size 61, is edited in a data-bound memo.
    EXPECT_EQ(memoNames, QStringList({"Campo_3"}));
}

TEST_F(VexInputBoxTest, EscapeCancels) {
    const ModalWatch watch = WhenModal<TDlgInput>(
        [](TDlgInput* dlg) { QTest::keyClick(KeyTarget(dlg), Qt::Key_Escape); });
    EXPECT_TRUE(
        VarIsEmpty(VexInputBox(nullptr, QStringLiteral("T"), QString(), QVariantList{"A", 1, 0})));
}

TEST_F(VexInputBoxTest, MessageShowsTheTopPanel) {
    QList<int> seen;
    const ModalWatch watch = WhenModal<TDlgInput>([&](TDlgInput* dlg) {
        // The visibility goes into the list of integers as 1 or 0.
        seen << dlg->PanelTop->isVisible() << dlg->PanelTop->height() << dlg->LblMsg->height();
        dlg->BtnCancelar->click();
    });
    VexInputBox(nullptr, QStringLiteral("T"), QStringLiteral("Escriba la columna"),
                QVariantList{"A", 1, 0});
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], 1);
    // A label of no height would meet the next check with a bare 12 pixel panel, so it is ruled
    // out first.
    EXPECT_GT(seen[2], 0);
    // The panel follows the height of its text with 12 pixels to spare: a label 20 pixels high
    // gives a panel of 32.
    EXPECT_EQ(seen[1], seen[2] + 12);
}

TEST_F(VexInputBoxTest, ManyFieldsGrowTheDialogToHoldThem) {
    QVariantList campos;
    for (int i = 1; i <= 14; ++i)
        campos << QStringLiteral("Campo %1").arg(i) << i << 0;
    // Starts false and turns true only inside the handler, so a dialog that never appears fails
    // the test.
    bool inside = false;
    int count = 0;
    const ModalWatch watch = WhenModal<TDlgInput>([&](TDlgInput* dlg) {
        const QList<TVexDBEdit*> edits = Edits(dlg);
        count = int(edits.size());
        inside = true;
        for (const TVexDBEdit* edit : edits)
            inside = inside && dlg->PanelCenter->rect().contains(edit->geometry());
        dlg->BtnCancelar->click();
    });
    VexInputBox(nullptr, QStringLiteral("T"), QString(), campos);
    // The count matters to the next check as well: with no edits found, the loop would leave
    // inside true.
    EXPECT_EQ(count, 14);
    EXPECT_TRUE(inside);
}

// The fields start 4 pixels below the top of the centre panel, with or without a message
// above it, and follow one another down the column; the hidden memo stays out of their way.
TEST_F(VexInputBoxTest, FieldsStartAtTheTopOfTheCentrePanel) {
    const struct {
        const char* name;
        QString mensaje;
        int fields;
    } cases[] = {
        {"one field", QString(), 1},
        {"a message and three fields", QStringLiteral("Indique los datos de la factura."), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList campos;
        for (int i = 1; i <= c.fields; ++i)
            campos << QStringLiteral("Campo %1").arg(i) << i << 0;
        // Builds the form without running it, so no watch is needed. The test owns it and deletes
        // it at the end of each row.
        QPointer<TDlgInput> dlg = CrearDlgInput(nullptr, QStringLiteral("T"), c.mensaje, campos);
        QList<TVexDBEdit*> edits = Edits(dlg);
        ASSERT_EQ(edits.size(), c.fields);
        std::sort(edits.begin(), edits.end(),
                  [](const TVexDBEdit* a, const TVexDBEdit* b) { return a->y() < b->y(); });
        QStringList order;
        // Each edit is expected 4 pixels below the bottom of the one before: if the first, at 4,
        // is 21 pixels high, the next stands at 4 + 21 + 4 = 29.
        int top = 4;
        for (const TVexDBEdit* edit : edits) {
            order << edit->DataField();
            EXPECT_EQ(edit->pos(), QPoint(129, top)) << edit->DataField().toStdString();
            top = edit->y() + edit->height() + 4;
        }
        // Sorted by height on the panel, the first triple has to be the topmost.
        EXPECT_EQ(order.first(), QStringLiteral("Campo_1"));
        delete dlg.data();
    }
}

// A mistyped date, accepted with Enter or the button: an error box in Spanish, escaped,
// and the question still open to correct it; the corrected date comes back.
TEST_F(VexInputBoxTest, AMistypedDateIsSaidAndTheQuestionStaysOpen) {
    // The zero date shows as an empty edit, so the mistyped text below can be typed without
    // selecting anything first.
    const QVariant empty = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // A day February never has, a text with no digits, a day past the end of January, and 29
    // February in 2027, which is not a leap year.
    const QStringList typed = {"31/02/2026", "abc", "32/01/2026", "29/02/2027"};
    for (const bool withEnter : {true, false}) {
        for (const QString& text : typed) {
            SCOPED_TRACE(text.toStdString() + (withEnter ? " with Enter" : " with the button"));
            QString said;
            bool openAfter = false;
            const ModalWatch watch = WhenModal<TDlgInput>([&](TDlgInput* dlg) {
                TVexDBEdit* edit = Edits(dlg).value(0);
                ASSERT_TRUE(edit);
                edit->setFocus();
                QTest::keyClicks(edit, text);
                // Used twice in each showing, for the mistyped date and for the corrected one, so
                // both go the same way.
                const auto accept = [&] {
                    if (withEnter)
                        QTest::keyClick(edit, Qt::Key_Return);
                    else
                        dlg->BtnAceptar->click();
                };
                {
                    // Accepting a bad date opens an error box and blocks until it closes, so this
                    // second watch is armed inside the first one's handler. Its block ends before
                    // the corrected date is accepted, where no box is expected.
                    const ModalWatch box = WhenModal<TDlgMsg>([&](TDlgMsg* msg) {
                        said = msg->LblMsg->text();
                        QTest::keyClick(KeyTarget(msg), Qt::Key_Escape);
                    });
                    accept();
                }
                // Taken after the box has closed: the question must still be visible and running
                // modally, and not yet accepted.
                openAfter = dlg->isVisible() && dlg->ShownModally() && dlg->ModalResult() != mrOk;
                // The window system gives the activation back when the box closes.
                dlg->activateWindow();
                // Key events and the focus check need the question to be the active window again,
                // which may take a moment after the box closes.
                ASSERT_TRUE(WaitActive(dlg));
                EXPECT_TRUE(edit->hasFocus());
                // The rejected text is still in the edit, so it is selected for the new date to
                // replace it.
                edit->selectAll();
                QTest::keyClicks(edit, QStringLiteral("28/02/2026"));
                accept();
            });
            const QVariant result = VexInputBox(nullptr, QStringLiteral("Introducir fechas"),
                                                QString(), QVariantList{"Fecha desde", empty, 0});
            // Only the quotation marks and the ending are compared, not the text quoted between
            // them.
            EXPECT_TRUE(said.endsWith(QStringLiteral("» no es una fecha válida.")))
                << said.toStdString();
            EXPECT_TRUE(said.startsWith(QStringLiteral("«"))) << said.toStdString();
            EXPECT_TRUE(openAfter);
            ASSERT_EQ(result.toList().size(), 1);
            // The day is read first: 28/02/2026 comes back as 28 February.
            EXPECT_EQ(result.toList()[0].toDateTime().date(), QDate(2026, 2, 28));
        }
    }
}

TEST_F(VexInputBoxTest, CamposMustBeAFlatListOfTriples) {
    // The second row has three elements, so a check for a multiple of 3 alone would let it
    // through; the nested lists are what is refused. The third row is flat but has only two
    // elements.
    const struct {
        QVariant campos;
        QString message;
    } cases[] = {
        {QStringLiteral("Columna"),
         QStringLiteral("VexInputBox: El parámetro aCampos tiene que ser un VarArray.")},
        {QVariantList{QVariantList{"A", 1, 0}, QVariantList{"B", 2, 0}, 3},
         QStringLiteral("VexInputBox: El parámetro aCampos tiene que ser un VarArray con "
                        "dimensión 1.")},
        {QVariantList{"A", 1},
         QStringLiteral("VexInputBox: El parámetro aCampos tiene que tener un múltiple de 3 de "
                        "campos.")},
    };
    // No watch is armed here, as the error is expected before a dialog is shown.
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { VexInputBox(nullptr, QStringLiteral("T"), QString(), c.campos); }),
                  c.message);
}

} // namespace
