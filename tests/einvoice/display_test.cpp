#include "base/variants.h"
#include "data/vexdbutils/proccalls.h"
#include "einvoice/unitformdatosacceso.h"
#include "einvoice/unitformdatosemisor.h"
#include "einvoice/unitformkuz.h"
#include "einvoice/unitformnumdian.h"
#include "einvoice/unitformopciones.h"
#include "einvoice/unitformresultado.h"
#include "platform/propstorage/TXMLPropStorage.h"
#include "shell/unitdlgabrirbd.h"
#include "tests/einvoice/windowfixture.h"
#include "tests/support/shell/cablindet.h"
#include "tests/support/widgets/xdisplay.h"

#include <QProcess>
#include <QScreen>
#include <QTest>

#include <functional>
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
    // Shows the window as the menus do and lets the window manager frame it.
    static void Mostrar(TFormCabLinDet* form) {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        QTest::qWait(150);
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
    QTest::qWait(200);
    ASSERT_FALSE(form->isEnabled());
    // A click on it: the window manager activates and raises the documents window.
    X(QStringLiteral("xdotool"),
      {QStringLiteral("windowactivate"), QString::number(form->winId())});
    QTest::qWait(300);
    const QList<WId> pila = Pila();
    ASSERT_TRUE(pila.contains(form->winId()));
    ASSERT_TRUE(pila.contains(results->winId()));
    EXPECT_GT(pila.indexOf(results->winId()), pila.indexOf(form->winId()));
    results->close();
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
        auto texto = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4")
                .arg(r.left())
                .arg(r.top())
                .arg(r.width())
                .arg(r.height())
                .toStdString();
        };
        for (const QRect& frame : frames)
            EXPECT_EQ(texto(frame), texto(frames.first()));
    }
}

TEST_F(KuzOnDisplay, AWindowSavedAboveTheScreenComesBackInside) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& [top, left] : {std::pair{-400, 30}, std::pair{30, -700},
                                    std::pair{area.bottom() - 5, area.right() - 5}}) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(top).arg(left).toStdString());
        TFormCabLinDet* writer = Abrir<TFormNumDian>();
        writer->XMLPropStorage->WriteInteger(QStringLiteral("Top"), top);
        writer->XMLPropStorage->WriteInteger(QStringLiteral("Left"), left);
        delete writer;
        TFormCabLinDet* form = Abrir<TFormNumDian>();
        Mostrar(form);
        EXPECT_TRUE(area.contains(form->geometry()))
            << form->geometry().top() << " " << form->geometry().left();
        Cerrar(form);
    }
}

// Starts the display (Xvfb with openbox) and runs the cases above on it.
TEST(KuzDisplay, CasesRunOnADisplayOfTheirOwn) {
    if (OnDisplay())
        GTEST_SKIP() << "already on the display";
    const XDisplay x;
    if (x.Display().isEmpty())
        GTEST_SKIP() << "Xvfb or openbox is missing";
    QString output;
    EXPECT_TRUE(x.RunTests(QStringLiteral("KuzOnDisplay.*"), output)) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 3 tests."))) << output.toStdString();
}

} // namespace
