/*
 * Checks the windows that a field or form opens: the choosers for colour, picture and date, the
 * parameter prompt, and the selection window over an existing data source with its search by
 * typing. The colour and file dialogs are replaced by functions that answer for the user, while
 * modal windows really open and are worked by a WhenModal callback set before the blocking call.
 * The search takes its time from SetClock, so a test decides how long a pause lasts. Those
 * replacements outlive a test unless they are removed, which is why the fixtures reset them in
 * TearDown.
 */
#include "base/clock.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "controls/vexdbtreeview.h"
#include "data/vexibtable.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TParams.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/choosers.h"
#include "platform/grids/TCalendarPicker.h"
#include "shell/unitdlginput.h"
#include "tests/formsel/fixture.h"
#include "tests/support/widgets/modal.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two rounds, because an event handled in the first may ask for a deletion that the second then
// carries out.
void Flush() {
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// ---- colour and picture ----

class Choices : public FormSelDbTest {
protected:
    // The replacements capture locals of the test by reference, so they must not remain set once
    // its body has ended. An empty function removes them.
    void TearDown() override {
        SetChooseColorProc({});
        SetChooseOpenFileProc({});
        FormSelDbTest::TearDown();
    }
};

TEST_F(Choices, ColourOpensOnTheStoredColourAndStoresEightLowerCaseDigits) {
    TFormDocumento* form = Abrir();
    TField* colour = form->Documento->FieldByName(QStringLiteral("COLORFONDO"));
    QList<TColor> offered;
    // The colour goes both ways through c: it arrives as the dialog's starting colour and leaves
    // as the choice. The result says whether the user accepted.
    SetChooseColorProc([&](QWidget* parent, TColor& c) {
        EXPECT_EQ(parent, form);
        offered << c;
        c = 0x00ABCDEF;
        return true;
    });
    ASSERT_TRUE(EjecutarOjear(form, colour, false, {}));
    ASSERT_EQ(offered.size(), 1);
    // $00BBGGRR: red FF, green 00, blue FF.
    EXPECT_EQ(offered[0] & 0xFF, 0xFF);
    EXPECT_EQ((offered[0] >> 8) & 0xFF, 0x00);
    EXPECT_EQ((offered[0] >> 16) & 0xFF, 0xFF);
    // 0x00ABCDEF becomes "00abcdef": the leading zeros are kept, so the text has eight digits.
    EXPECT_EQ(colour->AsString(), QStringLiteral("00abcdef"));
    EXPECT_EQ(form->Posts, 1);
    // Not a number: the dialog's own colour.
    form->Documento->Edit();
    colour->SetAsString(QStringLiteral("zz"));
    form->Documento->Post();
    SetChooseColorProc([&](QWidget*, TColor& c) {
        offered << c;
        // False stands for a cancelled dialog, after which the field must keep what it had.
        return false;
    });
    ASSERT_TRUE(EjecutarOjear(form, colour, false, {}));
    EXPECT_EQ(offered.last(), clBlack);
    // "zz" reads back with six spaces, filled up to the eight characters of the column. Apart from
    // that padding the text is as it was stored, so cancelling wrote nothing.
    EXPECT_EQ(colour->AsString(), QStringLiteral("zz      "));
}

TEST_F(Choices, APictureIsStoredAsABitmapOfItsSizeAndTextStoresNothing) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("foto.png"));
    QImage image(37, 21, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(png));
    const QString text = dir.filePath(QStringLiteral("nota.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file that opens but does not decode as an image, to reach the case where nothing may be
    // stored.
    file.write("no es una imagen");
    file.close();

    TFormDocumento* form = Abrir();
    TField* foto = form->Documento->FieldByName(QStringLiteral("FOTO"));
    QString chosen = text;
    // chosen is captured by reference, so assigning to it later changes the file that the next
    // look-up picks.
    SetChooseOpenFileProc([&](QWidget*, const TFileChoice&) { return chosen; });
    // The call returns true even though nothing gets stored: the result does not tell whether the
    // field changed.
    ASSERT_TRUE(EjecutarOjear(form, foto, false, {}));
    EXPECT_TRUE(foto->IsNull());
    EXPECT_EQ(form->Posts, 0);
    chosen = png;
    ASSERT_TRUE(EjecutarOjear(form, foto, false, {}));
    const QByteArray stored = foto->AsBytes();
    // A bitmap file starts with "BM", which a PNG does not, so the picture was converted on its
    // way in and not copied byte for byte.
    EXPECT_TRUE(stored.startsWith("BM"));
    const QImage back = QImage::fromData(stored, "BMP");
    // Unequal sides, so that a swap of width and height would show.
    EXPECT_EQ(back.size(), QSize(37, 21));
    EXPECT_EQ(form->Posts, 1);
}

// ---- calendar ----

struct PlaceCase {
    // Shown in place of the raw structure when a case fails.
    const char* name;
    QRect control;
    QSize calendar;
    // In desktop coordinates: a screen to the left of the primary one starts at a negative x.
    QRect screen;
    QPoint expected;
};

// GoogleTest finds this overload through the argument's type, so it has to stay in the same
// namespace as PlaceCase.
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, InsideTheScreenOfTheControl) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(PlaceCalendar(c.control, c.calendar, c.screen), c.expected);
}

