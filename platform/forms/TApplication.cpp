/*
 * Gives the program one route for errors, messages and questions, each going to an assigned
 * handler or else to a message box. Events are delivered through Guard, so an exception thrown
 * while handling one ends in HandleException instead of unwinding through Qt's event loop.
 */
#include "platform/forms/TApplication.h"

#include "base/exception.h"
#include "base/trace.h"
#include "platform/forms/TForm.h"

#include <QGuiApplication>
#include <QMessageBox>

TApplication* Application() {
    // Created on first use and never deleted, so it stays usable while other static objects are
    // destroyed.
    static TApplication* const application = new TApplication;
    return application;
}

TForm* TApplication::MainForm() const {
    return qobject_cast<TForm*>(mainForm_.data());
}

void TApplication::SetMainForm(TForm* form) {
    mainForm_ = form;
}

// An exception leaving a noexcept function ends the process, so a failure in the handler or the
// dialog is only traced. An assigned OnException replaces both the trace and the dialog.
void TApplication::HandleException(QObject* sender, const std::exception& error) noexcept {
    try {
        if (OnException) {
            OnException(sender, error);
            return;
        }
        const QString text = MessageOf(error);
        Trace(tlError, text);
        QMessageBox::critical(nullptr, QGuiApplication::applicationDisplayName(), text);
    } catch (const std::exception& inner) {
        Trace(tlError, MessageOf(inner));
    } catch (...) {
        Trace(tlError, "Error desconocido en el manejador de excepciones");
    }
}

void TApplication::ShowMessage(const QString& text) {
    if (OnShowMessage) {
        OnShowMessage(text);
        return;
    }
    QMessageBox::information(nullptr, QGuiApplication::applicationDisplayName(), text);
}

bool TApplication::Question(const QString& text) {
    if (OnQuestion)
        return OnQuestion(text);
    // Anything but Yes, such as closing the box, counts as no.
    return QMessageBox::question(nullptr, QGuiApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void Guard(QObject* sender, const std::function<void()>& body) noexcept {
    try {
        body();
    } catch (const std::exception& error) {
        Application()->HandleException(sender, error);
    } catch (...) {
        // Something thrown that is not a std::exception is wrapped, so handlers deal with a single
        // type.
        Application()->HandleException(sender, Exception(QStringLiteral("Error desconocido")));
    }
}

// Qt stacks override cursors, so nested objects each undo their own, also when an exception leaves
// the scope.
TBusyCursor::TBusyCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor() {
    QGuiApplication::restoreOverrideCursor();
}

bool TVexApplication::notify(QObject* receiver, QEvent* event) {
    // Stays false when delivery throws, so the event is reported as not handled.
    bool handled = false;
    Guard(receiver, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
