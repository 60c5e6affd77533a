#pragma once

#include <QString>

class Exception;

// The message a user sees for a duplicate key: "Clave no válida" CR "Probablemente <field>:
// <value> ya exista" when the error is a unique or primary key violation (an EIBError
// with the server's code 335544665 or 335544349, or any error whose message is exactly
// "Key violation."), else "". Every post that reports duplicates goes through it; the
// caller raises the error again with this message (same class and codes) when not empty.
QString KeyViolationMessage(const Exception& error, const QString& fieldName,
                            const QString& valueText);

// Raises the error again with another message, keeping its class (the Firebird error
// classes, the dataset error, else the root class) and codes.
[[noreturn]] void RaiseAgainWithMessage(const Exception& error, const QString& message);
