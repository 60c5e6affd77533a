/*
 * Tests the dialog that picks one of several installations: the key it answers, the desktop icon
 * it writes and its layout. Where SeleccionarEmpresa shows the dialog itself, a WhenModal handler
 * set up beforehand drives it, since the key comes back only when the call returns. The icon and
 * layout tests create the dialog directly and delete it. An installation here is a key (Clave)
 * with a name (Nombre). The icon tests share a fixture that sends the desktop to a temporary
 * folder and collects the messages and errors reported.
 */
#include "controls/vexbuttons.h"
#include "shell/unitdlgselempresa.h"
#include "shell/vexoption/installations.h"
#include "tests/dialogs/dialogtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using SeleccionarEmpresaTest = DialogTest;
using ArgumentosIconoTest = DialogTest;
using DlgSelEmpresa = DialogTest;

// Add makes the entry inside the list and returns it, so the caller has nothing to delete.
void AddInstalacion(TVexInstalaciones& list, const QString& clave, const QString& nombre) {
    TVexInstalacion* entry = list.Add();
    entry->Clave = clave;
    entry->Nombre = nombre;
}

// Copies the texts in row order, so that they can be compared after the call that showed the list
// has returned.
QStringList Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

TEST_F(SeleccionarEmpresaTest, ListsTheEntriesAndAnswersTheChosenKey) {
    TVexInstalaciones list;
    // Three forms of a line: a name equal to the key shows once ("A"), a different one follows the
    // key ("B: Empresa B"), and an empty one leaves the key alone ("C").
    AddInstalacion(list, "A", "A");
    AddInstalacion(list, "B", "Empresa B");
    AddInstalacion(list, "C", "");
    const struct {
        const char* name;
        std::function<void(TDlgSelEmpresa*)> step;
        QString expected;
    } cases[] = {
        {"Aceptar on the first line", [](TDlgSelEmpresa* dlg) { dlg->BtnAceptar->click(); }, "A"},
        {"Enter on the second line",
         [](TDlgSelEmpresa* dlg) {
             // Down moves from the first row, selected on opening, to the second, and Return
             // accepts it: B.
             dlg->LBEmpresas->setFocus();
             QTest::keyClick(dlg->LBEmpresas, Qt::Key_Down);
             QTest::keyClick(dlg->LBEmpresas, Qt::Key_Return);
         },
         "B"},
        {"Esc", [](TDlgSelEmpresa* dlg) { QTest::keyClick(KeyTarget(dlg), Qt::Key_Escape); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        // Stays -1 if the handler never runs, so a window that does not open fails the check for
        // row 0.
        int selected = -1;
        const ModalWatch watch = WhenModal<TDlgSelEmpresa>([&](TDlgSelEmpresa* dlg) {
            // Read before the step, which closes the window.
            lines = Lines(dlg->LBEmpresas);
            selected = dlg->LBEmpresas->currentRow();
            c.step(dlg);
        });
        // A value that no case expects: it shows that the call writes the key even on Esc, which
        // must empty it.
        QString clave = QStringLiteral("antes");
        SeleccionarEmpresa(&list, QStringLiteral("VexorKuz"), clave);
        EXPECT_EQ(clave, c.expected);
        EXPECT_EQ(lines, QStringList({"A", "B: Empresa B", "C"}));
        EXPECT_EQ(selected, 0);
    }
}

TEST_F(SeleccionarEmpresaTest, OneOrNoEntryAnswersWithoutAWindow) {
    bool shown = false;
    // The handler cancels an unexpected window, so that the test fails on shown and does not hang.
    const ModalWatch watch = WhenModal<TDlgSelEmpresa>([&](TDlgSelEmpresa* dlg) {
        shown = true;
        dlg->BtnCancelar->click();
    });
    TVexInstalaciones list;
    QString clave = QStringLiteral("antes");
    SeleccionarEmpresa(&list, QString(), clave);
    EXPECT_EQ(clave, QString());
    AddInstalacion(list, "UNICA", "La única");
    SeleccionarEmpresa(&list, QString(), clave);
    EXPECT_EQ(clave, QStringLiteral("UNICA"));
    // Lets pending events run before shown is read.
    QTest::qWait(50);
    EXPECT_FALSE(shown);
}

// The icon's arguments start with -c and the chosen key; each earlier -c goes together with the
// value after it, and the rest keep their order.
TEST_F(ArgumentosIconoTest, TheChosenKeyReplacesAnEarlierOne) {
    // In the third case both pairs, "-c A" and "-c C", go, and X and -t stay: -c B X -t. The match
    // is case-sensitive, so "-C A" stays, and a final -c without a value is dropped too.
    const struct {
        QStringList arguments;
        QStringList expected;
    } cases[] = {
        {{"X", "Y"}, {"-c", "B", "X", "Y"}},
        {{"-c", "A", "X"}, {"-c", "B", "X"}},
        {{"X", "-c", "A", "-t", "-c", "C"}, {"-c", "B", "X", "-t"}},
        {{"-C", "A"}, {"-c", "B", "-C", "A"}},
        {{"X", "-c"}, {"-c", "B", "X"}},
        {{}, {"-c", "B"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArgumentosIcono("B", c.arguments), c.expected)
            << c.arguments.join(' ').toStdString();
}

// The desktop folder pointed at a temporary folder through the XDG user-dirs file.
class CrearIcono : public ::testing::Test {
protected:
    CrearIcono() {
        // The environment belongs to the whole process, so the destructor sets the earlier value
        // again for the tests that follow.
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        QFile dirs(config_.filePath("user-dirs.dirs"));
        dirs.open(QIODevice::WriteOnly);
        dirs.write("XDG_DESKTOP_DIR=\"" + desktop_.path().toUtf8() + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        AddInstalacion(list_, "A", "A");
        AddInstalacion(list_, "B", "Empresa B");
        AddInstalacion(list_, "SIN", "");
    }
    ~CrearIcono() override { qputenv("XDG_CONFIG_HOME", oldConfig_); }

    // Clicks BtnCrearIcono on the row (-1: none) of a chooser started with the arguments.
    void Click(const QString& nombreApp, int row, const QStringList& arguments) {
        QPointer<TDlgSelEmpresa> dlg = CreateForm<TDlgSelEmpresa>(nullptr, nombreApp);
        for (int i = 0; i < list_.Count(); ++i)
            dlg->AddEntry(list_.Items(i));
        // A fixed program path and arguments, so that the Exec line can be predicted exactly.
        dlg->ProgramFile = QStringLiteral("/usr/bin/vexorkuz");
        dlg->ProgramArguments = arguments;
        dlg->LBEmpresas->setCurrentRow(row);
        dlg->BtnCrearIcono->click();
        delete dlg.data();
    }

    QString Exec(const QString& name) const {
        QFile file(desktop_.filePath(name + QStringLiteral(".desktop")));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<none>");
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
            if (line.startsWith(QLatin1String("Exec=")))
                return line.mid(5);
        return QString();
    }

    QTemporaryDir config_;
    QTemporaryDir desktop_;
    QByteArray oldConfig_;
    TVexInstalaciones list_;
    CaughtErrors errors_;
};

TEST_F(CrearIcono, ForwardsTheProgramsArgumentsAfterTheKey) {
    Click(QStringLiteral("VexorKuz"), 1, {"X", "Y"});
    EXPECT_EQ(Exec("VexorKuz Empresa B"), QStringLiteral("/usr/bin/vexorkuz -c B X Y"));
    EXPECT_EQ(errors_.Messages(),
              QStringList({"Se ha creado el ícono \"VexorKuz Empresa B\" en su escritorio."}));
    // The same row and program name give the same icon name, so the file is written again, with B
    // in place of A.
    Click(QStringLiteral("VexorKuz"), 1, {"-c", "A", "X"});
    EXPECT_EQ(Exec("VexorKuz Empresa B"), QStringLiteral("/usr/bin/vexorkuz -c B X"));
    // Without a program name the icon is called by the installation's name alone.
    Click(QString(), 0, {});
    EXPECT_EQ(Exec("A"), QStringLiteral("/usr/bin/vexorkuz -c A"));
    EXPECT_TRUE(errors_.Errors().isEmpty());
}

TEST_F(CrearIcono, NeedsASelectionAndAName) {
    Click(QStringLiteral("VexorKuz"), -1, {});
    // Row 2 has an empty name; with the program name empty too, nothing is left to call the icon.
    Click(QString(), 2, {});
    EXPECT_EQ(errors_.Errors(), QStringList({"Tiene que seleccionar una empresa.",
                                             "No se puede averiguar el nombre del ícono."}));
    EXPECT_TRUE(errors_.Messages().isEmpty());
    EXPECT_TRUE(QDir(desktop_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(DlgSelEmpresa, Layout) {
    QPointer<TDlgSelEmpresa> dlg = CreateForm<TDlgSelEmpresa>(nullptr, QStringLiteral("App"));
    EXPECT_EQ(dlg->Caption(), QStringLiteral("Seleccionar empresa"));
    EXPECT_EQ(dlg->NombreApp, QStringLiteral("App"));
    EXPECT_TRUE(dlg->LBEmpresas->font().bold());
    EXPECT_EQ(dlg->LBEmpresas->font().pointSize(), QApplication::font().pointSize());
    EXPECT_EQ(dlg->BtnCrearIcono->text(), QStringLiteral("Crear ícono"));
    EXPECT_EQ(
        dlg->BtnCrearIcono->toolTip(),
        QStringLiteral("Crear un ícono en para la empresa seleccionada en su escritorio personal"));
    // The dialog is not shown here, so isVisible would be false for any child; isHidden tells that
    // this one was hidden explicitly.
    EXPECT_TRUE(dlg->MemoMsg->isHidden());
    delete dlg.data();
}

// A long name widens the dialog so that its line shows whole, within the screen; a name
// wider than the screen fills the screen's width and shows whole in the line's tool tip.
TEST_F(DlgSelEmpresa, LongNamesShowWhole) {
    // Twenty entries make the list scroll, which takes width from the rows; twelve repeats of nine
    // characters give a name of 108.
    const struct {
        const char* name;
        QString nombre;
        int entries;
        bool fits;
    } cases[] = {
        {"long name", QStringLiteral("Ñandú Café de Colombia S.A.S."), 2, true},
        {"long name, list that scrolls", QStringLiteral("Ñandú Café de Colombia"), 20, true},
        {"name wider than the screen", QStringLiteral("Compañía ").repeated(12), 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVexInstalaciones list;
        AddInstalacion(list, "DEMO", c.nombre);
        for (int i = 1; i < c.entries; ++i)
            AddInstalacion(list, QStringLiteral("E%1").arg(i), "B");
        QPointer<TDlgSelEmpresa> dlg = CrearDlgSelEmpresa(&list, QStringLiteral("App"));
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        const QRect screen = dlg->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(dlg->frameGeometry()))
            << dlg->frameGeometry().width() << " of " << screen.width();
        const QListWidget* lb = dlg->LBEmpresas;
        // The item's text is drawn with this margin on both sides: with a margin of 3, a text 200
        // pixels wide needs a row of 206.
        const int margin = lb->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lb) + 1;
        const QListWidgetItem* item = lb->item(0);
        const QRect row = lb->visualItemRect(item);
        // QRect::right() is the last pixel inside: 299 for a row that fills a viewport 300 wide.
        EXPECT_LE(row.right(), lb->viewport()->width() - 1);
        const bool whole =
            lb->fontMetrics().horizontalAdvance(item->text()) + 2 * margin <= row.width();
        EXPECT_EQ(whole, c.fits);
        EXPECT_EQ(item->toolTip(), c.fits ? QString() : item->text());
        if (!c.fits) {
            EXPECT_EQ(dlg->frameGeometry().width(), screen.width());
        }
        delete dlg.data();
    }
}

} // namespace
