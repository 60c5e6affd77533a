#pragma once

class QWidget;

// Moving the focus between the fields of a window. A control is eligible when it is
// windowed, can take the focus and its "TabStop" (published, else its own) is true.
// Focusing one selects all the text of an edit.

// The better of candidate and best as the next control from origin in one direction.
QWidget* ControlMasCercano(bool horizontal, bool forward, QWidget* origin, QWidget* candidate,
                           QWidget* best);
// Focus the nearest eligible control of the form in that direction; true when one was.
bool NavegarAbajo(QWidget* control);
bool NavegarArriba(QWidget* control);
bool NavegarDerecha(QWidget* control);
bool NavegarIzquierda(QWidget* control);
// Focus the next eligible sibling in tab order; true when there was one.
bool NavegarIntro(QWidget* control);

// The first field of a container in tab order, pages in page order; null when none.
QWidget* PrimerCampo(QWidget* container);
// Focus the first field of the control's form; errors while focusing are ignored.
bool IrAPrimerCampo(QWidget* control);
// Focus the top-left focusable control inside a container (after a page change).
bool EnfocarPrimerControl(QWidget* container);
// Make every tab page that holds the control current, then focus it.
void SetFocusVisible(QWidget* control);
// Scroll the nearest scroll box so that the control is wholly in view.
void HacerVisibleEnScroll(QWidget* control);
