#include "base/exception.h"
#include "controls/VexorUtilsWin.h"
#include "controls/dbfieldcontrol.h"
#include "controls/vexdbgrid.h"
#include "controls/vexmessages.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TScreen.h"
#include "platform/grids/TRxDBGrid.h"
#include "tests/support/widgets/widgettest.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// A control publishing the properties the routines read by name.
class PropControl : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString Texto MEMBER texto)
    Q_PROPERTY(int Numero MEMBER numero)
    Q_PROPERTY(TField* Field MEMBER field)
    Q_PROPERTY(TField* SelectedField MEMBER selected)
    Q_PROPERTY(TDataSource* DataSource MEMBER source)
    Q_PROPERTY(QString DataField MEMBER dataField)

public:
    using QLineEdit::QLineEdit;
    QString texto;
    // Differs from the defaults 0 and 5 passed in the tests, so a result of 7 can have come from
    // the property alone.
    int numero = 7;
    TField* field = nullptr;
    TField* selected = nullptr;
    TDataSource* source = nullptr;
    QString dataField;
};

// The default passed in does two jobs: it is the answer for a null control or an unknown property,
// and its type is the one the value is converted to. So the number 7 comes back as "7" when the
// default is a string, and the text "12" as 12 when it is an integer. Property names match
// whatever their case.
TEST(WinControlCompat, DefaultsConversionsAndTheInternalError) {
    PropControl control;
    control.setObjectName(QStringLiteral("Prueba"));
    EXPECT_EQ(WinControlCompat(nullptr, 5, QStringLiteral("Numero")), QVariant(5));
    EXPECT_EQ(WinControlCompat(&control, 5, QStringLiteral("Falta")), QVariant(5));
    EXPECT_EQ(WinControlCompat(&control, 0, QStringLiteral("numero")), QVariant(7));
    EXPECT_EQ(WinControlCompat(&control, QString(), QStringLiteral("Numero")), QVariant("7"));
    control.texto = QStringLiteral("12");
    EXPECT_EQ(WinControlCompat(&control, 0, QStringLiteral("Texto")), QVariant(12));
    control.texto = QStringLiteral("abc");
    try {
        // "abc" has no integer form, and this raises an error instead of falling back to the
        // default. The message carries the object name, class, property, default and offending
        // value.
        WinControlCompat(&control, 0, QStringLiteral("Texto"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Error interno en WinControlCompat(Prueba[PropControl],Texto): "
                                 "[0]<>[(String) abc]"));
    }
}

// A framework window: it closes itself when the close request arrives.
class FrameworkTestWindow : public TForm, public TVexFrameworkWindow {
    Q_OBJECT

public:
    // With caFree, closing also destroys the window, which is what lets the test's QPointer become
    // null.
    FrameworkTestWindow() { SetDefaultCloseAction(caFree); }
    void Aceptar() override {}
    int requests = 0;

protected:
    bool event(QEvent* event) override {
        // Handled here and reported as consumed; the other events must still reach TForm or the
        // window would stop working as a form.
        if (event->type() == VexEventType(vmCloseRequest)) {
            ++requests;
            Close();
            return true;
        }
        return TForm::event(event);
    }
};

class CloseForms : public ::testing::Test {
protected:
    void SetUp() override {
        main.show();
        Application()->SetMainForm(&main);
    }
    // Runs before the fixture's members are destroyed, so the application is not left pointing at
    // a dead main form.
    void TearDown() override { Application()->SetMainForm(nullptr); }
    TForm main;
};

TEST_F(CloseForms, OnlyTheMainWindowGivesTrueAtOnce) {
    EXPECT_TRUE(CerrarFormularios());
    EXPECT_TRUE(main.isVisible());
}

TEST_F(CloseForms, FrameworkAndPlainFormsThatFreeThemselvesGo) {
    // Counted before the new forms exist but with the main one included, so the final before + 1
    // stands for the hidden form alone.
    const int before = Screen()->FormCount();
    QPointer<FrameworkTestWindow> framework = new FrameworkTestWindow;
    QPointer<TForm> plain = new TForm;
    plain->OnClose = [](QObject*, TCloseAction& action) { action = caFree; };
    framework->show();
    plain->show();
    auto* hidden = new TForm; // not visible: left alone
    EXPECT_TRUE(CerrarFormularios());
    EXPECT_TRUE(framework.isNull());
    EXPECT_TRUE(plain.isNull());
    EXPECT_EQ(Screen()->FormCount(), before + 1);
    delete hidden;
}

