/*
 * Treats the closing of a window, modal or not, as one decision: CloseAction asks the handlers and
 * ApplyCloseAction carries out the answer. On a modal form, Close and SetModalResult only record a
 * result and stop the loop that lives on ShowModal's stack. ShowModal then takes the decision
 * itself and waits again when the form stays. modalLoop_ links the two sides and is null outside a
 * modal run.
 */
#include "platform/forms/TForm.h"

#include "platform/forms/TApplication.h"
#include "platform/forms/TScreen.h"
#include "platform/forms/controlfacts.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QScopeGuard>

TForm::TForm(QWidget* parent) : QWidget(parent) {
    Screen()->AddForm(this);
}

TForm::~TForm() {
    // Lets a ShowModal still waiting on this form return; it finds its guarded pointer null and
    // answers mrCancel.
    if (modalLoop_)
        modalLoop_->quit();
    Screen()->RemoveForm(this);
}

QWidget* TForm::ActiveControl() const {
    QWidget* focus = OwningControl(window()->focusWidget());
    // The focus is asked of the top window, so for a form nested in another widget it may lie
    // outside the form.
    return focus && focus != this && isAncestorOf(focus) ? focus : nullptr;
}

void TForm::SetActiveControl(QWidget* control) {
    if (control && isAncestorOf(control))
        control->setFocus(Qt::OtherFocusReason);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    borderStyle_ = style;
    setWindowFlag(Qt::FramelessWindowHint, style == bsNone);
}

TWindowState TForm::WindowState() const {
    if (windowState() & Qt::WindowMinimized)
        return wsMinimized;
    if (windowState() & Qt::WindowMaximized)
        return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
    // Only these two bits are replaced; others, such as full screen, stay.
    Qt::WindowStates states = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == wsMinimized)
        states |= Qt::WindowMinimized;
    else if (state == wsMaximized)
        states |= Qt::WindowMaximized;
    setWindowState(states);
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::DoClose(TCloseAction& action) {
    if (OnClose)
        OnClose(this, action);
}

TCloseAction TForm::CloseAction() {
    if (!CloseQuery())
        return caNone;
    TCloseAction action = defaultCloseAction_;
    DoClose(action);
    return action;
}

void TForm::ApplyCloseAction(TCloseAction action) {
    switch (action) {
    case caNone:
        break;
    case caHide:
        hide();
        break;
    case caMinimize:
        showMinimized();
        break;
    case caFree:
        hide();
        // Deferred, because ShowModal still uses the form after this call, and a close often
        // starts in one of the form's own handlers.
        deleteLater();
        break;
    }
}

void TForm::Close() {
    if (ShownModally()) {
        SetModalResult(mrCancel);
        return;
    }
    ApplyCloseAction(CloseAction());
}

void TForm::SetModalResult(TModalResult result) {
    modalResult_ = result;
    if (modalLoop_ && result != mrNone)
        modalLoop_->quit();
}

TModalResult TForm::ShowModal() {
    QPointer<TForm> self(this);
    QEventLoop loop;
    modalLoop_ = &loop;
    // The loop is this call's: when closing raises, a form freed afterwards must not reach it.
    const auto forget = qScopeGuard([&] {
        if (self)
            modalLoop_ = nullptr;
    });
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    show();
    activateWindow();
    TCloseAction action = caNone;
    while (self && action == caNone) {
        // A result set while the form was being shown is already here. Its quit() came before the
        // loop ran and had no effect, so exec() would go on waiting.
        if (modalResult_ == mrNone)
            loop.exec();
        if (!self)
            break;
        action = CloseAction();
        // The form stays, so the old result is dropped and the next pass waits for a new one.
        if (action == caNone)
            modalResult_ = mrNone;
    }
    if (!self)
        return mrCancel;
    modalLoop_ = nullptr;
    // Copied before hiding, as handlers that run then may change it.
    const TModalResult result = modalResult_;
    // Hidden while still modal, so that Qt drops it from its modal windows.
    ApplyCloseAction(action == caMinimize ? caHide : action);
    setWindowModality(Qt::NonModal);
    return result;
}

void TForm::closeEvent(QCloseEvent* event) {
    // The window system's close goes the same way as Close(); the form acts itself. A
    // disabled form waits for the window that disabled it, as it takes no input either.
    event->ignore();
    if (!isEnabled())
        return;
    Guard(this, [this] { Close(); });
}

bool TForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        Screen()->FormActivated(this);
    return QWidget::event(event);
}
