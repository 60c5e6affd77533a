/*
 * Checks that the bounds, state and named values of a window pass through the options file to the
 * next window of its class. CloseAt places a window and closes it, which saves its node; a test
 * then reads the file with Ini() or creates another TFormFB, which restores from that node. The
 * fixture's TestStartUp supplies the file and has to exist before a window is created, or the
 * storage stays inactive. Program options live in the same file, so the tests also check that
 * neither side loses what the other wrote.
 */
#include "base/trace.h"
#include "tests/frameworkform/fixture.h"
#include "tests/support/shell/startup.h"
#include "tests/support/tracecapture.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QRect WorkArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Closes the window through the window base, as the user would, and frees it.
void CloseAndFree(TForm* form) {
    form->Close();
    // Outside a running event loop, processEvents may leave deferred deletions waiting, so they
    // are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens a window of the test class with its client area at the bounds, in a state, and
// closes it.
void CloseAt(const QRect& bounds, TWindowState state) {
    TFormFB* form = CreateForm<TFormFB>(nullptr);
    form->setGeometry(bounds);
    form->show();
    // After the state restored at creation was applied.
    QCoreApplication::processEvents();
    form->SetWindowState(state);
    // Lets the change of state arrive before the window is closed and saved.
    QCoreApplication::processEvents();
    CloseAndFree(form);
}

class WindowStateTest : public FrameworkFormTest {
protected:
    void SetUp() override {
        FrameworkFormTest::SetUp();
        start = std::make_unique<TestStartUp>();
        // Every section of the options in the file, as a program that ran saves them.
        start->App()->PrgOpt()->BaseDeDatos->Usuario = QStringLiteral("ANA");
        start->App()->PrgOpt()->SaveToFile(start->IniFileName());
    }
    void TearDown() override {
        // The base fixture cleans up first, while the start-up objects still exist.
        FrameworkFormTest::TearDown();
        start.reset();
    }
    // Reads the file anew on each call, so a copy kept by a test does not show later saves.
    QByteArray Ini() const { return start->ReadIni(); }

    std::unique_ptr<TestStartUp> start;
};

TEST_F(WindowStateTest, AWindowClosedMaximizedOpensMaximizedOverItsNormalBounds) {
    const QRect normal(50, 60, 420, 310);
    CloseAt(normal, wsMaximized);
    // A maximized window is saved as normal with WasMaximized set, next to its normal bounds. The
    // rectangle gives left 50, top 60, width 420 and height 310.
    EXPECT_TRUE(Ini().contains("<FormFB WindowState=\"wsNormal\" Top=\"60\" Width=\"420\" "
                               "Height=\"310\" Left=\"50\" WasMaximized=\"True\"/>"))
        << Ini().constData();
    TFormFB* form = CreateForm<TFormFB>(nullptr);
    // Creation only records the state to restore; the window takes it once it is shown and events
    // have run.
    EXPECT_EQ(form->EstadoRestaurado, wsMaximized);
    form->show();
    ProcessEvents();
    EXPECT_EQ(form->WindowState(), wsMaximized);
    // The bounds are the client area's, as the normal geometry.
    EXPECT_EQ(form->normalGeometry(), normal);
}

TEST_F(WindowStateTest, AWindowClosedMinimizedOpensNormal) {
    CloseAt(QRect(30, 40, 400, 300), wsMinimized);
    EXPECT_TRUE(Ini().contains("WindowState=\"wsMinimized\"")) << Ini().constData();
    TFormFB* form = CreateForm<TFormFB>(nullptr);
    // The file keeps wsMinimized, but restoring turns it into wsNormal, so the window does not
    // open out of sight.
    EXPECT_EQ(form->EstadoRestaurado, wsNormal);
    form->show();
    ProcessEvents();
    EXPECT_EQ(form->WindowState(), wsNormal);
}

// A saved position past the bottom or right of the work area centres the window; one that
// leaves part of it outside (above, left, or the edge) brings it just inside.
TEST_F(WindowStateTest, RestoringTracesBothLinesAndBringsTheWindowInsideTheWorkArea) {
    const QRect area = WorkArea();
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const int centredTop = qRound((area.height() - 300) * 0.5);
    const int centredLeft = qRound((area.width() - 400) * 0.5);
    struct Case {
        const char* name;
        int top;
        int left;
        int expectedTop;
        int expectedLeft;
    };
    // Take a work area of 800 by 600 at 0,0. Top 601 is past the bottom, so both coordinates are
    // centred, 150 and 200, although left was valid. Top 600 with left 800 is only on the edge and
    // becomes 300 and 400: bottom() is 599, one less than the height, hence the + 1. Top -260
    // becomes 0 and left stays at 10.
    const Case cases[] = {
        {"inside", 20, 10, 20, 10},
        {"below", area.height() + 1, 10, centredTop, centredLeft},
        {"right", 20, area.width() + 1, centredTop, centredLeft},
        {"on the edge", area.height(), area.width(), area.bottom() + 1 - 300,
         area.right() + 1 - 400},
        {"above", area.top() - 260, 10, area.top(), 10},
        {"left", 20, area.left() - 90, 20, area.left()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFormFB* writer = CreateForm<TFormFB>(nullptr);
        // Written to the file at once, so the writer can be deleted without being shown or closed.
        writer->XMLPropStorage->WriteInteger(QStringLiteral("Top"), c.top);
        writer->XMLPropStorage->WriteInteger(QStringLiteral("Left"), c.left);
        delete writer;
        // The capture starts before the window is created, because both lines are traced during
        // creation.
        TraceCapture trace;
        TFormFB* form = CreateForm<TFormFB>(nullptr);
        // The trace shows the saved position, top first, and not the corrected one: " - Ventana
        // 20/10" in the first case.
        const QString ventana = QStringLiteral(" - Ventana %1/%2").arg(c.top).arg(c.left);
        EXPECT_TRUE(trace.Text().contains(
            QStringLiteral("Workarea %1/%2").arg(area.height()).arg(area.width()) + ventana))
            << trace.Text().toStdString();
        EXPECT_TRUE(trace.Text().contains(
            QStringLiteral("Desktop  %1/%2").arg(desktop.height()).arg(desktop.width()) + ventana));
        EXPECT_EQ(form->Top(), c.expectedTop);
        EXPECT_EQ(form->Left(), c.expectedLeft);
        delete form;
    }
}

TEST_F(WindowStateTest, OptionsAndWindowStatesNeverOverwriteEachOther) {
    const QByteArray options = Ini();
    ASSERT_TRUE(options.contains("Usuario=\"ANA\""));
    CloseAt(QRect(50, 60, 400, 300), wsNormal);
    QByteArray after = Ini();
    EXPECT_TRUE(after.contains("<FormFB "));
    // Every options line is still there, unchanged.
    for (const QByteArray& line : options.split('\n')) {
        if (!line.contains("</CONFIG>")) {
            // The whole line is searched for, so a change in its order of attributes or
            // indentation fails as well.
            EXPECT_TRUE(after.contains(line)) << line.constData();
        }
    }

    // Now the other way round: saving the options must keep the window's node.
    start->App()->PrgOpt()->BaseDeDatos->Usuario = QStringLiteral("LUIS");
    start->App()->PrgOpt()->SaveToFile(start->IniFileName());
    after = Ini();
    EXPECT_TRUE(after.contains("Usuario=\"LUIS\""));
    EXPECT_TRUE(after.contains("<FormFB WindowState=\"wsNormal\" Top=\"60\"")) << after.constData();

    // A window saved after the options changed must not bring back the older ANA.
    CloseAt(QRect(70, 80, 400, 300), wsNormal);
    after = Ini();
    EXPECT_TRUE(after.contains("Usuario=\"LUIS\""));
    EXPECT_TRUE(after.contains("Top=\"80\""));
}

TEST_F(WindowStateTest, NamedValuesAreReadAndWrittenAtOnce) {
    TFormFB* form = CreateForm<TFormFB>(nullptr);
    TXMLPropStorage* storage = form->XMLPropStorage;
    // Nothing is stored under this name yet, so the default comes back.
    EXPECT_EQ(storage->ReadInteger(QStringLiteral("PanelCab.Height"), 7), 7);
    storage->WriteInteger(QStringLiteral("PanelCab.Height"), 120);
    storage->WriteString(QStringLiteral("Grid.Orden"), QStringLiteral("NOMBRE"));
    EXPECT_EQ(storage->ReadInteger(QStringLiteral("PanelCab.Height"), 7), 120);
    EXPECT_EQ(storage->ReadString(QStringLiteral("Grid.Orden"), QString()), "NOMBRE");
    // The stored text NOMBRE is not a number, so the integer read falls back to its default.
    EXPECT_EQ(storage->ReadInteger(QStringLiteral("Grid.Orden"), 7), 7);
    EXPECT_TRUE(Ini().contains("PanelCab.Height=\"120\""));
    storage->Active = false;
    // An inactive storage answers with the default even though the file holds 120.
    EXPECT_EQ(storage->ReadInteger(QStringLiteral("PanelCab.Height"), 7), 7);
}

} // namespace
