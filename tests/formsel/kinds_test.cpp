/*
 * Runs a look-up on each kind of field and checks which branch answers it. A table gives the
 * field, its look-up setting, the focused control and the expected outcome; the parameterised test
 * applies the setting, moves the focus and calls EjecutarOjear. Dialogs that would wait for a user
 * are answered by Watch or by the calendar hook, and each leaves its name in Observed. A last test
 * puts the same question to the application module through an edit.
 */
#include "controls/unitvexdlgsimpletextbox.h"
#include "platform/forms/choosers.h"
#include "platform/grids/TCalendarPicker.h"
#include "tests/formsel/fixture.h"
#include "tests/support/widgets/modal.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace {

// What a look-up did, as seen from outside.
struct Observed {
    QStringList branches;
    // Starts at 1 because the handler is expected to see 0 or -1, so 1 shows it never ran.
    int tag = 1;
};

// Counts and answers everything a look-up may show: the colour and file choices through
// their routines, the long-text box, the calendar and the selection window.
class Watch {
public:
    // Replaces the two global choosers and keeps the previous ones for the destructor. The
    // Observed passed in must outlive this object, as the callbacks write to it.
    explicit Watch(Observed& seen) : seen_(seen) {
        previousColour_ = SetChooseColorProc([this](QWidget*, TColor&) {
            seen_.branches << QStringLiteral("color");
            // Reports that no colour was chosen and leaves the colour argument untouched.
            return false;
        });
        previousFile_ = SetChooseOpenFileProc([this](QWidget*, const TFileChoice&) {
            seen_.branches << QStringLiteral("imagen");
            return QString();
        });
        // Polling finds the text box even while it blocks the caller in its own event loop,
        // because the timer fires inside that loop.
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<TVexDlgSimpleTextBox*>(widget);
                    box && box->isVisible()) {
                    seen_.branches << QStringLiteral("texto");
                    // Closes the box so that a blocked call can return and the next tick does not
                    // record it again.
                    box->reject();
                }
        });
        poll_.start(10);
    }
    ~Watch() {
        // The installed lambdas capture this object, so they must be out of the global hooks
        // before it goes.
        SetChooseColorProc(previousColour_);
        SetChooseOpenFileProc(previousFile_);
    }

private:
    Observed& seen_;
    QTimer poll_;
    TChooseColorProc previousColour_;
    TChooseFileProc previousFile_;
};

struct KindCase {
    const char* field;
    const char* setting; // "", "OnSeleccion", "OjearTabla", "OjearSQL"
    bool filtrar;
    bool inEdit; // focus on the edit instead of the grid
    // What TieneOjear answers, kept apart from handled because they can differ: TEXTO60 without a
    // setting has no look-up to announce, yet EjecutarOjear handles it with the text box.
    bool tiene;
    bool handled;
    const char* branch; // what ran; "" nothing
    int tag;            // the tag OnSeleccion saw (1: not called)
};

// GoogleTest finds this by argument type and prints the case readably, for example
// CLIENTE/OnSeleccion/filtrar.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.field << "/" << c.setting << (c.filtrar ? "/filtrar" : "")
        << (c.inEdit ? "/edit" : "");
}

