#pragma once

#include "platform/dataset/DBTypes.h"

#include <QString>
#include <QVariant>

// A text as a value of the field type: the text types give the text, small integers to
// Booleans a 32-bit integer, auto-increment and large integers a 64-bit one, float,
// currency and BCD a number ("." or "," as the decimal mark), dates and times what
// FlexibleStrToDateTime reads. Raises "No se puede convertir el tipo ftXxx" for any other
// type, and the conversion's own error for a text that is not such a value.
QVariant FieldTextToVariant(const QString& text, TFieldType type);