// At 200 by 150 the calendar fits under a control at y 100 and height 20, giving y 120. For one at
// y 700 it would end at 700 + 20 + 150 = 870, past the 800 of the screen, so it goes above: 700 -
// 150 = 550.
const QSize kCalendar(200, 150);

// Sideways the calendar starts at the control's left edge if it fits. At x 900 it would end at
// 1100 on a screen of 1000, so the right edges are aligned instead: 900 + 80 - 200 = 780. The
// screen's left edge has the last word: for the narrow screen 10 + 80 - 300 = -210 becomes 0, and
// the calendar runs over on the right.
INSTANTIATE_TEST_SUITE_P(
    Screens, Placement,
    ::testing::Values(PlaceCase{"under", QRect(100, 100, 80, 20), kCalendar, QRect(0, 0, 1000, 800),
                                QPoint(100, 120)},
                      PlaceCase{"above_at_bottom", QRect(100, 700, 80, 20), kCalendar,
                                QRect(0, 0, 1000, 800), QPoint(100, 550)},
                      PlaceCase{"left_at_right_edge", QRect(900, 100, 80, 20), kCalendar,
                                QRect(0, 0, 1000, 800), QPoint(780, 120)},
                      PlaceCase{"clamped_to_the_right", QRect(950, 100, 40, 20), kCalendar,
                                QRect(0, 0, 1000, 800), QPoint(790, 120)},
                      PlaceCase{"screen_left_of_the_primary", QRect(-1900, 100, 10, 20), kCalendar,
                                QRect(-1920, 0, 1920, 1080), QPoint(-1900, 120)},
                      PlaceCase{"never_past_the_left", QRect(-1900, 100, 10, 20), kCalendar,
                                QRect(-1920, 0, 150, 1080), QPoint(-1920, 120)},
                      PlaceCase{"narrow_screen", QRect(10, 100, 80, 20), QSize(300, 150),
                                QRect(0, 0, 250, 800), QPoint(0, 120)},
                      PlaceCase{"second_screen", QRect(1100, 100, 80, 20), kCalendar,
                                QRect(1000, 0, 1000, 800), QPoint(1100, 120)}));

TEST_F(FormSelDbTest, TheCalendarStartsTodayAndGivesTheFocusBack) {
    TFormDocumento* form = Abrir();
    TField* fecha = form->Documento->FieldByName(QStringLiteral("FECHA"));
    // Gives the form a known focus to come back to. The callback moves it to the grid, and Edit
    // must have it again at the end.
    form->FocusEdit(QStringLiteral("FECHA"));
    QDate started;
    QStringList caption;
    {
        // The block ends this watcher's life before the second picker opens, so the two callbacks
        // do not mix.
        auto watch = WhenModal<TCalendarPicker>([&](TCalendarPicker* picker) {
            started = picker->Calendar->selectedDate();
            caption << picker->Caption();
            picker->Calendar->setSelectedDate(QDate(2026, 3, 14));
            form->Grid->setFocus(); // the calling window's focus moved meanwhile
            picker->BtnOk->click();
        });
        ASSERT_TRUE(EjecutarOjear(form, fecha, false, {}));
    }
    EXPECT_EQ(started, QDate::currentDate());
    EXPECT_EQ(QDateFromDateTime(fecha->AsDateTime()), QDate(2026, 3, 14));
    EXPECT_EQ(form->Posts, 1);
    EXPECT_EQ(form->focusWidget(), form->Edit);
    // Without a control the modal picker opens with its caption, on the field's date.
    QDate date = QDate(2025, 1, 2);
    {
        auto watch = WhenModal<TCalendarPicker>([&](TCalendarPicker* picker) {
            started = picker->Calendar->selectedDate();
            caption << picker->Caption();
            picker->BtnCancel->click();
        });
        // Cancelling gives false. The date passed in is where the calendar starts, unlike the
        // empty field above, which starts today.
        EXPECT_FALSE(PickDate(nullptr, date));
    }
    EXPECT_EQ(started, QDate(2025, 1, 2));
    EXPECT_EQ(caption.last(), QStringLiteral("Seleccionar fecha"));
}

