#pragma once

#include <QString>
#include <QVariant>

class QWidget;

// A modal form of typed fields. Campos is a QVariantList of triples (label, default value,
// width). The result is a QVariantList with one value per field (Null for an empty field),
// or Unassigned when the user cancels.
QVariant VexInputBox(QWidget* Owner, const QString& Titulo, const QString& Mensaje,
                     const QVariant& Campos);
