#include "base/variants.h"
#include "controls/vexdbgrid.h"
#include "data/vexdbutils/proccalls.h"
#include "einvoice/unitformdatosacceso.h"
#include "einvoice/unitformdatosemisor.h"
#include "einvoice/unitformkuz.h"
#include "einvoice/unitformnumdian.h"
#include "einvoice/unitformopciones.h"
#include "einvoice/unitformprincipalkuz.h"
#include "einvoice/unitformresultado.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPageControl.h"
#include "platform/propstorage/TXMLPropStorage.h"
#include "shell/unitdlgabrirbd.h"
#include "tests/einvoice/windowfixture.h"
#include "tests/support/shell/cablindet.h"
#include "tests/support/widgets/xdisplay.h"

#include <QProcess>
#include <QResizeEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

namespace {

// Placement and stacking need a window manager: these cases run on a display of their own
// (the case at the end starts it and runs them there); skipped anywhere else.
// On a display the fixture's start-up asks for the credentials of the test database it
// has not set yet: the question is cancelled, and the cancel forgotten once it is set.
class SinCredenciales {
protected:
    const ModalWatch cancelar_ =
        WhenModal<TDlgAbrirBD>([](TDlgAbrirBD* dlg) { dlg->SetModalResult(mrCancel); });
};

class KuzOnDisplay : private SinCredenciales, public KuzWindowTest {
protected:
    void SetUp() override {
        if (!OnDisplay())
            GTEST_SKIP() << "runs on the display of KuzDisplay.CasesRunOnADisplayOfTheirOwn";
        startUp_->App()->SetConexionCancelada(QString());
        KuzWindowTest::SetUp();
    }
    struct Ventana {
        const char* nombre;
        std::function<TFormCabLinDet*()> abrir;
    };
    std::vector<Ventana> Ventanas() {
        return {{"Datos de acceso", [this] { return Abrir<TFormDatosAcceso>(); }},
                {"Numeraciones DIAN", [this] { return Abrir<TFormNumDian>(); }},
                {"Opciones", [this] { return Abrir<TFormOpciones>(); }},
                {"Datos de emisor", [this] { return Abrir<TFormDatosEmisor>(); }},
                {"Comandos (ficha)",
                 [this] { return Abrir<TFormCabLinDet>(QStringLiteral("ID_COMANDO=6")); }}};
    }
    // Where and how large the window last asked to be: its own moves and resizes, not the
    // ones the window system reports (a report of the mapping may come after a resize).
    class Pedida : public QObject {
    public:
        explicit Pedida(QWidget* window) : window_(window), rect_(window->geometry()) {
            window->installEventFilter(this);
        }
        const QRect& Rect() const { return rect_; }

    protected:
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->spontaneous())
                return false;
            if (event->type() == QEvent::Move)
                rect_.moveTopLeft(window_->geometry().topLeft());
            else if (event->type() == QEvent::Resize)
                rect_.setSize(static_cast<QResizeEvent*>(event)->size());
            return false;
        }

