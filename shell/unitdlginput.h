#pragma once

#include "shell/unitdlgbase.h"

#include <QString>
#include <QVariant>

class QLabel;
class QPlainTextEdit;
class TDataSource;
class TVexMemoryTable;

// A dialog over a one-record memory table: a message at the top, the table's fields in the
// centre and a memo at the bottom of it.
class TDlgInput : public TDlgBase {
    Q_OBJECT

public:
    explicit TDlgInput(QWidget* owner = nullptr);
    ~TDlgInput() override;

    QLabel* LblMsg;
    QPlainTextEdit* MemoMsg;
    TVexMemoryTable* MTCab;
    TDataSource* DSCab;

    void Aceptar() override;

    // The message at the top; the top panel follows the label's height, hidden when empty.
    void SetMessageText(const QString& texto);
};

// The input dialog of VexInputBox with its fields made and filled, not shown yet; raises
// VexInputBox's errors.
TDlgInput* CrearDlgInput(QWidget* Owner, const QString& Titulo, const QString& Mensaje,
                         const QVariant& Campos);

// A modal form of typed fields. Campos is a QVariantList of triples (label, default value,
// width). The result is a QVariantList with one value per field (Null for an empty field),
// or Unassigned when the user cancels.
QVariant VexInputBox(QWidget* Owner, const QString& Titulo, const QString& Mensaje,
                     const QVariant& Campos);
