#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The program's variables: one process-wide list of upper-case names with text values, set
// and read on the main thread. An item may carry an object, which the list owns.

// Sets NAME=trimmed value, replacing the item of that name or appending one. A given object
// becomes the item's; one it replaces is freed.
void SetVariable(const QString& name, const QString& value, QObject* obj = nullptr);
// The value of the name (any case); empty when there is none. An installed provider of
// computed variables is asked first.
QString GetVariable(const QString& name);
// Frees every item's object and empties the list.
void ClearVariables();

// A provider of computed variables: sets the value and returns true for the names it knows.
using TVariableProvider = std::function<bool(const QString& name, QString& value)>;
// Installs the provider (an empty function removes it).
void SetVariableProvider(TVariableProvider provider);
// Moves on whenever a variable is set or the list is emptied, so that a value read from the
// list can be kept until then; 0 while a provider is installed (what it computes may change
// at any time).
quint64 VariablesVersion();

// The text with every "@" + name (letters, digits, "_") replaced by that variable's value and
// every "@FECHA_ACTUAL(day/month/year)" by the date it denotes relative to today, as
// yyyy-mm-dd. Two touching placeholders raise "Error de sintaxis en el variable " + text.
QString ReplaceVariables(const QString& text);
