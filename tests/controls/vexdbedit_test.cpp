/*
 * Drives database-bound text edits with real focus changes and key strokes, and checks what
 * reaches the record. The fixture stacks four edits on one dataset and a fifth on a second dataset
 * over the same table and transaction, so a test can leave a field either within the record or
 * away from it. The usual path is to open, focus an edit, retype its text and move the focus,
 * which is when the value is written, posted, held back or refused. Other tests cover the edit's
 * looks, its look-up button, and the captions and hints it takes from field and dictionary.
 */
#include "controls/unitvexdlgsimpletextbox.h"
#include "controls/vexdbedit.h"
#include "data/vexdbdic.h"
#include "platform/dataset/TFields.h"
#include "platform/forms/TForm.h"
#include "tests/controls/ctltest.h"
#include "tests/support/widgets/widgettest.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// A form of edits over CTL_FICHA, one under the other in tab order, and one edit at the
// bottom on another dataset over the same table.
class EditForm : public CtlDbTest {
protected:
    EditForm() {
        // Edits are 40 apart starting at 10, so the five built here end at 170 + 24 = 194. A test
        // may add a sixth at 210, which ends at 234 and still fits in 260.
        form.resize(420, 260);
        codigo = AddEdit("CODIGO", &source);
        nombre = AddEdit("NOMBRE", &source);
        importe = AddEdit("IMPORTE", &source);
        cantidad = AddEdit("CANTIDAD", &source);
        other.SetDatabase(db.get());
        // Sharing the transaction lets both datasets work on the same uncommitted data, while each
        // keeps its own current record and state.
        other.SetTransaction(tr.get());
        otherSource.SetDataSet(&other);
        elsewhere = AddEdit("NOMBRE", &otherSource);
    }

    TVexDBEdit* AddEdit(const char* field, TDataSource* src) {
        auto* edit = new TVexDBEdit(&form);
        edit->setObjectName(QString::fromLatin1(field));
        // The counter is raised with each edit, which gives every new one the next free place
        // below.
        edit->setGeometry(140, 10 + 40 * edits++, 200, 24);
        edit->SetDataSource(src);
        edit->SetDataField(QString::fromLatin1(field));
        return edit;
    }

    void Open() {
        ds.Open();
        other.Open();
        ASSERT_TRUE(ShowActive(&form));
    }

    static void Focus(QWidget* w) {
        // Gives the reason a Tab key would give, then runs queued events so that work posted by
        // the focus handlers is finished before the caller looks.
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // The focus comes back after the focus change that failed.
    static bool FocusReturns(QWidget* w) {
        // Waits up to two seconds, since the return may come through the event loop after the
        // failing change is over.
        return QTest::qWaitFor([w] { return w->hasFocus(); }, 2000);
    }
    static void Type(QWidget* w, const QString& text) { QTest::keyClicks(w, text); }
    static void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(w, key, mods);
    }
    // Replaces the whole text as a user would.
    static void Retype(QWidget* w, const QString& text) {
        // Keys are used in place of setText so that the edit's own key handling runs and can put
        // the dataset in edit. An empty text leaves the field cleared.
        Key(w, Qt::Key_A, Qt::ControlModifier);
        Key(w, Qt::Key_Delete);
        Type(w, text);
    }

    CaughtErrors caught;
    TForm form;
    CtlDataSet other;
    TDataSource otherSource;
    // The initial zero is in place before the constructor body calls AddEdit.
    int edits = 0;
    TVexDBEdit* codigo;
    TVexDBEdit* nombre;
    TVexDBEdit* importe;
    TVexDBEdit* cantidad;
    TVexDBEdit* elsewhere;
};