// ---- windows ----

TEST_F(FormSelDbTest, PedirParametroTakesTheTypedTextOrNothing) {
    TParam param(nullptr);
    param.SetName(QStringLiteral("P_CODIGO"));
    QString prompt;
    {
        auto watch = WhenModal<TDlgInput>([&](TDlgInput* dlg) {
            // Joins the window's caption and the field's label so that one comparison covers both;
            // the label is the parameter's name.
            prompt = dlg->Caption() + QStringLiteral("|") + dlg->MTCab->Fields()[0]->DisplayLabel();
            dlg->MTCab->Edit();
            dlg->MTCab->Fields()[0]->SetAsString(QStringLiteral("AB1"));
            // The row is still being edited when OK is clicked, so accepting has to pick up text
            // that the test has not posted.
            dlg->BtnAceptar->click();
        });
        PedirParametro(&param);
    }
    EXPECT_EQ(prompt, QStringLiteral("Introduzca parámetro|P_CODIGO"));
    EXPECT_EQ(param.AsString(), QStringLiteral("AB1"));
    {
        auto watch = WhenModal<TDlgInput>([&](TDlgInput* dlg) { dlg->BtnCancelar->click(); });
        PedirParametro(&param);
    }
    // Cancel does not keep the earlier "AB1": the parameter ends up with empty text.
    EXPECT_EQ(param.AsString(), QString());
}

TEST_F(FormSelDbTest, MostrarListaShowsTheTablesRowsWithoutInsertion) {
    TFormDocumento* form = Abrir();
    form->Grid->setFocus();
    // MostrarLista works from the focused control, so the focus change is given time to take
    // effect first.
    QApplication::processEvents();
    TFormSelTab* sel = MostrarLista(form);
    ASSERT_NE(sel, nullptr);
    // The window shares the form's data source instead of opening the table again, so both look at
    // the same current row.
    EXPECT_EQ(sel->GridSel->DataSource(), form->Fuente);
    EXPECT_FALSE(sel->Lista1->isEnabled());
    EXPECT_TRUE(sel->GridSel->HasOption(dgDisableInsert));
    EXPECT_FALSE(form->isEnabled());
    sel->BtnCancelar->click();
    Flush();
    EXPECT_TRUE(form->isEnabled());
    // A window without a focused data control has nothing to list.
    TFormChild* empty = CreateForm<TFormChild>(nullptr);
    EXPECT_EQ(MostrarLista(empty), nullptr);
    EXPECT_TRUE(Selecciones().isEmpty());
}

TEST_F(FormSelDbTest, AModalOwnerGetsAModalWindow) {
    TFormDocumento* modal = CreateForm<TFormDocumento>(nullptr, modulo.get(), principal.get());
    bool wasModal = false;
    QPointer<TFormSelTab> seen;
    RunModal(modal, [&] {
        modal->Grid->setFocus();
        QApplication::processEvents();
        auto watch = WhenModal<TFormSelTab>([&](TFormSelTab* sel) {
            wasModal = sel->ShownModally();
            seen = sel;
            sel->BtnCancelar->click();
        });
        // Null is the normal result here: the call returns after the modal window has closed, so
        // there is no open window to hand back.
        EXPECT_EQ(MostrarLista(modal), nullptr);
        modal->SetModalResult(mrCancel);
    });
    EXPECT_TRUE(wasModal);
    // A closed modal window is still waiting for its deferred deletion, and the pointer turns null
    // after that has run.
    Flush();
    EXPECT_TRUE(seen.isNull());
}

