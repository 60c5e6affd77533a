/*
 * Drives the copy, cut and paste actions against focused memos, edits and grid columns, then
 * compares the clipboard, the control or the stored row with what is expected. A test focuses a
 * control, seeds the clipboard and runs the action by name through Ejecutar, by a real key press
 * or through the main form. Where an action asks something, a ModalWatch must exist before the
 * action starts, because the box is answered while the call is still running. The clipboard
 * belongs to the whole process, so text left by one step can be mistaken for the result of the
 * next.
 */
#include "tests/actions/fixture.h"

#include "controls/vexbuttons/TVexBitBtn.h"
#include "data/vexmemorytable.h"
#include "platform/forms/TMenus.h"
#include "shell/unitdlginput.h"
#include "shell/unitdlgmsg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

QString Portapapeles() {
    return QGuiApplication::clipboard()->text();
}

void PonerPortapapeles(const QString& texto) {
    QGuiApplication::clipboard()->setText(texto);
}

// The column question: its texts, answered with the column given.
struct TPreguntaColumna {
    // The handler below fills these members by position from a braced list, so their order must
    // stay title, message, proposal.
    QString Titulo, Mensaje;
    QVariant Propuesta;
};

// The returned watch keeps a reference to vista, so vista has to outlive it. The proposal is read
// before the field is overwritten; otherwise the view would hold the answer instead of what the
// dialog offered.
ModalWatch ResponderColumna(TPreguntaColumna& vista, int columna) {
    return WhenModal<TDlgInput>([&vista, columna](TDlgInput* d) {
        vista = {d->Caption(), d->LblMsg->text(), d->MTCab->Fields()[0]->Value()};
        d->MTCab->Edit();
        d->MTCab->Fields()[0]->SetAsInteger(columna);
        d->MTCab->Post();
        QTest::mouseClick(d->BtnAceptar, Qt::LeftButton);
    });
}

} // namespace

// Plain and data-aware memos and edits: the selection goes to the clipboard; the data-aware
// edit leaves the work to itself when its own key ran the action.
TEST_F(ActionsTest, CopyTakesTheSelectionOfMemosAndEdits) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    k->PlainMemo->setPlainText(QStringLiteral("hola memo"));
    k->PlainEdit->setText(QStringLiteral("hola edit"));
    struct Case {
        const char* Name;
        QWidget* Control;
        // Whether the dataset is open when the action runs.
        bool Abierto;
        // The expected return value of Ejecutar, which is separate from whether the clipboard
        // changes.
        bool Actua;
        // The clipboard afterwards; "antes" means the action left it alone.
        const char* Copiado;
    };
    const Case cases[] = {
        {"plain memo", k->PlainMemo, true, true, "hola memo"},
        {"plain edit", k->PlainEdit, true, true, "hola edit"},
        {"data memo, closed dataset", k->Memo, false, true, "antes"},
        {"data edit, by its key", k->Edit, true, false, "antes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Set for each case, since the closed-dataset case would otherwise leave the dataset shut
        // for the data edit after it.
        k->Registro->SetActive(c.Abierto);
        PonerPortapapeles(QStringLiteral("antes"));
        Enfocar(c.Control);
        // Called by name because the table holds plain QWidget pointers, and memo and edit have no
        // common base that declares selectAll.
        QMetaObject::invokeMethod(c.Control, "selectAll");
        EXPECT_EQ(Ejecutar(QStringLiteral("Copiar")), c.Actua);
        EXPECT_EQ(Portapapeles(), QString::fromUtf8(c.Copiado));
    }
}

// The result is false even though "A1" reaches the clipboard: the copy is made by the edit, not by
// the action. The menu item passed as the origin makes the difference from the key case above,
// where the clipboard stays untouched.
TEST_F(ActionsTest, CopyFromAMenuRunsTheDataEditsOwnCopy) {
    auto* w = Abrir<TVentanaHija>();
    TContenidoAcciones* k = w->C;
    Enfocar(k->Edit);
    k->Edit->selectAll();
    PonerPortapapeles(QStringLiteral("antes"));
    EXPECT_FALSE(principal->EjecutarAccion(QStringLiteral("Copiar"), w->Copiar1));
    EXPECT_EQ(Portapapeles(), QStringLiteral("A1"));
}

TEST_F(ActionsTest, CopyFromADataMemoOffersHexadecimal) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    Enfocar(k->Memo);
    k->Memo->selectAll();
    QString pregunta;
    {
        // The block ends this watch before the one with the opposite answer is created.
        const ModalWatch watch = Responder(false, &pregunta);
        EXPECT_TRUE(Ejecutar(QStringLiteral("Copiar")));
    }
    EXPECT_EQ(pregunta, QStringLiteral("¿Copiar en formato HEX?"));
    EXPECT_EQ(Portapapeles(), QStringLiteral("Nota uno"));
    Enfocar(k->Memo);
    {
        const ModalWatch watch = Responder(true);
        EXPECT_TRUE(Ejecutar(QStringLiteral("Copiar")));
    }
    // Two digits for each character: N is 4E, o is 6F, t is 74, a is 61, and the space is 20.
    EXPECT_EQ(Portapapeles(), QStringLiteral("4E6F746120756E6F"));
}

