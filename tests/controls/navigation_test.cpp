/*
 * Tests how the keyboard focus moves between controls: in the four directions, with Enter, to the
 * first field of a form, and to a control on a page that is not current. The directional cases are
 * rows of a table: Layout builds the widgets, the test focuses the edit O, calls the row's move
 * and looks at where the focus went. Tests that check the focus show and activate the form first,
 * because QApplication::focusWidget() reports the focus of the active window.
 */
#include "controls/VexorUtilsWin.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/controlfacts.h"
#include "tests/support/tracecapture.h"
#include "tests/support/widgets/widgettest.h"

#include <QApplication>
#include <QLineEdit>
#include <QMap>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One element of a small layout: E edit, P panel, C page control, S page (of the page
// control named as its parent); parent "" is the form.
struct Piece {
    char kind;
    const char* name;
    const char* parent;
    QRect geometry;
};

class Layout {
public:
    // Pieces are created in the order given, so a parent must come before its children: a name not
    // yet in the map gives a null parent.
    explicit Layout(const std::vector<Piece>& pieces) {
        form.resize(640, 480);
        for (const Piece& p : pieces) {
            QWidget* parent = *p.parent ? widgets[QString::fromLatin1(p.parent)] : &form;
            QWidget* w = nullptr;
            switch (p.kind) {
            case 'E':
                w = new QLineEdit(QStringLiteral("texto"), parent);
                break;
            case 'P':
                w = new TPanel(parent);
                break;
            case 'C':
                // Here only edits compete: the page control takes no Tab stop.
                w = new TPageControl(parent);
                SetTabStop(w, false);
                break;
            default:
                // The cast is unchecked, so the parent of an S piece has to be a C piece. Any kind
                // other than E, P and C ends up here as well.
                w = new TTabSheet(static_cast<TPageControl*>(parent));
                break;
            }
            w->setObjectName(QString::fromLatin1(p.name));
            // A page's place is left to its page control, which is why the rows give pages an
            // empty geometry.
            if (p.kind != 'S')
                w->setGeometry(p.geometry);
            widgets[w->objectName()] = w;
        }
    }
    QWidget* operator[](const char* name) const { return widgets[QString::fromLatin1(name)]; }
    QString Focused() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }

    // The form owns the widgets as their Qt ancestor; the map below only points to them.
    TForm form;
    QMap<QString, QWidget*> widgets;
};

using Move = bool (*)(QWidget*);

struct Row {
    const char* name;
    std::vector<Piece> pieces;
    // Returns true when the focus moved, which the test compares with result.
    Move move;
    const char* expected; // the focused edit afterwards; "O" when nothing moved
    bool result;
};

// GoogleTest finds this by argument lookup and prints the row's name in its messages, so it must
// stay in the namespace of Row.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class DirectionalNavigation : public ::testing::TestWithParam<Row> {};

TEST_P(DirectionalNavigation, PicksTheNearestEligibleControl) {
    const Row& row = GetParam();
    Layout layout(row.pieces);
    ASSERT_TRUE(ShowActive(&layout.form));
    // Each row needs an edit named O, the origin of the move.
    layout["O"]->setFocus();
    EXPECT_EQ(row.move(layout["O"]), row.result);
    EXPECT_EQ(layout.Focused(), QString::fromLatin1(row.expected));
    auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    // A successful move also selects the whole text. Plain setFocus() does not do that in a
    // QLineEdit, so the selection comes from the move.
    if (row.result) {
        EXPECT_EQ(focused->selectedText(), QStringLiteral("texto"));
    }
}