    private:
        QWidget* window_;
        QRect rect_;
    };
    // Shows the window as the menus do and waits until the window manager has framed it and
    // the window system has it where and as large as the window asked.
    static void Mostrar(TFormCabLinDet* form) {
        const Pedida pedida(form);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return form->frameGeometry() != form->geometry() && form->geometry() == pedida.Rect() &&
                   EnPantalla(form->winId()) == pedida.Rect();
        })) << Texto(EnPantalla(form->winId()))
            << " " << Texto(form->geometry()) << " " << Texto(pedida.Rect());
    }
    static void Cerrar(TFormCabLinDet* form) {
        form->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The output of an X client on the display.
    static QByteArray X(const QString& program, const QStringList& args) {
        QProcess client;
        client.start(program, args);
        EXPECT_TRUE(client.waitForFinished(30000)) << program.toStdString();
        return client.readAllStandardOutput();
    }
    // The window the window manager has active.
    static WId Activa() {
        const QByteArray line = X(QStringLiteral("xprop"),
                                  {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
        return WId(
            line.mid(line.indexOf('#') + 1).split(',').first().trimmed().toULongLong(nullptr, 16));
    }
    // Where and how large the window system has the window's client area.
    static QRect EnPantalla(WId id) {
        const QByteArray info =
            X(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)});
        const auto value = [&info](const QByteArray& label) {
            const qsizetype at = info.indexOf(label);
            return at < 0 ? -1 : info.mid(at + label.size()).split('\n').first().trimmed().toInt();
        };
        return {value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                value("Height:")};
    }
    static std::string Texto(const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(r.left())
            .arg(r.top())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    }
    // The managed windows from the bottom of the stack to its top, as the window manager
    // keeps them.
    static QList<WId> Pila() {
        const QByteArray line =
            X(QStringLiteral("xprop"),
              {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        QList<WId> ids;
        for (const QByteArray& part : line.mid(line.indexOf('#') + 1).split(','))
            ids << WId(part.trimmed().toULongLong(nullptr, 16));
        return ids;
    }
};

// Mended: a click on the documents window it had disabled hid Resultados behind it.
TEST_F(KuzOnDisplay, ResultadosStaysAboveTheDocumentsWindowItDisabled) {
    ExecuteProcedure(Modulo()->IBTrProdRW, QStringLiteral("KUZ_ACT_DOCUMENTOS"),
                     QVariantList{Null(), Null(), QStringLiteral("S")}, true);
    auto* form = Abrir<TFormKuz>();
    form->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    SettleLevels(form);
    ASSERT_TRUE(form->HayDocumento());
    form->Resultados1Click(nullptr);
    TFormResultado* results = ShownWindow<TFormResultado>();
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(results));
    ASSERT_TRUE(QTest::qWaitFor([results] { return Activa() == results->winId(); }));
    ASSERT_FALSE(form->isEnabled());
    // A click on it: the window manager activates and raises the documents window, which
    // brings Resultados back up.
    QList<QWindow*> enfocadas;
    const QMetaObject::Connection seguir = QObject::connect(
        qApp, &QGuiApplication::focusWindowChanged, [&](QWindow* window) { enfocadas << window; });
    X(QStringLiteral("xdotool"),
      {QStringLiteral("windowactivate"), QString::number(form->winId())});
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const qsizetype documentos = enfocadas.indexOf(form->windowHandle());
        return documentos >= 0 && enfocadas.lastIndexOf(results->windowHandle()) > documentos;
    }));
    QObject::disconnect(seguir);
    EXPECT_TRUE(QTest::qWaitFor([results] { return Activa() == results->winId(); }));
    const QList<WId> pila = Pila();
    ASSERT_TRUE(pila.contains(form->winId()));
    ASSERT_TRUE(pila.contains(results->winId()));
    EXPECT_GT(pila.indexOf(results->winId()), pila.indexOf(form->winId()));
    results->close();
}