// Three calls walk one form through its outcomes. First the close query refuses, so the form stays
// visible and the answer is false. With the query removed, the close merely hides it, and since it
// still exists the answer is false again. The third call finds no visible form besides the main
// one and gives true.
TEST_F(CloseForms, AFormThatRefusesOrOnlyHidesGivesFalse) {
    TForm refusing;
    refusing.OnCloseQuery = [](QObject*, bool& canClose) { canClose = false; };
    refusing.show();
    EXPECT_FALSE(CerrarFormularios());
    EXPECT_TRUE(refusing.isVisible());
    refusing.OnCloseQuery = nullptr;
    EXPECT_FALSE(CerrarFormularios()); // hidden, not freed: the count stays
    EXPECT_TRUE(refusing.isHidden());
    EXPECT_TRUE(CerrarFormularios());
}

TEST(FormQueries, OwnerFormAndFormByClass) {
    TForm form;
    FrameworkTestWindow framework;
    auto* panel = new TPanel(&form);
    auto* edit = new QLineEdit(panel);
    auto* source = new TDataSource(&form);
    EXPECT_EQ(GetOwnerForm(edit), &form);
    // A data source is not a widget, so the owner has to be found through the QObject parents.
    EXPECT_EQ(GetOwnerForm(source), &form);
    EXPECT_EQ(GetOwnerForm(&form), &form);
    EXPECT_EQ(GetOwnerForm(nullptr), nullptr);
    EXPECT_EQ(FindFormByClass(&FrameworkTestWindow::staticMetaObject), &framework);
    EXPECT_EQ(FindFormByClass(&TForm::staticMetaObject), &form); // the class exactly
    EXPECT_EQ(FindFormByClass(&TPanel::staticMetaObject), nullptr);
}

TEST(FormQueries, EsVisibleWalksUpThroughTheParents) {
    TForm form;
    auto* panel = new TPanel(&form);
    auto* edit = new QLineEdit(panel);
    QObject plain;
    EXPECT_FALSE(EsVisible(edit)); // the form is not shown
    // An object that has no visibility of its own counts as visible, whereas null does not.
    EXPECT_TRUE(EsVisible(&plain));
    EXPECT_FALSE(EsVisible(nullptr));
    form.show();
    EXPECT_TRUE(EsVisible(edit));
    panel->hide();
    EXPECT_FALSE(EsVisible(edit));
}

// The focused widget is not necessarily the answer. A cell editor resolves to its grid, a page
// control to its active page, and a panel to its visible child aligned to the client area. The
// hidden client child is created first, so taking the first aligned child without checking
// visibility would give the wrong one.
TEST(ActiveControl, GridEditorPageControlAndClientChildResolve) {
    TForm form;
    form.resize(400, 300);
    auto* grid = new QTableWidget(2, 2, &form);
    grid->setGeometry(0, 0, 200, 120);
    auto* pages = new TPageControl(&form);
    pages->setGeometry(0, 130, 200, 100);
    new TTabSheet(pages);
    auto* second = new TTabSheet(pages);
    pages->SetActivePage(second);
    auto* panel = new TPanel(&form);
    panel->setGeometry(210, 0, 150, 150);
    panel->setFocusPolicy(Qt::StrongFocus);
    auto* hiddenClient = new QLineEdit(panel);
    auto* client = new QLineEdit(panel);
    SetAlign(hiddenClient, alClient);
    SetAlign(client, alClient);
    hiddenClient->hide();
    // Widgets get the keyboard focus only in an active window, so this has to succeed before the
    // setFocus calls below mean anything.
    ASSERT_TRUE(ShowActive(&form));

    grid->setItem(1, 1, new QTableWidgetItem(QStringLiteral("x")));
    grid->setFocus();
    grid->setCurrentCell(1, 1);
    grid->edit(grid->currentIndex());
    ASSERT_NE(form.ActiveControl(), grid); // the cell editor has the focus
    EXPECT_EQ(GetControlActivo(&form), grid);
    EXPECT_EQ(GetControlActivo(nullptr), grid); // the active form
    pages->setFocus();
    EXPECT_EQ(GetControlActivo(&form), second);
    panel->setFocus();
    EXPECT_EQ(GetControlActivo(&form), client);
}