class Kinds : public FormSelDbTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(Kinds, AnswerBranchAndResult) {
    const KindCase& c = GetParam();
    TFormDocumento* form = Abrir();
    TField* field = form->Documento->FieldByName(QString::fromLatin1(c.field));
    Observed seen;
    const QString setting = QString::fromLatin1(c.setting);
    if (setting == QLatin1String("OnSeleccion"))
        ASSERT_TRUE(SetPropValue(field, setting, QVariant::fromValue(TNotifyEvent([&](QObject* s) {
                                     seen.branches << QStringLiteral("OnSeleccion");
                                     // The tag is read while the handler runs, since that is how
                                     // it learns the mode: -1 when filtering, 0 otherwise.
                                     seen.tag = qobject_cast<TField*>(s)->Tag();
                                 }))));
    else if (setting == QLatin1String("OjearTabla"))
        ASSERT_TRUE(SetPropValue(field, setting, QStringLiteral("SL_CLIENTE")));
    else if (setting == QLatin1String("OjearSQL"))
        dynamic_cast<TVexFieldExtras*>(field)->OjearSQL()->SetText(
            QStringLiteral("01=Uno\n02=Dos"));
    if (c.inEdit)
        form->FocusEdit(field->FieldName());
    else
        form->FocusGrid(field->FieldName());
    // The field and the control focused on it must give the same answer.
    EXPECT_EQ(TieneOjear(field), c.tiene);
    // The cast gives both arms of the conditional a common pointer type.
    EXPECT_EQ(TieneOjear(c.inEdit ? static_cast<QObject*>(form->Edit) : form->Grid), c.tiene);
    // Set up before the look-up, because a modal calendar would block the call with nobody left to
    // cancel it.
    auto calendar = WhenModal<TCalendarPicker>([&](TCalendarPicker* picker) {
        seen.branches << QStringLiteral("calendario");
        picker->BtnCancel->click();
    });
    bool handled = false;
    {
        // The inner scope restores the choosers before the results are judged.
        Watch watch(seen);
        handled = EjecutarOjear(form, field, c.filtrar, {});
        // Leaves room for several 10 ms polls, so a text box that opens without blocking is also
        // seen.
        QTest::qWait(50);
    }
    // The selection window is still open after the call, so it is looked for directly; TearDown
    // frees it.
    if (!Selecciones().isEmpty())
        seen.branches << QStringLiteral("seleccion");
    EXPECT_EQ(handled, c.handled);
    // All recorded names are joined, so a second branch, or the same one twice, fails the
    // comparison too.
    EXPECT_EQ(seen.branches.join(u','), QString::fromLatin1(c.branch));
    EXPECT_EQ(seen.tag, c.tag);
}

// The rows also fix precedence: NOTAS opens the text box by itself, but a table or a handler set
// on it wins. For CLIENTE with OnSeleccion, filtrar true expects tag -1 and filtrar false expects
// 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, Kinds,
    ::testing::Values(
        KindCase{"CLIENTE", "OnSeleccion", true, false, true, true, "OnSeleccion", -1},
        KindCase{"CLIENTE", "OnSeleccion", false, true, true, true, "OnSeleccion", 0},
        KindCase{"CLIENTE", "OjearTabla", false, false, true, true, "seleccion", 1},
        KindCase{"CLIENTE", "OjearSQL", false, true, true, true, "seleccion", 1},
        KindCase{"CLIENTE", "", false, false, false, false, "", 1},
        KindCase{"TEXTO60", "", false, false, false, true, "texto", 1},
        KindCase{"TEXTO60", "", false, true, false, true, "texto", 1},
        KindCase{"TEXTO59", "", false, false, false, false, "", 1},
        KindCase{"COLORFONDO", "", false, false, true, true, "color", 1},
        KindCase{"NOTAS", "", false, false, false, true, "texto", 1},
        KindCase{"NOTAS", "OjearTabla", false, false, true, true, "seleccion", 1},
        KindCase{"NOTAS", "OnSeleccion", true, false, true, true, "OnSeleccion", -1},
        KindCase{"CLIENTE_NUM", "OnSeleccion", false, false, true, true, "OnSeleccion", 0},
        KindCase{"CLIENTE_NUM", "", false, false, false, false, "", 1},
        KindCase{"FOTO", "", false, false, true, true, "imagen", 1},
        KindCase{"CONSULTA_SQL", "", false, false, true, true, "texto", 1},
        KindCase{"FECHA", "", false, false, true, true, "calendario", 1},
        KindCase{"HORA", "", false, false, false, false, "", 1}));

TEST_F(FormSelDbTest, TheModuleAnswersForAnEditOverItsField) {
    TFormDocumento* form = Abrir();
    form->Texto(QStringLiteral("CLIENTE"))->SetOjearTabla(QStringLiteral("SL_CLIENTE"));
    form->FocusEdit(QStringLiteral("CLIENTE"));
    EXPECT_TRUE(principal->TieneOjear(form->Edit));
    // The same edit is bound to another field, so the answer has to follow the current binding and
    // not the control.
    form->FocusEdit(QStringLiteral("TEXTO59"));
    EXPECT_FALSE(principal->TieneOjear(form->Edit));
    // A null control is a valid question and means no look-up.
    EXPECT_FALSE(principal->TieneOjear(nullptr));
}

} // namespace
