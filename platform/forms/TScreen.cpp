/*
 * Keeps the list of forms in activation order and derives the active form and control from Qt's
 * active window at each call.
 */
#include "platform/forms/TScreen.h"

#include "platform/forms/TForm.h"

#include <QApplication>

TScreen* Screen() {
    static TScreen* const screen = new TScreen;
    return screen;
}

TForm* TScreen::ActiveForm() const {
    return qobject_cast<TForm*>(QApplication::activeWindow());
}

QWidget* TScreen::ActiveControl() const {
    const TForm* form = ActiveForm();
    return form ? form->ActiveControl() : nullptr;
}

void TScreen::AddForm(TForm* form) {
    forms_.append(form);
}

void TScreen::RemoveForm(TForm* form) {
    forms_.removeAll(form);
}

void TScreen::FormActivated(TForm* form) {
    const qsizetype at = forms_.indexOf(form);
    // Skips both -1 (form not in the list) and 0 (already in front).
    if (at > 0)
        forms_.move(at, 0);
}