// Two windows over one data source put their handlers back whatever the closing order.
class TwoWindows : public FormSelDbTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TwoWindows, TheOriginalHandlerRunsOnceAfterBothClose) {
    TFormDocumento* form = Abrir();
    int opened = 0;
    // Set before the windows are made, so that it is the handler they find and have to put back.
    form->Documento->AfterOpen = [&](TDataSet*) { ++opened; };
    auto* a = TFormSelTab::CreateSel(nullptr, form->Fuente);
    auto* b = TFormSelTab::CreateSel(nullptr, form->Fuente);
    // Drops whatever was counted while the windows were being created; just the Close and Open
    // below matter.
    opened = 0;
    // True closes the older window first, while the newer one still stands over it. False closes
    // them in the reverse order of creation, the easy case.
    if (GetParam()) {
        delete a;
        delete b;
    } else {
        delete b;
        delete a;
    }
    form->Documento->Close();
    form->Documento->Open();
    // 0 would mean that the original handler was lost, and 2 that it was left chained twice.
    EXPECT_EQ(opened, 1);
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoWindows, ::testing::Bool());

// ---- quick search ----

class QuickSearch : public FormSelDbTest {
protected:
    void SetUp() override {
        FormSelDbTest::SetUp();
        // The clock reads a member of this fixture, so TearDown has to remove it before the object
        // goes away.
        SetClock([this] { return now_; });
    }
    void TearDown() override {
        SetClock({});
        FormSelDbTest::TearDown();
    }

