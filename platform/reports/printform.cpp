/*
 * Builds the print dialog, checks its choice and, through PrintWithDialog, prints with it. The
 * printer chosen goes at once into the shared printer list, even if the dialog is cancelled later.
 * Copies, collation and pages stay in the controls until the caller reads them after OK.
 */
#include "platform/reports/printform.h"

#include "base/exception.h"
#include "platform/forms/TApplication.h"
#include "platform/reports/pageranges.h"
#include "platform/reports/printers.h"
#include "platform/reports/report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrPrintForm::TfrPrintForm() {
    setObjectName(QStringLiteral("TfrPrintForm"));
    SetCaption(QStringLiteral("Imprimir"));
    SetBorderStyle(bsDialog);

    PrinterBox = new QComboBox(this);
    PrinterBox->setObjectName(QStringLiteral("PrinterBox"));
    PrinterBox->addItems(PrinterList().Printers());
    // Filled and positioned before the signal is connected, so opening the dialog does not set the
    // current printer again.
    PrinterBox->setCurrentIndex(PrinterList().PrinterIndex());
    PrinterBox->setEnabled(PrinterBox->count() > 0);
    connect(PrinterBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guard(this, [index] {
            // The combo box reports -1 when nothing is selected, a position SetPrinterIndex would
            // refuse with an exception.
            if (index >= 0)
                PrinterList().SetPrinterIndex(index);
        });
    });

    E1 = new QSpinBox(this);
    E1->setObjectName(QStringLiteral("E1"));
    E1->setRange(1, 999);
    cbCollate = new QCheckBox(QStringLiteral("Intercalar copias"), this);
    cbCollate->setObjectName(QStringLiteral("cbCollate"));
    cbCollate->setChecked(true);

    RB1 = new QRadioButton(QStringLiteral("Todas las páginas"), this);
    RB1->setObjectName(QStringLiteral("RB1"));
    RB1->setChecked(true);
    RBPages = new QRadioButton(QStringLiteral("Páginas:"), this);
    RBPages->setObjectName(QStringLiteral("RBPages"));
    E2 = new QLineEdit(this);
    E2->setObjectName(QStringLiteral("E2"));
    E2->setPlaceholderText(QStringLiteral("1-3,5,8-"));
    // textEdited comes from typing, not from setText: code that fills E2 itself must also check
    // RBPages.
    connect(E2, &QLineEdit::textEdited, this,
            [this] { Guard(this, [this] { RBPages->setChecked(true); }); });

    BtnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    BtnAceptar->setDefault(true);
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    connect(BtnAceptar, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { Aceptar(); }); });
    connect(BtnCancelar, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { SetModalResult(mrCancel); }); });

    auto* printer = new QFormLayout;
    printer->addRow(QStringLiteral("Impresora"), PrinterBox);
    auto* copies = new QGroupBox(QStringLiteral("Copias"), this);
    auto* copiesLayout = new QFormLayout(copies);
    copiesLayout->addRow(QStringLiteral("Número de copias"), E1);
    copiesLayout->addRow(cbCollate);
    auto* pages = new QGroupBox(QStringLiteral("Páginas"), this);
    auto* pagesLayout = new QVBoxLayout(pages);
    // Both radio buttons end up as children of this group box, one directly and one through the
    // nested row. Sharing a parent is what makes them exclude each other.
    pagesLayout->addWidget(RB1);
    auto* range = new QHBoxLayout;
    range->addWidget(RBPages);
    range->addWidget(E2, 1);
    pagesLayout->addLayout(range);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnAceptar);
    buttons->addWidget(BtnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(printer);
    layout->addWidget(copies);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    // Done last, because the height hint depends on the finished layout.
    resize(420, sizeHint().height());
}

// Text left in E2 is ignored while RB1 is checked. RBPages with an empty E2 gives the same empty
// text as RB1, so it means every page too.
QString TfrPrintForm::Pages() const {
    return RBPages->isChecked() ? E2->text() : QString();
}

// Either check leaves by exception before the modal result is set, which is what keeps the dialog
// open for a correction.
void TfrPrintForm::Aceptar() {
    if (PrinterList().PrinterIndex() < 0)
        throw Exception(QStringLiteral("No hay ninguna impresora instalada."));
    CheckPageRanges(Pages());
    SetModalResult(mrOk);
}

bool PrintWithDialog(TfrReport& report) {
    TfrPrintForm form;
    // The spin box clamps to its range: 0 copies show as 1, and 1500 as 999.
    form.E1->setValue(report.DefaultCopies());
    form.cbCollate->setChecked(report.DefaultCollate());
    if (form.ShowModal() != mrOk)
        return false;
    const TBusyCursor busy;
    // Set before printing, since PrintPreparedReport takes pages and copies but no collation. The
    // number of copies is passed for this print and not stored as the default here.
    report.SetDefaultCollate(form.cbCollate->isChecked());
    report.PrintPreparedReport(form.Pages(), form.E1->value());
    return true;
}
