#pragma once

#include "platform/forms/TForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TfrReport;

// The print dialog: printer, copies, collation and pages. It prints nothing itself: whoever
// shows it reads its controls after OK. Choosing a printer makes it the current one.
class TfrPrintForm : public TForm {
    Q_OBJECT

public:
    TfrPrintForm();

    QComboBox* PrinterBox;
    // Copies, 1 to 999: a value below 1 shows 1.
    QSpinBox* E1;
    QCheckBox* cbCollate;
    // Every page, or the range list of E2 (typing in it checks RBPages).
    QRadioButton* RB1;
    QRadioButton* RBPages;
    QLineEdit* E2;
    QPushButton* BtnAceptar;
    QPushButton* BtnCancelar;

    // The range text the choice means: empty for every page.
    QString Pages() const;
    // Closes with OK when there is a printer and the range text is a range list; raises
    // otherwise and stays open.
    void Aceptar();
};

// The print dialog filled with the report's copies and collation; on OK the collation chosen
// becomes the report's default and the pages chosen print under the busy cursor. False when
// the dialog was cancelled.
bool PrintWithDialog(TfrReport& report);