// A blob column: Yes gives hexadecimal lines of 40 bytes, No the bytes one character each.
TEST_F(ActionsTest, CopyFromABlobColumn) {
    struct Case {
        const char* Name;
        const char* Campo;
        bool Hex;
        QString Copiado;
    };
    // The picture has 69 bytes, so its first line holds 40 bytes as 80 digits and the second the
    // other 29 as 58. The break is CR LF and stands only between lines, with none at the end. In
    // the text blob the byte E9 comes out as é.
    const Case cases[] = {
        {"text blob as hex", "DATOS", true, QStringLiteral("746578746F2064652070727565626120E9")},
        {"text blob as text", "DATOS", false, QStringLiteral("texto de prueba é")},
        {"picture as hex, two lines", "FOTO", true,
         QStringLiteral("89504E470D0A1A0A0000000D4948445200000001000000010802000000907753DE0000"
                        "000C494441\r\n54789C63F8CFC0000003010100C9FE92EF0000000049454E44AE4"
                        "26082")},
    };
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Enfocar(k->Grid, QString::fromLatin1(c.Campo));
        const ModalWatch watch = Responder(c.Hex);
        EXPECT_TRUE(Ejecutar(QStringLiteral("Copiar")));
        EXPECT_EQ(Portapapeles(), c.Copiado);
    }
}

// A text column: the question proposes the column after the current one; 0 copies every
// visible column of every row; cutting copies alike and keeps the data.
TEST_F(ActionsTest, CopyAndCutOnAGridCopyTheRows) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    // The expected text comes from the grid itself, asked with the same 0 that the dialog will be
    // answered with. The test therefore checks that the action and the grid agree, not a fixed
    // layout.
    const QString todas = k->Grid->TextoFilas(k->Grid->GetIndicesColumnas(0));
    for (const char* accion : {"Copiar", "Cortar"}) {
        SCOPED_TRACE(accion);
        Enfocar(k->Grid, QStringLiteral("NOMBRE"));
        // Emptied on each pass, or the cut could pass on the text left by the copy.
        PonerPortapapeles(QString());
        TPreguntaColumna vista;
        {
            const ModalWatch watch = ResponderColumna(vista, 0);
            EXPECT_TRUE(Ejecutar(QString::fromLatin1(accion)));
        }
        EXPECT_EQ(vista.Titulo, QStringLiteral("Seleccionar columna"));
        EXPECT_EQ(vista.Mensaje, QStringLiteral("¿Hasta qué columna quiere exportar la rejilla?"
                                                "\r\n0 = todas las columnas visibles.\r\n-1 = "
                                                "todas las columnas."));
        EXPECT_EQ(vista.Propuesta.toInt(), k->Grid->SelectedIndex() + 1);
        EXPECT_EQ(Portapapeles(), todas);
    }
    // Cutting neither starts an edit nor deletes: the dataset is still browsing and the seven
    // stored rows remain.
    EXPECT_EQ(k->Registro->State(), dsBrowse);
    EXPECT_EQ(Guardado(QStringLiteral("select count(*) from ACC_REGISTRO")), QStringLiteral("7"));
}

TEST_F(ActionsTest, PasteOnAGridGoesIntoItsOpenCellEditor) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    Enfocar(k->Grid, QStringLiteral("NOMBRE"));
    QTest::keyClick(k->Grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(k->Grid->CellEditor());
    ASSERT_NE(editor, nullptr);
    // With everything selected the paste replaces the cell's text; otherwise it would be inserted
    // into it.
    editor->selectAll();
    PonerPortapapeles(QStringLiteral("Zeta"));
    EXPECT_TRUE(Ejecutar(QStringLiteral("Pegar")));
    EXPECT_EQ(editor->text(), QStringLiteral("Zeta"));
    // Drops the pasted change so that it is not posted when the editor closes.
    k->Registro->Cancel();
    Enfocar(k->PlainEdit); // the cell editor closes before the window goes
}

// Ctrl+V in a data edit runs the paste action by its short-cut (no main menu) or the menu's
// item (a child window): either way the text is pasted once.
TEST_F(ActionsTest, CtrlVInADataEditPastesOnce) {
    for (bool hija : {false, true}) {
        SCOPED_TRACE(hija ? "child window" : "window without menu");
        // The cast gives both branches of the conditional one type. The next statement casts back,
        // by the same flag, to reach the content C.
        TFormBase* form = hija ? static_cast<TFormBase*>(Abrir<TVentanaHija>()) : Abrir();
        TContenidoAcciones* k =
            hija ? static_cast<TVentanaHija*>(form)->C : static_cast<TVentanaAcciones*>(form)->C;
        Enfocar(k->Edit);
        // The first paste replaces the selection, so a second one would show as "Q9Q9".
        k->Edit->selectAll();
        PonerPortapapeles(QStringLiteral("Q9"));
        QTest::keyClick(k->Edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(k->Edit->text(), QStringLiteral("Q9"));
        // Pasting into an edit leaves the change unposted, unlike the data memo in the next test.
        EXPECT_EQ(k->Registro->State(), dsEdit);
        k->Registro->Cancel();
        FreeForms();
    }
}

TEST_F(ActionsTest, PasteIntoADataMemoPostsTheText) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    Enfocar(k->Memo);
    k->Memo->selectAll();
    PonerPortapapeles(QStringLiteral("Nota pegada"));
    EXPECT_TRUE(Ejecutar(QStringLiteral("Pegar")));
    EXPECT_EQ(k->Registro->State(), dsBrowse);
    // The cast turns the notes into plain text that can be compared as a string.
    EXPECT_EQ(Guardado(QStringLiteral(
                  "select cast(NOTAS as varchar(100)) from ACC_REGISTRO where ID = 1")),
              QStringLiteral("Nota pegada"));
    k->Registro->Close();
    // With the dataset closed the paste reports false, whereas copying from the same memo in that
    // state reports true.
    EXPECT_FALSE(Ejecutar(QStringLiteral("Pegar")));
}