TEST_F(EditForm, LeavingPostsUnlessTheUserStaysOnTheRecord) {
    struct Case {
        bool datasetDelays;
        bool fieldDelays;
        bool toSameDataSet;
        bool posts;
    };
    const Case cases[] = {
        {false, false, true, true},  // nothing delays
        {true, false, true, false},  // the next control shows the same dataset
        {true, false, false, true},  // the next control shows another dataset
        {false, true, false, false}, // the field's own DelayPost never posts
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.datasetDelays << c.fieldDelays << c.toSameDataSet);
        // Both flags are assigned in each round, so no case inherits a delay from the one before.
        ds.DelayPost = c.datasetDelays;
        static_cast<CtlStringField*>(ds.F("NOMBRE"))->DelayPost = c.fieldDelays;
        Focus(nombre);
        Retype(nombre, "Nuevo nombre");
        EXPECT_EQ(ds.State(), dsEdit);
        Focus(c.toSameDataSet ? static_cast<QWidget*>(codigo) : elsewhere);
        EXPECT_EQ(ds.State(), c.posts ? dsBrowse : dsEdit);
        EXPECT_EQ(ds.F("NOMBRE")->AsString(), "Nuevo nombre");
        // The causing field is recorded when leaving posts, and stays empty when the record is
        // left open.
        EXPECT_EQ(ds.CampoCausante, c.posts ? "NOMBRE" : "");
        // A round that delays leaves the record in edit; it has to be cancelled, and the causing
        // field cleared, for the next round to start clean.
        if (ds.State() == dsEdit)
            ds.Cancel();
        ds.CampoCausante.clear();
    }
    EXPECT_TRUE(caught.Errors().isEmpty());
}