// A data-aware control as the routines know it.
class DataEdit : public PropControl, public TDBFieldControl {
public:
    using PropControl::PropControl;
    // Answers with the same member that the Field property publishes, so both routes to the field
    // agree.
    TField* ControlField() const override { return field; }
};

// CODIGO and NOMBRE.
struct CodigoNombre : TRxMemoryData {
    // The definitions must be complete before Open, which makes the fields from them. Their order
    // matters too: NOMBRE has index 1, which the grid test selects.
    CodigoNombre() {
        FieldDefs().Add(QStringLiteral("CODIGO"), ftInteger);
        FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 20);
        Open();
    }
};

// The sources are added from the weakest to the strongest, so each step must override the one
// before: the data source with a field name (found whatever its case), then Field, then
// SelectedField. GetCampoDeControl goes another way: it still answers codigo while SelectedField
// holds nombre, and it ignores a control that merely publishes Field.
TEST(ActiveControl, ActiveFieldThroughSelectedFieldFieldOrDataSource) {
    CodigoNombre data;
    TField* codigo = data.FieldByName(QStringLiteral("CODIGO"));
    TField* nombre = data.FieldByName(QStringLiteral("NOMBRE"));
    TDataSource source;
    source.SetDataSet(&data);

    TForm form;
    auto* control = new DataEdit(&form);
    ASSERT_TRUE(ShowActive(&form));
    control->setFocus();
    EXPECT_EQ(GetCampoActivo(&form), nullptr);
    control->source = &source;
    control->dataField = QStringLiteral("nombre");
    EXPECT_EQ(GetCampoActivo(&form), nombre);
    control->field = codigo;
    EXPECT_EQ(GetCampoActivo(&form), codigo);
    control->selected = nombre;
    EXPECT_EQ(GetCampoActivo(&form), nombre);

    EXPECT_EQ(GetCampoDeControl(control), codigo);
    PropControl unknown; // publishes Field but is no known data-aware control
    unknown.field = codigo;
    EXPECT_EQ(GetCampoDeControl(&unknown), nullptr);
    EXPECT_EQ(GetCampoDeControl(nullptr), nullptr);
}

TEST(ActiveControl, FieldOfAGridIsItsSelectedField) {
    CodigoNombre data;
    data.AppendRecord({1, QStringLiteral("uno")});
    TDataSource source;
    source.SetDataSet(&data);
    TForm form;
    form.resize(400, 300);
    TVexDBGrid vexGrid(&form);
    TRxDBGrid plainGrid(&form);
    // Both grid classes go through the same checks, as recognising one of them does not imply
    // recognising the other.
    for (TCustomDBGrid* grid :
         {static_cast<TCustomDBGrid*>(&vexGrid), static_cast<TCustomDBGrid*>(&plainGrid)}) {
        grid->SetDataSource(&source);
        grid->SetSelectedIndex(1);
        EXPECT_EQ(GetCampoDeControl(grid), data.FieldByName(QStringLiteral("NOMBRE")))
            << grid->metaObject()->className();
        EXPECT_EQ(GetCampoDeControl(grid), grid->SelectedField());
    }
}

// A main window that answers the controls' questions.
class ServingMainForm : public TForm, public TVexMainFormServices {
public:
    // The two answers differ so that the test can tell whether the filter flag reached the main
    // form.
    int Ojear(QObject*, bool filtrar) override { return filtrar ? 2 : 1; }
    int TieneOjear(QObject*) override { return 1; }
    int ControlCreado(QObject*) override { return -1; }
};

// An empty optional means that nobody could be asked, which differs from any number answered, -1
// included. It comes back without a main form and also with a plain TForm that lacks the services.
// Comparing an optional with a number fails when it is empty, so the last checks prove presence
// and value together.
TEST(MainFormServices, AskedOnlyWhenTheMainFormOffersThem) {
    QObject control;
    EXPECT_FALSE(SendOjear(&control, true).has_value());
    TForm plain;
    Application()->SetMainForm(&plain);
    EXPECT_FALSE(SendTieneOjear(&control).has_value());
    ServingMainForm serving;
    Application()->SetMainForm(&serving);
    EXPECT_EQ(SendOjear(&control, true), 2);
    EXPECT_EQ(SendTieneOjear(&control), 1);
    EXPECT_EQ(SendControlCreado(&control), -1);
    Application()->SetMainForm(nullptr);
}

} // namespace

#include "queries_test.moc"