// Distances run from top to top. In the first row Column is 30 lower and wins, since the edit
// outside the column gets 30000 added to its 10. In the second both edits are 40 lower, and the
// sideways offset decides: 10 for InLine against 30 for Aside. In the third Elsewhere lies at 30 +
// 5 = 35 within P1, much nearer to O than Sibling at 150, but it has another parent and loses.
INSTANTIATE_TEST_SUITE_P(Rows, DirectionalNavigation,
                         ::testing::Values(
                             // The edit 10 pixels lower lies outside the column and counts 30010.
                             Row{"SameColumnBeatsACloserEditOutsideIt",
                                 {{'E', "O", "", {10, 10, 80, 20}},
                                  {'E', "Other", "", {200, 20, 80, 20}},
                                  {'E', "Column", "", {10, 40, 80, 20}}},
                                 NavegarAbajo,
                                 "Column",
                                 true},
                             Row{"EqualDistancesPickTheOneMoreInLine",
                                 {{'E', "O", "", {100, 10, 80, 20}},
                                  {'E', "Aside", "", {130, 50, 80, 20}},
                                  {'E', "InLine", "", {110, 50, 80, 20}}},
                                 NavegarAbajo,
                                 "InLine",
                                 true},
                             Row{"TheOriginsParentWinsOverACloserOne",
                                 {{'P', "P1", "", {0, 0, 300, 400}},
                                  {'P', "P2", "P1", {0, 30, 300, 50}},
                                  {'E', "O", "P1", {10, 5, 80, 20}},
                                  {'E', "Elsewhere", "P2", {10, 5, 80, 20}},
                                  {'E', "Sibling", "P1", {10, 150, 80, 20}}},
                                 NavegarAbajo,
                                 "Sibling",
                                 true},
                             Row{"NothingRightOfTheRightmost",
                                 {{'E', "O", "", {300, 10, 80, 20}},
                                  {'E', "Left", "", {10, 10, 80, 20}}},
                                 NavegarDerecha,
                                 "O",
                                 false},
                             Row{"LeftAndUpMirrorTheOthers",
                                 {{'E', "O", "", {300, 100, 80, 20}},
                                  {'E', "Left", "", {10, 100, 80, 20}},
                                  {'E', "Up", "", {300, 10, 80, 20}}},
                                 NavegarIzquierda,
                                 "Left",
                                 true},
                             Row{"UpSkipsWhatIsBelow",
                                 {{'E', "O", "", {300, 100, 80, 20}},
                                  {'E', "Below", "", {300, 200, 80, 20}},
                                  {'E', "Up", "", {300, 10, 80, 20}}},
                                 NavegarArriba,
                                 "Up",
                                 true},
                             Row{"APageThatIsNotCurrentIsNeverChosen",
                                 {{'E', "O", "", {10, 10, 80, 20}},
                                  {'C', "Pages", "", {10, 40, 300, 200}},
                                  {'S', "Current", "Pages", {}},
                                  {'S', "Behind", "Pages", {}},
                                  {'E', "OnBehind", "Behind", {0, 0, 80, 20}},
                                  {'E', "Far", "", {10, 400, 80, 20}}},
                                 NavegarAbajo,
                                 "Far",
                                 true}));

TEST(Navigation, ControlMasCercanoWithoutOriginOrCandidateKeepsBest) {
    Layout layout({{'E', "O", "", {10, 10, 80, 20}}, {'E', "A", "", {10, 50, 80, 20}}});
    // The last argument is the best control so far, and it comes back unchanged when there is
    // nothing to compare. A null best therefore stays null, as the next line shows.
    EXPECT_EQ(ControlMasCercano(false, true, nullptr, layout["A"], layout["O"]), layout["O"]);
    EXPECT_EQ(ControlMasCercano(false, true, layout["O"], nullptr, nullptr), nullptr);
    // A lies 40 below O and is turned down with both flags false, so the null best is returned.
    EXPECT_EQ(ControlMasCercano(false, false, layout["O"], layout["A"], nullptr), nullptr);
}

// A test control that publishes its TabStop, as our controls do.
class StopEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)

public:
    using QLineEdit::QLineEdit;
    bool TabStop() const { return tabStop_; }
    // Only the flag changes; Qt's focus policy stays as it was. Code that skips this edit must
    // therefore have read the TabStop property.
    void SetTabStop(bool on) { tabStop_ = on; }

private:
    bool tabStop_ = true;
};

TEST(Navigation, EnterGoesToTheNextEligibleSiblingInTabOrder) {
    TForm form;
    auto* panel = new TPanel(&form);
    auto* a = new QLineEdit(QStringLiteral("a"), panel);
    auto* off = new StopEdit(panel);
    off->SetTabStop(false);
    auto* disabled = new QLineEdit(panel);
    disabled->setEnabled(false);
    auto* b = new QLineEdit(QStringLiteral("b"), panel);
    auto* c = new QLineEdit(QStringLiteral("c"), panel);
    auto* outside = new QLineEdit(&form);
    // Moves c from the last place to the second, so that the order of creation and the Tab order
    // differ and the test can tell which one is followed.
    SetTabOrder(c, 1); // a, c, off, disabled, b
    ASSERT_TRUE(ShowActive(&form));
    a->setFocus();

    EXPECT_TRUE(NavegarIntro(a));
    EXPECT_EQ(QApplication::focusWidget(), c);
    EXPECT_EQ(c->selectedText(), QStringLiteral("c"));
    // One press passes over both off, whose TabStop is false, and disabled, and lands on b.
    EXPECT_TRUE(NavegarIntro(c));
    EXPECT_EQ(QApplication::focusWidget(), b);
    EXPECT_FALSE(NavegarIntro(b)); // the last of its parent; the form's other edit is no sibling
    EXPECT_EQ(QApplication::focusWidget(), b);
    EXPECT_FALSE(NavegarIntro(outside)); // its only sibling, the panel, takes no Tab stop
}

