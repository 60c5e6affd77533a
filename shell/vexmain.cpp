#include "shell/vexmain.h"

#include "base/exception.h"
#include "base/trace.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TScreen.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitformbase.h"
#include "shell/vexoption.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// The write end of the pipe the signal handler writes to; the event loop reads the other.
int signalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int) {
    const int saved = errno; // the interrupted code may still read it
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

void Escribir(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

// SIGTERM and SIGINT (logout, shutdown, Ctrl+C) close the main window as the user would;
// the handler only writes to a pipe, the window is closed from the event loop.
class TerminationSignals {
public:
    explicit TerminationSignals(TForm* ventana) {
        if (::pipe(signalPipe) != 0)
            return;
        for (int fd : signalPipe)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
        notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        const QPointer<TForm> destino(ventana);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, destino] {
            char byte;
            [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
            if (destino)
                Guard(destino, [destino] { destino->Close(); });
        });
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }
    ~TerminationSignals() {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        notifier_.reset();
        for (int& fd : signalPipe)
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
    }
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Holds SIGTERM and SIGINT back while it lives, from before the first thread starts: the
// threads started meanwhile (Qt's, Firebird's) keep them blocked, so a held signal reaches
// our handler on this thread. Firebird puts its own handler in place when a database first
// opens, which cuts the connections instead of closing the window; held only once the
// company's databases opened, a signal went now and then to Qt's X event thread, and there
// to Firebird's handler.
class SenalesRetenidas {
public:
    SenalesRetenidas() {
        sigemptyset(&senales_);
        sigaddset(&senales_, SIGTERM);
        sigaddset(&senales_, SIGINT);
        ::pthread_sigmask(SIG_BLOCK, &senales_, nullptr);
    }
    ~SenalesRetenidas() { ::pthread_sigmask(SIG_UNBLOCK, &senales_, nullptr); }
    SenalesRetenidas(const SenalesRetenidas&) = delete;
    SenalesRetenidas& operator=(const SenalesRetenidas&) = delete;

private:
    sigset_t senales_;
};

// Ends the event loop when the main window is hidden for good (closed, not minimised). Its
// close has closed the other windows; Qt's quit would ask the windows again, and a window
// of ours answers the close request itself, which Qt takes for a refusal.
class QuitWhenClosed : public QObject {
public:
    explicit QuitWhenClosed(TForm* ventana) { ventana->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && !static_cast<QWidget*>(watched)->isMinimized())
            QCoreApplication::exit(0);
        return false;
    }
};

// The framework windows still on screen, newest first, then the main window.
void CerrarVentanas(QPointer<TFormPrincipal>& ventana) {
    QList<QPointer<TForm>> otras;
    for (TForm* form : Screen()->Forms())
        if (form != ventana && dynamic_cast<TVexFormBase*>(form))
            otras.prepend(form);
    for (const QPointer<TForm>& form : otras)
        delete form.data();
    delete ventana.data();
}

// A failure the program ends on: in the trace, on standard error and, where a display
// exists, in the program's message box (nobody can answer one on the offscreen platform).
void MostrarErrorFatal(const std::exception& e) {
    const QString texto = QString::fromUtf8(e.what());
    Trace(tlError, texto);
    Escribir(stderr, texto);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    try {
        DlgError(texto);
    } catch (const std::exception& error) {
        Trace(tlError, QString::fromUtf8(error.what()));
    }
}

// Saves the options the start-up object saves when it is released, so that a failure
// reaches the user: the release itself only traces it.
void GuardarOpciones(TInitAppBase* inicio) {
    TVexAppOpt* opciones = inicio ? inicio->PrgOpt() : nullptr;
    if (!opciones || !opciones->Modificado())
        return;
    try {
        for (int i = 0; i < opciones->Ficheros().Count(); ++i)
            opciones->SaveToFile(opciones->Ficheros().ValueFromIndex(i));
        opciones->SetModificado(false);
    } catch (const std::exception& e) {
        AvisarFalloAlGuardar(e);
        // The release would only fail again.
        opciones->SetModificado(false);
    }
}

// The application module, whose creation opens the company databases: a failure names the
// database, since the server's text often does not ("attempted update on read-only
// database").
// A company database whose credentials the user cancelled ends the start the same way: a
// main window without a company has nothing to offer.
TDMPrincipal* CrearModulo(const TVexMainClasses& clases) {
    QString fallo;
    try {
        TDMPrincipal* modulo = clases.CrearModulo(clases.CodAplicacion);
        fallo = modulo->FalloPrimeraBD;
        if (fallo.isEmpty())
            return modulo;
        Liberar(modulo);
    } catch (const std::exception& e) {
        fallo = QString::fromUtf8(e.what());
    }
    const QString conexion = InitApp ? InitApp->PrgOpt()->BaseDeDatos->Conexion : QString();
    throw Exception(QStringLiteral("No se puede abrir la base de datos ") + conexion +
                    QStringLiteral(":\n") + fallo);
}

// The start-up object and the self-update step: an exit code when the program must end.
std::optional<int> Arrancar(const TVexMainClasses& clases) {
    try {
        InitApp = clases.CrearInicio();
    } catch (const std::exception& e) {
        MostrarErrorFatal(e);
        return 1;
    }
    try {
        if (InitApp->ActualizarPrograma(true)) {
            if (TraceEnabled(tlTrace))
                Trace(tlTrace, QStringLiteral(
                                   "Cerrar, porque hemos arrancado otra instancia del programa."));
            return 0;
        }
    } catch (const std::exception& e) {
        MostrarErrorFatal(e);
        return 1;
    }
    return std::nullopt;
}

} // namespace

int VexMain(int argc, char** argv, const TVexMainClasses& clases) {
    std::optional<SenalesRetenidas> retenidas(std::in_place);
    // A test runs the body inside its own application object.
    std::unique_ptr<TVexApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<TVexApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VexorKuz"));
    RegisterShellForms();
    const std::optional<int> fin = Arrancar(clases);
    const std::unique_ptr<TInitAppBase> inicio(InitApp);
    if (fin) {
        InitApp = nullptr;
        return *fin;
    }
    std::unique_ptr<QObject> instancia;
    if (clases.InstanciaUnica) {
        instancia = clases.InstanciaUnica();
        if (!instancia) {
            InitApp = nullptr;
            return 0;
        }
    }
    int resultado = 0;
    QPointer<TFormPrincipal> ventana;
    TDMPrincipal* modulo = nullptr;
    try {
        ventana = clases.CrearVentana();
        Application()->SetMainForm(ventana);
        modulo = CrearModulo(clases);
        // Shown once it has its title and the menus of the database: its first frame is
        // the finished window.
        ventana->PonerTitulo();
        ventana->show();
    } catch (const std::exception& e) {
        MostrarErrorFatal(e);
        resultado = 2;
    }
    if (resultado == 0) {
        if (clases.AlCrear)
            QMetaObject::invokeMethod(
                ventana,
                [&clases, ventana] {
                    if (ventana)
                        Guard(ventana, [&clases, ventana] { clases.AlCrear(ventana); });
                },
                Qt::QueuedConnection);
        const TerminationSignals senales(ventana);
        retenidas.reset();
        const QuitWhenClosed fin(ventana);
        const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QApplication::exec();
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    }
    retenidas.reset();
    CerrarVentanas(ventana);
    Liberar(modulo);
    GuardarOpciones(inicio.get());
    InitApp = nullptr;
    return resultado;
}
