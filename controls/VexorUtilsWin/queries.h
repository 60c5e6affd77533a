#pragma once

#include <QMetaObject>
#include <QObject>
#include <QVariant>

class QWidget;
class TField;
class TForm;

// The published property's value converted to the default's type; the default when the
// component is null or has no such property. A value that does not convert raises
// "Error interno en WinControlCompat(...)".
QVariant WinControlCompat(const QObject* component, const QVariant& defaultValue,
                          const QString& propName);

// The first TForm up the owner chain, starting with the component itself.
TForm* GetOwnerForm(const QObject* component);
// The first form of the screen's list whose class is exactly the given one.
TForm* FindFormByClass(const QMetaObject* formClass);
// Closes every visible form but the main one; false when one of them stays (it refused or
// only hid itself).
bool CerrarFormularios();

// The focused control of the form (null: the active form), resolved: a grid's cell editor
// gives the grid, a page control its active page, a panel or page its visible
// client-aligned child.
QWidget* GetControlActivo(const TForm* form);
// The dataset field of GetControlActivo.
TField* GetCampoActivo(const TForm* form);
// The field of a known data-aware control, a database grid's selected one; null for
// anything else.
TField* GetCampoDeControl(const QObject* control);
// The component and all its parents are Visible; a non-visual component always is.
bool EsVisible(const QObject* component);
