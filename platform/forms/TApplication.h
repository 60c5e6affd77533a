#pragma once

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

class TForm;

// The program's application object as the windows see it: the main form, the one
// exception hook and the plain information message. One instance, reached through
// Application(); it lives as long as the process.
class TApplication : public QObject {
    Q_OBJECT

public:
    // The hook gets the object whose code raised (may be null) and the error.
    using TExceptionEvent = std::function<void(QObject* Sender, const std::exception& E)>;
    using TShowMessageEvent = std::function<void(const QString& Text)>;
    using TQuestionEvent = std::function<bool(const QString& Text)>;

    // The main window; null when none is set or it was freed.
    TForm* MainForm() const;
    void SetMainForm(TForm* form);

    // Hands an error to OnException when assigned; otherwise traces it at tlError and shows
    // it in a message box. Never throws: an error raised by the hook itself is only traced.
    void HandleException(QObject* sender, const std::exception& error) noexcept;
    TExceptionEvent OnException;

    // An information text with one OK button, through OnShowMessage when assigned.
    void ShowMessage(const QString& text);
    TShowMessageEvent OnShowMessage;

    // A yes/no question, through OnQuestion when assigned; true for yes.
    bool Question(const QString& text);
    TQuestionEvent OnQuestion;

private:
    // A plain object: the main form is read while it is being destroyed (its controls hide),
    // when it is no longer a TForm; MainForm checks with qobject_cast.
    QPointer<QObject> mainForm_;
};

TApplication* Application();

// Runs the body and hands any error it raises to Application()->HandleException, so that
// nothing unwinds into Qt. Every event override and every slot that Qt calls goes through
// it; code called from our own code raises normally instead.
void Guard(QObject* sender, const std::function<void()>& body) noexcept;

// The busy cursor while it lives; the previous cursor comes back on every path out.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The QApplication of the program and of the widget tests: an Exception or std::exception
// that escapes an event handler anyway reaches Application()->HandleException instead of
// ending the program.
class TVexApplication : public QApplication {
    Q_OBJECT

public:
    TVexApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

// The former name, kept for the programs that still use it.
using GuardedApplication = TVexApplication;
