#pragma once

#include "shell/vexoption/typekind.h"

#include <QMetaProperty>
#include <QObject>
#include <QString>

// Text forms of simple option values: Booleans "Si"/"No", enumerations and sets by their
// identifiers (a set as a comma list without brackets), other ordinals as decimal integers,
// floats in the fixed number format (decimal ","), strings unchanged.

QString PropToText(const QObject* obj, const QMetaProperty& prop, TTypeKind kind);

// Sets the property from its text. An ordinal (Boolean aside) that does not convert or does
// not fit raises EConvertError "<context>: Error al convertir el valor "<text>" a un <kind>.";
// a float raises the number parser's own error.
void TextToProp(QObject* obj, const QMetaProperty& prop, TTypeKind kind, const QString& text,
                const QString& context);

// Whether two objects hold the same value in the property of that name.
bool SamePropValue(const QObject* a, const QObject* b, const char* name);

// Property names whose values never reach a trace line.
bool IsSecretName(const QString& name);