    // A selection window over SL_BUSQUEDA, editable, its grid focused on NOMBRE.
    TFormSelTab* Abrir() {
        // Qualified because this Abrir hides the base's, and an unqualified call would recurse
        // without end.
        TFormDocumento* form = FormSelDbTest::Abrir();
        table_ = new TVexIBTable(form);
        table_->SetTransaction(form->IBT);
        table_->SetTableName(QStringLiteral("SL_BUSQUEDA"));
        table_->Open();
        auto* source = new TVexDataSource(form);
        source->SetDataSet(table_);
        TFormSelTab* sel = TFormSelTab::CreateSel(form, source);
        // Keys go to the widget with the focus, so the window has to be active before a test
        // types.
        EXPECT_TRUE(WaitActive(sel));
        sel->GridSel->setFocus();
        sel->GridSel->SetSelectedIndex(table_->FieldByName(QStringLiteral("NOMBRE"))->Index());
        QApplication::processEvents();
        return sel;
    }
    // Each key to the widget that has the focus then, as typing does: moving to another row
    // gives the cell's editor to the new row.
    void Type(const QString& keys, qint64 pauseMs = 10) {
        // The pause comes once, before the first key. The keys of one call share the same instant,
        // so a single call cannot split into two searches.
        now_ = now_.addMSecs(pauseMs);
        // The key code comes from the upper-case letter and the text keeps the case as typed: "ñ"
        // is sent as the code of "Ñ" with the text "ñ". Shift goes along with capitals alone.
        for (const QChar c : keys)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(),
                                Qt::Key(c.toUpper().unicode()), QString(c),
                                c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QString Nombre() const { return table_->FieldByName(QStringLiteral("NOMBRE"))->AsString(); }

    // A fixed start, moved by addMSecs alone, so a slow machine cannot end a search by accident.
    QDateTime now_{QDate(2026, 3, 14), QTime(10, 0), Qt::UTC};
    TVexIBTable* table_ = nullptr;
};

TEST_F(QuickSearch, TypedTextFindsTheFirstRowHoldingItWhateverTheCase) {
    TFormSelTab* sel = Abrir();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(sel->GridSel->CellEditor()))
        << "the cell's editor is open, as the window keeps it";
    // The steps build on each other and must keep their order. A pause of 1499 ms continues the
    // search and 1500 ms starts another, so "m" and then "ma" look for "mma" and reach Gamma.
    // "ALF" stops at alfa, the first row holding it, while "ALFALF" goes on to Alfalfa.
    const struct {
        qint64 pauseMs;
        const char* keys;
        const char* found;
    } steps[] = {
        {10, "m", "Mamá"},     // the first row holding an m
        {1499, "ma", "Gamma"}, // still one search: "mma"
        {1500, "ALF", "alfa"}, // the pause started a new one
        {1500, "ñ", "Peña"},   //
        {1500, "zzz", "Peña"}, // no row holds it: the row stays
        {1500, "ALFALF", "Alfalfa"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        Type(QString::fromUtf8(step.keys), step.pauseMs);
        EXPECT_EQ(Nombre(), QString::fromUtf8(step.found));
        EXPECT_EQ(sel->GridSel->SelectedField()->FieldName(), QStringLiteral("NOMBRE"));
    }
    // Nothing went into a cell.
    EXPECT_EQ(table_->State(), dsBrowse);
    if (auto* editor = qobject_cast<QLineEdit*>(sel->GridSel->CellEditor())) {
        EXPECT_EQ(editor->text(), QStringLiteral("Alfalfa"));
    }
    // Asks the database itself, since the grid alone could not show whether a changed name had
    // been stored.
    EXPECT_EQ(testDb->Scalar(QStringLiteral("select cast(list(NOMBRE, '/') as varchar(200)) "
                                            "from (select NOMBRE from SL_BUSQUEDA order by "
                                            "CODIGO)")),
              QStringLiteral("Beta/Mamá/Gamma/alfa/Peña/Alfalfa"));
}

TEST_F(QuickSearch, EscapeEndsASearchBeingTypedAndThenActsAsBefore) {
    // The last Esc may destroy the window, so the pointer has to be able to turn null.
    QPointer<TFormSelTab> sel = Abrir();
    Type(QStringLiteral("ga"));
    ASSERT_EQ(Nombre(), QStringLiteral("Gamma"));
    // The clock has not moved since "ga", so the search is still pending and this Esc ends it
    // instead of closing the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(sel);
    EXPECT_TRUE(sel->isVisible());
    EXPECT_FALSE(sel->GridSel->QuickSearchPending());
    // A new search, not "gab".
    Type(QStringLiteral("b"));
    // Just 10 ms have passed, so time alone did not end the search. Had it gone on, "gab" would
    // match no row and the row would have stayed on Gamma.
    EXPECT_EQ(Nombre(), QStringLiteral("Beta"));
    // Lets the search for "b" run out, which leaves this Esc no search to end.
    now_ = now_.addMSecs(1500);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Flush();
    EXPECT_TRUE(!sel || !sel->isVisible()) << "with no search Esc closes the window";
}

TEST_F(FormSelDbTest, TitlesNameTheDatasetAndTheCompany) {
    TFormDocumento* form = Abrir();
    auto* sel = TFormSelTab::CreateSel(nullptr, form->Fuente);
    sel->DataModule = modulo.get();
    // With no company name the brackets are left out as well, not shown empty.
    modulo->EmpresaNombreCorto.clear();
    form->Documento->SetTitulo(QStringLiteral("Documentos"));
    EXPECT_EQ(sel->GetTitulo(), QStringLiteral("Documentos"));
    modulo->EmpresaNombreCorto = QStringLiteral("ACME");
    EXPECT_EQ(sel->GetTitulo(), QStringLiteral("[ACME] Documentos"));
    form->Documento->Close();
    // A closed dataset no longer gives its title, although SetTitulo was called on it, and the
    // general word takes its place.
    EXPECT_EQ(sel->GetTitulo(), QStringLiteral("[ACME] Selección"));
    TVexMemoryTable memoria;
    memoria.setObjectName(QStringLiteral("Memoria"));
    memoria.FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 10, false);
    memoria.Open();
    TVexDataSource fuente;
    fuente.SetDataSet(&memoria);
    auto* otra = TFormSelTab::CreateSel(nullptr, &fuente);
    // This dataset was given no title, so its object name is used.
    EXPECT_EQ(otra->GetTitulo(), QStringLiteral("[ACME] Memoria"));
    // Deleted by hand before fuente and memoria go out of scope, as the window still refers to
    // them.
    delete otra;
    delete sel;
}

} // namespace
