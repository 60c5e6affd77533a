#pragma once

#include "base/datetime.h"
#include "base/stringlist.h"
#include "platform/forms/TActionList.h"

#include <QObject>
#include <QString>

class TDM;

// The application's single data module: the company modules it opened, which one is
// current, and the application's actions.
class TDMPrincipal : public QObject {
    Q_OBJECT

public:
    explicit TDMPrincipal(QObject* owner = nullptr);
    ~TDMPrincipal() override;

    // Components.
    TActionList* VexActions;

    // Fields.
    QString CodAplicacion;
    QString NombreEquipo;
    QString UsuarioSO;
    TDateTime FechaTrabajo = 0;
    bool AccionEjecutada = false; // set by an action's handler when it acted
    // One line per opened database: connection entry "=" company short name; the line's
    // object is the company module.
    TStringList* ListaDM;
    int IdxDMActual = -1;
    bool ModoPrueba = false;

    // The module at IdxDMActual; null when the index is outside the list.
    virtual TDM* GetDMActual();
    // Runs the action of that name: true when its handler acted. A name the list does not
    // hold does nothing.
    virtual bool EjecutarAccion(const QString& Accion);

    // Handlers of the module's creation and destruction.
    virtual void DataModuleCreate();
    virtual void DataModuleDestroy();
};
