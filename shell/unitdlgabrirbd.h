#pragma once

#include "shell/unitdlginput.h"

#include <QString>

#include <functional>

class QShowEvent;
class TVexDBEdit;
class TVexLabel;

// The database credentials: connection, user, role and password on MTCab's fields
// Connection, Usuario, Grupo and Clave, with the reason for asking in MemoMsg.
class TDlgAbrirBD : public TDlgInput {
    Q_OBJECT

public:
    explicit TDlgAbrirBD(QWidget* owner = nullptr);
    ~TDlgAbrirBD() override;

    TVexDBEdit* EdConnection;
    TVexDBEdit* EdUsuario;
    TVexDBEdit* EdGrupo;
    TVexDBEdit* EdClave;
    TVexLabel* LblConnection;
    TVexLabel* LblUsuario;
    TVexLabel* LblGrupo;
    TVexLabel* LblClave;
    QLabel* Imagen;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TVexDBEdit* NewEdit(const QString& field, const QString& caption, int size, int width, int row,
                        TVexLabel*& label);
    // The first empty editable edit of connection, user and password, else the first
    // editable of them.
    TVexDBEdit* PrimerControl() const;
};

// The credentials dialog with the reason in MemoMsg, the edits of SoloLectura read-only and
// the four values in MTCab's record, not shown yet.
TDlgAbrirBD* CrearDlgAbrirBD(const QString& Motivo, int SoloLectura, const QString& Conexion,
                             const QString& Usuario, const QString& Grupo,
                             const QString& Contrasena);

// Establishes the database credentials, which it may change, testing the connection:
// asks with a dialog until the connection succeeds (true) or the user cancels (false).
// Forzar shows the dialog even with complete credentials. SoloLectura holds the edits
// that stay read-only: 1 the connection, 2 the user, 4 the role, 8 the password. On a
// cancel, Fallo (when given) gets the server's text of the last failed connection, else
// the reason the dialog gave.
bool AbrirBaseDeDatos(QString& Conexion, QString& Usuario, QString& Grupo, QString& Contrasena,
                      bool Forzar, int SoloLectura, QString* Fallo = nullptr);

// The keyboard modifiers held now, as AbrirBaseDeDatos reads them (Ctrl shows the dialog).
using TKeyboardModifiersReader = std::function<Qt::KeyboardModifiers()>;
Qt::KeyboardModifiers CurrentKeyboardModifiers();
// Replaces the reader (an empty one restores the keyboard's); returns the previous one.
TKeyboardModifiersReader SetKeyboardModifiersReader(TKeyboardModifiersReader reader);