TEST(Navigation, PrimerCampoGoesOnToTheNextPageWhenTheFirstIsEmpty) {
    TForm form;
    form.setObjectName(QStringLiteral("Ficha"));
    auto* pages = new TPageControl(&form);
    pages->setObjectName(QStringLiteral("Pages"));
    auto* empty = new TTabSheet(pages);
    empty->setObjectName(QStringLiteral("Empty"));
    auto* filled = new TTabSheet(pages);
    filled->setObjectName(QStringLiteral("Filled"));
    auto* late = new QLineEdit(QStringLiteral("tarde"), filled);
    late->setObjectName(QStringLiteral("Late"));
    auto* early = new QLineEdit(QStringLiteral("pronto"), filled);
    early->setObjectName(QStringLiteral("Early"));
    // Early is created after Late and is moved to the front, so the search has to go by Tab order
    // to find it.
    SetTabOrder(early, 0);

    TraceCapture trace;
    // Runs before the form is shown: the search itself does not need a visible form, unlike the
    // focus checks further down.
    EXPECT_EQ(PrimerCampo(&form), early);
    const QString text = trace.Text();
    // A trace line holds the object name, the class and the Tab order, with -1 for the form.
    // Together the lines give the path of the search: into the empty page, on to the filled one,
    // then to Early.
    for (const char* line : {"PrimerCampo(Ficha[TForm](-1)", "PrimerCampo(Pages[TPageControl](0)",
                             "PrimerCampo(Empty[TTabSheet](0)", "PrimerCampo(Filled[TTabSheet](1)",
                             "PrimerCampo(Early[QLineEdit](0)"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;
    // The search stops at the first field it finds, so Late is not visited.
    EXPECT_FALSE(text.contains(QStringLiteral("PrimerCampo(Late")));

    ASSERT_TRUE(ShowActive(&form));
    // Starting from Late, the focus goes to the first field and not to the control passed in, and
    // the page that holds it becomes the active one.
    EXPECT_TRUE(IrAPrimerCampo(late));
    EXPECT_EQ(pages->ActivePage(), filled);
    EXPECT_EQ(QApplication::focusWidget(), early);
    EXPECT_EQ(early->selectedText(), QStringLiteral("pronto"));
    // Null is accepted and answered with false.
    EXPECT_FALSE(IrAPrimerCampo(nullptr));
}

TEST(Navigation, SetFocusVisibleActivatesThePagesAboveTheControl) {
    TForm form;
    auto* pages = new TPageControl(&form);
    auto* first = new TTabSheet(pages);
    new QLineEdit(first);
    // The edit sits on the second page, and a control on a page that is not current cannot take
    // the focus until that page is brought forward.
    auto* second = new TTabSheet(pages);
    second->setObjectName(QStringLiteral("Segunda"));
    auto* edit = new QLineEdit(QStringLiteral("valor"), second);
    edit->setObjectName(QStringLiteral("Importe"));
    ASSERT_TRUE(ShowActive(&form));

    // Created after the form is shown, so the captured text comes from the call below.
    TraceCapture trace;
    SetFocusVisible(edit);
    EXPECT_EQ(pages->ActivePage(), second);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("valor"));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("SetFocusVisible Importe")));
    // The text has an accented letter stored as UTF-8, which a Latin-1 conversion would garble.
    EXPECT_TRUE(trace.Text().contains(QString::fromUtf8("...activar página Segunda")));
}

TEST(Navigation, SetFocusVisibleDoesNothingUnderAHiddenElement) {
    TForm form;
    // Holds the focus at the start, so a wrong move away from it can be seen.
    auto* keeper = new QLineEdit(&form);
    auto* panel = new TPanel(&form);
    auto* pages = new TPageControl(panel);
    new TTabSheet(pages);
    auto* second = new TTabSheet(pages);
    auto* edit = new QLineEdit(second);
    // The hidden panel is two levels above the page. Turning the page would not make the edit
    // visible, so the focus has to stay where it is.
    panel->hide();
    ASSERT_TRUE(ShowActive(&form));
    keeper->setFocus();
    SetFocusVisible(edit);
    EXPECT_EQ(QApplication::focusWidget(), keeper);
}

TEST(Navigation, EnfocarPrimerControlPicksTheTopLeftControl) {
    TForm form;
    auto* pages = new TPageControl(&form);
    pages->resize(400, 300);
    auto* skipped = new TTabSheet(pages);
    new QLineEdit(skipped);
    auto* sheet = new TTabSheet(pages);
    // With its tab hidden the first page is passed over, edit included, and sheet is the first
    // page that can be used.
    pages->setTabVisible(0, false);
    auto* right = new QLineEdit(sheet);
    right->setGeometry(200, 10, 80, 20);
    auto* lower = new QLineEdit(sheet);
    lower->setGeometry(10, 60, 80, 20);
    // Created after right and lower, so the order of creation cannot explain the result: it shares
    // its top with right and its left side with lower, and only the position singles it out.
    auto* topLeft = new QLineEdit(sheet);
    topLeft->setGeometry(10, 10, 80, 20);
    auto* off = new StopEdit(sheet);
    off->SetTabStop(false);
    // Nearest to the corner of all, but its TabStop is false, so it must not be chosen.
    off->setGeometry(0, 0, 5, 5);
    ASSERT_TRUE(ShowActive(&form));

    EXPECT_TRUE(EnfocarPrimerControl(pages));
    EXPECT_EQ(pages->ActivePage(), sheet);
    EXPECT_EQ(QApplication::focusWidget(), topLeft);

    // The same page now yields false, although its controls have not changed.
    form.hide();
    EXPECT_FALSE(EnfocarPrimerControl(sheet)); // its form is not visible
}

} // namespace

#include "navigation_test.moc"
