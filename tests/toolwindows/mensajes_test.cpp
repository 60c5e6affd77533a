/*
 * Checks the messages window: its memo's line limit, the focus it hands back, its reuse after
 * closing and the place it remembers. Messages reach it directly through AnadirMensaje, through
 * the main window's MostrarMensajes or through the company module's MostrarMensaje, and the tests
 * read them back from MemoMsg.
 */
#include "tests/toolwindows/toolwindowtest.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

#include <functional>

namespace {

// An empty memo gives a list with one empty string, not an empty list, since split keeps empty
// parts.
QStringList Lineas(const TDlgMensajes* mensajes) {
    return mensajes->MemoMsg->toPlainText().split(QLatin1Char('\n'));
}

QString Linea(int n) {
    return QStringLiteral("línea %1").arg(n);
}

// Activation arrives through the event loop, so this runs the loop for up to 2000 ms instead of
// reading activeWindow once.
bool Activa(QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000);
}

} // namespace

TEST_F(ToolWindowTest, TheMemoKeepsTheLast501LinesHoweverTheyCome) {
    struct Caso {
        const char* nombre;
        std::function<void(TDlgMensajes*)> anadir;
    };
    const Caso casos[] = {
        {"600 single lines",
         [](TDlgMensajes* m) {
             for (int i = 1; i <= 600; ++i)
                 m->AnadirMensaje(Linea(i));
         }},
        {"one text of 600 lines",
         [](TDlgMensajes* m) {
             QStringList texto;
             for (int i = 1; i <= 600; ++i)
                 texto << Linea(i);
             // The break is CR LF: a carriage return kept in the memo would make its first line
             // differ from Linea(100).
             m->AnadirMensaje(texto.join(QStringLiteral("\r\n")));
         }},
    };
    for (const Caso& caso : casos) {
        auto* mensajes = CreateForm<TDlgMensajes>(ventana);
        caso.anadir(mensajes);
        const QStringList lineas = Lineas(mensajes);
        EXPECT_EQ(lineas.size(), 501) << caso.nombre;
        EXPECT_EQ(lineas.first(), Linea(100)) << caso.nombre;
        EXPECT_EQ(lineas.last(), Linea(600)) << caso.nombre;
        delete mensajes;
    }
}

// Mended: the trim ran before the append, so every two-line message pushed the memo past
// its limit.
TEST_F(ToolWindowTest, TitledMessagesOfTheCompanyModuleNeverPassTheLimit) {
    int mayor = 0;
    for (int i = 1; i <= 300; ++i) {
        modulo.MostrarMensaje(nullptr, QStringLiteral("Empresa"), Linea(i));
        ASSERT_NE(Mensajes(), nullptr);
        // The largest count over all steps is kept, because a message that passed the limit only
        // for a while would not show in the final count.
        mayor = std::max(mayor, Mensajes()->MemoMsg->document()->blockCount());
    }
    EXPECT_EQ(mayor, 501);
    const QStringList lineas = Lineas(Mensajes());
    // Each message takes two lines, title and text. Of the 501 kept, 500 are the whole messages 51
    // to 300, and the odd one at the top is the text of message 50, its title already trimmed.
    EXPECT_EQ(lineas.mid(499), QStringList({"*** Empresa ***", Linea(300)}));
    EXPECT_EQ(lineas.first(), Linea(50));
}

TEST_F(ToolWindowTest, MostrarMensajesMakesTheWindowOnceAndGivesTheFocusBack) {
    ventana->MostrarMensajes(QStringLiteral("uno"));
    const QPointer<TDlgMensajes> mensajes = Mensajes();
    ASSERT_NE(mensajes, nullptr);
    EXPECT_TRUE(mensajes->isVisible());
    EXPECT_TRUE(Activa(ventana));
    ventana->MostrarMensajes(QStringLiteral("dos"));
    // Opening the window from its menu item must neither add a line nor clear the two already
    // there.
    ventana->Mensajes->Click();
    EXPECT_EQ(Mensajes(), mensajes);
    int cuantas = 0;
    for (TForm* form : Screen()->Forms())
        cuantas += qobject_cast<TDlgMensajes*>(form) ? 1 : 0;
    EXPECT_EQ(cuantas, 1);
    EXPECT_EQ(Lineas(mensajes), QStringList({"uno", "dos"}));
    EXPECT_TRUE(Activa(ventana));
}

TEST_F(ToolWindowTest, ClosingHidesTheWindowWhichComesBackEmpty) {
    struct Caso {
        const char* nombre;
        std::function<void(TForm*)> cerrar;
    };
    const Caso casos[] = {
        {"close button", [](TForm* f) { f->close(); }},
        {"Close", [](TForm* f) { f->Close(); }},
    };
    for (const Caso& caso : casos) {
        ventana->MostrarMensajes(QStringLiteral("antes"));
        const QPointer<TDlgMensajes> mensajes = Mensajes();
        ASSERT_NE(mensajes, nullptr) << caso.nombre;
        caso.cerrar(mensajes);
        // Runs any deletion that closing had put off; with one pending, the QPointer would be null
        // at the next assertion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(mensajes) << caso.nombre;
        EXPECT_FALSE(mensajes->isVisible()) << caso.nombre;
        EXPECT_TRUE(Screen()->Forms().contains(mensajes.data())) << caso.nombre;
        ventana->MostrarMensajes(QStringLiteral("después"));
        EXPECT_EQ(Mensajes(), mensajes) << caso.nombre;
        EXPECT_TRUE(mensajes->isVisible()) << caso.nombre;
        EXPECT_EQ(Lineas(mensajes), QStringList({"después"})) << caso.nombre;
        mensajes->Close();
    }
}

TEST_F(ToolWindowTest, TheWindowLiesAlongTheBottomAndReturnsWhereItWasLeft) {
    ventana->MostrarMensajes(QStringLiteral("uno"));
    QPointer<TDlgMensajes> mensajes = Mensajes();
    ASSERT_NE(mensajes, nullptr);
    const QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(mensajes->Left(), 0);
    EXPECT_EQ(mensajes->Height(), 130);
    // The window starts 230 pixels above the bottom and is 130 high, so 100 stay free below it: at
    // a height of 1080 it spans 850 to 980.
    EXPECT_EQ(mensajes->Top(), screen->virtualGeometry().height() - 230);
    EXPECT_EQ(mensajes->Width(), screen->availableGeometry().width());

    const QRect dejada(40, 50, 300, 160);
    mensajes->move(dejada.topLeft());
    mensajes->resize(dejada.size());
    mensajes->Close();
    ventana->MostrarMensajes(QStringLiteral("dos"));
    EXPECT_EQ(mensajes->pos(), dejada.topLeft()) << "the same window, shown again";

    mensajes->Close();
    // Closing only hides the window, so it is deleted by hand; the next message then has to build
    // a new one, which can take its place only from what was stored.
    delete mensajes.data();
    ventana->MostrarMensajes(QStringLiteral("tres"));
    mensajes = Mensajes();
    ASSERT_NE(mensajes, nullptr);
    EXPECT_EQ(mensajes->pos(), dejada.topLeft()) << "a new window, from the options file";
    EXPECT_EQ(mensajes->size(), dejada.size());
}

TEST_F(ToolWindowTest, AyudaMensajesShowsAnEmptyWindow) {
    // No message came before, so the click itself has to create the window.
    ventana->Mensajes->Click();
    ASSERT_NE(Mensajes(), nullptr);
    EXPECT_TRUE(Mensajes()->isVisible());
    EXPECT_TRUE(Mensajes()->MemoMsg->toPlainText().isEmpty());
}