// Another window taking the activation, or the long-text box, is no leaving of the field:
// coming back must not reset the edit from the record.
TEST_F(EditForm, TextSurvivesAnotherWindowsActivation) {
    Open();
    QWidget otherWindow;
    otherWindow.resize(100, 50);
    // Each case gives a text and a way of getting it into the edit that makes the form lose and
    // regain the activation; the shared checks after it are the same.
    const struct {
        const char* text;
        std::function<void(const QString&)> change;
    } cases[] = {
        {"Sin guardar",
         [&](const QString& text) {
             Retype(nombre, text);
             ASSERT_TRUE(ShowActive(&otherWindow));
             otherWindow.hide();
             ASSERT_TRUE(ShowActive(&form));
         }},
        {"Del cuadro",
         [&](const QString& text) {
             // Registered before the call that opens the box, because the callback is what fills
             // the box in and closes it with Return.
             WhenBoxShows([text](TVexDlgSimpleTextBox* box) {
                 box->TextBox->selectAll();
                 QTest::keyClicks(box->TextBox, text);
                 QTest::keyClick(box->TextBox, Qt::Key_Return);
             });
             nombre->EditarTextoLargo();
             ASSERT_TRUE(ShowActive(&form)); // what the window manager does
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Focus(nombre);
        c.change(c.text);
        EXPECT_TRUE(nombre->hasFocus());
        EXPECT_EQ(nombre->text(), c.text);
        // Tab is a true departure, so now the text must go to the field.
        Key(nombre, Qt::Key_Tab);
        EXPECT_TRUE(importe->hasFocus());
        EXPECT_EQ(ds.F("NOMBRE")->AsString(), c.text);
    }
    // A real entry still shows the record's value again.
    const QString cantidadText = cantidad->text();
    // setText changes what is shown without touching the record, which makes it visible that
    // entering the edit loads the record's value again.
    cantidad->setText("99999");
    Focus(cantidad);
    EXPECT_EQ(cantidad->text(), cantidadText);
    EXPECT_TRUE(caught.Errors().isEmpty());
}

TEST_F(EditForm, EnterOnTheLastFieldPostsTheTypedText) {
    Open();
    // This edit is last in the tab order, so Enter has nowhere to go: it posts and the focus
    // stays.
    Focus(elsewhere);
    Retype(elsewhere, "Desde el final");
    Key(elsewhere, Qt::Key_Return);
    EXPECT_EQ(other.State(), dsBrowse);
    EXPECT_EQ(other.FieldByName("NOMBRE")->AsString(), "Desde el final");
    EXPECT_TRUE(elsewhere->hasFocus());
    // Enter elsewhere moves on without posting.
    Focus(codigo);
    Key(codigo, Qt::Key_Return);
    EXPECT_TRUE(nombre->hasFocus());
}

TEST_F(EditForm, ArrowsAndF2MoveTheCaretOrTheFocus) {
    auto* blank = new TVexDBEdit(&form); // no field: always empty
    // Placed first on screen, but added last to the form, so from here a forward step wraps round
    // to the first edit.
    blank->setGeometry(10, 10, 100, 24);
    Open();
    Focus(blank);
    blank->deselect();
    Key(blank, Qt::Key_Right);
    EXPECT_TRUE(codigo->hasFocus()) << "an empty edit navigates at once";

    Focus(nombre);
    Retype(nombre, "abc");
    // From position 1, Right gives 2 and two Lefts give 0. The caret has room to move each time,
    // so the focus must not leave.
    nombre->setCursorPosition(1);
    Key(nombre, Qt::Key_Right);
    EXPECT_TRUE(nombre->hasFocus());
    EXPECT_EQ(nombre->cursorPosition(), 2);
    Key(nombre, Qt::Key_Left);
    Key(nombre, Qt::Key_Left);
    EXPECT_TRUE(nombre->hasFocus());
    EXPECT_EQ(nombre->cursorPosition(), 0);

    // F2 alternates: the first press puts the caret after the third character with nothing
    // selected, the second selects the whole text.
    Key(nombre, Qt::Key_F2);
    EXPECT_EQ(nombre->cursorPosition(), 3);
    EXPECT_FALSE(nombre->hasSelectedText());
    Key(nombre, Qt::Key_F2);
    EXPECT_EQ(nombre->selectedText(), "abc");
    // Retyping put the record in edit, so the change is dropped before the fixture goes away.
    ds.Cancel();
}

TEST_F(EditForm, TypedCharactersFollowTheField) {
    struct Case {
        TVexDBEdit* edit;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {importe, "12.5", "12,5"}, // "." becomes the decimal comma
        {importe, "7x", "7"},      // a letter is dropped
        {cantidad, "3.4", "34"},   // no "." nor "," in an integer
        {nombre, "a.b", "a.b"},    // text keeps everything
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TVexDBEdit* edit = c.edit;
        Focus(edit);
        Retype(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(ds.State(), dsEdit) << "an accepted character starts editing";
        // Cancelling before the next focus change keeps the typed text from being posted when the
        // edit is left.
        ds.Cancel();
    }
}

TEST_F(EditForm, PageDownCallsTheDataSetsOwnStep) {
    int calls = 0;
    QObject* sender = nullptr;
    // While a handler is assigned it replaces the move to the next record, and it receives the
    // dataset as sender, not the edit.
    ds.OnSiguiente = [&](QObject* s) {
        ++calls;
        sender = s;
    };
    Open();
    Focus(nombre);
    // Setting the caret clears the selection, so text found selected later must come from the
    // record move.
    nombre->setCursorPosition(2);
    Key(nombre, Qt::Key_PageDown);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &ds);
    EXPECT_EQ(ds.F("ID")->AsInteger(), 1) << "the record did not move";
    EXPECT_FALSE(nombre->hasSelectedText());

    // With the handler removed the key moves from ID 1 to ID 2 and the newly shown text is
    // selected.
    ds.OnSiguiente = {};
    Key(nombre, Qt::Key_PageDown);
    EXPECT_EQ(ds.F("ID")->AsInteger(), 2);
    EXPECT_EQ(nombre->selectedText(), "Panela orgánica");
    Key(nombre, Qt::Key_PageUp);
    EXPECT_EQ(ds.F("ID")->AsInteger(), 1);
}

TEST_F(EditForm, ColourRule) {
    Open();
    // Kept to show that neither read-only nor highlight alters the colour until a read-only colour
    // is set.
    const TColor normal = nombre->Color();
    nombre->SetReadOnly(true);
    EXPECT_EQ(nombre->Color(), normal) << "no read-only colour set: nothing changes";
    nombre->SetHighlighted(true);
    EXPECT_EQ(nombre->Color(), normal);

    nombre->SetReadOnlyColor(clBtnFace);
    EXPECT_EQ(nombre->Color(), nombre->HighlightColor()) << "highlight wins over read-only";
    // The palette is checked as well as the property, since the palette is what gets painted.
    EXPECT_EQ(nombre->palette().color(QPalette::Base), QColor(240, 128, 128));
    nombre->SetHighlighted(false);
    EXPECT_EQ(nombre->Color(), clBtnFace);
    nombre->SetReadOnly(false);
    EXPECT_EQ(nombre->Color(), clDefault) << "back to the colour it was given: none";
    EXPECT_EQ(nombre->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Base));
}

TEST_F(EditForm, RefusedValueIsRaisedOnLeavingAndCancelsTheRecord) {
    Open();
    Focus(importe);
    // Digits and commas are all accepted one by one, so the text can only be refused as a whole,
    // when it is converted on leaving.
    Retype(importe, "1,2,3");
    Focus(cantidad);
    ASSERT_EQ(caught.Errors().size(), 1);
    EXPECT_TRUE(caught.Errors().first().contains("1,2,3")) << caught.Errors().first().toStdString();
    EXPECT_EQ(ds.State(), dsBrowse);
    // The refused text is gone from the record and the stored amount is back, while the edit still
    // keeps the message in PendingError.
    EXPECT_EQ(ds.F("IMPORTE")->AsString(), "1250,5");
    EXPECT_TRUE(FocusReturns(importe));
    EXPECT_EQ(importe->PendingError(), caught.Errors().first());
}

TEST_F(EditForm, DuplicateKeysNameTheFieldAndItsValue) {
    // Expected text for a repeated key: two sentences split by a carriage return, with %1 standing
    // for the value that was typed.
    const QString friendly =
        QString::fromUtf8("Clave no válida") + QChar('\r') + "Probablemente CODIGO: %1 ya exista";
    struct Case {
        const char* failWith; // raised by the dataset's post; else the server answers
        const char* typed;
        bool keyViolation;
    };
    const Case cases[] = {
        {"Key violation.", "Z-9", true},
        {"", "A-002", true}, // the UNIQUE constraint of CTL_FICHA
        {"", "", false},     // NOT NULL: its own message
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh collector for each case, so the count of one is for this round alone.
        CaughtErrors errors;
        ds.FailPostWith = QString::fromLatin1(c.failWith);
        Focus(codigo);
        Retype(codigo, QString::fromLatin1(c.typed));
        Focus(nombre);
        ASSERT_EQ(errors.Errors().size(), 1);
        if (c.keyViolation)
            EXPECT_EQ(errors.Errors().first(), friendly.arg(QString::fromLatin1(c.typed)));
        else
            EXPECT_FALSE(errors.Errors().first().startsWith("Clave"))
                << errors.Errors().first().toStdString();
        EXPECT_EQ(ds.State(), dsBrowse);
        EXPECT_EQ(ds.F("CODIGO")->AsString(), "A-001");
        // The focus has to be back before the next round, or its late return would disturb the
        // following focus change.
        EXPECT_TRUE(FocusReturns(codigo));
    }
}

TEST_F(EditForm, NotNullProtectionOnEntry) {
    ds.PProtegerNoNulo = true;
    ds.DelayPost = true; // the new record below is not posted between the fields
    // Added before opening and with its own field, to show that the key is exempt from the
    // protection.
    TVexDBEdit* id = AddEdit("ID", &source);
    Open();
    Focus(nombre);
    EXPECT_TRUE(nombre->ReadOnly());
    EXPECT_EQ(nombre->Color(), clInactiveBorder);
    Type(nombre, "x");
    EXPECT_EQ(ds.State(), dsBrowse) << "a protected field takes no typing";
    // Protection lasts from entry to exit, so leaving must lift both the read-only state and the
    // colour.
    Focus(id);
    EXPECT_FALSE(nombre->ReadOnly());
    EXPECT_EQ(nombre->Color(), clWindow);
    EXPECT_FALSE(id->ReadOnly()) << "the key stays editable";

    ds.Append(); // a null field is not protected
    Focus(nombre);
    EXPECT_FALSE(nombre->ReadOnly());
    ds.Cancel();
}

TEST_F(EditForm, LookUpButtonAsTheMainWindowSays) {
    Open();
    // Without a main form nothing is asked and no button shows.
    Focus(nombre);
    EXPECT_TRUE(nombre->Button()->isHidden());

    // From here on there is a main form to ask; the entry before it shows the case without one.
    FakeMainForm main;
    Focus(codigo);
    EXPECT_EQ(main.tieneOjearCalls, 1);
    EXPECT_FALSE(codigo->Button()->isHidden());
    EXPECT_EQ(codigo->Button()->text(), "...");
    // The button passes its own edit to the look-up and asks for no filtering.
    QTest::mouseClick(codigo->Button(), Qt::LeftButton);
    EXPECT_EQ(main.ojearCalls, 1);
    EXPECT_EQ(main.ojearControl, codigo);
    EXPECT_FALSE(main.ojearFiltrar);
    Focus(nombre);
    EXPECT_TRUE(codigo->Button()->isHidden()) << "only between entry and exit";
    // One question per entry: two edits have been entered since the main form appeared.
    EXPECT_EQ(main.tieneOjearCalls, 2);

    // A field that takes several values at once is told apart by the button's text.
    static_cast<CtlStringField*>(ds.F("CODIGO"))->OjearMultiSelDelim = ";";
    Focus(codigo);
    EXPECT_EQ(codigo->Button()->text(), ":::");

    // An answer of zero means no look-up for the control being entered.
    main.lookUpAnswer = 0;
    Focus(nombre);
    EXPECT_TRUE(nombre->Button()->isHidden());
}

TEST_F(EditForm, MainWindowRefusingTheControlMakesItReadOnly) {
    FakeMainForm main;
    // The answer must be set before the edit is made, because the main form is told of new
    // controls and its reply is kept until the edit is entered.
    main.createdAnswer = -1;
    TVexDBEdit* late = AddEdit("NOMBRE", &source);
    Open();
    EXPECT_GE(main.controlCreadoCalls, 1);
    EXPECT_FALSE(late->ReadOnly());
    Focus(late);
    EXPECT_TRUE(late->ReadOnly());
}

TEST_F(EditForm, DictionaryCaptionsHintAndHighlight) {
    auto* dictionary = new TDicInterno;
    TCampo* nombreEntry = dictionary->Add();
    nombreEntry->SetCampo("NOMBRE");
    // The first line is already a name and value. The second has no equals sign and becomes DESC2
    // after its place in the text; likewise the single word below becomes DESC1.
    nombreEntry->Descripcion = "CORTO=Nombre corto\r\nTexto con blancos y sin igual";
    nombreEntry->Advertencia = "Revise el nombre";
    nombreEntry->Resaltado = true;
    TCampo* codigoEntry = dictionary->Add();
    codigoEntry->SetCampo("CODIGO");
    codigoEntry->Descripcion = "Palabra";
    dictionary->CheckAdvertencias();
    ds.SetDicInterno(dictionary);
    // A caption from earlier use: the dictionary has nothing for it, so its name remains and its
    // value is blanked.
    codigo->LabelCaptions()->Add("DESC7=viejo");
    Open();

    const TStringList& captions = *nombre->LabelCaptions();
    EXPECT_EQ(captions.Values("CORTO"), "Nombre corto");
    EXPECT_EQ(captions.Values("DESC2"), "Texto con blancos y sin igual");
    // FieldName takes the field's display label, which without another setting is the field name
    // itself.
    EXPECT_EQ(captions.Values("FieldName"), "NOMBRE");
    EXPECT_EQ(nombre->Hint(), "Revise el nombre");
    EXPECT_TRUE(nombre->ShowHint());
    EXPECT_TRUE(nombre->Highlighted());

    EXPECT_EQ(codigo->LabelCaptions()->Values("DESC1"), "Palabra") << "a one-word line is kept";
    EXPECT_GE(codigo->LabelCaptions()->IndexOfName("DESC7"), 0) << "old lines stay, emptied";
    EXPECT_EQ(codigo->LabelCaptions()->Values("DESC7"), "");
    EXPECT_TRUE(codigo->Hint().isEmpty());
    EXPECT_FALSE(codigo->Highlighted());
}

TEST_F(EditForm, FieldHelpAndCaptionFollowTheField) {
    ds.Open();
    auto* nombreField = static_cast<CtlStringField*>(ds.F("NOMBRE"));
    nombreField->HelpContext = 42;
    nombreField->Ayuda = "Nombre comercial";
    nombreField->SetDisplayLabel("Nombre del producto");
    // The field was changed after opening, so the edit is told directly to read it again.
    nombre->ActualizarAyuda();
    EXPECT_EQ(nombre->HelpContext(), 42);
    EXPECT_EQ(nombre->Hint(), "Nombre comercial");
    EXPECT_EQ(nombre->LabelCaptions()->Values("FieldName"), "Nombre del producto");
}

TEST_F(EditForm, MaskedTextMustBeCompleteWhenWritten) {
    Open();
    ds.F("CODIGO")->SetEditMask("LL-000;1;_");
    Focus(codigo);
    // Required letters (L) become A and required digits (0) become 9. The middle part of the
    // field's mask, 1, has no place in Qt's; it means that literals are stored, which is why the
    // hyphen appears in the saved value.
    EXPECT_EQ(codigo->inputMask(), "AA-999;_");
    // Two letters and two digits leave the last place blank, so leaving is refused and the record
    // goes back to browsing.
    Retype(codigo, "XY12");
    Focus(nombre);
    ASSERT_EQ(caught.Errors().size(), 1);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_TRUE(FocusReturns(codigo));
    Retype(codigo, "XY123");
    Focus(nombre);
    EXPECT_EQ(caught.Errors().size(), 1);
    EXPECT_EQ(ds.F("CODIGO")->AsString(), "XY-123");
}

TEST_F(EditForm, EscCancelsTheRecordOrClosesTheForm) {
    Open();
    Focus(nombre);
    Retype(nombre, "Cambio");
    // With a change pending, Esc cancels it and the form stays. With nothing left to cancel, the
    // second Esc closes the form.
    Key(nombre, Qt::Key_Escape);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(nombre->text(), "Café de Nariño");
    EXPECT_TRUE(form.isVisible());
    Key(nombre, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(EditForm, FreedDataSourceAndLabelAreDropped) {
    auto* label = new TVexLabel(&form);
    label->SetVexDBEdit(elsewhere);
    EXPECT_EQ(elsewhere->VexLabels()->Count(), 1);
    // The edit keeps a list of the labels attached to it, and a label must take itself off that
    // list when destroyed.
    delete label;
    EXPECT_EQ(elsewhere->VexLabels()->Count(), 0);
    {
        // The source dies at the end of this block while the edit lives on, so the edit must
        // forget it and later accept the focus with no field.
        TDataSource temporary;
        temporary.SetDataSet(&ds);
        elsewhere->SetDataSource(&temporary);
    }
    EXPECT_EQ(elsewhere->DataSource(), nullptr);
    Open();
    Focus(elsewhere);
    EXPECT_TRUE(elsewhere->text().isEmpty());
}

} // namespace