// Mended: opened from the menu on every exchange, Resultados showed its list; the list button
// (F5) then showed the page tabs and the errors, but the header had no height and none of the
// exchange's fields. The documents window, of three levels, lays its panels out only once
// the record shows.
TEST_F(KuzOnDisplay, AWindowOpenedAsAListShowsItsHeaderFieldsInTheRecordView) {
    ExecuteProcedure(Modulo()->IBTrProdRW, QStringLiteral("KUZ_ACT_DOCUMENTOS"),
                     QVariantList{Null(), Null(), QStringLiteral("S")}, true);
    db_.Isql(QStringLiteral(
        "insert into KUZ_RESULTADO_ENVIO (ID, NRO_DOC, RES_HTTP, RES_OK, COMENTARIO) values "
        "(1, '1', 200, 'S', 'Recibido');\n"
        "insert into KUZ_RESULTADO_ENVIO (ID, NRO_DOC, RES_HTTP, RES_OK, COMENTARIO) values "
        "(2, '1', 400, 'N', 'Rechazado');\n"
        "insert into KUZ_RESULTADO_ERRORES (ID_RESULTADO, NRO_LINEA, NUMERO, DESCRIPCION) values "
        "(2, 1, 7, 'Falta el NIT');\ncommit;"));
    auto* principal = new TFormPrincipalKuz(nullptr);
    principal->DMPrincipal = principal_;
    principal->DataModule = Modulo();
    FinishFormCreation(principal);
    ASSERT_TRUE(ShowActive(principal));
    const struct {
        TMenuItem* item;
        std::function<TFormCabLinDet*()> shown;
    } casos[] = {{principal->Resultados, [] { return ShownWindow<TFormResultado>(); }},
                 {principal->Documentos, [] { return ShownWindow<TFormKuz>(); }}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.item->Caption().toStdString());
        caso.item->Click();
        TFormCabLinDet* form = caso.shown();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        ASSERT_TRUE(WaitActive(form));
        ASSERT_TRUE(form->GetListaVisible());
        // The lines of the row under the list open while the list shows.
        SettleLevels(form);
        ASSERT_TRUE(form->Lin->Active());
        QTest::keyClick(form->GridLista, Qt::Key_F5);
        ASSERT_FALSE(form->GetListaVisible());
        SettleLevels(form);
        for (int i = 0; i < form->PCCab->PageCount(); ++i) {
            TTabSheet* page = form->PCCab->Pages(i);
            SCOPED_TRACE(page->Caption().toStdString());
            form->PCCab->SetActivePage(page);
            QCoreApplication::processEvents();
            EXPECT_EQ(HeaderFieldsCut(form).join(u'\n').toStdString(), "");
        }
        Cerrar(form);
    }
    principal->close();
}

TEST_F(KuzOnDisplay, AWindowReopensWhereItWasClosed) {
    for (const Ventana& v : Ventanas()) {
        SCOPED_TRACE(v.nombre);
        QList<QRect> frames;
        for (int vez = 0; vez < 15; ++vez) {
            TFormCabLinDet* form = v.abrir();
            Mostrar(form);
            frames << form->frameGeometry();
            Cerrar(form);
        }
        for (const QRect& frame : frames)
            EXPECT_EQ(Texto(frame), Texto(frames.first()));
    }
}

// The whole frame comes back inside the work area, title bar included, placed before the window
// shows; the windows open while another window of the program (the main window) is framed on
// screen. Mended: the client area was brought inside, and a window saved above the screen kept
// its title bar above it.
TEST_F(KuzOnDisplay, AWindowSavedAboveTheScreenComesBackInside) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TFormCabLinDet* principal = Abrir<TFormDatosAcceso>();
    Mostrar(principal);
    for (const auto& [top, left] :
         {std::pair{-400, 30}, std::pair{area.top() + 5, 30}, std::pair{30, -700},
          std::pair{area.bottom() - 5, area.right() - 5}}) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(top).arg(left).toStdString());
        TFormCabLinDet* writer = Abrir<TFormNumDian>();
        writer->XMLPropStorage->WriteInteger(QStringLiteral("Top"), top);
        writer->XMLPropStorage->WriteInteger(QStringLiteral("Left"), left);
        delete writer;
        TFormCabLinDet* form = Abrir<TFormNumDian>();
        const QPoint antes = form->geometry().topLeft();
        Mostrar(form);
        EXPECT_EQ(form->geometry().topLeft(), antes);
        EXPECT_TRUE(area.contains(form->frameGeometry()))
            << Texto(form->frameGeometry()) << " in " << Texto(area);
        Cerrar(form);
    }
    Cerrar(principal);
}

// Starts the display (Xvfb with openbox) and runs the cases above on it.
TEST(KuzDisplay, CasesRunOnADisplayOfTheirOwn) {
    RunCasesOnADisplayOfTheirOwn(QStringLiteral("KuzOnDisplay.*"), 4);
}

} // namespace
